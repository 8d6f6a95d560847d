// The input field, the beep, the number formats and the colour settings,
// driven through the scripted back-end.
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "kit/campo.h"
#include "kit/config.h"
#include "kit/formato.h"
#include "support.h"

using namespace testing_support;
namespace script = pc::script;

namespace {

// Base of the input field tests. Each test puts a start text in buf and queues keys in the script
// before it opens the field, because the call that edits does not come back until a key ends it.
class Field : public InTempDir {
 protected:
  // Opens the field at column 10, row 5, 12 cells wide, on `buf`.
  int Edit(int numalp, int lmax) {
    // The two colours go in as background 0 and foreground 15, yet the drawing tests find the
    // field reversed: foreground 0 on background 7.
    return InputCadenaG(buf, numalp, lmax, Config.TxtBgN, Config.TxtFgN, 10, 5, 12, 0);
  }
  // Fills the buffer with 0x55 first, so that bytes past the terminator are not zero and a lost
  // NUL shows up as extra text in the comparison. The text and its NUL must fit the 64 bytes.
  void Set(const std::string& s) {
    std::memset(buf, 0x55, sizeof buf);
    std::memcpy(buf, s.c_str(), s.size() + 1);
  }
  char buf[64];
};

// One editing session: the start text, the limits, the keys pressed, and what must be left
// afterwards. The name becomes the test's suffix, so it must be unique and hold only letters,
// digits and underscores.
struct EditCase {
  const char* name;
  const char* start;
  int numalp;
  int lmax;
  // A function rather than a list of keys, because the parameter values are built when the tests
  // are registered; the keys must enter the script later, inside the running test.
  std::function<void()> keys;
  const char* result;
  // Whether the session ends with Escape, which the caller recognises by a result of 256 or more.
  bool escape;
  // Counts the beep of each refused key plus the one given by the ending key; Escape ends without
  // one.
  int beeps;
};

class FieldEdits : public Field, public ::testing::WithParamInterface<EditCase> {};

// The script is loaded before the field opens, and the session must use it up exactly: no step may
// remain, which would mean that the field closed too early.
TEST_P(FieldEdits, TextResultAndBeeps) {
  const EditCase& c = GetParam();
  Set(c.start);
  c.keys();
  const int r = Edit(c.numalp, c.lmax);
  EXPECT_STREQ(buf, c.result);
  if (c.escape) {
    // Escape is told apart only by the returned code, since the text typed before it stays in the
    // buffer. Enter and the extended keys return less than 256.
    EXPECT_GE(r, 256);
  } else {
    EXPECT_LT(r, 256);
  }
  EXPECT_EQ(script::beeps(), c.beeps);
  EXPECT_FALSE(pc::kbhit()) << "the keyboard is flushed at the end";
  EXPECT_EQ(script::steps_left(), 0);
  EXPECT_EQ(pc::cursor_shape(), pc::Cursor::Hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldEdits,
    ::testing::Values(EditCase{"full_digits_field_refuses_digit_and_letter_backspace_works", "0312",
                               1, 4,
                               [] {
                                 // The text already has its four characters, so the digit beeps
                                 // for lack of room and the letter is refused too. Backspace is
                                 // silent and leaves 031, and Enter adds the third beep.
                                 script::key('5');
                                 script::key('a');
                                 script::key(pc::key::kBackspace);
                                 script::key(pc::key::kEnter);
                               },
                               "031", false, 3},
                      EditCase{"digits_field_refuses_letters_blank_and_minus", "", 1, 6,
                               [] {
                                 // Only 4 and 2 get in. The letter, the blank and the minus beep
                                 // once each, and Enter makes four.
                                 script::text("4a -2");
                                 script::key(pc::key::kEnter);
                               },
                               "42", false, 4},
                      EditCase{"text_longer_than_lmax_refuses_typing_but_not_backspace", "abcdef",
                               0, 4,
                               [] {
                                 // Six characters against a limit of four: x is refused, backspace
                                 // cuts the text to five, and y is still refused because five is
                                 // over the limit. The excess is not truncated on opening or
                                 // closing.
                                 script::key('x');
                                 script::key(pc::key::kBackspace);
                                 script::key('y');
                                 script::key(pc::key::kEnter);
                               },
                               "abcde", false, 3},
                      EditCase{"typing_stops_at_lmax", "", 0, 3,
                               [] {
                                 // Three letters fill the field, the fourth beeps, and Enter gives
                                 // the second beep.
                                 script::text("abcd");
                                 script::key(pc::key::kEnter);
                               },
                               "abc", false, 2},
                      EditCase{"enter_beeps_once_and_keeps_the_text", "hola", 0, 10,
                               [] { script::key(pc::key::kEnter); }, "hola", false, 1},
                      EditCase{"escape_keeps_what_was_typed", "x", 0, 10,
                               [] {
                                 // Typing appends to the start text, giving xab; Escape does not
                                 // bring back the original x.
                                 script::text("ab");
                                 script::key(pc::key::kEsc);
                               },
                               "xab", true, 0},
                      EditCase{"trailing_blanks_are_trimmed", "", 0, 10,
                               [] {
                                 // Only the blanks at the end go; the one between the letters
                                 // stays.
                                 script::text("a b  ");
                                 script::key(pc::key::kEnter);
                               },
                               "a b", false, 1},
                      EditCase{"blanks_only_become_empty", "   ", 0, 10,
                               [] { script::key(pc::key::kEnter); }, "", false, 1},
                      EditCase{"extended_key_ends_with_the_beep", "ab", 0, 10,
                               [] {
                                 // An extended key closes the field as Enter does, keeping the c
                                 // just typed and returning a code below 256.
                                 script::key('c');
                                 script::ext(pc::key::kUp);
                               },
                               "abc", false, 1},
                      EditCase{"backspace_on_empty_text_beeps", "", 0, 10,
                               [] {
                                 script::key(pc::key::kBackspace);
                                 script::key(pc::key::kEsc);
                               },
                               "", true, 1},
                      EditCase{"spanish_letters_are_stored_as_cp437", "", 0, 10,
                               [] {
                                 // The literal is converted to CP437 first, so each letter arrives
                                 // as a single key code instead of the two bytes it takes in
                                 // UTF-8.
                                 script::text("ñáé¿Ñ"_cp.Bytes());
                                 script::key(pc::key::kEnter);
                               },
                               "ñáé¿Ñ"_cp, false, 1},
                      EditCase{"codes_32_to_254_accepted_31_and_255_refused", "", 0, 10,
                               [] {
                                 // The leading blank is kept, as trimming works on the end only.
                                 // Codes 31, 255 and 9 beep, and with Enter that makes four.
                                 script::key(32);
                                 script::key(31);
                                 script::key(254);
                                 script::key(255);
                                 script::key(9);
                                 script::key('z');
                                 script::key(pc::key::kEnter);
                               },
                               " \xFEz", false, 4},
                      EditCase{"keys_typed_ahead_of_enter_are_dropped", "q", 0, 10,
                               [] { script::typeahead("\rzz"); }, "q", false, 1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A key put back with ungetch is read ahead of the scripted Enter, so Z joins the text before the
// field closes.
TEST_F(Field, PutBackKeyIsTheFirstOneRead) {
  Set("ab");
  pc::ungetch('Z');
  script::key(pc::key::kEnter);
  Edit(0, 10);
  EXPECT_STREQ(buf, "abZ");
}

// An extended key arrives as two bytes. If the field read just the first, the getch below would
// return the second one instead of k. Unlike typeahead, a key queued with script::key survives the
// flush at closing.
TEST_F(Field, SecondByteOfTheEndingKeyDoesNotReachTheCaller) {
  Set("ab");
  script::ext(pc::key::kDown);
  script::key('k');
  Edit(0, 10);
  EXPECT_EQ(pc::getch(), 'k');
}

// No ending key is scripted: after c the field asks for another key, the script runs out and
// throws, and the screen can be examined with the field still open.
TEST_F(Field, DrawnInItsColoursWithASolidBlockCursorWhileOpen) {
  Set("ab");
  script::key('c');
  EXPECT_THROW(Edit(0, 10), script::Ended);  // still open, waiting for a key
  EXPECT_EQ(pc::cursor_shape(), pc::Cursor::Block);
  // Column 10 plus the three characters of abc.
  EXPECT_EQ(pc::wherex(), 13);
  EXPECT_EQ(pc::wherey(), 5);
  EXPECT_EQ(Row(5, 10, 12), "abc         ");
  for (int x = 10; x <= 21; ++x) {
    EXPECT_EQ(Bg(x, 5), 7) << x;  // white as a background shows light grey
    EXPECT_EQ(Fg(x, 5), 0) << x;
  }
  // The cells just outside the field, which covers columns 10 to 21, must keep the default
  // attribute.
  EXPECT_EQ(Attr(9, 5), 0x07);
  EXPECT_EQ(Attr(22, 5), 0x07);
}

// Column 12 held the erased c: it must turn blank but keep the field's background, not the
// screen's.
TEST_F(Field, BackspaceRedrawsTheField) {
  Set("abc");
  script::key(pc::key::kBackspace);
  script::key(pc::key::kEnter);
  Edit(0, 10);
  EXPECT_EQ(Row(5, 10, 12), "ab          ");
  EXPECT_EQ(Bg(12, 5), 7);
}

// Written as plain control codes, the line feed and the carriage return would move the cursor. As
// glyphs they take one cell each, so five bytes leave the cursor at column 15 and row 6 stays
// blank.
TEST_F(Field, StoredControlBytesShowAsGlyphsAndNeverMoveTheCursor) {
  Set("a\nb\rc");
  EXPECT_THROW(Edit(0, 10), script::Ended);  // open, waiting for the first key
  EXPECT_EQ(Row(5, 10, 6), "a◙b♪c ");
  EXPECT_EQ(pc::wherex(), 15);
  EXPECT_EQ(pc::wherey(), 5);
  EXPECT_EQ(Row(6, 1, 80), std::string(80, ' '));
}

// From column 75 only six cells are left, so a to f are shown although the field is three wide.
// Writing normally in the last cell of row 25 would scroll the screen, which the mark in row 1
// would reveal. The stored text keeps its ten letters.
TEST_F(Field, LongTextRunsPastTheFieldButStopsAtColumn80WithoutScrolling) {
  pc::gotoxy(1, 1);
  pc::cputs("top");
  Set("abcdefghij");
  script::key(pc::key::kEnter);
  InputCadenaG(buf, 0, 20, Config.TxtBgN, Config.TxtFgN, 75, 25, 3, 0);
  EXPECT_EQ(Row(1, 1, 3), "top") << "the screen did not scroll";
  EXPECT_EQ(Row(25, 75, 6), "abcdef");
  EXPECT_EQ(Row(24, 1, 80), std::string(80, ' '));
  EXPECT_EQ(pc::wherey(), 25);
  EXPECT_EQ(pc::wherex(), 80);
  EXPECT_STREQ(buf, "abcdefghij");
}

// Thirty cells from column 70 would reach column 99, so the background must be cut at 80. The
// empty text leaves the filling of the field as the only thing that could scroll the screen.
TEST_F(Field, FieldWiderThanTheRowStopsAtColumn80) {
  pc::gotoxy(1, 1);
  pc::cputs("top");
  Set("");
  script::key(pc::key::kEnter);
  InputCadenaG(buf, 0, 20, Config.TxtBgN, Config.TxtFgN, 70, 25, 30, 0);
  EXPECT_EQ(Row(1, 1, 3), "top");
  EXPECT_EQ(Bg(80, 25), 7);
  EXPECT_EQ(Bg(69, 25), 0);
}

// ------------------------------------------------------------------ beep

TEST_F(Field, BeepRingsForFiftyMillisecondsAndDrawsNothing) {
  pc::gotoxy(7, 3);
  BEEP();
  EXPECT_EQ(script::beeps(), 1);
  EXPECT_EQ(script::elapsed_ms(), 50);
  EXPECT_EQ(pc::wherex(), 7);
  EXPECT_EQ(pc::wherey(), 3);
  for (int y = 1; y <= pc::kRows; ++y) EXPECT_EQ(Row(y), std::string(80, ' ')) << y;
}

// --------------------------------------------------------- number formats

struct NumberCase {
  long long value;
  const char* text;
};

// The value is converted to unsigned long before the call, so negative amounts arrive wrapped.
class UnsignedFormat : public ::testing::TestWithParam<NumberCase> {};

// The buffer is filled with X so that a missing terminator makes the comparison fail. The same is
// done for the other formats.
TEST_P(UnsignedFormat, PointsBetweenGroupsOfThree) {
  char out[32];
  std::memset(out, 'X', sizeof out);
  formatea_u_long(static_cast<unsigned long>(GetParam().value), out);
  EXPECT_STREQ(out, GetParam().text);
}

// For negative amounts the low 32 bits count: -2500 becomes 4294967296 - 2500 = 4294964796.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsignedFormat,
    ::testing::Values(NumberCase{0, "0"}, NumberCase{12, "12"}, NumberCase{999, "999"},
                      NumberCase{1000, "1.000"}, NumberCase{100000, "100.000"},
                      NumberCase{1234567, "1.234.567"}, NumberCase{4294967295LL, "4.294.967.295"},
                      // a signed amount passed as unsigned
                      NumberCase{-1, "4.294.967.295"}, NumberCase{-2500, "4.294.964.796"}));

// Ten digits and three points make 13 characters, 14 with the NUL; the X at index 14 shows that
// nothing was written past them. Where unsigned long has 64 bits, the upper half of ULONG_MAX must
// be ignored.
TEST(UnsignedFormatWidth, WiderValuesKeepTheirLow32BitsAndFitFourteenBytes) {
  char out[14 + 8];
  std::memset(out, 'X', sizeof out);
  formatea_u_long(ULONG_MAX, out);
  EXPECT_STREQ(out, "4.294.967.295");
  EXPECT_EQ(out[14], 'X');
}

// Here negative values keep their sign, unlike in the unsigned format.
class SignedFormat : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SignedFormat, MinusThenTheMagnitudeWithPoints) {
  char out[32];
  std::memset(out, 'X', sizeof out);
  formatea_long(static_cast<long>(GetParam().value), out);
  EXPECT_STREQ(out, GetParam().text);
}

// The smallest 32-bit amount is the delicate one, as its magnitude 2147483648 does not fit a
// signed 32-bit integer. The points are counted on the digits alone, so -999 has none.
INSTANTIATE_TEST_SUITE_P(Cases, SignedFormat,
                         ::testing::Values(NumberCase{0, "0"}, NumberCase{999, "999"},
                                           NumberCase{1000, "1.000"},
                                           NumberCase{1234567, "1.234.567"}, NumberCase{-1, "-1"},
                                           NumberCase{-999, "-999"}, NumberCase{-1000, "-1.000"},
                                           NumberCase{-2500, "-2.500"},
                                           NumberCase{2147483647, "2.147.483.647"},
                                           NumberCase{-2147483647 - 1, "-2.147.483.648"}));

// The sign, ten digits and three points make 14 characters, so callers need 15 bytes with the NUL.
TEST(SignedFormatWidth, SmallestAmountFitsFifteenBytes) {
  char out[15 + 8];
  std::memset(out, 'X', sizeof out);
  formatea_long(INT32_MIN, out);
  EXPECT_EQ(std::strlen(out), 14u);
  EXPECT_EQ(out[15], 'X');
}

class SumFormat : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SumFormat, SixtyFourBitSumWithSignAndPoints) {
  char out[40];
  std::memset(out, 'X', sizeof out);
  formatea_long_long(static_cast<int64_t>(GetParam().value), out);
  EXPECT_STREQ(out, GetParam().text);
}

// Cut to 32 bits, 4294967296 would print as 0 and -6442450941 as -2.147.483.645. INT64_MIN has no
// positive counterpart in 64 bits, so its magnitude cannot come from a plain signed negation.
INSTANTIATE_TEST_SUITE_P(Cases, SumFormat,
                         ::testing::Values(NumberCase{0, "0"}, NumberCase{-1, "-1"},
                                           NumberCase{1000, "1.000"}, NumberCase{-2500, "-2.500"},
                                           // past 32 bits: not cut to the low 32 bits
                                           NumberCase{4294967296LL, "4.294.967.296"},
                                           NumberCase{-6442450941LL, "-6.442.450.941"},
                                           NumberCase{INT64_MAX, "9.223.372.036.854.775.807"},
                                           NumberCase{INT64_MIN, "-9.223.372.036.854.775.808"}));

// The sign, 19 digits and six points make 26 characters, 27 bytes with the NUL.
TEST(SumFormatWidth, SmallestSumFitsTwentySevenBytes) {
  char out[27 + 8];
  std::memset(out, 'X', sizeof out);
  formatea_long_long(INT64_MIN, out);
  EXPECT_EQ(std::strlen(out), 26u);
  EXPECT_EQ(out[27], 'X');
}

// ---------------------------------------------------------------- colours

TEST(Settings, StartValues) {
  EXPECT_EQ(Config.FillBgS, 1);
  EXPECT_EQ(Config.FillBgC, 1);
  EXPECT_EQ(Config.NumFg, 4);
  EXPECT_EQ(Config.NumBg, 15);
  EXPECT_EQ(Config.NumLn, 0);
  // The field tests pass this value and TxtFgN, and their expected attributes follow from 0 and
  // 15; a change to either start value changes those too.
  EXPECT_EQ(Config.TxtBgN, 0);
  EXPECT_EQ(Config.TxtBgI, 4);
  EXPECT_EQ(Config.TxtFgN, 15);
  EXPECT_EQ(Config.TxtFgI, 0);
  EXPECT_EQ(Config.Printer, 0);
  EXPECT_STREQ(Config.PrintTo, "PrnFile.out");
}

}  // namespace

// ----------------------------------------------------------- bounded text

struct TextCase {
  const char* name;
  const char* bytes;
  // Upper limit on the bytes written; a NUL before it ends the text sooner.
  std::size_t n;
  int x, y;
  const char* shown;  // from column x, as UTF-8
  // Stays at 80 when the text reaches the last column, since there is no column 81 to move to.
  int end_x;          // cursor column afterwards
};

class BoundedText : public InTempDir, public ::testing::WithParamInterface<TextCase> {};

// Checks the whole rest of the row, not just the expected text, so that a byte written past one of
// the three limits is noticed.
TEST_P(BoundedText, StopsAtNulAtNAndAtColumn80) {
  const TextCase& c = GetParam();
  pc::gotoxy(1, 1);
  pc::cputs("top");
  pc::gotoxy(c.x, c.y);
  EscribeTexto(c.bytes, c.n);
  const int n = static_cast<int>(pc::kCols - c.x + 1);
  std::string row = Row(c.y, c.x, n);
  // Row gives UTF-8, where a glyph may take several bytes, so the row is split at the byte length
  // of the expected text and not at a column count.
  EXPECT_EQ(row.substr(0, std::strlen(c.shown)), c.shown);
  EXPECT_EQ(row.substr(std::strlen(c.shown)).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(pc::wherex(), c.end_x);
  EXPECT_EQ(pc::wherey(), c.y);
  EXPECT_EQ(Row(1, 1, 3), "top") << "nothing scrolled";
}

// From column 77 four cells remain, so abcdef is cut to abcd; from column 78 of the last row three
// remain, leaving abc. In both the cursor stops at column 80 of the same row.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedText,
    ::testing::Values(TextCase{"stops_at_the_nul", "abc", 10, 5, 3, "abc", 8},
                      TextCase{"stops_after_n_bytes", "abcdef", 4, 5, 3, "abcd", 9},
                      TextCase{"control_bytes_are_glyphs", "\n\r\x1b", 3, 5, 3, "◙♪←", 8},
                      TextCase{"stops_at_column_80", "abcdef", 6, 77, 3, "abcd", 80},
                      TextCase{"last_row_never_scrolls", "abcdef", 6, 78, 25, "abc", 80},
                      TextCase{"nothing_written", "", 5, 10, 4, "", 10}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
