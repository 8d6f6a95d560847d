// The terminal key decoder: what ncurses reads in, PC key bytes out.
#define NCURSES_WIDECHAR 1
// Both macros take effect only if defined before curses.h is included. This one keeps curses from
// defining its functions as macros, whose short lower-case names would clash with C++ code.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "dos/cp437.h"
#include "pc/terminal_keys.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One input: a function key from ncurses, or a character.
struct In {
  bool fkey;
  int code;
};
In K(int key) { return {true, key}; }
// The character is an int, wide enough for any Unicode code point and also for the negative values
// that the table feeds in.
In C(int ch) { return {false, ch}; }

// Feeds the inputs as one burst (all read before the terminal goes quiet).
Bytes Decode(const std::vector<In>& burst) {
  pc::terminal::KeyDecoder d;
  Bytes out;
  for (const In& i : burst) d.feed(i.fkey, i.code, out);
  // An Escape is held until the next input shows what it begins, so without this call a lone one
  // would never come out. It also settles ESC O: Alt+O if nothing follows, the start of a terminal
  // sequence if something does.
  d.idle(out);
  return out;
}

struct Case {
  const char* name;
  std::vector<In> in;
  // An extended key gives two bytes, 0 and its scan code; input that is dropped gives none.
  Bytes out;
};

class KeyDecoding : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoding, GivesThePcCodes) { EXPECT_EQ(Decode(GetParam().in), GetParam().out); }

// Function keys are numbered in groups of twelve: KEY_F(13) is Shift+F1, 25 is Ctrl+F1 and 49 is
// Alt+F1. The last gives 104, the same as Escape followed by F1. After Escape a letter or digit
// becomes its Alt code whatever its case, while an arrow or a comma leaves the Escape as a key of
// its own. An unknown sequence is swallowed up to its final letter, so the x after ESC [ 1 ; 5 A
// still arrives.
const Case kCases[] = {
    {"Up", {K(KEY_UP)}, {0, 72}},
    {"Down", {K(KEY_DOWN)}, {0, 80}},
    {"Left", {K(KEY_LEFT)}, {0, 75}},
    {"Right", {K(KEY_RIGHT)}, {0, 77}},
    {"Home", {K(KEY_HOME)}, {0, 71}},
    {"KeypadHome", {K(KEY_A1)}, {0, 71}},
    {"FindAsHome", {K(KEY_FIND)}, {0, 71}},
    {"End", {K(KEY_END)}, {0, 79}},
    {"SelectAsEnd", {K(KEY_SELECT)}, {0, 79}},
    {"PgUp", {K(KEY_PPAGE)}, {0, 73}},
    {"PgDn", {K(KEY_NPAGE)}, {0, 81}},
    {"Ins", {K(KEY_IC)}, {0, 82}},
    {"Del", {K(KEY_DC)}, {0, 83}},
    {"ShiftTab", {K(KEY_BTAB)}, {0, 15}},
    {"F1", {K(KEY_F(1))}, {0, 59}},
    {"F10", {K(KEY_F(10))}, {0, 68}},
    {"F11", {K(KEY_F(11))}, {0, 133}},
    {"F12", {K(KEY_F(12))}, {0, 134}},
    {"ShiftF1", {K(KEY_F(13))}, {0, 84}},
    {"CtrlF1", {K(KEY_F(25))}, {0, 94}},
    {"CtrlShiftF1Unknown", {K(KEY_F(37))}, {}},
    {"AltF1AsXtermSendsIt", {K(KEY_F(49))}, {0, 104}},
    {"AltF10AsXtermSendsIt", {K(KEY_F(58))}, {0, 113}},
    {"AltF1AsEscapeThenF1", {C(27), K(KEY_F(1))}, {0, 104}},
    {"AltF9AsEscapeThenF9", {C(27), K(KEY_F(9))}, {0, 112}},
    {"AltM", {C(27), C('m')}, {0, 50}},
    {"AltShiftE", {C(27), C('E')}, {0, 18}},
    {"AltA", {C(27), C('a')}, {0, 30}},
    {"AltO", {C(27), C('O')}, {0, 24}},
    {"Alt1", {C(27), C('1')}, {0, 120}},
    {"Alt0", {C(27), C('0')}, {0, 129}},
    {"LoneEscape", {C(27)}, {27}},
    {"EscapeThenEscape", {C(27), C(27)}, {27, 27}},
    {"EscapeThenUp", {C(27), K(KEY_UP)}, {27, 0, 72}},
    {"EscapeThenComma", {C(27), C(',')}, {27, ','}},
    {"UnknownCsiSequenceDropped", {C(27), C('['), C('1'), C(';'), C('5'), C('A'), C('x')}, {'x'}},
    {"UnknownSs3SequenceDropped", {C(27), C('O'), C('Z'), C('y')}, {'y'}},
    {"BackspaceAsDel", {C(127)}, {8}},
    {"BackspaceAsCtrlH", {C(8)}, {8}},
    {"BackspaceAsKey", {K(KEY_BACKSPACE)}, {8}},
    {"EnterAsCr", {C('\r')}, {13}},
    {"EnterAsLf", {C('\n')}, {13}},
    {"EnterAsKeypadKey", {K(KEY_ENTER)}, {13}},
    {"Tab", {C('\t')}, {9}},
    {"CtrlF", {C(6)}, {6}},
    {"CtrlA", {C(1)}, {1}},
    {"NulDropped", {C(0)}, {}},
    {"PlainLetters", {C('g'), C('G')}, {'g', 'G'}},
    {"EnyeLower", {C(U'ñ')}, {0xA4}},
    {"EnyeUpper", {C(U'Ñ')}, {0xA5}},
    {"AccentedVowels",
     {C(U'á'), C(U'é'), C(U'í'), C(U'ó'), C(U'ú')},
     {0xA0, 0x82, 0xA1, 0xA2, 0xA3}},
    {"UDiaeresis", {C(U'ü'), C(U'Ü')}, {0x81, 0x9A}},
    {"SpanishMarks", {C(U'¿'), C(U'¡'), C(U'º'), C(U'ª'), C(U'ç')}, {0xA8, 0xAD, 0xA7, 0xA6, 0x87}},
    {"EuroOutsideCodePageDropped", {C(U'€'), C('x')}, {'x'}},
    {"C1ControlDropped", {C(0x9B), C('x')}, {'x'}},
    {"UnknownFunctionKeyDropped", {K(KEY_MAX + 5), K(KEY_SLEFT)}, {}},
    // Never a lone 0 (nor any byte) from a character below 0.
    {"NegativeCharacterIgnored", {C(-256), C(-1), C(INT_MIN), C('x')}, {'x'}},
    {"NegativeCharacterAfterEscapeKeepsItHeld", {C(27), C(-256), C('m')}, {0, 50}},
    {"NegativeCharacterInsideASequenceKeepsItGoing", {C(27), C('['), C(-1), C('Z')}, {}},
    {"NegativeFunctionKeyDropped", {K(-256), K(INT_MIN), C('x')}, {'x'}},
    {"TypeAheadKeepsItsOrder",
     {C('a'), K(KEY_UP), C(27), C('b'), C('c')},
     {'a', 0, 72, 0, 48, 'c'}},
};

