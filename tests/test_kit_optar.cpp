// The message and choice box, driven through the scripted back-end.
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/caja.h"
#include "kit/campo.h"
#include "kit/config.h"
#include "kit/raton.h"
#include "support.h"

using namespace testing_support;
namespace script = pc::script;

namespace {

using Screen = std::vector<pc::Cell>;

// Copies the grid row by row into one vector: the cell at column x, row y stands at index (y - 1)
// * kCols + (x - 1), since the screen counts from 1 and the vector from 0.
Screen Snapshot() {
  Screen s(pc::kCols * pc::kRows);
  pc::save_rect(1, 1, pc::kCols, pc::kRows, s.data());
  return s;
}

// Fills every cell with a byte and a colour of its own.
void FillPattern() {
  // The byte wraps at 256 and the colour at 128, so cell (1, 1) gets byte 20 and colour 4.
  // Neighbouring cells differ, which makes a box put back one column or row off show up in
  // ExpectRestored.
  Screen s(pc::kCols * pc::kRows);
  for (int y = 1; y <= pc::kRows; ++y)
    for (int x = 1; x <= pc::kCols; ++x)
      s[(y - 1) * pc::kCols + (x - 1)] =
          pc::Cell{static_cast<uint8_t>(x * 7 + y * 13), static_cast<uint8_t>((x + y * 3) % 128)};
  pc::restore_rect(1, 1, pc::kCols, pc::kRows, s.data());
}

// Optar with up to ten strings, the first null one ending the list.
int Call(int optar, const std::vector<const char*>& l) {
  // The copy is padded with nulls to ten entries, so a short list ends at its first null. The
  // extra nullptr in the call ends a list that uses all ten.
  std::vector<const char*> a(l);
  a.resize(10, nullptr);
  return Optar(optar, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], nullptr);
}

class Box : public InTempDir {
 protected:
  // The pattern goes on the screen before the copy is taken; `before` is what the tests later
  // expect to find again.
  void SetUp() override {
    InTempDir::SetUp();
    FillPattern();
    before = Snapshot();
  }
  // Restarts the script without a mouse and clears RATON to match. The pattern and `before` are
  // made anew, so ExpectRestored compares with the screen after the restart. Call it before
  // queuing steps for the box.
  void NoMouse() {
    script::start(pc::Date{2026, 12, 21}, false);
    RATON = 0;
    FillPattern();
    before = Snapshot();
  }
  // The screen equals `before` in every cell.
  void ExpectRestored() {
    // ASSERT_EQ leaves this helper at the first differing cell, so one misplaced box gives one
    // message and not hundreds. The index is turned back into a column and row counted from 1.
    const Screen now = Snapshot();
    for (int i = 0; i < pc::kCols * pc::kRows; ++i)
      ASSERT_EQ(now[i], before[i])
          << "column " << i % pc::kCols + 1 << ", row " << i / pc::kCols + 1;
  }
  Screen before;
};

// --------------------------------------------------------------- drawing

TEST_F(Box, FrameInCyanOnBlack) {
  // Function 3 draws the box and returns at once, so it can be examined while it stands: columns
  // 21 to 63, rows 5 to 17, with 41 columns between the side borders.
  Optar(3, "t", nullptr);
  auto line = [](const char* l, const char* m, const char* r) {
    std::string s = l;
    for (int i = 0; i < 41; ++i) s += m;
    return s + r;
  };
  EXPECT_EQ(Row(5, 21, 43), line("┌", "─", "┐"));
  // The border character takes three bytes in UTF-8, so byte 3 + 20 is the cell after 20 blanks:
  // column 42, the middle of the box.
  EXPECT_EQ(Row(6, 21, 43), line("│", " ", "│").replace(3 + 20, 1, "t"));
  EXPECT_EQ(Row(7, 21, 43), line("├", "─", "┤"));
  for (int y = 8; y <= 16; ++y) EXPECT_EQ(Row(y, 21, 43), line("│", " ", "│")) << y;
  EXPECT_EQ(Row(17, 21, 43), line("└", "─", "┘"));
  for (int y = 5; y <= 17; ++y)
    for (int x = 21; x <= 63; ++x)
      if (!(y == 6 && x == 42)) {
        ASSERT_EQ(Attr(x, y), 0x03) << x << "," << y;
      }
  EXPECT_EQ(Attr(42, 6), 0x04) << "the title is red on black";
  // One cell is checked just outside the left, right and bottom edges. Index 4 * 80 + 19 is row 5,
  // column 20.
  EXPECT_EQ(pc::cell(20, 5), before[4 * 80 + 19]);
  EXPECT_EQ(pc::cell(64, 17), before[16 * 80 + 63]);
  EXPECT_EQ(pc::cell(21, 18), before[17 * 80 + 20]);
  Optar(3, nullptr);
  ExpectRestored();
}

