// The button bar and the main menu, driven through the scripted back-end.
#include <cstring>

#include "ano.h"
#include "kit/botones.h"
#include "kit/raton.h"
#include "menu.h"
#include "pc/backend.h"
#include "programa.h"
#include "support.h"

using namespace testing_support;
namespace script = pc::script;

namespace {

// Packs one button. The text is copied unbounded, so it must fit Texto with its terminator, and
// the coordinates and codes are narrowed to the fields' types. The & marks the hot letter and is
// not drawn.
Boton_Texto B(int x, int y, const char* texto, int id1, int id2) {
  Boton_Texto b{};
  b.x = static_cast<char>(x);
  b.y = static_cast<char>(y);
  std::strcpy(b.Texto, texto);
  b.ID_T1 = static_cast<int16_t>(id1);
  b.ID_T2 = static_cast<int16_t>(id2);
  return b;
}

// Fixture shared by the button tests. The entries in bt carry only an extended key code (ID_T2),
// so they answer to Alt combinations.
class Bar : public InTempDir {
 protected:
  // The price list's bar: two buttons share Alt-B.
  Boton_Texto bt[6] = {
      B(1, 1, " &Menú Principal "_cp, 0, 50),
      B(20, 1, " &Ins. Art.", 0, 23),
      B(33, 1, " &Borr. Art.", 0, 48),
      B(47, 1, " &Ordenar", 0, 24),
      B(58, 1, " &Buscar", 0, 48),
      B(72, 1, " Im&pr. ", 0, 25),
  };
  // These two carry only a plain code in ID_T1, 71 for G and 76 for L, so they answer to the bare
  // letter and not to Alt.
  Boton_Texto menu[2] = {B(29, 9, "  &Gestion de Socios  ", 71, 0),
                         B(29, 12, "  &Listado de Precios ", 76, 0)};
};

// One scripted key and what the wait must make of it: a button number counted from 1, -1 for an
// unmatched extended key, or -2 for an unmatched plain one.
struct KeyCase {
  const char* name;
  bool extended;
  int code;
  bool use_menu;
  int result;
  int put_back;  // -1: nothing put back
};

class BarKeys : public Bar, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BarKeys, ResultAndPutBack) {
  const KeyCase& c = GetParam();
  if (c.extended)
    script::ext(c.code);
  else
    script::key(c.code);
  int r = c.use_menu ? Funcion_Botones(5, 2, menu) : Funcion_Botones(5, 6, bt);
  EXPECT_EQ(r, c.result);
  // An unmatched key goes back as a single code without a leading zero, so only the result tells
  // the caller whether it was extended.
  if (c.put_back >= 0) {
    ASSERT_TRUE(pc::kbhit());
    EXPECT_EQ(pc::getch(), c.put_back);
  }
  EXPECT_FALSE(pc::kbhit());
}

