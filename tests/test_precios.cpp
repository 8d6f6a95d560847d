// The price list screen: the frame, the cells, editing, the buttons, the
// ordering of the list and the failure exits, on the scripted back-end.
#include "test_precios.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ano.h"
#include "bdatos/bdatos.h"
#include "kit/caja.h"
#include "kit/raton.h"
#include "libros/construye.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "precios.h"
#include "support.h"

using namespace testing_support;
namespace script = pc::script;
using namespace precios_test;
namespace key = pc::key;

namespace {

constexpr int32_t kTam = sizeof(INFO_ARTICULOS);

// Names in file order, turned into UTF-8 to compare with plain literals. The length is bounded at
// 46 because a name may fill its field without a closing zero.
std::vector<std::string> Nombres() {
  std::vector<std::string> v;
  for (const auto& a : Lee())
    v.push_back(Utf8(std::string(a.Articulo.Bytes(), strnlen(a.Articulo.Bytes(), 46))));
  return v;
}

class Precios : public PantallaPrecios {
 protected:
  // Runs the screen, leaving it with Alt-M after the queued steps.
  void Corre() {
    // Queued last, so the screen takes it after the test's own steps. A count of zero on return
    // shows that no step was left unread.
    script::alt('M');
    ListaPrecios();
    EXPECT_EQ(script::steps_left(), 0);
  }
};

// ------------------------------------------------------------ the frame

TEST_F(Precios, EmptyFileIsCreatedWithOneBlankArticleWhateverTheYear) {
  AnoActual = 7;
  Corre();

  const auto b = ReadFile(kFichero);
  // The place where a second slot would start is the end of the file, so it holds exactly one.
  ASSERT_EQ(std::ssize(b), libro::PosSlot(kTam, 1));
  EXPECT_EQ(libro::Lee32(&b[libro::kPosRegistros]), 1);
  EXPECT_EQ(libro::Lee32(&b[libro::kPosTotal]), 1);
  EXPECT_EQ(libro::Lee32(&b[libro::kPosTamano]), 69);
  EXPECT_EQ(b[libro::PosSlot(kTam, 0)], libro::kVivo);
  EXPECT_EQ(libro::Lee32(&b[libro::PosSlot(kTam, 0) + libro::kPosNumeroArea]), 0);
  // The blank article is 69 zero bytes, not blanks, which is why its prices show as 0.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + libro::PosArea(kTam, 0), b.end()),
            std::vector<uint8_t>(69, 0));

  EXPECT_EQ(Row(6), "│" + std::string(42, ' ') + "│          0│          0│           │");
  for (int y = 7; y <= 23; ++y) EXPECT_EQ(Row(y), kVacia) << y;
}

TEST_F(Precios, FrameHeadingsAndKeyLegend) {
  Corre();
  EXPECT_EQ(Row(3),
            "┌──────────────────────────────────────────┬───────────┬───────────┬───────────┐");
  EXPECT_EQ(Row(4),
            "│  Articulo                                │ P no Soc  │  P. Soc   │ Ubicación │");
  EXPECT_EQ(Row(5),
            "├──────────────────────────────────────────┼───────────┼───────────┼───────────┤");
  EXPECT_EQ(Row(24),
            "└──────────────────────────────────────────┴───────────┴───────────┴───────────┘");
  EXPECT_EQ(Fg(1, 3), 15);
  EXPECT_EQ(Bg(1, 3), 0);
  EXPECT_EQ(Row(1, 1, 18), " Menú Principal  ▀");
  EXPECT_EQ(Row(1, 58, 9), " Buscar ▀");
  EXPECT_EQ(Row(1, 72, 9), " Impr.  ▀");

  const std::string leyenda = Row(25, 1, 79);
  // A search from position 0 compares the beginning only, leaving the rest of the legend free.
  EXPECT_EQ(leyenda.rfind(" Ctrl-F buscar · Ins/Supr repetir búsqueda", 0), 0u) << leyenda;
  for (int x = 1; x <= 79; ++x) {
    EXPECT_EQ(Fg(x, 25), 7) << x;
    EXPECT_EQ(Bg(x, 25), 0) << x;
  }
}

TEST_F(Precios, FrameStaysOnLines3To24WhereverTheCursorStood) {
  // Starts on the last row, where a frame drawn from the cursor's own position would fall outside
  // its lines or scroll the screen.
  pc::gotoxy(40, 25);
  Corre();
  EXPECT_EQ(Row(3, 1, 1), "┌");
  EXPECT_EQ(Row(24, 1, 1), "└");
  EXPECT_EQ(Row(25, 1, 14), " Ctrl-F buscar");
}

