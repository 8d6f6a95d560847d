// The members screen and each member's purchases, driven through the
// scripted back-end: entry, cells, editing, the two panes and their keys,
// inserting and deleting members and purchases, sorting the purchases.
#include "test_socios.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ano.h"
#include "kit/caja.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "menu.h"
#include "socios.h"
#include "support.h"

using namespace testing_support;
using namespace socios_test;
namespace script = pc::script;
namespace k = pc::key;

namespace {

// A member row with the frame and no member in it. It differs from the row of a blank member,
// which still shows 0000 as its number and 0 as its house number, so comparing with it tells an
// unused row from an empty record.
const std::string kFilaVacia =
    "│      │                                    │                         │   │    │";
// The same for the purchases panel: a blank purchase still prints a zero date and a 0 amount, so
// only a row without an entry equals this text.
const std::string kPanelVacio = "│          │             │";

// Scan codes of Alt with a letter.
constexpr int kAltA = 30, kAltC = 46, kAltE = 18, kAltI = 23, kAltR = 19;

// Panel rows count from 0 and start on screen row 3, below the heading and its rule, so Panel(5)
// reads screen row 8. The 26 columns include the frame on both sides.
std::string Panel(int fila) { return Row(fila + 3, 1, 26); }

// ------------------------------------------------------------------ entry

TEST_F(Socios, NewFileShowsOneBlankMemberWithOneBlankPurchase) {
  // Keys are queued before the screen runs, because GestionSocios takes them from the script and
  // returns only when told to leave. Alt-M is that key, so a test that calls GestionSocios
  // directly and expects it to return ends its script with it.
  script::alt('M');
  GestionSocios();

  EXPECT_EQ(Row(1, 1, 26), "│  Fecha   │ Importe     │");
  EXPECT_EQ(Row(2, 1, 26), "├──────────┼─────────────┤");
  EXPECT_EQ(Row(5, 1, 34), "│          │             │--------");
  EXPECT_EQ(Row(9, 1, 27), "└──────────┴─────────────┘/");
  EXPECT_EQ(Row(10),
            "┌──────┬────────────────────────────────────┬─────────────────────────┬───┬────┐");
  EXPECT_EQ(Row(11),
            "│Nº Soc│ Nombre         Apellidos           │ Dirección               │Nº │Piso│");
  EXPECT_EQ(Row(13),
            "│ 0000 │                                    │                         │  0│    │");
  // With row 13 these make eleven member rows to a page, the number the paging tests further down
  // rely on.
  for (int y = 14; y <= 23; ++y) EXPECT_EQ(Row(y), kFilaVacia) << "row " << y;
  EXPECT_EQ(Row(24),
            "└──────┴────────────────────────────────────┴─────────────────────────┴───┴────┘");
  EXPECT_EQ(Panel(0), "│ 00-00-95 │          0  │");
  for (int r = 1; r < 6; ++r) EXPECT_EQ(Panel(r), kPanelVacio) << "panel row " << r;

  // The key legend on the last row, light grey on black, column 80 untouched.
  EXPECT_EQ(Row(25, 1, 55), "Ins/Supr buscar anterior/siguiente · Alt-S estadísticas");
  EXPECT_EQ(Fg(1, 25), 7);
  EXPECT_EQ(Bg(1, 25), 0);

  // The buttons at their places.
  EXPECT_EQ(Row(1, 58, 16), " Menú Principal ");
  EXPECT_EQ(Row(3, 50, 13), " Insertar Reg");
  EXPECT_EQ(Row(3, 66, 13), " Eliminar Reg");
  EXPECT_EQ(Row(5, 51, 4), " <--");
  EXPECT_EQ(Row(5, 58, 13), " Buscar Socio");
  EXPECT_EQ(Row(5, 74, 4), " -->");
  EXPECT_EQ(Row(7, 55, 24), " Reordenar Base de Datos");
  EXPECT_EQ(Row(4, 35, 12), " Compras Soc");
  EXPECT_EQ(Row(7, 32, 17), " Estadisticas Soc");

  // Header and one slot, the blank member: all zero but NCompras = 1.
  std::vector<uint8_t> b = ReadFile(kNombre);
  // An assertion rather than an expectation, since the lines below index into the bytes and would
  // read outside the vector if the file were shorter. The position of slot 1 is the end of slot 0,
  // so this size means a header and exactly one slot.
  ASSERT_EQ(std::ssize(b), libro::PosSlot(kTam, 1));
  EXPECT_EQ(libro::Lee32(&b[libro::kPosRegistros]), 1);
  EXPECT_EQ(libro::Lee32(&b[libro::kPosTotal]), 1);
  EXPECT_EQ(libro::Lee32(&b[libro::kPosTamano]), 1516);
  std::vector<uint8_t> slot(b.begin() + libro::kCabecera, b.end());
  std::vector<uint8_t> esperado(kSlot, 0);
  esperado[0] = libro::kVivo;
  // The slot is compared as raw bytes, so the count is put in by hand at the field's offset inside
  // the record. Setting one byte is enough for the value 1, as the low byte of the number comes
  // first.
  esperado[libro::kEntrada + offsetof(INFO_SOCIOS, NCompras)] = 1;
  EXPECT_EQ(slot, esperado);
}

TEST_F(Socios, FileNameOfTheWorkingYearIsFoundWhateverItsCase) {
  Escribe({Socio(7, "Ana")}, "socios.095");
  script::alt('M');
  GestionSocios();
  EXPECT_EQ(NumeroEnFila(13), "0007");
  EXPECT_FALSE(dos::file_exists("Socios.096"));
  // The member was read from the lower-case file and that same file is left unchanged, so opening
  // must not rewrite it or start a blank register beside it.
  EXPECT_TRUE(FicheroEs({Socio(7, "Ana")}, "socios.095"));
}

TEST_F(Socios, WorkingYear7UsesSocios007) {
  // The year is used in two widths: three digits in the file extension, 007, and two in the dates
  // of the panel, 07. A year of one digit shows that both are padded with zeros.
  AnoActual = 7;
  script::alt('M');
  GestionSocios();
  EXPECT_EQ(std::ssize(ReadFile("Socios.007")), libro::PosSlot(kTam, 1));
  EXPECT_EQ(Panel(0), "│ 00-00-07 │          0  │");
}

TEST_F(Socios, FileOfAnotherRecordSizeEndsWithStatus1) {
  // The second argument gives the file a record size other than the real one, with no members in
  // it, so the refusal can only come from the header.
  WriteFile(kNombre, Fichero({}, 38));
  // The exit check runs the call in a child process, so ending the program there does not end the
  // test run.
  EXPECT_EXIT(GestionSocios(), ::testing::ExitedWithCode(1), "");
}

TEST_F(Socios, UnreadableFirstMemberEndsWithStatus3) {
  std::vector<uint8_t> b = Fichero({Socio(1), Socio(2)});
  b[libro::PosSlot(kTam, 0)] = libro::kLibre;  // the first index entry is not live
  WriteFile(kNombre, b);
  EXPECT_EXIT(GestionSocios(), ::testing::ExitedWithCode(3), "");
}

TEST_F(Socios, BlankMemberThatCannotBeAddedEndsWithStatus1) {
  std::vector<uint8_t> b = Fichero({});
  libro::Pon32(&b[libro::kPosTotal], 3);  // three slots that the file does not hold
  WriteFile(kNombre, b);
  // A register without members makes the screen add a blank one first, and it is this addition
  // that fails here, before any key is read. That is why no script is needed.
  EXPECT_EXIT(GestionSocios(), ::testing::ExitedWithCode(1), "");
}

// The menu leaves the cursor below line 1: the frame, written from
// there, scrolls into lines 1 to 24 all the same.
TEST_F(Socios, MainMenuFirstEntryRunsTheScreen) {
  // Both keys are queued at once: the menu takes only the letter and returns, and Alt-M stays in
  // the queue for the members screen.
  script::key('g');
  script::alt('M');
  EXPECT_EQ(MenuPrincipal(), 1);
  EXPECT_GT(pc::wherey(), 1);
  GestionSocios();
  EXPECT_EQ(Row(1, 1, 26), "│  Fecha   │ Importe     │");
  EXPECT_EQ(Row(13, 1, 8), "│ 0000 │");
  EXPECT_EQ(Row(24, 1, 8), "└──────┴");
  EXPECT_EQ(Row(25),
            "Ins/Supr buscar anterior/siguiente · Alt-S estadísticas" + std::string(25, ' '));
}

// ----------------------------------------------------------------- cells

struct CeldaCase {
  // The name becomes the suffix of the generated test, so it must be unique within the suite and
  // made of letters, digits and underscores.
  const char* name;
  INFO_SOCIOS socio;
  // Screen columns count from 1, and the width leaves out the frame, so the number cell starts at
  // column 2 and is 6 wide, up to the bar in column 8.
  int x, ancho;  // the cell on screen row 13
  std::string texto;
};
// Without this GoogleTest would describe a failing parameter by dumping the bytes of the struct.
// The other case types have the same function for the same reason.
void PrintTo(const CeldaCase& c, std::ostream* os) { *os << c.name; }

class Celdas : public Socios, public ::testing::WithParamInterface<CeldaCase> {};

TEST_P(Celdas, ShownInTheirFormat) {
  const CeldaCase& c = GetParam();
  Escribe({c.socio});
  script::alt('M');
  GestionSocios();
  EXPECT_EQ(Row(13, c.x, c.ancho), c.texto);
  EXPECT_EQ(Row(13), Row(13, 1, 80));  // nothing drawn past the frame
  // The bars around the cells must survive whatever is written between them. A text one column too
  // wide would overwrite one of these, which the comparison of the cell alone would not show.
  EXPECT_EQ(Row(13, 8, 1), "│");
  EXPECT_EQ(Row(13, 45, 1), "│");
  EXPECT_EQ(Row(13, 71, 1), "│");
  EXPECT_EQ(Row(13, 75, 1), "│");
  EXPECT_EQ(Row(13, 80, 1), "│");
}

// Texts are pushed to the right edge of their cell: "Ana" in 15 columns is 12 blanks and 3
// letters. The number is padded with zeros to four digits and keeps a blank on each side, so 25
// gives " 0025 ".
INSTANTIATE_TEST_SUITE_P(
    Cases, Celdas,
    ::testing::Values(
        CeldaCase{"number_25", Socio(25), 2, 6, " 0025 "},
        CeldaCase{"number_9999", Socio(9999), 2, 6, " 9999 "},
        CeldaCase{"name_right_aligned", Socio(1, "Ana"), 9, 15, "            Ana"},
        CeldaCase{"surname_right_aligned", Socio(1, "", "Garcia"), 25, 20, "              Garcia"},
        CeldaCase{"address_right_aligned", Socio(1, "", "", "Calle Mayor"), 46, 25,
                  "              Calle Mayor"},
        CeldaCase{"house_number", Socio(1, "", "", "", 7), 72, 3, "  7"},
        CeldaCase{"floor", Socio(1, "", "", "", 0, "3B"), 76, 4, "  3B"},
        CeldaCase{"full_name", Socio(1, "ABCDEFGHIJKLMNO"), 9, 15, "ABCDEFGHIJKLMNO"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Socios, TextsWithoutNulStayInsideTheirCells) {
  INFO_SOCIOS s = Socio(1);
  // Each field is filled to its full size, terminator included, as a damaged file could hold it.
  // Drawing must therefore stop at the width of the cell and not look for a NUL, or it would run
  // on into the next field.
  std::memset(s.Nombre.Bytes(), 'N', sizeof s.Nombre);
  std::memset(s.Apellido.Bytes(), 'A', sizeof s.Apellido);
  std::memset(s.Direccion.Bytes(), 'D', sizeof s.Direccion);
  std::memset(s.Piso.Bytes(), 'P', sizeof s.Piso);
  Escribe({s});
  script::alt('M');
  GestionSocios();
  // Name and surname share one framed column: 15 letters, a separating blank and 20 letters make
  // the 36 columns between the bars.
  EXPECT_EQ(Row(13), "│ 0001 │" + std::string(15, 'N') + " " + std::string(20, 'A') + "│" +
                         std::string(25, 'D') + "│  0│PPPP│");
}

TEST_F(Socios, PurchaseCountOutsideItsRangeIsTakenAsTheNearestBound) {
  // The three numbers of a purchase are day, month and amount. The table has one real entry
  // although the count is set to 0 next, so the panel can prove that the count was taken as 1.
  INFO_SOCIOS cero = Socio(1, "", "", "", 0, "", {{3, 4, 50}});
  cero.NCompras = 0;
  INFO_SOCIOS mucho = Socio(2, "", "", "", 0, "", Compras(240));
  // The table holds 240 entries, so a count of 1000 taken literally would put the last entry, and
  // the insertion point, far outside the array.
  mucho.NCompras = 1000;
  Escribe({cero, mucho});
  // Member 1: entry 0 is shown. Member 2: the panel resets to entry 239;
  // PgDn stays there and Alt-I refuses.
  script::alt('M');
  GestionSocios();
  EXPECT_EQ(Panel(0), "│ 03-04-95 │         50  │");

  // The screen starts again on the first member at each call, so Down is needed to reach the
  // second one. Alt-C then moves the focus, without which PgDn and Alt-I would act on the members.
  script::ext(k::kDown);
  script::alt('C');
  script::ext(k::kPgDn);
  script::alt('I');
  script::alt('M');
  GestionSocios();
  EXPECT_EQ(Panel(0), "│ 16-12-95 │        339  │");
  EXPECT_EQ(Panel(1), kPanelVacio);
  // Both counts must still be 0 and 1000 in the file: the bound is applied when the count is used,
  // and merely looking at a member does not correct the stored record.
  EXPECT_TRUE(FicheroEs({cero, mucho}));
}

TEST_F(Socios, NegativeAmountShowsItsSign) {
  Escribe({Socio(1, "", "", "", 0, "", {{1, 2, -50}, {1, 2, -1234567}})});
  script::alt('M');
  GestionSocios();
  // The panel opens on the last purchase, which is why the second amount appears first and Home is
  // needed in the second run to see the other one.
  EXPECT_EQ(Panel(0), "│ 01-02-95 │ -1.234.567  │");
  script::alt('C');
  script::ext(k::kHome);
  script::alt('M');
  GestionSocios();
  EXPECT_EQ(Panel(0), "│ 01-02-95 │        -50  │");
}

TEST_F(Socios, CursorCellIsBlackOnRedAndTheRestWhiteOnBlack) {
  Escribe({Socio(1, "Ana")});
  // With no keys queued the screen is drawn once and stopped at its first wait for a key, so the
  // colours are those on entry. Leaving with Alt-M is not needed to inspect the screen.
  HastaFinDelGuion();
  // The highlight fills the cell from frame to frame, its blanks included, not only the digits.
  // Column 2 of row 3 is checked below because it is the panel's first cell, which must stay plain
  // while the members have the focus.
  for (int x = 2; x <= 7; ++x) {
    EXPECT_EQ(Fg(x, 13), 0);
    EXPECT_EQ(Bg(x, 13), 4);
  }
  EXPECT_EQ(Fg(9, 13), 15);
  EXPECT_EQ(Bg(9, 13), 0);
  EXPECT_EQ(Fg(2, 3), 15);
  EXPECT_EQ(Bg(2, 3), 0);
}

// --------------------------------------------------------------- editing

struct Tecla {
  // Tells which half of the script interface the code goes to: an extended key is given by its
  // scan code, any other by its character. Alt with a letter is an extended key, so kAltC can be
  // used here like an arrow.
  bool ext;
  int code;
};
using Ts = std::vector<Tecla>;
Tecla T(int c) { return {false, c}; }
Tecla E(int scan) { return {true, scan}; }
std::vector<Tecla> Texto(const std::string& s) {
  std::vector<Tecla> v;
  // The cast keeps characters above 127 positive; where char is signed they would otherwise become
  // negative key codes.
  for (char c : s) v.push_back(T(static_cast<unsigned char>(c)));
  return v;
}
// The left operand is taken by value and extended, so named key lists are not altered. One side
// has to be a real vector for this operator to be chosen, hence the Ts{...} written out in the
// cases.
std::vector<Tecla> operator+(std::vector<Tecla> a, const std::vector<Tecla>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
void Pulsa(const std::vector<Tecla>& teclas) {
  for (const Tecla& t : teclas) t.ext ? script::ext(t.code) : script::key(t.code);
}
// Opens the editor on the cell's current text and empties it.
std::vector<Tecla> Vacia(int n) {
  // The count must be at least the length of the text in the cell, or its first characters stay in
  // front of what is typed next. For the member used below that is 1 for the number 5, 3 for the
  // amount 500, 4 for a date and 11 for "Calle Mayor".
  std::vector<Tecla> v{T(k::kEnter)};
  for (int i = 0; i < n; ++i) v.push_back(T(k::kBackspace));
  return v;
}

struct EditCase {
  const char* name;
  INFO_SOCIOS antes;
  std::vector<Tecla> teclas;
  // Applied to a copy of the record before editing to get the expected one. A case thus states
  // only what changes, and each byte it does not mention is required to stay the same.
  std::function<void(INFO_SOCIOS&)> cambio;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class Ediciones : public Socios, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Ediciones, StoreTheFieldAndWriteTheMemberBack) {
  const EditCase& c = GetParam();
  Escribe({c.antes});
  Pulsa(c.teclas);
  script::alt('M');
  GestionSocios();
  INFO_SOCIOS despues = c.antes;
  c.cambio(despues);
  // An edit has to reach two places: the record in the file and the working record in memory.
  // Checking only one would miss an edit that is shown but not saved, or the reverse.
  EXPECT_TRUE(FicheroEs({despues}));
  EXPECT_TRUE(MismosBytes(SSocios, despues));
}

// Each cell starts with something in it, so appending and replacing give different results: typing
// 7 on the number 5 makes 57, and typing 9 on the house number 7 makes 79.
const INFO_SOCIOS kAna = Socio(5, "Ana", "Lopez", "Calle Mayor", 7, "3B", {{1, 2, 500}});

// A character typed on a cell opens the editor with the old text kept and is appended to it; only
// this opening letter is raised to upper case. So c, d, e on the floor "3B" give "3BCd", with the
// e dropped at the fourth character, while letters typed after Enter stay as they are. Dates are
// typed as day and month in four digits: 0512 is day 5 of month 12, while 3201 and 0513 exceed 31
// and 12 and leave the entry unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ediciones,
    ::testing::Values(
        EditCase{"letter_appended_upper_case",
                 kAna,
                 {E(k::kRight), T('x'), T(k::kEnter)},
                 [](INFO_SOCIOS& s) { std::strcpy(s.Nombre.Bytes(), "AnaX"); }},
        EditCase{"digit_appended_to_number",
                 kAna,
                 {T('7'), T(k::kEnter)},
                 [](INFO_SOCIOS& s) { s.NSocio = 57; }},
        EditCase{"number_of_at_most_four_digits", kAna, Vacia(1) + Texto("123456\r"),
                 [](INFO_SOCIOS& s) { s.NSocio = 1234; }},
        EditCase{"empty_number_is_0", kAna, Vacia(1) + Texto("\r"),
                 [](INFO_SOCIOS& s) { s.NSocio = 0; }},
        EditCase{"escape_keeps_the_value",
                 kAna,
                 {E(k::kRight), T('x'), T(k::kEsc)},
                 [](INFO_SOCIOS&) {}},
        EditCase{"enter_opens_the_current_text",
                 kAna,
                 {E(k::kRight), E(k::kRight), T(k::kEnter), T(k::kBackspace), T(k::kEnter)},
                 [](INFO_SOCIOS& s) { s.Apellido.Bytes()[4] = 0; }},
        EditCase{"address_of_25_characters", kAna,
                 Ts{E(k::kLeft), E(k::kLeft), E(k::kLeft)} + Vacia(11) +
                     Texto("abcdefghijklmnopqrstuvwxyz\r"),
                 [](INFO_SOCIOS& s) {
                   // 25 letters and their NUL, 26 bytes in all. The z typed as the 26th letter is
                   // dropped because the address is already full.
                   std::memcpy(s.Direccion.Bytes(), "abcdefghijklmnopqrstuvwxy", 26);
                 }},
        EditCase{"house_number_of_two_digits",
                 kAna,
                 {E(k::kLeft), E(k::kLeft), T('9'), T('9'), T('\r')},
                 [](INFO_SOCIOS& s) { s.Num = 79; }},
        EditCase{"floor_of_four_characters",
                 kAna,
                 {E(k::kLeft), T('c'), T('d'), T('e'), T('\r')},
                 [](INFO_SOCIOS& s) { std::strcpy(s.Piso.Bytes(), "3BCd"); }},
        EditCase{"shorter_text_keeps_the_bytes_after_its_nul", kAna,
                 Ts{E(k::kRight)} + Vacia(3) + Texto("B\r"),
                 [](INFO_SOCIOS& s) { s.Nombre.Bytes()[0] = 'B', s.Nombre.Bytes()[1] = 0; }},
        // The purchases panel: Alt-C gives it the focus on the date cell.
        EditCase{"date_0512", kAna, Ts{E(kAltC)} + Vacia(4) + Texto("0512\r"),
                 [](INFO_SOCIOS& s) { s.CSocios[0].dia = 5, s.CSocios[0].mes = 12; }},
        EditCase{"date_3102_has_no_day_check", kAna, Ts{E(kAltC)} + Vacia(4) + Texto("3102\r"),
                 [](INFO_SOCIOS& s) { s.CSocios[0].dia = 31, s.CSocios[0].mes = 2; }},
        EditCase{"date_0005_gives_day_0", kAna, Ts{E(kAltC)} + Vacia(4) + Texto("0005\r"),
                 [](INFO_SOCIOS& s) { s.CSocios[0].dia = 0, s.CSocios[0].mes = 5; }},
        EditCase{"date_3201_refused", kAna, Ts{E(kAltC)} + Vacia(4) + Texto("3201\r"),
                 [](INFO_SOCIOS&) {}},
        EditCase{"date_0513_refused", kAna, Ts{E(kAltC)} + Vacia(4) + Texto("0513\r"),
                 [](INFO_SOCIOS&) {}},
        EditCase{"date_0000_refused", kAna, Ts{E(kAltC)} + Vacia(4) + Texto("0000\r"),
                 [](INFO_SOCIOS&) {}},
        EditCase{"date_of_three_digits_refused", kAna, Ts{E(kAltC)} + Vacia(4) + Texto("051\r"),
                 [](INFO_SOCIOS&) {}},
        EditCase{"date_of_five_digits_keeps_four", kAna, Ts{E(kAltC)} + Vacia(4) + Texto("05123\r"),
                 [](INFO_SOCIOS& s) { s.CSocios[0].dia = 5, s.CSocios[0].mes = 12; }},
        EditCase{"amount_12abc", kAna, Ts{E(kAltC), E(k::kRight)} + Vacia(3) + Texto("12abc\r"),
                 [](INFO_SOCIOS& s) { s.CSocios[0].Cantidad = 12; }},
        EditCase{"amount_abc", kAna, Ts{E(kAltC), E(k::kRight)} + Vacia(3) + Texto("abc\r"),
                 [](INFO_SOCIOS& s) { s.CSocios[0].Cantidad = 0; }},
        EditCase{"amount_minus_50", kAna, Ts{E(kAltC), E(k::kRight)} + Vacia(3) + Texto("-50\r"),
                 [](INFO_SOCIOS& s) { s.CSocios[0].Cantidad = -50; }},
        EditCase{"amount_of_six_characters", kAna,
                 Ts{E(kAltC), E(k::kLeft)} + Vacia(3) + Texto("12345678\r"),
                 [](INFO_SOCIOS& s) { s.CSocios[0].Cantidad = 123456; }},
        EditCase{"amount_digit_appended",
                 kAna,
                 {E(kAltC), E(k::kRight), T('1'), T('\r')},
                 [](INFO_SOCIOS& s) { s.CSocios[0].Cantidad = 5001; }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Socios, NegativeAmountEnteredShowsWithItsSign) {
  Escribe({kAna});
  Pulsa({E(kAltC), E(k::kRight)});
  // This adds to the queue behind the two keys above; the editor opens on the amount that Alt-C
  // and Right have reached, and three backspaces remove the 500.
  Pulsa(Vacia(3) + Texto("-50\r"));
  script::alt('M');
  GestionSocios();
  EXPECT_EQ(Panel(0), "│ 01-02-95 │        -50  │");
}

// ------------------------------------------------------ panes and keys

struct MoveCase {
  const char* name;
  std::vector<Tecla> teclas;
  // The first column of the cell and its screen row, as ColumnaResaltada reports them. Row 13 is
  // the first member and row 3 the first row of the panel.
  int x, y;  // the highlighted cell afterwards
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class Cursor : public Socios, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Cursor, StandsOnItsCell) {
  const MoveCase& c = GetParam();
  // The first member has fewer purchases than a panel page and the second more than one page, so
  // the panel cases run on three entries unless Down is pressed first.
  Escribe({Socio(1, "", "", "", 0, "", Compras(3)), Socio(2, "", "", "", 0, "", Compras(9))});
  Pulsa(c.teclas);
  HastaFinDelGuion();
  EXPECT_EQ(ColumnaResaltada(c.y), c.x);
  // A row without a highlight reports column 0, so this counts the rows that have one. A single
  // one must remain on the whole screen: leaving a cell, or a pane, has to repaint it plain.
  int resaltadas = 0;
  for (int y = 1; y <= 25; ++y) resaltadas += ColumnaResaltada(y) != 0;
  EXPECT_EQ(resaltadas, 1);
}

// Columns 0 to 5 are the member cells, starting at x 2, 9, 25, 46, 72 and 76, and columns 6 and 7
// are the date at 2 and the amount at 13. Each pane wraps within its own columns. Coming back from
// the panel keeps the member's row but returns to column 0, whichever column was left. On entry
// the panel shows the last purchase on its top row, so with three entries PgUp brings the
// highlight down to row 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cursor,
    ::testing::Values(
        MoveCase{"entry", {}, 2, 13}, MoveCase{"right", {E(k::kRight)}, 9, 13},
        MoveCase{"tab_as_right", {T(k::kTab)}, 9, 13},
        MoveCase{"left_from_0_wraps_to_5", {E(k::kLeft)}, 76, 13},
        MoveCase{"shift_tab_from_0_wraps_to_5", {E(k::kShiftTab)}, 76, 13},
        MoveCase{"right_from_5_wraps_to_0", {E(k::kLeft), E(k::kRight)}, 2, 13},
        MoveCase{"compras_soc_goes_to_the_date", {E(kAltC)}, 2, 3},
        MoveCase{"panel_right_to_the_amount", {E(kAltC), E(k::kRight)}, 13, 3},
        MoveCase{"panel_right_from_7_wraps_to_6", {E(kAltC), E(k::kRight), E(k::kRight)}, 2, 3},
        MoveCase{"panel_left_from_6_wraps_to_7", {E(kAltC), E(k::kLeft)}, 13, 3},
        MoveCase{"panel_tab_wraps", {E(kAltC), T(k::kTab), T(k::kTab)}, 2, 3},
        MoveCase{"compras_soc_twice_back_to_column_0",
                 {E(k::kDown), E(k::kRight), E(k::kRight), E(kAltC), E(kAltC)},
                 2,
                 14},
        MoveCase{"panel_down_then_back_keeps_the_members_row",
                 {E(k::kDown), E(kAltC), E(k::kHome), E(k::kDown), E(kAltC)},
                 2,
                 14},
        MoveCase{"panel_home_then_down", {E(kAltC), E(k::kHome), E(k::kDown)}, 2, 4},
        MoveCase{"panel_up_on_entry_0", {E(kAltC), E(k::kHome), E(k::kUp)}, 2, 3},
        MoveCase{"panel_down_on_the_last_entry", {E(kAltC), E(k::kDown)}, 2, 3},
        MoveCase{"panel_pgup_from_the_last_entry", {E(kAltC), E(k::kPgUp)}, 2, 5}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The panel after a move: the entries shown on its six rows, by amount
// (100 + entry), 0 for an empty row.
std::vector<int> Filas() {
  std::vector<int> v;
  for (int r = 0; r < 6; ++r) {
    const std::string s = Panel(r);
    // The empty row is recognised first because std::stoi throws on a text without digits. A blank
    // purchase also gives 0, so tests that insert one compare the row's text as well. Amounts must
    // stay below 1000, since the conversion would stop at the thousands dot; 240 entries reach
    // only 339.
    v.push_back(s == kPanelVacio ? 0 : std::stoi(Row(r + 3, 13, 11)));
  }
  return v;
}

struct PanelCase {
  const char* name;
  int compras;  // of the second member
  std::vector<Tecla> teclas;
  std::vector<int> filas;
};
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class PanelMoves : public Socios, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelMoves, ShowTheirEntries) {
  const PanelCase& c = GetParam();
  // The first member's last entry is 102, so the amounts show whose purchases the panel holds as
  // well as which entries.
  Escribe(
      {Socio(1, "", "", "", 0, "", Compras(3)), Socio(2, "", "", "", 0, "", Compras(c.compras))});
  Pulsa(c.teclas);
  HastaFinDelGuion();
  EXPECT_EQ(Filas(), c.filas);
}

// The panel's page does not have to start at a multiple of six. With 14 entries the last one, 13,
// stands alone on top, and PgUp goes back six to start at entry 7, amount 107. With 8 entries,
// five Downs from Home reach the bottom row and the sixth starts a new page at entry 6, showing
// 106 and 107. Up on the first member moves nothing but still puts the panel back on the last
// entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelMoves,
    ::testing::Values(
        PanelCase{"entry_shows_the_last_purchase_alone", 8, {}, {102, 0, 0, 0, 0, 0}},
        PanelCase{
            "down_shows_the_next_members_last_purchase", 8, {E(k::kDown)}, {107, 0, 0, 0, 0, 0}},
        PanelCase{"up_on_member_0_resets_the_panel",
                  8,
                  {E(kAltC), E(k::kHome), E(kAltC), E(k::kUp)},
                  {102, 0, 0, 0, 0, 0}},
        PanelCase{"home_shows_entries_0_to_5",
                  8,
                  {E(k::kDown), E(kAltC), E(k::kHome)},
                  {100, 101, 102, 103, 104, 105}},
        PanelCase{"end_shows_the_last_entry_alone",
                  8,
                  {E(k::kDown), E(kAltC), E(k::kHome), E(k::kEnd)},
                  {107, 0, 0, 0, 0, 0}},
        PanelCase{"down_from_row_5_turns_the_page",
                  8,
                  {E(k::kDown), E(kAltC), E(k::kHome), E(k::kPgDn), E(k::kHome), E(k::kDown),
                   E(k::kDown), E(k::kDown), E(k::kDown), E(k::kDown), E(k::kDown)},
                  {106, 107, 0, 0, 0, 0}},
        PanelCase{"pgdn_on_the_last_page_shows_the_last_entry",
                  8,
                  {E(k::kDown), E(kAltC), E(k::kHome), E(k::kPgDn), E(k::kPgDn)},
                  {107, 0, 0, 0, 0, 0}},
        PanelCase{"pgup_from_the_last_entry",
                  14,
                  {E(k::kDown), E(kAltC), E(k::kPgUp)},
                  {107, 108, 109, 110, 111, 112}},
        PanelCase{"focus_back_and_forth_keeps_the_panel",
                  8,
                  {E(k::kDown), E(kAltC), E(k::kHome), E(kAltC), E(k::kRight), E(kAltC)},
                  {100, 101, 102, 103, 104, 105}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---------------------------------------------- inserting and deleting

TEST_F(Socios, InsertedMemberFollowsTheCursorRecordAndGetsTheCursor) {
  const INFO_SOCIOS a = Socio(1, "Ana", "Lopez", "", 0, "", Compras(4));
  const INFO_SOCIOS b = Socio(2, "Bea");
  Escribe({a, b});
  // The focus is still on the members, so Alt-I inserts a member; after Alt-C the same key inserts
  // a purchase.
  script::alt('I');
  HastaFinDelGuion();
  // The blank member clears the first byte of each text of the working
  // record, which held member 1.
  INFO_SOCIOS blanco = a;
  SociosNuevoRegistro(&blanco);
  // The second letter of "Ana" is still there, which confirms that the expected record carries the
  // leftover bytes and that the file comparison below covers them.
  EXPECT_EQ(blanco.Nombre[1], 'n');
  EXPECT_TRUE(FicheroEs({a, blanco, b}));
  EXPECT_EQ(ColumnaResaltada(14), 2);
  EXPECT_EQ(Row(14, 1, 8), "│ 0000 │");
  // Zeros alone could also mean a panel without entries, so the next line checks that the first
  // row really shows a blank purchase.
  EXPECT_EQ(Filas(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Panel(0), "│ 00-00-95 │          0  │");
}

TEST_F(Socios, InsertingOnTheLastRowTurnsThePage) {
  std::vector<INFO_SOCIOS> v;
  // Eleven members fill rows 13 to 23, and ten Downs put the cursor on the last of them, leaving
  // no row on this page for the new one.
  for (int i = 0; i < 11; ++i) v.push_back(Socio(i + 1, "Ana"));
  Escribe(v);
  for (int i = 0; i < 10; ++i) script::ext(k::kDown);
  script::alt('I');
  HastaFinDelGuion();
  EXPECT_EQ(ColumnaResaltada(13), 2);
  EXPECT_EQ(NumeroEnFila(13), "0000");
  EXPECT_EQ(Row(14), kFilaVacia);
  // The cursor was on the last member, so its record was the working one and its leftover text
  // goes into the blank member appended behind it.
  INFO_SOCIOS blanco = v[10];
  SociosNuevoRegistro(&blanco);
  v.push_back(blanco);
  EXPECT_TRUE(FicheroEs(v));
}

TEST_F(Socios, AltEAsksAndDeletesTheCursorMember) {
  const INFO_SOCIOS a = Socio(1, "", "", "", 0, "", Compras(2));
  const INFO_SOCIOS b = Socio(2, "", "", "", 0, "", Compras(5));
  const INFO_SOCIOS c = Socio(3, "", "", "", 0, "", Compras(9));
  Escribe({a, b, c});
  script::alt('E');
  HastaFinDelGuion();
  // The question, not the monthly totals.
  EXPECT_EQ(Row(6, 22, 41).find("ATENCION") != std::string::npos, true);
  EXPECT_NE(Row(9).find("confirme eliminacion"), std::string::npos);
  // The question about a member takes one line of text. The one about a purchase has a second line
  // here, which makes this the way to tell them apart.
  EXPECT_EQ(Row(10, 22, 41), std::string(41, ' '));
  Optar(3, nullptr);  // the box the script left standing
  // The script ran out in the middle of the question, so the screen never got to close its
  // register. It is closed here before the next run opens the same file.
  BSocios.CerrarReg();

  script::alt('E');
  script::alt('A');
  script::alt('M');
  GestionSocios();
  EXPECT_TRUE(FicheroEs({b, c}));
  EXPECT_EQ(NumeroEnFila(13), "0002");
  // The second member has taken the cursor's place, and the panel must follow it: 104 is the last
  // of its five purchases, not one of the deleted member's.
  EXPECT_EQ(Filas(), (std::vector<int>{104, 0, 0, 0, 0, 0}));
}

TEST_F(Socios, DeletingOneOfTheLastThreeMovesTheCursorUp) {
  const INFO_SOCIOS a = Socio(1), b = Socio(2), c = Socio(3, "", "", "", 0, "", Compras(4));
  Escribe({a, b, c});
  // Two Downs put the cursor on record 2 of three. No record follows it after the deletion, so the
  // cursor has to end on record 1, on row 14.
  Pulsa({E(k::kDown), E(k::kDown), E(kAltE), E(kAltA)});
  HastaFinDelGuion();
  EXPECT_TRUE(FicheroEs({a, b}));
  EXPECT_EQ(ColumnaResaltada(14), 2);
  EXPECT_EQ(Row(15), kFilaVacia);
}

TEST_F(Socios, CancelledDeletionKeepsTheRegisterAndResetsThePanel) {
  const INFO_SOCIOS a = Socio(1, "", "", "", 0, "", Compras(8));
  Escribe({a});
  // Alt-C has two meanings here: the first two presses move the focus to the panel and back, and
  // the last one, inside the question, cancels.
  Pulsa({E(kAltC), E(k::kHome), E(kAltC), E(kAltE), E(kAltC)});
  HastaFinDelGuion();
  EXPECT_TRUE(FicheroEs({a}));
  // Home had left the panel on entries 0 to 5; after the question it is back on the last entry
  // alone, although nothing was deleted.
  EXPECT_EQ(Filas(), (std::vector<int>{107, 0, 0, 0, 0, 0}));
}

TEST_F(Socios, DeletingTheOnlyMemberLeavesABlankOneInItsSlot) {
  const INFO_SOCIOS a = Socio(8, "Ana", "Lopez", "Mayor", 3, "2A", Compras(5));
  Escribe({a});
  Pulsa({E(kAltE), E(kAltA)});
  script::alt('M');
  GestionSocios();
  // The blank is made from the deleted member, because its record was still in working memory when
  // the screen had to refill the register.
  INFO_SOCIOS blanco = a;
  SociosNuevoRegistro(&blanco);
  EXPECT_TRUE(FicheroEs({blanco}));
  // The file neither shrinks nor grows: the slot is reused, and the register keeps at least one
  // member for the cursor to stand on.
  EXPECT_EQ(std::ssize(ReadFile(kNombre)), libro::PosSlot(kTam, 1));
  EXPECT_EQ(Row(13),
            "│ 0000 │                                    │                         │  0│    │");
  EXPECT_EQ(Panel(0), "│ 00-00-95 │          0  │");
}

TEST_F(Socios, BlankMemberClearsOnlyTheFirstByteOfEachText) {
  INFO_SOCIOS s = Socio(8, "Ana", "Lopez", "Mayor", 3, "2A", Compras(5));
  SociosNuevoRegistro(&s);
  // The expected record has none of the five purchases, so their bytes must really be cleared.
  // Only the texts keep what followed their first byte.
  INFO_SOCIOS esperado = Socio(0, "Ana", "Lopez", "Mayor", 0, "2A");
  esperado.Nombre.Bytes()[0] = esperado.Apellido.Bytes()[0] = esperado.Direccion.Bytes()[0] =
      esperado.Piso.Bytes()[0] = 0;
  EXPECT_TRUE(MismosBytes(s, esperado));
}

// A purchases member with n entries, the panel on entry `cursor`.
std::vector<Tecla> PanelEn(int cursor) {
  // Home comes first because Alt-C finds the panel on the last purchase, and counting Downs needs
  // a known start. Up to 5 the cursor stays on the first page, on the row of the same number.
  std::vector<Tecla> v{E(kAltC), E(k::kHome)};
  for (int i = 0; i < cursor; ++i) v.push_back(E(k::kDown));
  return v;
}

TEST_F(Socios, InsertingOnPanelRow5TurnsThePanelPage) {
  const INFO_SOCIOS a = Socio(1, "", "", "", 0, "", Compras(8));
  Escribe({a});
  Pulsa(PanelEn(5) + Ts{E(kAltI)});
  HastaFinDelGuion();
  INFO_SOCIOS esperado = a;
  esperado.NCompras = 9;
  // The shift runs from the end so that no entry is overwritten before it has been copied: 7 goes
  // to 8, then 6 to 7, and entry 6 is free for the blank.
  for (int i = 8; i > 6; --i) esperado.CSocios[i] = esperado.CSocios[i - 1];
  esperado.CSocios[6] = ComprasSocios{};
  EXPECT_TRUE(FicheroEs({esperado}));
  // The new entry 6 does not fit below row 5, so the page now starts with it, followed by the two
  // entries that were moved, 106 and 107.
  EXPECT_EQ(Panel(0), "│ 00-00-95 │          0  │");
  EXPECT_EQ(Row(4, 13, 11), "        106");
  EXPECT_EQ(Row(5, 13, 11), "        107");
  EXPECT_EQ(Panel(3), kPanelVacio);
  EXPECT_EQ(ColumnaResaltada(3), 2);
}

TEST_F(Socios, InsertingInsideThePanelPageMovesOneRowDown) {
  const INFO_SOCIOS a = Socio(1, "", "", "", 0, "", Compras(3));
  Escribe({a});
  Pulsa(PanelEn(0) + Ts{E(kAltI)});
  HastaFinDelGuion();
  INFO_SOCIOS esperado = a;
  esperado.NCompras = 4;
  esperado.CSocios[3] = a.CSocios[2];
  esperado.CSocios[2] = a.CSocios[1];
  esperado.CSocios[1] = ComprasSocios{};
  EXPECT_TRUE(FicheroEs({esperado}));
  // The 0 in second place is the inserted purchase, while the two at the end are rows without
  // entries. The line below settles the difference.
  EXPECT_EQ(Filas(), (std::vector<int>{100, 0, 101, 102, 0, 0}));
  EXPECT_EQ(Panel(1), "│ 00-00-95 │          0  │");
  EXPECT_EQ(ColumnaResaltada(4), 2);
}

struct LlenoCase {
  const char* name;
  int compras;
  std::vector<Tecla> teclas;
  bool inserta;
};
void PrintTo(const LlenoCase& c, std::ostream* os) { *os << c.name; }

class Lleno : public Socios, public ::testing::WithParamInterface<LlenoCase> {};

TEST_P(Lleno, InsertionRefusedSilentlyOrDone) {
  const LlenoCase& c = GetParam();
  const INFO_SOCIOS a = Socio(1, "", "", "", 0, "", Compras(c.compras));
  Escribe({a});
  Pulsa(c.teclas + Ts{E(kAltI)});
  HastaFinDelGuion();
  INFO_SOCIOS esperado = a;
  // The blank goes in behind the last of 239 entries, so nothing is shifted and the count is the
  // only thing that changes in the record.
  if (c.inserta) esperado.NCompras = static_cast<int16_t>(c.compras + 1);  // entry 239 blank
  EXPECT_TRUE(FicheroEs({esperado}));
  EXPECT_EQ(script::beeps(), 0);
}

// The two refusals differ: in the first the cursor is on the last entry of the table, in the
// second there are entries below it but the table is full. The third case is the last insertion
// that still fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lleno,
    ::testing::Values(
        LlenoCase{"entry_239_refused", 240, {E(kAltC)}, false},
        LlenoCase{"full_table_refused_below_239", 240, {E(kAltC), E(k::kHome), E(k::kDown)}, false},
        LlenoCase{"entry_238_of_239_fills_the_table", 239, {E(kAltC)}, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Socios, InsertaSociosRefusesAboveEntry238AndOnAFullTable) {
  SSocios = Socio(1, "", "", "", 0, "", Compras(240));
  EXPECT_EQ(InsertaSocios(239), 1);
  EXPECT_EQ(InsertaSocios(10), 1);
  EXPECT_EQ(SSocios.NCompras, 240);
  // Lowering the count leaves the old purchase in entry 239, with amount 339. The zeros expected
  // below therefore prove that the insertion clears the entry and does not just count it.
  SSocios.NCompras = 239;
  EXPECT_EQ(InsertaSocios(238), 0);
  EXPECT_EQ(SSocios.NCompras, 240);
  EXPECT_EQ(SSocios.CSocios[239].mes, 0);
  EXPECT_EQ(SSocios.CSocios[239].Cantidad, 0);
}

TEST_F(Socios, DeletingThePurchaseAsksAndWritesTheMemberBack) {
  const INFO_SOCIOS a = Socio(1, "", "", "", 0, "", Compras(4));
  Escribe({a});
  Pulsa(PanelEn(1) + Ts{E(kAltE)});
  HastaFinDelGuion();
  EXPECT_NE(Row(9).find("Eliminará un la compra"), std::string::npos);
  EXPECT_NE(Row(10).find("de uno de sus clientes"), std::string::npos);
  Optar(3, nullptr);
  BSocios.CerrarReg();

  // The first run stopped at the question, so the keys are sent again from the start, this time
  // with Alt-A to confirm.
  Pulsa(PanelEn(1) + Ts{E(kAltE), E(kAltA)});
  HastaFinDelGuion();
  INFO_SOCIOS esperado = a;
  esperado.NCompras = 3;
  esperado.CSocios[1] = a.CSocios[2];
  esperado.CSocios[2] = a.CSocios[3];  // entry 3 keeps its bytes, unused
  EXPECT_TRUE(FicheroEs({esperado}));
  // Entry 1 of 3 is not below count - 2: the cursor goes up to entry 0.
  EXPECT_EQ(Filas(), (std::vector<int>{100, 102, 103, 0, 0, 0}));
  EXPECT_EQ(ColumnaResaltada(3), 2);
}

TEST_F(Socios, DeletingTheOnlyPurchaseLeavesOneBlankEntry) {
  const INFO_SOCIOS a = Socio(1, "", "", "", 0, "", {{3, 4, 50}});
  Escribe({a});
  Pulsa({E(kAltC), E(kAltE), E(kAltA)});
  HastaFinDelGuion();
  // The count stays at 1 and only the entry is cleared, so the panel, like the list of members, is
  // never left without something under its cursor.
  INFO_SOCIOS esperado = a;
  esperado.CSocios[0] = ComprasSocios{};
  EXPECT_TRUE(FicheroEs({esperado}));
  EXPECT_EQ(Panel(0), "│ 00-00-95 │          0  │");
  EXPECT_EQ(ColumnaResaltada(3), 2);
}

TEST_F(Socios, CancelledPurchaseDeletionChangesNothing) {
  const INFO_SOCIOS a = Socio(1, "", "", "", 0, "", Compras(2));
  Escribe({a});
  Pulsa({E(kAltC), E(kAltE), E(kAltC)});
  HastaFinDelGuion();
  EXPECT_TRUE(FicheroEs({a}));
  EXPECT_EQ(Filas(), (std::vector<int>{101, 0, 0, 0, 0, 0}));
}

// ------------------------------------------------------ sorting purchases

struct OrdenCase {
  const char* name;
  std::vector<Compra> antes;
  std::vector<Tecla> teclas;  // in the dialog
  std::vector<Compra> despues;
  // The three sorting buttons leave 4, 5 and 6 here, the values ComparaRegistrosSocios chooses its
  // comparison by; a cancelled dialog leaves 0.
  int orden;  // OrdenaSocios afterwards
};
void PrintTo(const OrdenCase& c, std::ostream* os) { *os << c.name; }

class OrdenCompras : public Socios, public ::testing::WithParamInterface<OrdenCase> {};

TEST_P(OrdenCompras, SortsTheEntriesAndWritesTheMemberBack) {
  const OrdenCase& c = GetParam();
  const INFO_SOCIOS a = Socio(1, "", "", "", 0, "", c.antes);
  Escribe({a});
  Pulsa(Ts{E(kAltC), E(kAltR)} + c.teclas);
  script::alt('M');
  GestionSocios();
  EXPECT_TRUE(FicheroEs({Socio(1, "", "", "", 0, "", c.despues)}));
  EXPECT_EQ(OrdenaSocios, c.orden);
}

// A blank entry and a negative amount make the two orders differ: by date the blank comes first,
// as month 0, while by amount it falls between -20 and 10.
const std::vector<Compra> kTres = {{5, 3, 10}, {1, 2, -20}, {0, 0, 0}};

// Dates compare by month before day, so 1-2 comes before 5-3, and the day decides only within a
// month, as in 3-2 before 9-2. The letter and the digit of a button lead to the same result.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrdenCompras,
    ::testing::Values(
        OrdenCase{
            "date_puts_the_blank_first", kTres, {T('1')}, {{0, 0, 0}, {1, 2, -20}, {5, 3, 10}}, 4},
        OrdenCase{
            "date_by_its_red_letter", kTres, {T('f')}, {{0, 0, 0}, {1, 2, -20}, {5, 3, 10}}, 4},
        OrdenCase{"date_then_day", {{9, 2, 1}, {3, 2, 2}}, {T('1')}, {{3, 2, 2}, {9, 2, 1}}, 4},
        OrdenCase{"c_is_cantidad", kTres, {T('c')}, {{1, 2, -20}, {0, 0, 0}, {5, 3, 10}}, 5},
        OrdenCase{"amount_by_digit", kTres, {T('2')}, {{1, 2, -20}, {0, 0, 0}, {5, 3, 10}}, 5},
        OrdenCase{"infomundear_keeps_the_order", kTres, {T('3')}, kTres, 6},
        OrdenCase{"escape_cancels", kTres, {T(k::kEsc)}, kTres, 0},
        OrdenCase{"digit_4_cancels", kTres, {T('4')}, kTres, 0},
        OrdenCase{"other_keys_are_dropped",
                  kTres,
                  {T('x'), E(k::kDown), T('1')},
                  {{0, 0, 0}, {1, 2, -20}, {5, 3, 10}},
                  4}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Socios, PurchaseSortDialogShowsItsFourButtons) {
  Escribe({Socio(1, "", "", "", 0, "", kTres)});
  Pulsa({E(kAltC), E(kAltR)});
  HastaFinDelGuion();
  EXPECT_NE(Row(6).find("Elija orden a seguir"), std::string::npos);
  EXPECT_EQ(Row(9, 32, 20), " Fecha              ");
  EXPECT_EQ(Row(11, 32, 20), " Cantidad           ");
  EXPECT_EQ(Row(13, 32, 20), " InfoMundear        ");
  EXPECT_EQ(Row(15, 32, 20), " Cancelar operacion ");
  Optar(3, nullptr);
}

TEST_F(Socios, PurchaseSortKeepsThePanelPageAndRow) {
  Escribe({Socio(1, "", "", "", 0, "", kTres)});
  // Home and Down put the panel on its first page with the cursor on the second row. After the
  // sort it must still be there, not back on the last entry alone as when a member is first shown.
  Pulsa({E(kAltC), E(k::kHome), E(k::kDown), E(kAltR), T('1')});
  HastaFinDelGuion();
  EXPECT_EQ(Panel(0), "│ 00-00-95 │          0  │");
  EXPECT_EQ(Panel(1), "│ 01-02-95 │        -20  │");
  EXPECT_EQ(Panel(2), "│ 05-03-95 │         10  │");
  EXPECT_EQ(Panel(3), kPanelVacio);
  EXPECT_EQ(ColumnaResaltada(4), 2);
}

TEST_F(Socios, ComparisonOfPurchases) {
  // The values pull in opposite directions: b has a later month than c but an earlier day, and a
  // later date than a but a smaller amount. A comparison that looked at the wrong field would get
  // the sign wrong.
  ComprasSocios a{1, 2, 5}, b{1, 3, -5}, c{2, 2, 5};
  OrdenaSocios = 4;
  EXPECT_LT(ComparaRegistrosSocios(&a, &b), 0);
  EXPECT_LT(ComparaRegistrosSocios(&a, &c), 0);
  EXPECT_GT(ComparaRegistrosSocios(&b, &c), 0);
  EXPECT_EQ(ComparaRegistrosSocios(&a, &a), 0);
  OrdenaSocios = 5;
  EXPECT_GT(ComparaRegistrosSocios(&a, &b), 0);
  EXPECT_EQ(ComparaRegistrosSocios(&a, &c), 0);
  OrdenaSocios = 6;
  // The answer is -1 whichever way round the two are passed, so in this mode the result says
  // nothing about the purchases and cannot be used to order them.
  EXPECT_EQ(ComparaRegistrosSocios(&a, &b), -1);
  EXPECT_EQ(ComparaRegistrosSocios(&b, &a), -1);
}

// ------------------------------------------------------- keyboard flush

TEST_F(Socios, TypedAheadKeysAfterAnExtendedKeyAreKept) {
  Escribe({Socio(1, "Ana")});
  // Right and the letter arrive together: the letter is not flushed.
  script::typeahead(std::string("\0\x4Dz", 3));
  // The length 3 is given to the string above because its first byte is 0, the prefix of an
  // extended key, and would otherwise end it at once. The letter that follows Right opens the
  // editor on the name, and this Enter stores "AnaZ".
  script::key(k::kEnter);
  script::alt('M');
  GestionSocios();
  EXPECT_STREQ(Lee()[0].Nombre.Bytes(), "AnaZ");
}

}  // namespace
