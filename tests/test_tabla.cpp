// The common record table screen, driven through the expenses screen: entry,
// paging, column moves, typing, insertion, deletion and the fatal exits.
#include <cerrno>
#include <iterator>
#include <utility>
#include <vector>

#include "dos/archivo.h"
#include "gastos.h"
#include "kit/tabla.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "support.h"
#include "test_gastos_fichero.h"

using namespace testing_support;
using namespace gastos_test;
namespace script = pc::script;
namespace k = pc::key;

namespace {

using Tabla_ = Pantalla;

// Runs the screen until the script is used up, inside the main loop.
void HastaFinDelGuion() { EXPECT_THROW(GastosInternos(), script::Ended); }

// ------------------------------------------------------------------ entry

TEST_F(Tabla_, NewFileOpensWithOneBlankRecordAndEmptyRows) {
  // The keys are queued before the screen starts, because GastosInternos reads them until it
  // returns. Alt+M leaves the screen, so this run ends normally instead of through script::Ended.
  script::alt('M');
  GastosInternos();

  EXPECT_EQ(Row(1, 1, 18), " Menú Principal  ▀");
  EXPECT_EQ(Row(3),
            "┌──────────┬────────────────────────┬───────┬──────────┬─────────────┬─────────┐");
  EXPECT_EQ(Row(4),
            "│  Fecha   │ Articulo               │  Und  │  Precio  │    Total    │ Nº Pdor │");
  EXPECT_EQ(Row(5),
            "├──────────┼────────────────────────┼───────┼──────────┼─────────────┼─────────┤");
  EXPECT_EQ(Row(6),
            "│ 00-00-26 │                        │   0000│         0│            0│      000│");
  // The page has 18 rows, screen rows 6 to 23. The single blank record takes row 6, which leaves
  // 17 rows with nothing but the frame.
  for (int y = 7; y <= 23; ++y)
    EXPECT_EQ(Row(y),
              "│          │                        │       │          │             │         │")
        << "row " << y;
  EXPECT_EQ(Row(24),
            "└──────────┴────────────────────────┴───────┴──────────┴─────────────┴─────────┘");
  EXPECT_EQ(Row(25), std::string(80, ' '));
  for (int x = 1; x <= 80; ++x) {
    EXPECT_EQ(Fg(x, 7), 15);
    EXPECT_EQ(Bg(x, 7), 0);
  }

  // The file: the header and one slot with the blank record of year 26.
  std::vector<uint8_t> b = ReadFile(kNombre);
  // PosSlot(kTam, 1) is where a second slot would start, so this length means the header and
  // exactly one slot. It is an ASSERT because the checks below index into the bytes.
  ASSERT_EQ(std::ssize(b), libro::PosSlot(kTam, 1));
  EXPECT_EQ(std::string(b.begin(), b.begin() + libro::kLargoFirma),
            std::string(libro::kFirma, libro::kLargoFirma));
  EXPECT_EQ(libro::Lee32(&b[libro::kPosRegistros]), 1);
  EXPECT_EQ(libro::Lee32(&b[libro::kPosTamano]), 38);
  std::vector<uint8_t> slot(b.begin() + libro::kCabecera, b.end());
  // The slot is a state byte, four zero bytes and then the record, whose first byte 0x1a is 26,
  // the year shown on the screen. The resize below fills the rest with zeros, so a stray byte
  // anywhere in the slot fails the comparison.
  std::vector<uint8_t> esperado = {libro::kVivo, 0, 0, 0, 0};  // live, area 0
  for (uint8_t c : Hex("1a00 00 00")) esperado.push_back(c);
  esperado.resize(libro::TamanoSlot(kTam), 0);
  EXPECT_EQ(slot, esperado);
}

TEST_F(Tabla_, EntryShowsFirstPageWithCursorOnFirstCellBlackOnRed) {
  // Twenty records are two more than the page holds: R00 to R17 fill screen rows 6 to 23, and R18
  // and R19 stay off it.
  Escribe(Numerados(20));
  HastaFinDelGuion();
  EXPECT_EQ(ArticuloEnFila(6), "R00");
  EXPECT_EQ(ArticuloEnFila(23), "R17");
  EXPECT_EQ(FilaCursor(2), 6);
  EXPECT_EQ(ColumnaCursor(), 0);
  // The date cell spans screen columns 2 to 11 and is coloured over its whole width. Column 12 is
  // the frame, and 13 begins the next cell, which must keep the normal colours.
  for (int x = 2; x <= 11; ++x) {
    EXPECT_EQ(Fg(x, 6), 0);
    EXPECT_EQ(Bg(x, 6), 4);
  }
  EXPECT_EQ(Fg(13, 6), 15);
  EXPECT_EQ(Bg(13, 6), 0);
  EXPECT_EQ(BCompras.RegActual(), 0);
}

TEST_F(Tabla_, FileOfAnotherRecordSizeEndsWithStatus1) {
  // The file is made with record size 69 where the screen expects 38. EXPECT_EXIT runs the screen
  // in a child process, so the exit ends that child and not the test program.
  WriteFile(kNombre, Fichero({}, 69));
  EXPECT_EXIT(GastosInternos(), ::testing::ExitedWithCode(1), "");
}

TEST_F(Tabla_, UnreadableFirstRecordEndsWithStatus3) {
  std::vector<uint8_t> b = Fichero(Numerados(2));
  b[libro::PosSlot(kTam, 0)] = libro::kLibre;  // the first index entry is not live
  WriteFile(kNombre, b);
  EXPECT_EXIT(GastosInternos(), ::testing::ExitedWithCode(3), "");
}

// Failing record file operations end the program with the operation's code.
ssize_t EscrituraFallida(int, const void*, size_t, off_t) {
  // pwrite reports failure by returning -1 with the reason in errno, so the replacement has to do
  // both.
  errno = EIO;
  return -1;
}

struct FatalCase {
  const char* name;
  int registros;
  bool escrituraFalla;                       // every write of the record file fails
  bool segundoDanado;                        // the index entry of record 1 is not live
  std::vector<std::pair<bool, int>> teclas;  // {extended, code}
  // Expected exit status. In the cases below 2 belongs to inserting, 3 to reading, 4 to writing
  // back and 5 to deleting a record.
  int codigo;
};
// GoogleTest prints a parameter through this function; without it a case would be shown as a dump
// of the struct's bytes.
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class Fatales : public Pantalla, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(Fatales, ExitStatusNamesTheOperation) {
  const FatalCase& c = GetParam();
  std::vector<uint8_t> b = Fichero(Numerados(c.registros));
  if (c.segundoDanado) b[libro::PosSlot(kTam, 1)] = libro::kLibre;
  WriteFile(kNombre, b);
  // The script is filled before the death test begins, so the child process already has the keys
  // when the screen asks for input.
  for (auto [ext, code] : c.teclas) ext ? script::ext(code) : script::key(code);
  // The failing pwrite is installed inside the statement, and so in the child process alone: the
  // file above is already written, and later tests keep the real call.
  EXPECT_EXIT(
      {
        if (c.escrituraFalla) dos::calls.pwrite = EscrituraFallida;
        GastosInternos();
      },
      ::testing::ExitedWithCode(c.codigo), "");
}

// The extended codes are PC scan codes: 23 is Alt+I, 48 is Alt+B and 30 is Alt+A, so "Deleting"
// asks and then confirms. An empty file ends with the insertion code 2, because its first blank
// record has to be inserted. Escape ends with 4 just as Enter does, since closing the editor
// writes the record back either way.
INSTANTIATE_TEST_SUITE_P(
    Casos, Fatales,
    ::testing::Values(
        FatalCase{"BlankRecordOfAnEmptyFile", 0, true, false, {}, 2},
        FatalCase{"WritingBack", 2, true, false, {{false, k::kEnter}, {false, k::kEnter}}, 4},
        FatalCase{
            "WritingBackAfterEscape", 2, true, false, {{false, k::kEsc}, {false, k::kEsc}}, 4},
        FatalCase{"Inserting", 2, true, false, {{true, 23}}, 2},
        FatalCase{"Deleting", 2, true, false, {{true, 48}, {true, 30}}, 5},
        FatalCase{"ReadingTheCursorRecord", 3, false, true, {{true, k::kDown}}, 3}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ----------------------------------------------------------------- paging

struct Paso {
  // True sends the code as an extended key, false as a plain one.
  bool ext;
  int code;
};
Paso E(int scan) { return {true, scan}; }

// Records count from 0. One PgDn in a book of 20 gives primero 18, filas 2 and cursor 18: records
// 18 and 19 on the top two rows, with the cursor on the first.
struct PaginaCase {
  const char* name;
  int registros;
  std::vector<Paso> pasos;
  int primero;  // record shown on page row 0
  int filas;    // rows showing a record
  int cursor;   // cursor record
};

void PrintTo(const PaginaCase& c, std::ostream* os) { *os << c.name; }

class Paginas : public Pantalla, public ::testing::WithParamInterface<PaginaCase> {};

TEST_P(Paginas, PageAndCursor) {
  const PaginaCase& c = GetParam();
  Escribe(Numerados(c.registros));
  for (const Paso& p : c.pasos) p.ext ? script::ext(p.code) : script::key(p.code);
  // No case leaves the screen. The script runs out while it is still open, and the checks read the
  // last page it drew.
  HastaFinDelGuion();

  EXPECT_EQ(ArticuloEnFila(6), Nombre(c.primero));
  int filas = 0;
  // filas is both the count of rows in use and the distance from primero to the next expected
  // record, so it may grow only on a row that shows one.
  for (int y = 6; y <= 23; ++y) {
    if (!ArticuloEnFila(y).empty()) {
      EXPECT_EQ(ArticuloEnFila(y), Nombre(c.primero + filas)) << "row " << y;
      ++filas;
    } else {
      EXPECT_EQ(Row(y),
                "│          │                        │       │          │             │         │");
    }
  }
  EXPECT_EQ(filas, c.filas);
  const int y = FilaCursor(2);
  // Screen rows count from 1, so 0 means that no cursor was found, and there is no row to read
  // below. Column 2 lies in the date cell, the column the cursor starts in and which none of the
  // cases leaves.
  ASSERT_NE(y, 0);
  EXPECT_EQ(ArticuloEnFila(y), Nombre(c.cursor));
  // The cursor record is in the working record, and is the file's current
  // position.
  EXPECT_EQ(std::string(SCompras.Articulo.Bytes()), Nombre(c.cursor));
  EXPECT_EQ(BCompras.RegActual(), c.cursor);
}

std::vector<Paso> Veces(int n, int scan) { return std::vector<Paso>(n, E(scan)); }
// The left operand is a copy, so the caller's list is not changed. Its steps are sent first, then
// those of b.
std::vector<Paso> operator+(std::vector<Paso> a, const std::vector<Paso>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// With 20 records, End starts the page at 20 - 18 = 2. PgDn goes from 0 to 18, and a second one
// stops at the last record, 19, instead of 36. PgUp from there starts at 19 - 18 = 1 and puts the
// cursor on the last row, record 18; on the first page the start stays 0 and only the cursor
// moves, to 17. End leaves the cursor on the page's first row, but with 5 records, which all fit,
// it goes to the last one, 4.
INSTANTIATE_TEST_SUITE_P(
    Casos, Paginas,
    ::testing::Values(
        PaginaCase{"DownFromRow17TurnsThePage", 20, Veces(17, k::kDown) + Veces(1, k::kDown), 18, 2,
                   18},
        PaginaCase{"DownWithinThePage", 20, Veces(17, k::kDown), 0, 18, 17},
        PaginaCase{"PgDnShowsTheRest", 20, Veces(1, k::kPgDn), 18, 2, 18},
        PaginaCase{"PgDnTwiceShowsTheLastAlone", 20, Veces(2, k::kPgDn), 19, 1, 19},
        PaginaCase{"EndAfterPgDnTwiceShowsTheLast18", 20, Veces(2, k::kPgDn) + Veces(1, k::kEnd), 2,
                   18, 2},
        PaginaCase{"EndFromTheFirstPage", 20, Veces(1, k::kEnd), 2, 18, 2},
        PaginaCase{"PgUpOnTheFirstPageGoesToItsLastRow", 20, Veces(1, k::kPgUp), 0, 18, 17},
        PaginaCase{"PgUpFromTheLastRecordAlone", 20, Veces(2, k::kPgDn) + Veces(1, k::kPgUp), 1, 18,
                   18},
        PaginaCase{"HomeAfterEnd", 20, Veces(1, k::kEnd) + Veces(1, k::kHome), 0, 18, 0},
        PaginaCase{"UpOnRecord0ChangesNothing", 20, Veces(1, k::kUp), 0, 18, 0},
        PaginaCase{"UpFromPageRow0GoesBackAPage", 20, Veces(1, k::kPgDn) + Veces(1, k::kUp), 0, 18,
                   17},
        PaginaCase{"DownOnTheLastRecordChangesNothing", 20, Veces(1, k::kEnd) + Veces(18, k::kDown),
                   2, 18, 19},
        PaginaCase{"EndWith5Records", 5, Veces(1, k::kEnd), 0, 5, 4},
        PaginaCase{"PgUpWith5Records", 5, Veces(1, k::kPgUp), 0, 5, 4},
        PaginaCase{"PgDnWith5Records", 5, Veces(1, k::kPgDn), 4, 1, 4},
        PaginaCase{"DownWith1Record", 1, Veces(1, k::kDown), 0, 1, 0},
        PaginaCase{"UnknownScanCodeDoesNothing", 20, Veces(1, k::kF1), 0, 18, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A book bigger than a 16-bit page start: paging works past record 32767.
TEST_F(Tabla_, EndAndPgUpInABookOf40000Records) {
  Escribe(Numerados(40000));
  script::ext(k::kEnd);
  script::ext(k::kPgUp);
  HastaFinDelGuion();
  // End shows records 39982..39999; PgUp the page before.
  EXPECT_EQ(ArticuloEnFila(6), "R39964");
  EXPECT_EQ(ArticuloEnFila(23), "R39981");
  EXPECT_EQ(FilaCursor(2), 23);
  EXPECT_EQ(BCompras.RegActual(), 39981);
}

// --------------------------------------------------------- column moves

struct ColumnaCase {
  const char* name;
  std::vector<Paso> pasos;
  int columna;
  int fila = 6;  // screen row of the cursor
};

void PrintTo(const ColumnaCase& c, std::ostream* os) { *os << c.name; }

class Columnas : public Pantalla, public ::testing::WithParamInterface<ColumnaCase> {};

TEST_P(Columnas, CursorColumn) {
  Escribe(Numerados(3));
  for (const Paso& p : GetParam().pasos) p.ext ? script::ext(p.code) : script::key(p.code);
  HastaFinDelGuion();
  // The first screen column inside each of the six cells, just after its frame line. The cursor
  // must be looked for in its own column, since the other cells of the row keep the normal
  // colours.
  const int xs[6] = {2, 13, 38, 46, 57, 71};
  EXPECT_EQ(ColumnaCursor(), GetParam().columna);
  EXPECT_EQ(FilaCursor(xs[GetParam().columna]), GetParam().fila);
}

// Six moves to the right pass through all six columns and come back to 0. To the left the count
// wraps the other way, so two Shift+Tab give 0, 5, 4.
INSTANTIATE_TEST_SUITE_P(
    Casos, Columnas,
    ::testing::Values(ColumnaCase{"Right", {E(k::kRight)}, 1},
                      ColumnaCase{"Tab", {Paso{false, k::kTab}}, 1},
                      ColumnaCase{"RightFromTheLastColumnWraps", Veces(6, k::kRight), 0},
                      ColumnaCase{"TabFromTheLastColumnWraps",
                                  std::vector<Paso>(6, Paso{false, k::kTab}), 0},
                      ColumnaCase{"LeftFromColumn0Wraps", {E(k::kLeft)}, 5},
                      ColumnaCase{"ShiftTabAsLeft", {E(k::kShiftTab), E(k::kShiftTab)}, 4},
                      ColumnaCase{"ColumnStaysOnRowMoves", {E(k::kRight), E(k::kDown)}, 1, 7}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ------------------------------------------------------- what is redrawn

class Redibujo : public Pantalla {
 protected:
  void SetUp() override {
    Pantalla::SetUp();
    // Done after the base SetUp, so that this back-end is the one in use when the test body
    // starts. It is passed by address, which is why pasos_ is a member and lives as long as the
    // test.
    pc::set_backend(&pasos_);
  }
  PasosBackend pasos_;
};

// A mark left on another row survives a move within the page (only the old
// and the new cursor cells are drawn) and is gone after a page change.
TEST_F(Redibujo, MoveWithinThePageDrawsOnlyTheTwoCursorCells) {
  Escribe(Numerados(40));
  const pc::Cell marca{'#', 0x1E};
  // The marks must go in after the first page is drawn, or that drawing would cover them, so they
  // are a queued step. The step also sends Down itself, as the two bytes of an extended key: 0,
  // then the scan code.
  pasos_.pasos.push_back([&] {
    pc::restore_rect(5, 10, 5, 10, &marca);
    pc::restore_rect(40, 6, 40, 6, &marca);  // the first row, other column
    pc::push_key(0);
    pc::push_key(k::kDown);
  });
  pasos_.Mira([&] {
    EXPECT_EQ(pc::cell(5, 10), marca);
    EXPECT_EQ(pc::cell(40, 6), marca);
    EXPECT_EQ(FilaCursor(2), 7);
    EXPECT_EQ(Fg(2, 6), 15);
  });
  pasos_.Ext(k::kRight);
  pasos_.Mira([&] {
    EXPECT_EQ(pc::cell(5, 10), marca);
    EXPECT_EQ(FilaCursor(13), 7);
    EXPECT_EQ(Bg(2, 7), 0);
  });
  // The next page holds records 18 to 35 and fills every row, so row 10 is drawn again, with
  // record 22, and the mark there must be gone.
  pasos_.Ext(k::kPgDn);
  pasos_.Mira([&] {
    EXPECT_NE(pc::cell(5, 10), marca);
    EXPECT_EQ(ArticuloEnFila(6), "R18");
  });
  pasos_.Alt('M');
  // The queued steps and their checks run inside this call, each at its place between the keys.
  GastosInternos();
}

// -------------------------------------------------------------- typing

TEST_F(Tabla_, TypedLetterOpensTheEditorUpperCasedAndIsWrittenBack) {
  Escribe({Gasto("pan")});
  script::ext(k::kRight);
  script::text("xy");
  script::key(k::kEnter);
  script::alt('M');
  GastosInternos();
  // The key that opens the editor comes upper-cased from the bar; the
  // editor takes the next ones as typed.
  EXPECT_EQ(Articulos(Registros()), std::vector<std::string>{"panXy"});
  // The article is right-aligned in its 24 columns: 19 blanks and the 5 letters.
  EXPECT_EQ(Row(6, 13, 24), "                   panXy");
}

TEST_F(Tabla_, EnterOpensTheEditorOnTheCurrentValue) {
  Escribe({Gasto("pan")});
  script::ext(k::kRight);
  script::key(k::kEnter);  // opens the editor
  script::key('s');
  script::key(k::kEnter);
  script::alt('M');
  GastosInternos();
  EXPECT_EQ(Articulos(Registros()), std::vector<std::string>{"pans"});
}

TEST_F(Tabla_, EscapeKeepsTheOldValueAndWritesTheRecordBack) {
  Escribe({Gasto("pan", 3, 4, 25, 7, 100, 2)});
  const std::vector<uint8_t> antes = ReadFile(kNombre);
  script::ext(k::kRight);
  script::text("ab");
  script::key(k::kEsc);
  script::alt('M');
  GastosInternos();
  // Since the record is written back even after Escape, equal bytes mean that the old values were
  // written, not that nothing was.
  EXPECT_EQ(ReadFile(kNombre), antes);
  EXPECT_EQ(Row(6, 13, 24), "                     pan");
}

TEST_F(Tabla_, TypingOnTheTotalChangesNothing) {
  Escribe({Gasto("pan", 3, 4, 25, 7, 100, 2)});
  const std::vector<uint8_t> antes = ReadFile(kNombre);
  // Four moves from the date reach column 4, the total. It is worked out from the other fields,
  // here 100 times 2, so there is nothing to type into.
  for (int i = 0; i < 4; ++i) script::ext(k::kRight);
  script::text("5");
  script::key(k::kEnter);
  HastaFinDelGuion();
  EXPECT_EQ(ReadFile(kNombre), antes);
  EXPECT_EQ(Row(6, 57, 13), "          200");
  EXPECT_EQ(ColumnaCursor(), 4);
  EXPECT_EQ(script::beeps(), 0);
}

// ------------------------------------------------------------- insertion

TEST_F(Tabla_, InsertPutsABlankRecordAfterTheCursorAndMovesOntoIt) {
  Escribe(Numerados(3));
  script::ext(k::kDown);
  script::alt('I');
  HastaFinDelGuion();
  // The cursor was on record 1, so the blank one becomes record 2, and R02 moves from 2 to 3, one
  // screen row down.
  EXPECT_EQ(Articulos(Registros()), (std::vector<std::string>{"R00", "R01", "", "R02"}));
  EXPECT_EQ(FilaCursor(2), 8);
  EXPECT_EQ(Row(8, 1, 12), "│ 00-00-26 │");
  EXPECT_EQ(ArticuloEnFila(9), "R02");
  EXPECT_EQ(BCompras.RegActual(), 2);
}

TEST_F(Tabla_, InsertOnTheLastPageRowTurnsThePage) {
  Escribe(Numerados(20));
  // Seventeen moves put the cursor on record 17, on the last page row, where there is no row left
  // below it for the new record.
  for (int i = 0; i < 17; ++i) script::ext(k::kDown);
  script::alt('I');
  HastaFinDelGuion();
  // The new record is 18: the page starts there, with 19 and 20 after it.
  EXPECT_EQ(FilaCursor(2), 6);
  EXPECT_EQ(ArticuloEnFila(6), "");
  EXPECT_EQ(Row(6, 1, 12), "│ 00-00-26 │");
  EXPECT_EQ(ArticuloEnFila(7), "R18");
  EXPECT_EQ(ArticuloEnFila(8), "R19");
  EXPECT_EQ(ArticuloEnFila(9), "");
  EXPECT_EQ(BCompras.RegActual(), 18);
  EXPECT_EQ(Registros().size(), 21u);
}

// -------------------------------------------------------------- deletion

struct BorraCase {
  const char* name;
  int registros;
  std::vector<Paso> antes;  // moves before the deletion
  std::vector<std::string> quedan;
  const char* fila0;  // article shown on page row 0 afterwards
  int cursorFila;     // screen row of the cursor afterwards
  int cursor;         // cursor record afterwards
};

void PrintTo(const BorraCase& c, std::ostream* os) { *os << c.name; }

class Borrado : public Pantalla, public ::testing::WithParamInterface<BorraCase> {};

std::vector<std::string> NombresSin(int n, int quitado) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i)
    if (i != quitado) v.push_back(Nombre(i));
  return v;
}

TEST_P(Borrado, ConfirmedDeletion) {
  const BorraCase& c = GetParam();
  Escribe(Numerados(c.registros));
  // Each step goes out as an extended key whatever its ext flag says, so a case may list only
  // extended keys here.
  for (const Paso& p : c.antes) script::ext(p.code);
  script::alt('B');
  script::alt('A');
  HastaFinDelGuion();
  EXPECT_EQ(Articulos(Registros()), c.quedan);
  EXPECT_EQ(FilaCursor(2), c.cursorFila);
  EXPECT_EQ(BCompras.RegActual(), c.cursor);
  // The names are compared only when the first remaining record has one; a blank record left in an
  // emptied book has no article to look for.
  if (!c.quedan.empty() && !c.quedan[0].empty()) {
    EXPECT_EQ(ArticuloEnFila(6), c.fila0);
    EXPECT_EQ(std::string(SCompras.Articulo.Bytes()), c.quedan[static_cast<size_t>(c.cursor)]);
  }
}

// Deleting one of the last three of five records moves the cursor back one: from record 4 to 3, 3
// to 2, 2 to 1. Further from the end it keeps its number and the next record moves up under it, as
// record 2 of 10 does. Record 0 has none before it, so the cursor stays there. In the 19-record
// case the second page is left empty, so the first one returns with the cursor on its last row,
// record 17.
INSTANTIATE_TEST_SUITE_P(
    Casos, Borrado,
    ::testing::Values(
        BorraCase{"LastRecordAloneOnItsPage", 19, Veces(1, k::kPgDn), NombresSin(19, 18), "R00", 23,
                  17},
        BorraCase{"LastOfFive", 5, Veces(4, k::kDown), NombresSin(5, 4), "R00", 9, 3},
        BorraCase{"SecondToLastOfFive", 5, Veces(3, k::kDown), NombresSin(5, 3), "R00", 8, 2},
        BorraCase{"ThirdToLastOfFive", 5, Veces(2, k::kDown), NombresSin(5, 2), "R00", 7, 1},
        BorraCase{"EarlierRecordKeepsTheRow", 10, Veces(2, k::kDown), NombresSin(10, 2), "R00", 8,
                  2},
        BorraCase{"FirstOfTwo", 2, {}, NombresSin(2, 0), "R01", 6, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Tabla_, DeletingTheOnlyRecordLeavesABlankOneInTheSameSlot) {
  Escribe({Gasto("pan", 3, 4, 25, 7, 100, 2)});
  script::alt('B');
  script::alt('A');
  script::alt('M');
  GastosInternos();
  std::vector<uint8_t> b = ReadFile(kNombre);
  // The length is still that of one slot, so the blank record took the place of the deleted one
  // and was not added after it.
  EXPECT_EQ(std::ssize(b), libro::PosSlot(kTam, 1));
  std::vector<INFO_PRECIOS> v = Registros(b);
  ASSERT_EQ(v.size(), 1u);
  INFO_PRECIOS blanco = Gasto("", 0, 0, 26);
  // The whole struct is compared, so letters of "pan" left behind an empty article would fail here
  // even though the screen would not show them.
  EXPECT_EQ(std::memcmp(&v[0], &blanco, sizeof blanco), 0);
  EXPECT_EQ(Row(6),
            "│ 00-00-26 │                        │   0000│         0│            0│      000│");
}

// The question box has to be looked at while it is open, between two keys, which the step back-end
// allows.
class BorradoCaja : public Redibujo {};

TEST_F(BorradoCaja, CancelKeepsTheFileAndTheQuestionNamesTheExpense) {
  Escribe(Numerados(3));
  const std::vector<uint8_t> antes = ReadFile(kNombre);
  pasos_.Ext(k::kDown);
  pasos_.Alt('B');
  pasos_.Mira([] {
    EXPECT_EQ(Row(6, 21, 43), "│                 ATENCION                │");
    EXPECT_EQ(Row(9, 22, 41), "        Eliminará un gasto interno       ");
    EXPECT_EQ(Row(10, 22, 41), "           confirme eliminacion          ");
  });
  pasos_.Tecla(k::kEsc);  // dropped: only the buttons end the box
  pasos_.Tecla(k::kEnter);
  pasos_.Alt('C');
  pasos_.Mira([] {
    EXPECT_EQ(FilaCursor(2), 7);
    EXPECT_EQ(ArticuloEnFila(8), "R02");
  });
  pasos_.Alt('M');
  GastosInternos();
  EXPECT_EQ(ReadFile(kNombre), antes);
}

// ----------------------------------------------------------- print, sort

TEST_F(Tabla_, PrintLeavesTheBookAndTheCursorAsTheyWere) {
  Escribe(Numerados(3));
  const std::vector<uint8_t> antes = ReadFile(kNombre);
  script::ext(k::kDown);
  script::ext(k::kRight);
  script::alt('P');
  script::key(' ');  // closes the message
  HastaFinDelGuion();
  EXPECT_EQ(ReadFile(kNombre), antes);
  // Down and Right had put the cursor on record 1, column 1, and printing must bring it back to
  // that cell.
  EXPECT_EQ(FilaCursor(13), 7);
}

TEST_F(Tabla_, LeavingClosesTheFile) {
  Escribe(Numerados(3));
  script::alt('M');
  GastosInternos();
  // Record 0 is still in the file, so the read can fail only because the screen closed it on
  // leaving.
  EXPECT_NE(BCompras.LeeReg(&SCompras, 0), 0);
  EXPECT_EQ(BCompras.lError, 5);
}

}  // namespace