// GoogleTest requires these names to be unique and made of letters and digits, so the name of a
// new case must be too.
INSTANTIATE_TEST_SUITE_P(Table, KeyDecoding, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(KeyDecoder, EscapeHeldAcrossBurstsEndsAsLoneEscape) {
  pc::terminal::KeyDecoder d;
  Bytes out;
  d.feed(false, 27, out);
  EXPECT_TRUE(out.empty());  // might still become Alt with a letter
  // Without this pause the same two inputs would give Alt+M, 0 and 50, as in the table above.
  d.idle(out);
  EXPECT_EQ(out, Bytes{27});
  d.feed(false, 'm', out);  // a later letter is a letter
  EXPECT_EQ(out, (Bytes{27, 'm'}));
}

TEST(KeyDecoder, EveryCodePage437CharacterTypedComesBackAsItsByte) {
  // A new decoder for each byte keeps the cases apart. There is no idle call, so the byte must
  // come out at once, without being held.
  for (int b = 0x80; b < 0x100; ++b) {
    pc::terminal::KeyDecoder d;
    Bytes out;
    d.feed(false, static_cast<int>(dos::kCp437ToUnicode[b]), out);
    EXPECT_EQ(out, Bytes{static_cast<uint8_t>(b)}) << "byte " << b;
  }
}

struct ByteCase {
  const char* name;
  std::vector<uint8_t> in;
  std::u32string out;
};

// Feeds the bytes as one burst, then says nothing more is waiting.
std::u32string DecodeBytes(const std::vector<uint8_t>& in) {
  pc::terminal::ByteDecoder d;
  std::vector<char32_t> out;
  for (uint8_t b : in) d.feed(b, out);
  // Gives out the bytes of a sequence that was cut short; otherwise a final 0xC3 would stay held.
  d.idle(out);
  return std::u32string(out.begin(), out.end());
}

class RawBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(RawBytes, DecodeAsUtf8OrElseLatin1) {
  EXPECT_EQ(DecodeBytes(GetParam().in), GetParam().out);
}

// 0xC3 0xB1 joins the low bits 3 and 0x31 into 0xF1, the letter ñ. Where the bytes are not valid
// UTF-8, each one stands for the character of the same number. That covers overlong forms,
// surrogates such as ED A0 80 (U+D800) and values past U+10FFFF such as F4 90 80 80 (U+110000). A
// lead byte that breaks a sequence starts a new one, so C3 C3 B1 gives Ã and then ñ.
const ByteCase kByteCases[] = {
    {"Ascii", {'a', 27, '[', 'A', 0x7F}, U"a\x1b[A\x7f"},
    {"Utf8TwoBytes", {0xC3, 0xB1, 0xC3, 0x91}, U"ñÑ"},
    {"Utf8ThreeBytes", {0xE2, 0x82, 0xAC}, U"€"},
    {"Utf8FourBytes", {0xF0, 0x9F, 0x98, 0x80}, U"\U0001F600"},
    {"Latin1Letters", {0xF1, 0xD1, 0xE1, 0xBF, 'x'}, U"ñÑá¿x"},
    {"Latin1LetterBeforeAscii", {0xE9, 'a'}, U"éa"},
    {"CutSequenceIsLatin1", {0xC3}, U"Ã"},
    {"SequenceBrokenByAscii", {0xE2, 0x82, 'x'}, U"â\x82x"},
    {"SequenceBrokenByALeadByte", {0xC3, 0xC3, 0xB1}, U"Ãñ"},
    {"OverlongIsLatin1", {0xC0, 0xAF}, U"À¯"},
    {"OverlongThreeBytesIsLatin1", {0xE0, 0x80, 0xAF}, U"à\x80¯"},
    {"SurrogateIsLatin1", {0xED, 0xA0, 0x80}, U"í\xa0\x80"},
    {"BeyondUnicodeIsLatin1", {0xF4, 0x90, 0x80, 0x80}, U"ô\x90\x80\x80"},
    {"LoneContinuationIsLatin1", {0xA1, 0xB0}, U"¡°"},
};

INSTANTIATE_TEST_SUITE_P(Table, RawBytes, ::testing::ValuesIn(kByteCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ByteDecoder, SequenceHeldAcrossBurstsEndsAsLatin1) {
  pc::terminal::ByteDecoder d;
  std::vector<char32_t> out;
  d.feed(0xC3, out);
  EXPECT_TRUE(out.empty());  // might still be the start of ñ
  d.idle(out);
  EXPECT_EQ(out, std::vector<char32_t>{U'Ã'});
  // Had the first byte still been held, the two would have joined into ñ; after the pause this one
  // stands alone as ±.
  d.feed(0xB1, out);  // a later byte on its own
  EXPECT_EQ(out, (std::vector<char32_t>{U'Ã', U'±'}));
}

struct MouseCase {
  const char* name;
  // Buttons held before the event, as bits: 1 for the left and 2 for the right, so 3 is both.
  int before;
  unsigned long bstate;
  int after;
};

class MouseButtons : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseButtons, FollowPressAndRelease) {
  EXPECT_EQ(pc::terminal::NextButtons(GetParam().before, GetParam().bstate), GetParam().after);
}

// A press adds its bit and a release takes its own away: 1 with the right button pressed is 3, and
// 3 with it released is 1 again. One event may release several buttons at once. The middle button
// and the wheel have no bit and leave the state as it was.
const MouseCase kMouseCases[] = {
    {"LeftPress", 0, BUTTON1_PRESSED, 1},
    {"RightPress", 0, BUTTON3_PRESSED, 2},
    {"RightPressWhileLeftHeld", 1, BUTTON3_PRESSED, 3},
    {"LeftRelease", 1, BUTTON1_RELEASED, 0},
    {"RightReleaseKeepsLeft", 3, BUTTON3_RELEASED, 1},
    {"ReleaseOfEveryButton", 3, BUTTON1_RELEASED | BUTTON2_RELEASED | BUTTON3_RELEASED, 0},
    {"MiddleButtonIgnored", 0, BUTTON2_PRESSED, 0},
    {"WheelIgnored", 1, BUTTON4_PRESSED, 1},
};

INSTANTIATE_TEST_SUITE_P(Table, MouseButtons, ::testing::ValuesIn(kMouseCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
