/*
 * Checks the pc text console by writing to it and reading the cells back with Row, Fg and Bg. Key
 * input is fed through ungetch or the script and taken back with getch, which throws once the
 * script is empty. The Cp437 and Keys tests call plain conversions and need no fixture. The file
 * name test writes a real file and looks it up under other spellings.
 */
#include "support.h"

using namespace testing_support;

class Console : public InTempDir {};

TEST_F(Console, TextWrapsAfterColumn80AndScrollsAfterRow25) {
  // a and b fill columns 79 and 80; c wraps below row 25, so the screen scrolls and the pair ends
  // up on row 24.
  pc::gotoxy(79, 25);
  pc::textcolor(15);
  pc::cputs("abc");
  EXPECT_EQ(Row(24, 79, 2), "ab");
  EXPECT_EQ(Row(25, 1, 1), "c");
  EXPECT_EQ(pc::wherex(), 2);
  EXPECT_EQ(pc::wherey(), 25);
}

TEST_F(Console, LineFeedAndCarriageReturnMoveTheCursorOnly) {
  pc::gotoxy(5, 3);
  // The line feed keeps the column and the carriage return takes it to 1, so y lands at the start
  // of row 4.
  pc::cputs("x\n\ry");
  EXPECT_EQ(Row(3, 5, 1), "x");
  EXPECT_EQ(Row(4, 1, 1), "y");
}

TEST_F(Console, BackgroundKeepsItsLowThreeBits) {
  // 11 is 1011 in binary; its low three bits give 3.
  pc::textbackground(11);
  pc::textcolor(15);
  pc::cputs("a");
  EXPECT_EQ(Bg(1, 1), 3);
  EXPECT_EQ(Fg(1, 1), 15);
}

TEST_F(Console, RawGlyphsIgnoreControlBytes) {
  pc::gotoxy(1, 1);
  pc::put_glyphs("\n\r\x1b", 3);
  EXPECT_EQ(Row(1, 1, 3), "◙♪←");
}

TEST_F(Console, SavedRectangleComesBackCellForCell) {
  pc::cputs("hello");
  pc::Cell saved[5 * 2];
  pc::save_rect(1, 1, 5, 2, saved);
  pc::clrscr();
  pc::restore_rect(1, 1, 5, 2, saved);
  EXPECT_EQ(Row(1, 1, 5), "hello");
}

TEST(Cp437, LiteralConvertsSpanishLettersAndFrames) {
  EXPECT_STREQ("Menú"_cp, "Men\xA3");
  EXPECT_STREQ("añoÑ¿º·"_cp, "a\xA4o\xA5\xA8\xA7\xFA");
  EXPECT_STREQ("┌─┐│└┘▄█▀"_cp, "\xDA\xC4\xBF\xB3\xC0\xD9\xDC\xDB\xDF");
}

TEST(Cp437, BytesTurnIntoUtf8OfOneToThreeBytesAndNulIntoABlank) {
  // The length is given because the text holds a NUL that would otherwise end it.
  const std::string bytes("A\xA4\xC4\x00\x9E\xFFz", 7);
  EXPECT_EQ(dos::Cp437ToUtf8(bytes.data(), bytes.size()), "Añ─ ₧\u00A0z");
  EXPECT_EQ(dos::Cp437ToUtf8("abc", 0), "");
  for (int b = 1; b < 256; ++b) {  // every byte decodes to its code point
    const char c = static_cast<char>(b);
    const std::string u = dos::Cp437ToUtf8(&c, 1);
    ASSERT_EQ(u.size(), dos::kCp437ToUnicode[b] < 0x80    ? 1u
                        : dos::kCp437ToUnicode[b] < 0x800 ? 2u
                                                          : 3u);
    // Rebuilds the code point from the lead byte and its six-bit followers: E2 94 80 gives 0x2500.
    char32_t cp = static_cast<unsigned char>(u[0]);
    if (u.size() == 2) cp = (cp & 0x1F) << 6 | (static_cast<unsigned char>(u[1]) & 0x3F);
    if (u.size() == 3)
      cp = (cp & 0x0F) << 12 | (static_cast<unsigned char>(u[1]) & 0x3F) << 6 |
           (static_cast<unsigned char>(u[2]) & 0x3F);
    EXPECT_EQ(cp, dos::kCp437ToUnicode[b]) << "byte " << b;
  }
}

TEST(Keys, AltScanCodesFollowTheKeyboardRows) {
  EXPECT_EQ(pc::key::alt_scan('M'), 50);
  EXPECT_EQ(pc::key::alt_scan('e'), 18);
  EXPECT_EQ(pc::key::alt_scan('A'), 30);
  EXPECT_EQ(pc::key::alt_scan('C'), 46);
  EXPECT_EQ(pc::key::alt_scan('B'), 48);
  EXPECT_EQ(pc::key::alt_scan('1'), 0);
}

TEST_F(Console, PutBackKeyIsPendingButNotWaiting) {
  pc::ungetch('X');
  EXPECT_TRUE(pc::kbhit());
  EXPECT_FALSE(pc::key_waiting());
  EXPECT_EQ(pc::getch(), 'X');
  EXPECT_FALSE(pc::kbhit());
}

TEST_F(Console, WaitingOnAnEmptyScriptThrows) {
  // An extended key arrives as two reads, 0 and then its code.
  pc::script::ext(pc::key::kUp);
  EXPECT_EQ(pc::getch(), 0);
  EXPECT_EQ(pc::getch(), pc::key::kUp);
  EXPECT_THROW(pc::getch(), pc::script::Ended);
}

TEST_F(Console, FileNamesMatchWithoutRegardToCase) {
  WriteFile("SOCIOS.097", {1});
  EXPECT_EQ(dos::resolve_filename("socios.097"), "SOCIOS.097");
  EXPECT_TRUE(dos::file_exists("Socios.097"));
  EXPECT_EQ(dos::resolve_filename("nuevo.txt"), "nuevo.txt");
  EXPECT_FALSE(dos::file_exists("nuevo.txt"));
}
