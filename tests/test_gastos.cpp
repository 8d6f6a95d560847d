// The internal expenses screen: its cells, formats and editors, damaged
// records, and the main menu's entry.
#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "gastos.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "programa.h"
#include "support.h"
#include "test_gastos_fichero.h"

using namespace testing_support;
using namespace gastos_test;
namespace script = pc::script;
namespace k = pc::key;

namespace {

using Gastos = Pantalla;

// Screen column where each cell starts, indexed by page column: date, article, quantity, price,
// total, supplier. Adding the width in kAncho gives the column of the bar that closes the cell, so
// the date runs from 2 to 11 and its bar stands at 2 + 10 = 12.
constexpr int kX[6] = {2, 13, 38, 46, 57, 71};
constexpr int kAncho[6] = {10, 24, 7, 10, 13, 9};

// Compares raw bytes, so what follows an article's NUL counts too. Gasto zeroes the whole record
// first, which means an edited article must leave zeros behind its text to be equal.
bool Igual(const INFO_PRECIOS& a, const INFO_PRECIOS& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---------------------------------------------------- editors and formats

struct EditCase {
  const char* name;
  INFO_PRECIOS inicial;
  // Index into kX and kAncho, and also the number of Right presses that lead to the cell from the
  // date.
  int columna;
  std::string teclas;  // plain keys: \b Backspace, \r Enter, \x1b Escape
  INFO_PRECIOS final;
  const char* celda;  // the edited cell afterwards
  const char* total;  // the total cell afterwards
  // Total beeps for the whole script. In these cases an accepting Enter accounts for one, Escape
  // for none, and a refused character for one more.
  int pitidos;
};
// Without this, GoogleTest would print a failing parameter as a dump of its bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class Editores : public Pantalla, public ::testing::WithParamInterface<EditCase> {};

// The whole script is queued before the screen opens, and Alt+M ends it so that GastosInternos
// returns. The record is then read back from the file and the cells from what is still on the
// screen, so storage and display are checked separately.
TEST_P(Editores, StoresShowsAndWritesBack) {
  const EditCase& c = GetParam();
  Escribe({c.inicial});
  for (int i = 0; i < c.columna; ++i) script::ext(k::kRight);
  for (unsigned char t : c.teclas) script::key(t);
  script::alt('M');
  GastosInternos();

  const std::vector<INFO_PRECIOS> v = Registros();
  // The edit has to change the record in place; an added or lost record stops the test before v[0]
  // is used.
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(Igual(v[0], c.final))
      << "article '" << std::string(v[0].Articulo.Bytes(), v[0].Articulo.Largo()) << "' day "
      << int{v[0].Fecha.da_day} << " month " << int{v[0].Fecha.da_mon} << " year "
      << v[0].Fecha.da_year << " supplier " << v[0].Proveedor << " price " << v[0].Precio
      << " quantity " << v[0].Cantidades;
  const int x = kX[c.columna], w = kAncho[c.columna];
  EXPECT_EQ(Row(6, x, w), c.celda);
  // Checked whichever column was edited: price and quantity must update the total, the other
  // columns must leave it alone.
  EXPECT_EQ(Row(6, 57, 13), c.total);
  for (int i = 0; i < w; ++i) {  // drawn normal again when the screen was left
    EXPECT_EQ(Fg(x + i, 6), 15);
    EXPECT_EQ(Bg(x + i, 6), 0);
  }
  // The bars on both sides must survive, which shows that the editor and the redrawn cell stayed
  // within the width.
  EXPECT_EQ(Row(6, x - 1, 1), "│");
  EXPECT_EQ(Row(6, x + w, 1), "│");
  EXPECT_EQ(script::beeps(), c.pitidos);
}

// The year is 25 while the working year is 26, so an accepted date edit shows in the year as well,
// and a rejected one must keep 25. Its total is 1250 * 3 = 3750.
const INFO_PRECIOS kJunio = Gasto("pan", 15, 6, 25, 12, 1250, 3);

// The editor opens with the current value, so the scripts begin with Backspaces to clear it. A
// date holds four digits, day then month: typing 5 at once on 1506 is refused, giving two beeps
// with the Enter. Date limits are checked only on acceptance. The total wraps at 32 bits: 999999 *
// 9999 = 9998990001, less 2 * 4294967296, leaves 1409055409.
INSTANTIATE_TEST_SUITE_P(
    Casos, Editores,
    ::testing::Values(
        EditCase{"Date3112", kJunio, 0, "\b\b\b\b3112\r", Gasto("pan", 31, 12, 26, 12, 1250, 3),
                 " 31-12-26 ", "        3.750", 1},
        EditCase{"Date3213KeepsTheOldDate", kJunio, 0, "\b\b\b\b3213\r", kJunio, " 15-06-25 ",
                 "        3.750", 1},
        EditCase{"Date3212KeepsTheOldDate", kJunio, 0, "\b\b\b\b3212\r", kJunio, " 15-06-25 ",
                 "        3.750", 1},
        EditCase{"Date0013KeepsTheOldDate", kJunio, 0, "\b\b\b\b0013\r", kJunio, " 15-06-25 ",
                 "        3.750", 1},
        EditCase{"Date0000IsAcceptedWithTheWorkingYear", kJunio, 0, "\b\b\b\b0000\r",
                 Gasto("pan", 0, 0, 26, 12, 1250, 3), " 00-00-26 ", "        3.750", 1},
        EditCase{"DateDigitAtOnceIsRefused", kJunio, 0, "5\r", Gasto("pan", 15, 6, 26, 12, 1250, 3),
                 " 15-06-26 ", "        3.750", 2},
        EditCase{"DateRefusesLetters", kJunio, 0, "\b\bab12\r",
                 Gasto("pan", 15, 12, 26, 12, 1250, 3), " 15-12-26 ", "        3.750", 3},
        EditCase{"DateEscapeKeepsTheOldDate", kJunio, 0, "\b\b\b\b0101\x1b", kJunio, " 15-06-25 ",
                 "        3.750", 0},
        EditCase{"ThreeTimes1250Is3750", Gasto("pan", 1, 1, 26, 0, 1250, 0), 2, "\b3\r",
                 Gasto("pan", 1, 1, 26, 0, 1250, 3), "   0003", "        3.750", 1},
        EditCase{"NegativeQuantityShowsAsMinus002", kJunio, 2, "\b-2\r",
                 Gasto("pan", 15, 6, 25, 12, 1250, -2), "   -002", "       -2.500", 1},
        EditCase{"QuantityHoldsFourCharacters", kJunio, 2, "\b12345\r",
                 Gasto("pan", 15, 6, 25, 12, 1250, 1234), "   1234", "    1.542.500", 2},
        EditCase{"PriceWithPoints", Gasto("pan", 1, 1, 26, 0, 0, 3), 3, "\b1250\r",
                 Gasto("pan", 1, 1, 26, 0, 1250, 3), "     1.250", "        3.750", 1},
        EditCase{"NegativePriceAndTotal", kJunio, 3, "\b\b\b\b-99999\r",
                 Gasto("pan", 15, 6, 25, 12, -99999, 3), "   -99.999", "     -299.997", 1},
        EditCase{"PriceOfSixDigits", kJunio, 3, "\b\b\b\b9999999\r",
                 Gasto("pan", 15, 6, 25, 12, 999999, 3), "   999.999", "    2.999.997", 2},
        EditCase{"PriceStopsAtTheFirstOtherCharacter", kJunio, 3, "\b\b\b\b12ab\r",
                 Gasto("pan", 15, 6, 25, 12, 12, 3), "        12", "           36", 1},
        EditCase{"PriceWithoutDigitsIsZero", kJunio, 3, "\b\b\b\bx\r",
                 Gasto("pan", 15, 6, 25, 12, 0, 3), "         0", "            0", 1},
        EditCase{"TotalIsThe32BitProduct", Gasto("pan", 1, 1, 26, 0, 999999, 1), 2, "\b9999\r",
                 Gasto("pan", 1, 1, 26, 0, 999999, 9999), "   9999", "1.409.055.409", 1},
        EditCase{"ArticleOf24CharactersFillsTheCell", Gasto(""), 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r",
                 Gasto("ABCDEFGHIJKLMNOPQRSTUVWX"), "ABCDEFGHIJKLMNOPQRSTUVWX", "            0", 3},
        EditCase{"ShortArticleIsRightAligned", Gasto(""), 1, "pan\r", Gasto("Pan"),
                 "                     Pan", "            0", 1},
        EditCase{"ArticleBackspaceAndTrailingBlanks", kJunio, 1, "\bes  \r",
                 Gasto("paes", 15, 6, 25, 12, 1250, 3), "                    paes", "        3.750",
                 1},
        EditCase{"ArticleEmptied", kJunio, 1, "\b\b\b\r", Gasto("", 15, 6, 25, 12, 1250, 3),
                 "                        ", "        3.750", 1},
        EditCase{"Supplier7ShowsAs007", kJunio, 5, "\b\b7\r", Gasto("pan", 15, 6, 25, 7, 1250, 3),
                 "      007", "        3.750", 1},
        EditCase{"SupplierEscapeKeepsTheOldValue", kJunio, 5, "\b9\x1b", kJunio, "      012",
                 "        3.750", 0},
        EditCase{"SupplierHoldsThreeCharacters", Gasto("pan"), 5, "\b1234\r",
                 Gasto("pan", 0, 0, 26, 123), "      123", "            0", 2}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --------------------------------------------------- colours while editing

class EnPantalla : public Pantalla {
 protected:
  void SetUp() override {
    Pantalla::SetUp();
    // From here input comes from the queued steps, so these tests queue keys through pasos_ and
    // not through script.
    pc::set_backend(&pasos_);
  }
  PasosBackend pasos_;
};

TEST_F(EnPantalla, EditorIsBlackOnGreyOverTheCellThenTheCursorIsBlackOnRed) {
  Escribe({kJunio});
  // A look pushes no key, so Mira goes straight on to the next step after it; the program stays
  // blocked at the same point meanwhile.
  pasos_.Mira([] {
    for (int x = 2; x <= 11; ++x) {
      EXPECT_EQ(Fg(x, 6), 0);
      EXPECT_EQ(Bg(x, 6), 4);
    }
  });
  pasos_.Ext(k::kRight);
  // A letter that opens the editor is appended to the old text as a capital, hence "panS". After
  // an opening Backspace letters stay as typed, as in the "paes" case.
  pasos_.Tecla('s');
  pasos_.Mira([] {
    // Text is left-aligned while it is edited and right-aligned again once Enter has stored it.
    EXPECT_EQ(Row(6, 13, 24), "panS                    ");
    for (int x = 13; x <= 36; ++x) {
      EXPECT_EQ(Fg(x, 6), 0);
      EXPECT_EQ(Bg(x, 6), 7);
    }
    EXPECT_EQ(pc::cursor_shape(), pc::Cursor::Block);
  });
  pasos_.Tecla(k::kEnter);
  pasos_.Mira([] {
    EXPECT_EQ(Row(6, 13, 24), "                    panS");
    EXPECT_EQ(Fg(13, 6), 0);
    EXPECT_EQ(Bg(13, 6), 4);
    // Enter leaves the cursor on the article, so the date cell must be back in normal colours.
    EXPECT_EQ(Fg(2, 6), 15);
    EXPECT_EQ(Bg(2, 6), 0);
    EXPECT_EQ(pc::cursor_shape(), pc::Cursor::Hidden);
  });
  pasos_.Alt('M');
  GastosInternos();
}

// Editing the price redraws the row's total at once.
TEST_F(EnPantalla, PriceEditRedrawsTheTotal) {
  Escribe({kJunio});
  for (int i = 0; i < 3; ++i) pasos_.Ext(k::kRight);
  pasos_.Texto("\b\b\b\b2\r");
  // Runs at the first wait after Enter, with the screen still open, so the 2 * 3 = 6 cannot come
  // from a redraw on leaving.
  pasos_.Mira([] { EXPECT_EQ(Row(6, 57, 13), "            6"); });
  pasos_.Alt('M');
  GastosInternos();
}

// ------------------------------------------------------- damaged records

struct CeldaCase {
  const char* name;
  INFO_PRECIOS registro;
  int columna;
  // Compared through text_at, which gives raw bytes, because control codes such as 0x0A must
  // appear in the cell as characters.
  std::string bytes;  // the cell's bytes, code page 437
};
void PrintTo(const CeldaCase& c, std::ostream* os) { *os << c.name; }

class Celdas : public Pantalla, public ::testing::WithParamInterface<CeldaCase> {};

// The records hold values that the editors would not accept, written directly to the file. Numbers
// first lose their points and then turn into asterisks: 2147483647 just fits the price's ten
// columns without points, while -2147483648 needs eleven. A wide date is cut at the cell's edge,
// losing its year.
TEST_P(Celdas, CellStaysWithinItsColumns) {
  const CeldaCase& c = GetParam();
  Escribe({c.registro});
  script::alt('M');
  GastosInternos();
  EXPECT_EQ(pc::text_at(kX[c.columna], 6, kAncho[c.columna]), c.bytes);
  EXPECT_EQ(Row(6, 1, 1), "│");
  for (int x : {12, 37, 45, 56, 70, 80}) EXPECT_EQ(Row(6, x, 1), "│") << "column " << x;
  // The row below must stay empty: a line feed in an article or an overlong value would otherwise
  // spill into it.
  EXPECT_EQ(Row(7),
            "│          │                        │       │          │             │         │");
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Celdas,
    ::testing::Values(CeldaCase{"ArticleWithoutItsNul",
                                [] {
                                  INFO_PRECIOS r = Gasto("", 0, 0, 26, 7);
                                  // Copies the 26 letters without the literal's NUL, so the reader
                                  // must stop by length; the cell shows the first 24.
                                  std::memcpy(r.Articulo.Bytes(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26);
                                  return r;
                                }(),
                                1, "ABCDEFGHIJKLMNOPQRSTUVWX"},
                      CeldaCase{"ArticleControlBytesAreGlyphs", Gasto("a\nb\rc\x07\x1b"), 1,
                                std::string(17, ' ') + "a\nb\rc\x07\x1b"},
                      CeldaCase{"WidePriceDropsItsPoints", Gasto("", 0, 0, 26, 0, INT32_MAX, 0), 3,
                                "2147483647"},
                      CeldaCase{"TooWidePriceShowsAsterisks", Gasto("", 0, 0, 26, 0, INT32_MIN, 0),
                                3, "**********"},
                      CeldaCase{"WideNegativeTotalDropsItsPoints",
                                Gasto("", 0, 0, 26, 0, -1073741824, 2), 4, "  -2147483648"},
                      CeldaCase{"WideQuantity", Gasto("", 0, 0, 26, 0, 0, -32768), 2, " -32768"},
                      CeldaCase{"WideSupplier", Gasto("", 0, 0, 26, -32768), 5, "   -32768"},
                      CeldaCase{"WideDate", Gasto("", -100, -100, -1000), 0, " -100--100"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The first Enter opens the editor on the 24 visible letters and the second accepts them
// unchanged. Saving therefore repairs the field: Y and Z are gone and zeros follow the text, as
// the byte comparison demands.
TEST_F(Gastos, EditingADamagedArticleOffersWhatTheCellShows) {
  INFO_PRECIOS r = Gasto("", 0, 0, 26, 7);
  std::memcpy(r.Articulo.Bytes(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26);
  Escribe({r});
  script::ext(k::kRight);
  script::key(k::kEnter);
  script::key(k::kEnter);
  script::alt('M');
  GastosInternos();
  EXPECT_TRUE(Igual(Registros()[0], Gasto("ABCDEFGHIJKLMNOPQRSTUVWX", 0, 0, 26, 7)));
}

// ------------------------------------------------------------ main menu

TEST_F(Gastos, ThirdMenuEntryOpensTheWorkingYearsBook) {
  // A year other than 2026 proves that the file name and the new record follow the working year:
  // 2031 gives extension 031 and a stored year of 31.
  script::start(pc::Date{2031, 5, 1});
  script::key(pc::key::kEnter);  // the working year as the date gives it
  script::key('s');              // closes the new-year notice and reaches the menu
  script::alt('M');
  script::key('a');
  EXPECT_EQ(Programa(), 0);
  std::vector<uint8_t> b = ReadFile("GastosI.031");
  // The file ends where slot 1 would begin, so the new book holds slot 0 alone.
  ASSERT_EQ(std::ssize(b), libro::PosSlot(kTam, 1));
  // Passes the bytes explicitly, since Registros without arguments reads GastosI.026.
  EXPECT_EQ(Registros(b)[0].Fecha.da_year, 31);
}

}  // namespace
