// How the grid is shown on a terminal: colours, glyphs, the screen left
// behind on exit and the notice for a small window.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dos/cp437.h"
#include "pc/backend.h"
#include "pc/terminal_screen.h"
#include "support.h"

using namespace pc::terminal;
using namespace testing_support;

namespace {

TEST(TermColors, PcNumbersMapToTerminalNumbers) {
  // PC: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 grey; the
  // terminal: 0 black 1 red 2 green 3 yellow 4 blue 5 magenta 6 cyan 7 white.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(TermColor(pc), expected[pc]) << "PC colour " << pc;
}

TEST(TermColors, PaletteFollowsWhatTheTerminalOffers) {
  EXPECT_EQ(PaletteFor(256, 65536), Palette::Sixteen);
  EXPECT_EQ(PaletteFor(16, 256), Palette::Sixteen);
  EXPECT_EQ(PaletteFor(8, 64), Palette::Eight);
  EXPECT_EQ(PaletteFor(16, 64), Palette::Eight);  // too few pairs for 16 x 8
  EXPECT_EQ(PaletteFor(8, 8), Palette::Mono);
  EXPECT_EQ(PaletteFor(0, 0), Palette::Mono);
}

// Every attribute gets a pair whose colours are its own, and two
// attributes never share a pair unless they look the same.
TEST(TermColors, EveryAttributeDrawsInItsOwnColours) {
  for (Palette p : {Palette::Sixteen, Palette::Eight}) {
    for (int attr = 0; attr < 128; ++attr) {
      Style s = StyleOf(static_cast<uint8_t>(attr), p);
      ASSERT_GE(s.pair, 1);
      ASSERT_LE(s.pair, PairCount(p));
      int fg, bg;
      PairColors(p, s.pair, fg, bg);
      int want_fg = attr & 15, want_bg = attr >> 4;
      EXPECT_EQ(bg, TermColor(want_bg)) << "attr " << attr;
      if (s.blank) continue;  // black on black: any text colour looks the same
      if (p == Palette::Sixteen) {
        EXPECT_EQ(fg, TermColor(want_fg)) << "attr " << attr;
        EXPECT_FALSE(s.bold);
      } else if (want_fg == 8 && want_bg == 0) {
        EXPECT_EQ(fg, TermColor(7));  // dark grey on black, which pair 0 would need
      } else {
        EXPECT_EQ(fg, TermColor(want_fg & 7)) << "attr " << attr;
        EXPECT_EQ(s.bold, want_fg >= 8) << "attr " << attr;
      }
    }
  }
}

TEST(TermColors, EightColoursBlackOnBlackIsABlank) {
  Style s = StyleOf(0x00, Palette::Eight);
  EXPECT_TRUE(s.blank);
  EXPECT_FALSE(StyleOf(0x40, Palette::Eight).blank);
}

TEST(TermColors, WithoutColoursBackgroundsAreReverseAndBrightIsBold) {
  Style cyan_button = StyleOf(0x30, Palette::Mono);
  EXPECT_TRUE(cyan_button.reverse);
  EXPECT_EQ(cyan_button.pair, 0);
  EXPECT_TRUE(StyleOf(0x0F, Palette::Mono).bold);
  EXPECT_FALSE(StyleOf(0x07, Palette::Mono).reverse);
}

struct MonoCase {
  uint8_t attr;
  bool reverse, underline, bold;
  const char* what;
};

// Without colours the cells that stand out by their background (buttons,
// input fields, the cursor cell of a table) are reverse video, and the hot
// letter of a button is underlined inside it.
TEST(TermColors, WithoutColoursEveryColouredFaceStandsOut) {
  const MonoCase cases[] = {
      {0x07, false, false, false, "grey on black"},
      {0x0F, false, false, true, "white on black"},
      {0x03, false, false, false, "cyan frame on black"},
      {0x04, false, false, false, "red text on black"},
      {0x30, true, false, false, "button: black on cyan"},
      {0x34, true, true, false, "hot letter: red on cyan"},
      {0x70, true, false, false, "input field, shadow: black on light grey"},
      {0x40, true, false, false, "cursor cell: black on red"},
      {0x1F, true, true, true, "white on blue"},
  };
  for (const MonoCase& c : cases) {
    Style s = StyleOf(c.attr, Palette::Mono);
    EXPECT_EQ(s.reverse, c.reverse) << c.what;
    EXPECT_EQ(s.underline, c.underline) << c.what;
    EXPECT_EQ(s.bold, c.bold) << c.what;
    EXPECT_FALSE(s.blank) << c.what;
    EXPECT_EQ(s.pair, 0) << c.what;
  }
  for (Palette p : {Palette::Sixteen, Palette::Eight})
    for (int attr = 0; attr < 128; ++attr) {
      EXPECT_FALSE(StyleOf(static_cast<uint8_t>(attr), p).reverse) << attr;
      EXPECT_FALSE(StyleOf(static_cast<uint8_t>(attr), p).underline) << attr;
    }
}

TEST(Glyphs, NoByteShowsAsAControlCharacter) {
  for (int b = 0; b < 256; ++b) {
    char32_t g = Glyph(static_cast<uint8_t>(b));
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b;
    char a = AsciiGlyph(static_cast<uint8_t>(b));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "byte " << b;
  }
  EXPECT_EQ(Glyph(0), U' ');
  EXPECT_EQ(Glyph(0x1B), U'←');
  EXPECT_EQ(Glyph(0xA4), U'ñ');
  EXPECT_EQ(Glyph(0xDB), U'█');
}

TEST(Glyphs, AsciiLookAlikesKeepLettersAndFrames) {
  EXPECT_EQ(AsciiGlyph(0xA4), 'n');  // ñ
  EXPECT_EQ(AsciiGlyph(0xA0), 'a');  // á
  EXPECT_EQ(AsciiGlyph(0x9A), 'U');  // Ü
  EXPECT_EQ(AsciiGlyph(0xC4), '-');  // ─
  EXPECT_EQ(AsciiGlyph(0xB3), '|');  // │
  EXPECT_EQ(AsciiGlyph(0xDA), '+');  // ┌
  EXPECT_EQ(AsciiGlyph(0xDB), '#');  // █
}

uint8_t Cp(char32_t c) {
  int b = dos::UnicodeToCp437(c);
  EXPECT_GE(b, 0) << static_cast<uint32_t>(c);
  return static_cast<uint8_t>(b);
}

TEST(Glyphs, LettersOutsideAsciiShowAsTheirPlainLetters) {
  const std::u32string accented = U"ñÑáéíóúÉüÜçÇäëïöÄÖàèìòùâêîôûåÅæÆÿ";
  const std::string plain = "nNaeiouEuUcCaeioAOaeiouaeiouaAaAy";
  ASSERT_EQ(accented.size(), plain.size());
  for (std::size_t i = 0; i < accented.size(); ++i)
    EXPECT_EQ(AsciiGlyph(Cp(accented[i])), plain[i]) << "letter " << i;
  const std::u32string signs = U"¿¡ºª«»°±·£";
  const std::string ascii = "?!oa<>o+.L";
  for (std::size_t i = 0; i < signs.size(); ++i)
    EXPECT_EQ(AsciiGlyph(Cp(signs[i])), ascii[i]) << "sign " << i;
}

// The lines a box-drawing character or a line-drawing (acsc) character
// reaches out to.
enum : int { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

int BoxLines(char32_t c) {
  static const std::vector<std::pair<std::u32string, int>> kBox = {
      {U"│║", kUp | kDown},
      {U"─═", kLeft | kRight},
      {U"┌╔╒╓", kDown | kRight},
      {U"┐╗╕╖", kDown | kLeft},
      {U"└╚╘╙", kUp | kRight},
      {U"┘╝╛╜", kUp | kLeft},
      {U"├╠╞╟", kUp | kDown | kRight},
      {U"┤╣╡╢", kUp | kDown | kLeft},
      {U"┬╦╤╥", kDown | kLeft | kRight},
      {U"┴╩╧╨", kUp | kLeft | kRight},
      {U"┼╬╪╫", kUp | kDown | kLeft | kRight},
  };
  for (const auto& [chars, lines] : kBox)
    if (chars.find(c) != std::u32string::npos) return lines;
  return 0;
}

int AcsLines(char acs) {
  switch (acs) {
    case 'x':
      return kUp | kDown;
    case 'q':
      return kLeft | kRight;
    case 'l':
      return kDown | kRight;
    case 'k':
      return kDown | kLeft;
    case 'm':
      return kUp | kRight;
    case 'j':
      return kUp | kLeft;
    case 't':
      return kUp | kDown | kRight;
    case 'u':
      return kUp | kDown | kLeft;
    case 'w':
      return kDown | kLeft | kRight;
    case 'v':
      return kUp | kLeft | kRight;
    case 'n':
      return kUp | kDown | kLeft | kRight;
  }
  return 0;
}

// Every line, corner, tee and cross, single or double, is drawn with the
// line-drawing character that reaches out the same ways.
TEST(LineDrawing, EveryBoxCharacterHasTheSameShapeDrawnSingle) {
  int boxes = 0;
  for (int b = 0; b < 256; ++b) {
    int lines = BoxLines(Glyph(static_cast<uint8_t>(b)));
    if (lines == 0) continue;
    ++boxes;
    EXPECT_EQ(AcsLines(AcsGlyph(static_cast<uint8_t>(b))), lines) << "byte " << b;
  }
  EXPECT_EQ(boxes, 0xDA - 0xB3 + 1);  // 0xB3..0xDA
}

TEST(LineDrawing, ShadesAndBlocksHaveStandIns) {
  const std::pair<char32_t, char> cases[] = {
      {U'░', 'a'}, {U'▒', 'a'}, {U'▓', 'a'},  // the checker board
      {U'█', '0'}, {U'▌', '0'}, {U'▐', '0'},  // the solid block
      {U'▀', 'o'},                            // scan line 1, at the top
      {U'▄', 's'},                            // scan line 9, at the bottom
  };
  for (auto [glyph, acs] : cases)
    EXPECT_EQ(AcsGlyph(Cp(glyph)), acs) << static_cast<uint32_t>(glyph);
  for (int b = 0xB0; b <= 0xDF; ++b) EXPECT_NE(AcsGlyph(static_cast<uint8_t>(b)), 0) << b;
}

TEST(LineDrawing, LettersAndPlainTextAreNotLineDrawing) {
  const std::string acsc = "+,-.0`afghijklmnopqrstuvwxyz{|}~";  // what acsc can name
  for (int b = 0; b < 256; ++b) {
    char acs = AcsGlyph(static_cast<uint8_t>(b));
    if (acs != 0) {
      EXPECT_NE(acsc.find(acs), std::string::npos) << "byte " << b;
    }
    bool text = (b >= 0x20 && b < 0x7F) || (b >= 0x80 && b <= 0xA5);
    if (text && b != 0x9C) {  // £ is in the set
      EXPECT_EQ(acs, 0) << "byte " << b;
    }
  }
  EXPECT_EQ(AcsGlyph(Cp(U'°')), 'f');
  EXPECT_EQ(AcsGlyph(Cp(U'±')), 'g');
  EXPECT_EQ(AcsGlyph(Cp(U'·')), '~');
}

// What stands in for a line-drawing character the terminal lacks.
TEST(LineDrawing, AsciiStandInsFollowTheShape) {
  for (int b = 0; b < 256; ++b) {
    int lines = BoxLines(Glyph(static_cast<uint8_t>(b)));
    if (lines == 0) continue;
    char want = lines == (kUp | kDown) ? '|' : lines == (kLeft | kRight) ? '-' : '+';
    EXPECT_EQ(AsciiGlyph(static_cast<uint8_t>(b)), want) << "byte " << b;
  }
  for (int b = 0xDB; b <= 0xDF; ++b) EXPECT_EQ(AsciiGlyph(static_cast<uint8_t>(b)), '#') << b;
}

class FinalScreenTest : public InTempDir {};

TEST_F(FinalScreenTest, KeepsTheTextAndColoursAndDropsTrailingBlankRows) {
  pc::textcolor(15);
  pc::textbackground(0);
  pc::clrscr();
  pc::gotoxy(3, 2);
  pc::textbackground(3);
  pc::textcolor(4);
  pc::cputs("A");
  pc::textcolor(0);
  pc::cputs("b\x1b");
  std::string s = FinalScreen(pc::grid(), Palette::Sixteen, true);
  // Row 1 is blank, row 2 holds the text, rows 3..25 are left out.
  EXPECT_EQ(s, "\n\x1b[0;97;40m  \x1b[0;31;46mA\x1b[0;30;46mb\xE2\x86\x90\x1b[0m\n");
}

TEST_F(FinalScreenTest, EightColoursShowBrightTextAsBold) {
  pc::textcolor(14);  // yellow
  pc::cputs("x");
  EXPECT_EQ(FinalScreen(pc::grid(), Palette::Eight, true), "\x1b[0;1;33;40mx\x1b[0m\n");
  EXPECT_EQ(FinalScreen(pc::grid(), Palette::Mono, false), "\x1b[0;1mx\x1b[0m\n");
}

TEST_F(FinalScreenTest, WithoutColoursButtonsAreReverseWithTheHotLetterUnderlined) {
  pc::textbackground(3);
  pc::textcolor(0);
  pc::cputs("S");
  pc::textcolor(4);
  pc::cputs("A");
  EXPECT_EQ(FinalScreen(pc::grid(), Palette::Mono, true), "\x1b[0;7mS\x1b[0;4;7mA\x1b[0m\n");
}

TEST_F(FinalScreenTest, ColouredBlankRowsAreKept) {
  pc::gotoxy(1, 3);
  pc::textbackground(1);
  pc::cputs(" ");
  EXPECT_EQ(FinalScreen(pc::grid(), Palette::Sixteen, true), "\n\n\x1b[0;37;44m \x1b[0m\n");
}

TEST_F(FinalScreenTest, WithoutUtf8TheGlyphsAreAscii) {
  pc::cputs("\xDA\xC4\xA4");
  EXPECT_EQ(FinalScreen(pc::grid(), Palette::Sixteen, false), "\x1b[0;37;40m+-n\x1b[0m\n");
}

// vt100: G1 is the line-drawing set, entered with SO and left with SI; it
// has no solid block.
const char kVt100Acsc[] = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

// What a line set draws for an ASCII letter of the line-drawing alphabet.
auto Glyph(const LineSet& s, char c) { return s.chars[static_cast<unsigned char>(c)]; }

TEST(LineSets, AreReadFromTerminfoStrings) {
  LineSet vt100 = MakeLineSet("\x1b(B\x1b)0", "\x0e", "\x0f", kVt100Acsc);
  EXPECT_EQ(vt100.enable, "\x1b(B\x1b)0");
  EXPECT_EQ(vt100.enter, "\x0e");
  EXPECT_EQ(vt100.leave, "\x0f");
  EXPECT_EQ(Glyph(vt100, 'l'), 'l');
  EXPECT_EQ(Glyph(vt100, 'q'), 'q');
  EXPECT_EQ(Glyph(vt100, '0'), 0);
  // Padding is dropped; a set that maps a letter elsewhere keeps that.
  LineSet other = MakeLineSet(nullptr, "\x1b(0$<2>", "\x1b(B$<5/>", "lZq-");
  EXPECT_EQ(other.enter, "\x1b(0");
  EXPECT_EQ(other.leave, "\x1b(B");
  EXPECT_EQ(Glyph(other, 'l'), 'Z');
  EXPECT_EQ(Glyph(other, 'q'), '-');
  EXPECT_EQ(Glyph(other, 'x'), 0);
  // Without a way in or out there is no set.
  for (LineSet none : {MakeLineSet(nullptr, nullptr, "\x0f", kVt100Acsc),
                       MakeLineSet(nullptr, "\x0e", nullptr, kVt100Acsc),
                       MakeLineSet(nullptr, "\x0e", "\x0f", nullptr)}) {
    EXPECT_EQ(none.enter, "");
    for (char c : none.chars) EXPECT_EQ(c, 0);
  }
}

TEST_F(FinalScreenTest, WithoutUtf8LinesGoOutInTheTerminalsLineDrawingSet) {
  LineSet vt100 = MakeLineSet("\x1b(B\x1b)0", "\x0e", "\x0f", kVt100Acsc);
  pc::cputs("\xDA\xC4\xA4\xDB\xCD\xBF");  // ┌─ñ█═┐, the block missing
  pc::textcolor(15);
  pc::cputs("\xB3");
  pc::cputs(" \xB3");
  EXPECT_EQ(FinalScreen(pc::grid(), Palette::Sixteen, false, &vt100),
            "\x1b(B\x1b)0\x1b[0;37;40m\x0elq\x0fn#\x0eqk\x0f"
            "\x1b[0;97;40m\x0ex\x0f \x0ex\x0f\x1b[0m\n");
  // With UTF-8 the set is not used.
  EXPECT_EQ(FinalScreen(pc::grid(), Palette::Sixteen, true, &vt100).find('\x0e'),
            std::string::npos);
}

struct NoticeCase {
  int cols, rows;
};

class TooSmall : public ::testing::TestWithParam<NoticeCase> {};

int Chars(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

TEST_P(TooSmall, NoticeFitsTheWindowAndNamesBothSizes) {
  auto [cols, rows] = GetParam();
  auto lines = TooSmallNotice(cols, rows, true);
  ASSERT_FALSE(lines.empty());
  ASSERT_LE(static_cast<int>(lines.size()), rows);
  std::string all;
  for (const auto& l : lines) {
    EXPECT_LE(Chars(l), cols) << l;
    all += l + " ";
  }
  if (cols >= 20 && rows >= 8) {
    EXPECT_NE(all.find("demasiado pequeña"), std::string::npos) << all;
    EXPECT_NE(all.find("80 × 25"), std::string::npos) << all;
    EXPECT_NE(all.find(std::to_string(cols) + " × " + std::to_string(rows)), std::string::npos)
        << all;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmall,
                         ::testing::Values(NoticeCase{70, 20}, NoticeCase{79, 25},
                                           NoticeCase{80, 24}, NoticeCase{20, 10}, NoticeCase{5, 3},
                                           NoticeCase{1, 1}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.cols) + "x" +
                                  std::to_string(param_info.param.rows);
                         });

TEST(TooSmall, WithoutUtf8TheNoticeIsAscii) {
  for (const auto& l : TooSmallNotice(70, 20, false))
    for (unsigned char c : l) EXPECT_LT(c, 0x80) << l;
}

}  // namespace