// One box to lay out: `at` holds a position for each string in `lines`, in the same order.
struct LayoutCase {
  const char* name;
  std::vector<const char*> lines;       // the title first
  std::vector<std::pair<int, int>> at;  // row and column of each
};

class BoxLayout : public Box, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(BoxLayout, LinesCentredInRed) {
  const LayoutCase& c = GetParam();
  Call(3, c.lines);
  for (std::size_t k = 0; k < c.lines.size(); ++k) {
    const auto [row, col] = c.at[k];
    const int n = static_cast<int>(std::strlen(c.lines[k]));
    EXPECT_EQ(pc::text_at(col, row, n), c.lines[k]) << k;
    // The neighbouring cell must be blank unless the text touches the frame. A title of 41
    // characters fills columns 22 to 62 and skips both checks; one of 40 starts at 23 and has a
    // blank on its left only.
    if (col > 22) {
      EXPECT_EQ(pc::text_at(col - 1, row, 1), " ") << k;
    }
    if (col + n < 63) {
      EXPECT_EQ(pc::text_at(col + n, row, 1), " ") << k;
    }
    for (int x = col; x < col + n; ++x) EXPECT_EQ(Attr(x, row), 0x04) << k << " at " << x;
  }
  EXPECT_EQ(pc::text_at(22, 8, 41), std::string(41, ' ')) << "row 8 stays empty";
  Optar(3, nullptr);
  ExpectRestored();
}

// k41 is as wide as the inside of the box, k40 one less.
const char* const k41 = "12345678901234567890123456789012345678901";
const char* const k40 = "1234567890123456789012345678901234567890";