// ------------------------------------------------------------ the cells

struct CeldaCase {
  const char* name;
  INFO_ARTICULOS art;
  // First column and width of the cell. The frame stands just outside: 2 and 42 put it in columns
  // 1 and 44, 69 and 11 in columns 68 and 80.
  int x, ancho;
  std::string texto;
};

class Celdas : public Precios, public ::testing::WithParamInterface<CeldaCase> {};

// Both text fields are filled to their last byte, so only the width of the cell can stop the
// drawing.
INFO_ARTICULOS SinNul() {
  INFO_ARTICULOS a = Art("", 7, "", 8);
  std::memset(a.Articulo.Bytes(), 'N', sizeof a.Articulo);
  std::memset(a.Ubicacion.Bytes(), 'U', sizeof a.Ubicacion);
  return a;
}

// Looks at the frame on both sides as well, where a text too wide for its cell would show.
TEST_P(Celdas, ShowsTheFieldRightAlignedInItsCell) {
  const CeldaCase& c = GetParam();
  Crea({c.art});
  Corre();
  EXPECT_EQ(Row(6, c.x, c.ancho), c.texto);
  EXPECT_EQ(Row(6, c.x - 1, 1), "│");
  EXPECT_EQ(Row(6, c.x + c.ancho, 1), "│");
}

