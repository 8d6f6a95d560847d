// How the grid is shown on a terminal: colours, glyphs, the screen left
// behind on exit and the notice for a small window.
#include <gtest/gtest.h>

#include <string>

#include "backend.h"
#include "support.h"
#include "terminal_screen.h"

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
                         [](const auto& info) {
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows);
                         });

TEST(TooSmall, WithoutUtf8TheNoticeIsAscii) {
  for (const auto& l : TooSmallNotice(70, 20, false))
    for (unsigned char c : l) EXPECT_LT(c, 0x80) << l;
}

}  // namespace