// Alt-F1 and Alt-F9 come back lowered by 32: 104 becomes 72 and 112 becomes 80. Code 48 belongs to
// buttons 3 and 5 of the bar, and the lower number wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarKeys,
    ::testing::Values(KeyCase{"lower_hot_key", false, 'g', true, 1, -1},
                      KeyCase{"upper_hot_key", false, 'L', true, 2, -1},
                      KeyCase{"alt_letter_is_no_plain_key", true, 34, true, -1, 34},
                      KeyCase{"unmatched_letter_upper_cased", false, 'x', false, -2, 'X'},
                      KeyCase{"unmatched_digit", false, '5', false, -2, '5'},
                      KeyCase{"alt_f1_comes_back_as_up", true, 104, false, -1, 72},
                      KeyCase{"alt_f9_comes_back_as_down", true, 112, false, -1, 80},
                      KeyCase{"alt_m", true, 50, false, 1, -1},
                      KeyCase{"first_of_two_with_alt_b", true, 48, false, 3, -1},
                      KeyCase{"alt_p", true, 25, false, 6, -1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Bar, HotKeyShowsTheButtonPressedFor150ms) {
  script::alt('O');
  EXPECT_EQ(Funcion_Botones(5, 6, bt), 4);
  // The time is read from the script's clock, so the exact figure can be compared.
  EXPECT_EQ(script::elapsed_ms(), 150);
  EXPECT_EQ(Row(1, 47, 9), " Ordenar ");  // drawn normal again
}

TEST_F(Bar, NormalDrawingHasRedHotLetterAndHalfBlockShadow) {
  Funcion_Botones(3, 2, menu);
  // The face is as wide as the stored text with its &: 22 cells, columns 29 to 50. Dropping the &
  // leaves 21 characters, so one blank fills the last cell and the shadow starts at column 51.
  EXPECT_EQ(Row(9, 29, 23), "  Gestion de Socios   ▀");
  EXPECT_EQ(Fg(31, 9), 4);
  EXPECT_EQ(Bg(31, 9), 3);
  EXPECT_EQ(Fg(32, 9), 0);
  EXPECT_EQ(Bg(50, 9), 3);  // the trailing blank is part of the face
  EXPECT_EQ(Bg(51, 9), 7);
  // Each half block takes three bytes in UTF-8, so the 22 blocks replace all 66 blanks and nothing
  // of the filler remains.
  EXPECT_EQ(Row(10, 30, 22), std::string(22 * 3, ' ').replace(0, 66, [] {
    std::string s;
    for (int i = 0; i < 22; ++i) s += "▄";
    return s;
  }()));
  EXPECT_EQ(Row(10, 29, 1), " ");
}

TEST_F(Bar, PressedDrawingMovesTheFaceOverItsShadow) {
  Funcion_Botones(3, 2, menu);
  // With 2 as first argument the second is a button index from 0, whereas with 3 or 5 it is the
  // number of buttons.
  Funcion_Botones(2, 0, menu);
  EXPECT_EQ(Row(9, 29, 23), std::string(23, ' '));
  EXPECT_EQ(Bg(29, 9), 0);
  EXPECT_EQ(Bg(51, 9), 0);
  EXPECT_EQ(Row(10, 30, 22), "  Gestion de Socios   ");
  // The face moves one cell right and one down, taking the red letter from (31, 9) to (32, 10).
  EXPECT_EQ(Fg(32, 10), 4);
  EXPECT_EQ(Bg(30, 10), 3);
}

// Column and row count from 1, as the button coordinates do.
struct ClickCase {
  const char* name;
  int col, row;
  int result;
};

class BarClicks : public Bar, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(BarClicks, OnlyTheFaceChooses) {
  const ClickCase& c = GetParam();
  script::click(c.col, c.row);
  script::key('x');  // a miss waits on; this key then ends the wait
  int r = Funcion_Botones(5, 2, menu);
  EXPECT_EQ(r, c.result);
  if (c.result > 0) {
    // A hit must return before the scripted x is read, so that one step is left over. After a miss
    // the x ends the wait with -2.
    EXPECT_EQ(script::steps_left(), 1);
  }
}

// Columns 29 and 50 are the two ends of the first face. Column 51 and row 10 hold only its shadow
// and must not count as hits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarClicks,
    ::testing::Values(ClickCase{"first_cell", 29, 9, 1}, ClickCase{"trailing_blank", 50, 9, 1},
                      ClickCase{"second_button", 40, 12, 2}, ClickCase{"shadow_column", 51, 9, -2},
                      ClickCase{"row_below", 35, 10, -2}, ClickCase{"off_every_button", 5, 20, -2}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Bar, MouseChoiceStaysPressedUntilTheRelease) {
  script::press(35, 12);
  // The face stands pressed while the bar waits for the release: the script
  // ends there, so the wait throws with the pressed drawing on the grid.
  EXPECT_THROW(Funcion_Botones(5, 2, menu), script::Ended);
  EXPECT_EQ(Row(13, 30, 22), "  Listado de Precios  ");
  EXPECT_EQ(Bg(29, 12), 0);
}

TEST_F(Bar, PressPositionIsTheTextCellUnderThePointer) {
  // With cells of 8 points, 100 / 8 gives 12 and 40 / 8 gives 5. The stored position therefore
  // counts from 0 while the script counts from 1.
  script::press(13, 6);  // points (100, 40) on the PC: cell 12, 5
  espera_pulsar();
  EXPECT_EQ(x_raton, 12);
  EXPECT_EQ(y_raton, 5);
}

TEST_F(Bar, WaitingKeyWinsOverAPress) {
  pc::push_key('g');
  pc::push_mouse(1, 40, 12);
  espera_pulsar();
  EXPECT_EQ(x_raton, 0);  // the press was not read
  // The wait only notices the key and leaves it queued for whoever reads next.
  EXPECT_TRUE(pc::key_waiting());
}

TEST_F(Bar, WithoutMouseDriverClicksDoNothing) {
  script::start(pc::Date{2026, 12, 21}, false);
  // Has to run after the restart, since RATON must reflect the script that now has no mouse.
  inicializa_raton_texto();
  EXPECT_EQ(RATON, 0);
  script::click(35, 9);
  script::key('l');
  // The click lies on button 1, so a result of 2 shows that it was ignored and the letter decided.
  EXPECT_EQ(Funcion_Botones(5, 2, menu), 2);
}

class Menu : public Bar {};

TEST_F(Menu, DrawsBannerFrameAndButtons) {
  script::key('a');
  EXPECT_EQ(MenuPrincipal(), 4);
  EXPECT_EQ(Row(1), std::string(80, ' '));
  for (int y = 2; y <= 4; ++y) {
    EXPECT_EQ(Row(y, 1, 11), std::string(11, ' '));
    // Here the raw code page bytes are compared, not UTF-8: each banner row may hold only block
    // characters and blanks, with at least one block.
    std::string banner = pc::text_at(12, y, 45);
    EXPECT_EQ(banner.find_first_not_of("\xDC\xDB\xDF "), std::string::npos) << y;
    EXPECT_NE(banner.find_first_of("\xDC\xDB\xDF"), std::string::npos) << y;
    EXPECT_EQ(Fg(12, y), 15);
    EXPECT_EQ(Bg(12, y), 0);
  }
  EXPECT_EQ(Row(7, 27, 27), "┌─────────────────────────┐");
  EXPECT_EQ(Row(8, 27, 1), "│");
  EXPECT_EQ(Row(19, 53, 1), "│");
  EXPECT_EQ(Row(20, 27, 27), "└─────────────────────────┘");
  EXPECT_EQ(Row(9, 29, 22), "  Gestion de Socios   ");
  EXPECT_EQ(Row(12, 29, 22), "  Listado de Precios  ");
  EXPECT_EQ(Row(15, 29, 22), "  Gastos internos     ");
  EXPECT_EQ(Row(18, 29, 22), "  SALIR al DOS        ");
  struct {
    int x, y;
  } hot[] = {{31, 9}, {31, 12}, {33, 15}, {32, 18}};
  for (auto h : hot) {
    EXPECT_EQ(Fg(h.x, h.y), 4);
    EXPECT_EQ(Bg(h.x, h.y), 3);
  }
  EXPECT_EQ(pc::cursor_shape(), pc::Cursor::Underline);
}

TEST_F(Menu, KeysWithoutEntryAreDroppedAndTheMenuWaitsOn) {
  script::key(pc::key::kEnter);
  script::key(pc::key::kEsc);
  script::ext(pc::key::kDown);
  script::alt('G');
  script::key('z');
  script::key('s');
  EXPECT_EQ(MenuPrincipal(), 3);
  // None of the five rejected keys may stay in the buffer, where a later read would find them.
  EXPECT_FALSE(pc::kbhit());
}

TEST_F(Menu, ClickOnAnEntryChoosesIt) {
  script::click(40, 18);
  EXPECT_EQ(MenuPrincipal(), 4);
}

TEST_F(Menu, ProgramTakesTheYearFromTheDateAndEndsWithEntryFour) {
  // The year field, then the notice of a year without books, whose closing
  // key reaches the menu.
  script::start(pc::Date{2000, 5, 1});
  script::key(pc::key::kEnter);
  script::key('A');
  EXPECT_EQ(Programa(), 0);
  // AnoActual keeps the last two digits of the year, so 2000 gives 0 and 1999 gives 99.
  EXPECT_EQ(AnoActual, 0);
  script::start(pc::Date{1999, 5, 1});
  script::key(pc::key::kEnter);
  script::key('a');
  EXPECT_EQ(Programa(), 0);
  EXPECT_EQ(AnoActual, 99);
}

}  // namespace