// The columns follow 22 + (42 - n) / 2 in whole numbers, so an odd spare blank goes to the left:
// 20 characters start at 33, 8 at 39, and both 1 and 2 at 42.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxLayout,
    ::testing::Values(
        LayoutCase{"confirmation_texts", {"ATENCION", "confirme eliminacion"}, {{6, 39}, {9, 33}}},
        LayoutCase{"widest_line_fills_the_box", {k41, k40}, {{6, 22}, {9, 23}}},
        LayoutCase{"one_character", {"x", "yz"}, {{6, 42}, {9, 42}}},
        LayoutCase{"eight_lines",
                   {"T", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8"},
                   {{6, 42},
                    {9, 42},
                    {10, 42},
                    {11, 42},
                    {12, 42},
                    {13, 42},
                    {14, 42},
                    {15, 42},
                    {16, 42}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

#ifdef NDEBUG
// With NDEBUG defined a line of 50 characters is cut at 41; the border at column 63 and the cell
// beyond it must stay intact.
TEST_F(Box, LongLineIsClippedToTheBox) {
  const std::string longer = std::string(k41) + "ABCDEFGHI";
  Optar(3, "t", longer.c_str(), nullptr);
  EXPECT_EQ(pc::text_at(22, 9, 41), k41);
  EXPECT_EQ(Row(9, 63, 1), "│");
  EXPECT_EQ(pc::cell(64, 9), before[8 * 80 + 63]);
  Optar(3, nullptr);
  ExpectRestored();
}

// The title and nine lines use all ten places of Call. The eighth line lands on row 16; a ninth
// would fall on row 17, over the bottom border.
TEST_F(Box, LinesBeyondTheEighthAreNotDrawn) {
  Call(3, {"T", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
  EXPECT_EQ(Row(16, 42, 1), "8");
  EXPECT_EQ(Row(17, 21, 2), "└─");
  EXPECT_EQ(pc::cell(42, 18), before[17 * 80 + 41]);
  Optar(3, nullptr);
  ExpectRestored();
}
#else
// Without NDEBUG the same call must abort. EXPECT_DEATH runs it in a child process, so this test's
// own screen is untouched.
TEST_F(Box, LongLineIsACallersFault) {
  const std::string longer = std::string(k41) + "A";
  EXPECT_DEATH(Optar(3, "t", longer.c_str(), nullptr), "41 characters");
}

// A confirmation has room for fewer lines: the first is on row 9, so a seventh would be on row 15,
// where the buttons are.
TEST_F(Box, TooManyLinesAreACallersFault) {
  EXPECT_DEATH(Call(1, {"T", "1", "2", "3", "4", "5", "6", "7"}), "too many lines");
}
#endif

// ---------------------------------------------------------- confirmation

TEST_F(Box, ConfirmationShowsItsTextsAndButtonsWhileItWaits) {
  // With no steps queued the wait for input throws Ended out of Optar, which leaves the box on the
  // screen to be examined.
  EXPECT_THROW(Optar(1, "ATENCION", "confirme eliminacion", nullptr), script::Ended);
  EXPECT_EQ(Row(6, 39, 8), "ATENCION");
  EXPECT_EQ(Row(9, 33, 20), "confirme eliminacion");
  EXPECT_EQ(Row(15, 22, 10), " Aceptar  ");
  EXPECT_EQ(Row(15, 51, 10), " Cancelar ");
  EXPECT_EQ(Fg(23, 15), 4) << "the hot letter A is red";
  EXPECT_EQ(Fg(52, 15), 4) << "the hot letter C is red";
  // The shadow lies one row below the button and one column to the right: the button covers 22 to
  // 31, the shadow 23 to 32.
  EXPECT_EQ(Row(16, 23, 10), "▄▄▄▄▄▄▄▄▄▄");
  Optar(3, nullptr);  // the box still stands: this removes it
  ExpectRestored();
}

// `steps` queues the input and `result` is what Optar must return: 1 for Aceptar, 0 for Cancelar.
struct ConfirmCase {
  const char* name;
  std::function<void()> steps;
  int result;
};

class Confirm : public Box, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(Confirm, OnlyTheTwoButtonsEndIt) {
  // The input is queued first because Optar does not return until a button is chosen. Afterwards
  // no step may be left over and no key may wait in the keyboard.
  GetParam().steps();
  EXPECT_EQ(Optar(1, "ATENCION", "confirme eliminacion", nullptr), GetParam().result);
  EXPECT_EQ(script::steps_left(), 0);
  EXPECT_FALSE(pc::kbhit());
  ExpectRestored();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Confirm,
    ::testing::Values(ConfirmCase{"alt_a_accepts", [] { script::alt('A'); }, 1},
                      ConfirmCase{"alt_c_cancels", [] { script::alt('C'); }, 0},
                      ConfirmCase{"click_on_aceptar", [] { script::click(22, 15); }, 1},
                      ConfirmCase{"click_on_the_trailing_blank_of_aceptar",
                                  [] { script::click(31, 15); }, 1},
                      ConfirmCase{"click_on_cancelar", [] { script::click(55, 15); }, 0},
                      ConfirmCase{"plain_keys_are_dropped",
                                  [] {
                                    script::text("AaCc");
                                    script::key(pc::key::kEnter);
                                    script::key(pc::key::kEsc);
                                    script::ext(pc::key::kDown);
                                    script::alt('A');
                                  },
                                  1},
                      ConfirmCase{"clicks_beside_the_buttons_are_ignored",
                                  [] {
                                    script::click(32, 15);  // shadow
                                    script::click(23, 16);  // row below
                                    script::click(40, 9);
                                    script::alt('C');
                                  },
                                  0},
                      ConfirmCase{"keys_typed_before_the_box_are_flushed",
                                  [] {
                                    // The length 2 is needed: a string made from the literal alone
                                    // would end at its leading zero byte. If this early Alt-A were
                                    // not flushed, the result would be 1 and not 0.
                                    script::typeahead(std::string("\0\x1e", 2));  // Alt-A
                                    pc::wait_input();
                                    script::alt('C');
                                  },
                                  0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Both the click on Aceptar and Alt-A would give 1, so the result alone proves nothing. That no
// step is left shows that the click was passed over and Alt-A ended the box.
TEST_F(Box, ConfirmationWithoutAMouseEndsOnlyByItsKeys) {
  NoMouse();
  script::click(22, 15);
  script::key(pc::key::kEnter);
  script::alt('A');
  EXPECT_EQ(Optar(1, "ATENCION", "confirme eliminacion", nullptr), 1);
  EXPECT_EQ(script::steps_left(), 0);
  ExpectRestored();
}

// ----------------------------------------------------------- message box

TEST_F(Box, MessageLeavesItsKeyInTheKeyboard) {
  // The key closes the message but is not consumed: the caller still reads it with getch.
  script::key('G');
  EXPECT_EQ(Optar(0, "AVISO", "No se encontró"_cp, nullptr), 0);
  ExpectRestored();
  ASSERT_TRUE(pc::key_waiting());
  EXPECT_EQ(pc::getch(), 'G');
}

TEST_F(Box, MessageWithoutAMouseIgnoresClicksAndWaitsForAKey) {
  NoMouse();
  script::click(40, 10);
  script::key('k');
  EXPECT_EQ(Optar(0, "AVISO", "No se encontró"_cp, nullptr), 0);
  EXPECT_EQ(script::steps_left(), 0);
  EXPECT_EQ(pc::getch(), 'k');
  ExpectRestored();
}

TEST_F(Box, MessageWaitsForTheReleaseOfAPress) {
  // A press without its release. The box must go on waiting, so the script runs out and Ended is
  // thrown.
  script::press(5, 5);
  EXPECT_THROW(Optar(0, "AVISO", "linea", nullptr), script::Ended);
  EXPECT_EQ(Row(6, 40, 5), "AVISO") << "the box still stands";
  Optar(3, nullptr);
  ExpectRestored();
}

TEST_F(Box, MessageEndsOnAClick) {
  script::click(5, 5);
  EXPECT_EQ(Optar(0, "AVISO", "linea", nullptr), 0);
  EXPECT_EQ(script::steps_left(), 0);
  EXPECT_FALSE(pc::kbhit());
  ExpectRestored();
}

TEST_F(Box, MessageFlushesKeysTypedBeforeIt) {
  // Fills the keyboard in two ways, a pushed-back key and typed-ahead ones. 'G' is queued after
  // them and must be the first key read afterwards.
  pc::ungetch('X');
  script::typeahead("abc");
  pc::wait_input();
  script::key('G');
  Optar(0, "AVISO", nullptr);
  EXPECT_EQ(pc::getch(), 'G');
  EXPECT_FALSE(pc::kbhit());
}

TEST_F(Box, AnyOtherFunctionIsAMessage) {
  // A function number other than 0, 1 and 3, here 7, acts as 0: it returns 0 and leaves its key.
  script::key('z');
  EXPECT_EQ(Optar(7, "AVISO", "linea", nullptr), 0);
  EXPECT_EQ(pc::getch(), 'z');
  ExpectRestored();
}

// ---------------------------------------------------------------- toggle

TEST_F(Box, ToggleLeavesTheBoxThenRemovesIt) {
  // The script is empty, so a wait for input would throw Ended: both calls must return on their
  // own.
  EXPECT_EQ(Optar(3, "BUSCAR", "Nombre:", nullptr), 0);
  EXPECT_EQ(Row(6, 40, 6), "BUSCAR");
  EXPECT_EQ(Row(9, 39, 7), "Nombre:");
  EXPECT_EQ(script::steps_left(), 0);
  EXPECT_EQ(Optar(3, nullptr), 0);
  ExpectRestored();
}

// While a box stands, function 3 removes it whatever strings it is given; "DOS" is never drawn.
// The next call finds no box and draws again.
TEST_F(Box, SecondToggleWithLinesOnlyRemovesTheFirstBox) {
  Optar(3, "UNO", "primera", nullptr);
  EXPECT_EQ(Optar(3, "DOS", "segunda", nullptr), 0);
  ExpectRestored();
  Optar(3, "TRES", nullptr);  // no box stood: this one is drawn
  EXPECT_EQ(Row(6, 41, 4), "TRES");
  Optar(3, nullptr);
  ExpectRestored();
}

TEST_F(Box, DrawingInsideAStandingBoxIsUndoneWithIt) {
  Optar(3, "FORMULARIO", nullptr);
  // Queued beforehand, because the input field waits for a key. What it draws inside the box must
  // vanish when the box is removed.
  script::key(pc::key::kEnter);
  char campo[8] = "12";
  InputCadenaG(campo, 1, 4, Config.TxtBgN, Config.TxtFgN, 30, 10, 6, 0);
  Optar(3, nullptr);
  ExpectRestored();
}

// The standing box has to go before the new one saves the screen; otherwise closing the new box
// would bring the old one back.
TEST_F(Box, MessageOrConfirmationFirstRemovesAStandingBox) {
  Optar(3, "UNO", "primera", nullptr);
  script::key('q');
  Optar(0, "DOS", nullptr);
  ExpectRestored();
  EXPECT_EQ(pc::getch(), 'q');

  Optar(3, "UNO", "primera", nullptr);
  script::alt('A');
  EXPECT_EQ(Optar(1, "TRES", "confirme", nullptr), 1);
  ExpectRestored();
  Optar(3, "CUATRO", nullptr);
  EXPECT_EQ(Row(6, 40, 6), "CUATRO") << "no box was left standing";
  Optar(3, nullptr);
}

}  // namespace