// The padding is the width less the characters shown: Leche leaves 42 - 5 = 37 blanks, and Ñame
// ácido 32, counted in letters and not in bytes. The largest typed price fills its 11 columns with
// the points; the lowest 32-bit value needs all 11 for its sign and digits, so it goes without
// them.
INSTANTIATE_TEST_SUITE_P(
    Cases, Celdas,
    ::testing::Values(
        CeldaCase{"short_name", Art("Leche"), 2, 42, std::string(37, ' ') + "Leche"},
        CeldaCase{"name_of_42", Art(std::string(42, 'a').c_str()), 2, 42, std::string(42, 'a')},
        CeldaCase{"accented_name", Art("Ñame ácido"_cp), 2, 42,
                  std::string(32, ' ') + "Ñame ácido"},
        CeldaCase{"price_with_points", Art("x", 1250), 45, 11, "      1.250"},
        CeldaCase{"largest_typed_price", Art("x", 999999999), 45, 11, "999.999.999"},
        CeldaCase{"negative_price_signed", Art("x", -2500), 45, 11, "     -2.500"},
        CeldaCase{"lowest_price_without_points", Art("x", INT32_MIN), 45, 11, "-2147483648"},
        CeldaCase{"member_price", Art("x", 1, "", 1000000), 57, 11, "  1.000.000"},
        CeldaCase{"place", Art("x", 0, "B-12"), 69, 11, "       B-12"},
        CeldaCase{"name_without_nul", SinNul(), 2, 42, std::string(42, 'N')},
        CeldaCase{"place_without_nul", SinNul(), 69, 11, std::string(11, 'U')}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Precios, CursorCellIsBlackOnRedAndOthersWhiteOnBlack) {
  Crea({Art("Pan", 10), Art("Sal", 20)});
  script::ext(key::kDown);
  script::key(key::kTab);
  HastaEspera();
  // Column first, then line, both from 0: Tab led to the first price and Down to the second
  // article, on screen row 7. The price above it, on row 6, is therefore an ordinary cell.
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
  EXPECT_EQ(Fg(45, 6), 15);
  EXPECT_EQ(Bg(45, 6), 0);
  EXPECT_EQ(Row(7, 45, 11), "         20");
}

// ------------------------------------------------------------ editing

struct EdicionCase {
  const char* name;
  std::function<void()> pasos;
  INFO_ARTICULOS esperado;
  std::string celda;  // the edited cell afterwards, from its column
  int x;
};

class Edicion : public Precios, public ::testing::WithParamInterface<EdicionCase> {};

// Compares all four fields, so an edit that spilled into a neighbouring one would show. The screen
// is left first, and the record is then read back from the file.
TEST_P(Edicion, StoresTheTypedValueAndWritesTheRecordBack) {
  const EdicionCase& c = GetParam();
  Crea({Art("Pan", 10, "A1", 8)});
  c.pasos();
  Corre();
  const auto v = Lee();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_STREQ(v[0].Articulo.Bytes(), c.esperado.Articulo.Bytes());
  // The unary plus hands gtest a plain number instead of the field itself.
  EXPECT_EQ(+v[0].Precio, +c.esperado.Precio);
  EXPECT_STREQ(v[0].Ubicacion.Bytes(), c.esperado.Ubicacion.Bytes());
  EXPECT_EQ(+v[0].PrecioArt, +c.esperado.PrecioArt);
  EXPECT_EQ(Row(6, c.x, static_cast<int>(c.celda.size())), c.celda);
}

// Typing adds to the old value: "ita" turns Pan into PanIta, its first letter raised by the bar.
// Each case starts with the cursor on the name and moves to another column if it needs one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Edicion,
    ::testing::Values(
        // The bar hands the first key back upper-cased; the editor takes
        // the rest as typed.
        EdicionCase{"letter_appends_upper_cased", [] { script::text("ita\r"); },
                    Art("PanIta", 10, "A1", 8), std::string(36, ' ') + "PanIta", 2},
        // Enter opens the editor and is dropped; the keys after it are
        // taken as typed.
        EdicionCase{"enter_opens_the_editor", [] { script::text("\rz\r"); },
                    Art("Panz", 10, "A1", 8), std::string(38, ' ') + "Panz", 2},
        EdicionCase{"backspace_in_the_editor", [] { script::text("\b\bz\r"); },
                    Art("Pz", 10, "A1", 8), std::string(40, ' ') + "Pz", 2},
        EdicionCase{"price_150",
                    [] {
                      script::key(key::kTab);
                      // Two backspaces empty the old 10 first; without them the digits would join
                      // it, as in the next case.
                      script::text("\b\b150\r");
                    },
                    Art("Pan", 150, "A1", 8), "        150", 45},
        EdicionCase{"digits_after_the_old_price",
                    [] {
                      script::key(key::kTab);
                      // 50 typed behind 10 gives 1050, drawn with its point.
                      script::text("50\r");
                    },
                    Art("Pan", 1050, "A1", 8), "      1.050", 45},
        EdicionCase{"member_price_emptied_is_0",
                    [] {
                      script::key(key::kTab);
                      script::key(key::kTab);
                      // Enter opens the editor on 8, the backspace empties it and the second Enter
                      // stores 0.
                      script::text("\r\b\r");
                    },
                    Art("Pan", 10, "A1", 0), "          0", 57},
        EdicionCase{"letter_refused_on_a_price",
                    [] {
                      script::ext(key::kRight);
                      // The letter is not taken, so the price stays at 10.
                      script::text("x\r");
                    },
                    Art("Pan", 10, "A1", 8), "         10", 45},
        EdicionCase{"place_by_left_from_column_0",
                    [] {
                      // Left from the first column wraps round to the last one, the place.
                      script::ext(key::kLeft);
                      script::text("b\r");
                    },
                    Art("Pan", 10, "A1B", 8), "        A1B", 69},
        EdicionCase{"escape_keeps_the_value", [] { script::text("xyz\x1b"); },
                    Art("Pan", 10, "A1", 8), std::string(39, ' ') + "Pan", 2}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Precios, NameIsLimitedTo42Characters) {
  // 41 letters leave room for one more: b goes in as B, while c and d are refused with a beep.
  Crea({Art(std::string(41, 'a').c_str())});
  script::text("bcd\r");
  Corre();
  EXPECT_EQ(Lee()[0].Articulo.Bytes(), std::string(41, 'a') + "B");
  EXPECT_EQ(script::beeps(), 3);  // c, d and the Enter
}

// ------------------------------------------------------ insert and delete

TEST_F(Precios, InsertPutsABlankArticleAfterTheCursor) {
  Crea({Art("Pan", 10), Art("Sal", 20)});
  script::alt('I');
  HastaEspera();
  // The screen has not been left here and still holds the book, so it is closed before the file is
  // read back.
  BPrecios.CerrarReg();
  EXPECT_EQ(Nombres(), (std::vector<std::string>{"Pan", "", "Sal"}));
  // The cursor moves onto the new article, in the name column of the second line.
  EXPECT_EQ(Cursor(), std::make_pair(0, 1));
  EXPECT_EQ(Row(7, 45, 11), "          0");
  EXPECT_EQ(Row(8, 2, 42), std::string(39, ' ') + "Sal");
}

TEST_F(Precios, DeleteAsksAndOnlyAceptarDeletes) {
  Crea({Art("Pan"), Art("Sal"), Art("Té"_cp)});
  // The first question is cancelled with Pan under the cursor, the second accepted with Sal under
  // it. Pan still being there shows that the cancelled one deleted nothing.
  script::alt('B');
  script::alt('C');  // Cancelar
  script::ext(key::kDown);
  script::alt('B');
  script::alt('A');
  Corre();
  EXPECT_EQ(Nombres(), (std::vector<std::string>{"Pan", "Té"}));
}

TEST_F(Precios, DeleteQuestionNamesAnArticle) {
  Crea({Art("Pan")});
  script::alt('B');
  HastaEspera();
  EXPECT_EQ(Row(6, 39, 8), "ATENCION");
  EXPECT_EQ(Row(9, 32, 21), "Eliminará un articulo");
  EXPECT_EQ(Row(10, 33, 20), "confirme eliminacion");
  // The question is still open at this point and has to be closed before the test ends.
  CierraCaja();
}

TEST_F(Precios, DeletingTheOnlyArticleLeavesOneBlankOneInItsSlot) {
  Crea({Art("Pan", 10)});
  script::alt('B');
  script::alt('A');
  Corre();
  const auto v = Lee();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_STREQ(v[0].Articulo.Bytes(), "");
  EXPECT_EQ(+v[0].Precio, 0);
  // The file keeps the length of one slot, so the blank article took the freed place instead of
  // being added behind it.
  EXPECT_EQ(std::ssize(ReadFile(kFichero)), libro::PosSlot(kTam, 1));
  EXPECT_EQ(Row(6, 45, 11), "          0");
}

TEST_F(Precios, PrintButtonLeavesTheBookAndThePageAsTheyWere) {
  Crea({Art("Pan", 10)});
  // The whole file is compared, header and index included, so even a rewritten count would show.
  const auto antes = ReadFile(kFichero);
  script::alt('P');
  script::key(' ');  // closes the message
  Corre();
  EXPECT_EQ(ReadFile(kFichero), antes);
  EXPECT_EQ(Row(6, 2, 42), std::string(39, ' ') + "Pan");
}

TEST_F(Precios, CtrlFOpensTheSearchForm) {
  Crea({Art("Pan")});
  script::key(6);  // Ctrl-F
  HastaEspera();
  EXPECT_EQ(Row(6, 35, 15), "Comando: Buscar");
  CierraCaja();
}

TEST_F(Precios, EveryVisitStartsAtTheFirstArticleAndColumn) {
  Crea({Art("Pan"), Art("Sal")});
  script::ext(key::kDown);
  script::key(key::kTab);
  // The first visit ends on the second line and second column; the next one must not inherit that
  // position.
  Corre();
  HastaEspera();
  EXPECT_EQ(Cursor(), std::make_pair(0, 0));
}

// A list of n articles "Art 0" ... written straight as file bytes; article
// `raro`, when given, is named "Ultimo".
void CreaGrande(int32_t n, int32_t raro = -1) {
  // Builds the bytes in memory in one go instead of inserting the articles one by one. The price
  // equals the index, so a row on the screen tells which record it shows.
  const std::vector<uint8_t> b = libro::Construye(kTam, n, 0, [&](int32_t i, uint8_t* r) {
    const INFO_ARTICULOS a = Art(i == raro ? "Ultimo" : ("Art " + std::to_string(i)).c_str(), i);
    std::memcpy(r, &a, sizeof a);
  });
  ASSERT_TRUE(libro::EscribeFichero(kFichero, b.data(), b.size()));
}

// Page starts beyond 32767 records.
TEST_F(Precios, EndShowsTheLastPageOfALongList) {
  // 40 000 is beyond the range of a signed 16-bit number. Rows 6 to 23 hold 18 articles, so the
  // last page starts at 40 000 - 18 = 39 982.
  CreaGrande(40000);
  script::ext(key::kEnd);
  HastaEspera();
  EXPECT_EQ(Row(6, 2, 42), std::string(33, ' ') + "Art 39982");
  EXPECT_EQ(Row(23, 2, 42), std::string(33, ' ') + "Art 39999");
  EXPECT_EQ(Row(23, 45, 11), "     39.999");
  EXPECT_EQ(Cursor(), std::make_pair(0, 0));
}

TEST_F(Precios, SearchFindsAnArticleBeyondRecord32767) {
  CreaGrande(40000, 39000);
  script::key(6);
  // Typed in small letters, it still has to find Ultimo.
  script::text("ult\r");
  script::alt('A');
  script::ext(key::kIns);  // from the record before the hit: the same hit
  HastaEspera();
  EXPECT_EQ(Row(6, 2, 42), std::string(36, ' ') + "Ultimo");
  EXPECT_EQ(Row(7, 2, 42), std::string(33, ' ') + "Art 39001");
  EXPECT_EQ(Cursor(), std::make_pair(0, 0));
  // The record in memory is the hit as well: its price is its index, 39 000.
  EXPECT_EQ(+SPrecios.Precio, 39000);
}

// ------------------------------------------------------------- ordering

struct CompCase {
  const char* name;
  int orden;
  INFO_ARTICULOS a, b;
  int signo;
};

class Comparacion : public ::testing::TestWithParam<CompCase> {};

// Reduces a result to -1, 0 or 1, since for most cases only its sign matters.
int Signo(int v) { return (v > 0) - (v < 0); }

TEST_P(Comparacion, OrdersByTheChosenKey) {
  const CompCase& c = GetParam();
  // The comparison takes just two records, so the key reaches it through this global, which must
  // be set before the call.
  OrdenPrecios = c.orden;
  EXPECT_EQ(Signo(ComparaRegistrosPrecio(&c.a, &c.b)), c.signo);
  // Swapping the records must reverse the sign; a comparison that failed this could not be used
  // for sorting.
  EXPECT_EQ(Signo(ComparaRegistrosPrecio(&c.b, &c.a)), -c.signo);
}

// The fields that are not the key often point the other way: the place cases name the first
// article z and the second a, so comparing the wrong field would show. Prices 5, 40 and 300 go by
// value, where as text 300 would come first. Letters beyond ASCII go by their code page byte,
// which puts Ñ, 0xA5, after Z.
INSTANTIATE_TEST_SUITE_P(
    Cases, Comparacion,
    ::testing::Values(CompCase{"case_ignored", 2, Art("leche"), Art("LECHE"), 0},
                      CompCase{"prefix_first", 2, Art("Leche"), Art("Lecheria"), -1},
                      CompCase{"by_bytes", 2, Art("Leche"), Art("Lechuga"), -1},
                      CompCase{"enye_after_z", 2, Art("Zumo"), Art("Ñame"_cp), -1},
                      CompCase{"accent_not_folded", 2, Art("é"_cp), Art("É"_cp), -1},
                      CompCase{"blank_before_digits", 2, Art("a b"), Art("a1"), -1},
                      CompCase{"empty_place_first", 1, Art("z", 0, ""), Art("a", 0, "0"), -1},
                      CompCase{"place_case_ignored", 1, Art("z", 0, "b2"), Art("a", 0, "B2"), 0},
                      CompCase{"price_0_before_5", 3, Art("z", 0), Art("a", 5), -1},
                      CompCase{"price_5_before_40", 3, Art("z", 5), Art("a", 40), -1},
                      CompCase{"price_40_before_300", 3, Art("z", 40), Art("a", 300), -1},
                      CompCase{"negative_price_first", 3, Art("z", -1), Art("a", 0), -1},
                      CompCase{"equal_prices", 3, Art("z", 7), Art("a", 7), 0},
                      CompCase{"member_price_ignored", 3, Art("z", 7, "", 1), Art("a", 7, "", 2),
                               0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Comparacion, PriceOrderGivesMinusOneZeroOrOne) {
  OrdenPrecios = 3;
  // The two ends of the range: their difference does not fit in 32 bits and would wrap round to 1,
  // the wrong sign, if the prices were subtracted.
  INFO_ARTICULOS a = Art("a", INT32_MIN), b = Art("b", INT32_MAX);
  EXPECT_EQ(ComparaRegistrosPrecio(&a, &b), -1);
  EXPECT_EQ(ComparaRegistrosPrecio(&b, &a), 1);
  EXPECT_EQ(ComparaRegistrosPrecio(&a, &a), 0);
}

// The key pressed in the sort dialog and the names in the order the file must then have.
struct OrdenCase {
  const char* name;
  std::function<void()> tecla;
  std::vector<std::string> nombres;
};

class Ordenar : public Precios, public ::testing::WithParamInterface<OrdenCase> {};

// Checks the screen first and the file afterwards, once the book is closed.
TEST_P(Ordenar, SortsTheFileAndGoesBackToTheFirstArticle) {
  const OrdenCase& c = GetParam();
  Crea({Art("Zumo", 300, "b2"), Art("Ñame"_cp, 5, ""), Art("leche", 40, "A1"),
        Art("Aceite", 0, "a0")});
  // Moves off the first article and column, so that the return to them can be seen.
  script::ext(key::kDown);
  script::key(key::kTab);
  script::alt('O');
  c.tecla();
  HastaEspera();
  EXPECT_EQ(Cursor(), std::make_pair(0, 0));
  std::string primero = c.nombres[0];
  // Ñame has four letters but five bytes in UTF-8, so its size would give one blank too few.
  EXPECT_EQ(Row(6, 2, 42),
            std::string(42 - (primero == "Ñame" ? 4 : primero.size()), ' ') + primero);
  BPrecios.CerrarReg();
  EXPECT_EQ(Nombres(), c.nombres);
}

// Folded, the places are empty, A0, A1 and B2.
const std::vector<std::string> kPorUbicacion = {"Ñame", "Aceite", "leche", "Zumo"};
// Ñame comes last because its first byte lies above those of the plain letters.
const std::vector<std::string> kPorNombre = {"Aceite", "leche", "Zumo", "Ñame"};
// The prices in this order are 0, 5, 40 and 300.
const std::vector<std::string> kPorPrecio = {"Aceite", "Ñame", "leche", "Zumo"};
// The order in which the test creates the articles; a cancelled dialog must leave it.
const std::vector<std::string> kSinOrden = {"Zumo", "Ñame", "leche", "Aceite"};

INSTANTIATE_TEST_SUITE_P(
    Cases, Ordenar,
    ::testing::Values(OrdenCase{"place_by_digit", [] { script::key('1'); }, kPorUbicacion},
                      OrdenCase{"place_by_letter", [] { script::key('u'); }, kPorUbicacion},
                      OrdenCase{"name_by_digit", [] { script::key('2'); }, kPorNombre},
                      OrdenCase{"name_by_letter", [] { script::key('N'); }, kPorNombre},
                      OrdenCase{"price_by_digit", [] { script::key('3'); }, kPorPrecio},
                      OrdenCase{"price_by_letter", [] { script::key('p'); }, kPorPrecio},
                      OrdenCase{"cancel_by_escape", [] { script::key(key::kEsc); }, kSinOrden},
                      OrdenCase{"cancel_by_digit", [] { script::key('4'); }, kSinOrden},
                      OrdenCase{"other_keys_wait_on",
                                [] {
                                  // Neither x nor the arrow is a choice, so the dialog goes on
                                  // waiting until 2 arrives.
                                  script::key('x');
                                  script::ext(key::kDown);
                                  script::key('2');
                                },
                                kPorNombre}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Precios, SortDialogShowsItsTitleAndFourButtons) {
  Crea({Art("Pan")});
  script::alt('O');
  HastaEspera();
  EXPECT_EQ(Row(6, 33, 20), "Elija orden a seguir");
  EXPECT_EQ(Row(9, 32, 20), " Ubicacion          ");
  EXPECT_EQ(Row(11, 32, 20), " Nombre de Articulo ");
  EXPECT_EQ(Row(13, 32, 20), " Precio de Articulo ");
  EXPECT_EQ(Row(15, 32, 20), " Cancelar operacion ");
  CierraCaja();
}

// ------------------------------------------------------- failure exits

struct FalloCase {
  const char* name;
  std::function<void()> prepara;  // the file, in the test's folder
  std::function<void()> pasos;
  long limite;  // file size limit for the screen, -1 for none
  int codigo;
};

class Fallos : public Precios, public ::testing::WithParamInterface<FalloCase> {};

// A file whose header counts one more record than its live index entries.
void ConEntradaLibre(int vivos) {
  // Makes vivos + 1 articles, deletes the last and raises the count in the header again. With
  // vivos 1, A1 is deleted and the count goes from 1 back to 2, so position 1 is counted but its
  // entry is free and reading it fails.
  std::vector<INFO_ARTICULOS> v;
  for (int i = 0; i <= vivos; ++i) v.push_back(Art(("A" + std::to_string(i)).c_str()));
  Crea(v);
  BDatos b;
  ASSERT_EQ(b.AbrirReg(kFichero, 69), 0);
  ASSERT_EQ(b.DelReg(vivos), 0);
  b.CerrarReg();
  auto bytes = ReadFile(kFichero);
  // Changed in the raw bytes after the book is closed, since DelReg itself lowers the count.
  libro::Pon32(&bytes[libro::kPosRegistros], vivos + 1);
  WriteFile(kFichero, bytes);
}

// Runs the screen with writes at or past `limite` bytes of any file failing
// (no limit when negative).
void CorreConLimite(long limite) {
  // Past the limit the system sends SIGXFSZ, which by default ends the process. Ignored, the write
  // fails with an error instead and the screen can exit with its own code. The hard limit is
  // lowered too and an ordinary process cannot raise it again, so this must run only in the child
  // of a death test.
  if (limite >= 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{static_cast<rlim_t>(limite), static_cast<rlim_t>(limite)};
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  ListaPrecios();
}

TEST_P(Fallos, EndsWithTheOperationsCode) {
  const FalloCase& c = GetParam();
  c.prepara();
  c.pasos();
  // If the operation did not fail, the screen would leave by this key and return, and the test
  // would fail for want of an exit.
  script::alt('M');
  // The child process takes the limit and the exit with it; the empty pattern accepts any error
  // output.
  EXPECT_EXIT(CorreConLimite(c.limite), ::testing::ExitedWithCode(c.codigo), "");
}

// The limit selects the write that fails. At kCabecera the header fits but no slot does; at
// PosArea(kTam, 0) the index entry fits too but the record does not. That second limit lets the
// last deletion through and stops the blank article that follows, hence code 2 and not 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fallos,
    ::testing::Values(
        FalloCase{"file_of_another_record_size",
                  [] {
                    // Creates the file with records of 38 bytes, which the screen then opens
                    // expecting 69.
                    BDatos b;
                    ASSERT_EQ(b.AbrirReg(kFichero, 38), 0);
                  },
                  [] {}, -1, 1},
        FalloCase{"blank_article_of_an_empty_file", [] { Crea({}); }, [] {}, libro::kCabecera, 2},
        FalloCase{"reading_the_first_article", [] { ConEntradaLibre(0); }, [] {}, -1, 3},
        FalloCase{"writing_back_an_edit", [] { Crea({Art("Pan")}); }, [] { script::text("x\r"); },
                  libro::PosArea(kTam, 0), 4},
        FalloCase{"inserting", [] { Crea({Art("Pan")}); }, [] { script::alt('I'); },
                  libro::kCabecera, 2},
        FalloCase{"deleting",
                  [] {
                    Crea({Art("Pan"), Art("Sal")});
                  },
                  [] {
                    // With a limit of one byte, already the deletion's own write fails.
                    script::alt('B');
                    script::alt('A');
                  },
                  1, 5},
        FalloCase{"blank_article_after_the_last_deletion", [] { Crea({Art("Pan")}); },
                  [] {
                    script::alt('B');
                    script::alt('A');
                  },
                  libro::PosArea(kTam, 0), 2},
        FalloCase{"reading_during_a_search", [] { ConEntradaLibre(1); },
                  [] {
                    script::key(6);
                    // Neither A0 nor A1 matches, so the search goes on past the first and meets
                    // the free entry.
                    script::text("zz\r");
                    script::alt('A');
                  },
                  -1, 3}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Precios, FileHeldByAnotherObjectShowsTheNoticeAndReturns) {
  Crea({Art("Pan")});
  const std::vector<uint8_t> antes = ReadFile(kFichero);
  BDatos otro;
  // Held open until the test ends, so both visits below find the book taken.
  ASSERT_EQ(otro.AbrirReg(kFichero, 69), 0);
  EXPECT_THROW(ListaPrecios(), script::Ended);  // the notice waits for a key
  EXPECT_EQ(Row(6, 22, 41).find("ATENCION"), 17u);
  EXPECT_EQ(Row(9, 22, 41).find("Este libro está abierto"), 9u);
  EXPECT_EQ(Row(10, 22, 41).find("en otro programa"), 13u);
  Optar(3, nullptr);
  // One key only: the count of zero after the return shows that it was read, and the unchanged
  // bytes that the book was not touched.
  script::key('x');
  ListaPrecios();  // the key dismisses it and the screen returns
  EXPECT_EQ(script::steps_left(), 0);
  EXPECT_EQ(ReadFile(kFichero), antes);
}

}  // namespace
