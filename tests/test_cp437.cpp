// Code page 437 back from Unicode: the table's one reverse, the text bytes
// the keyboard takes, and UTF-8 texts converted with the first fault named.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dos/cp437.h"

namespace {

TEST(Cp437Reverse, EveryByteButNulComesBackFromItsCharacter) {
  std::set<char32_t> vistos;
  for (int b = 1; b < 256; ++b) {
    EXPECT_TRUE(vistos.insert(dos::kCp437ToUnicode[b]).second) << "byte " << b << " repeats";
    EXPECT_EQ(dos::Cp437Byte(dos::kCp437ToUnicode[b]), b) << "byte " << b;
  }
  // Characters of no byte: NUL itself, the ASCII controls and DEL, the C1
  // controls, and some outside the code page.
  for (char32_t cp : {U'\0', U'\t', U'\n', U'\r', U'\x1B', U'\x7F', U'\x80', U'\x9F', U'€', U'ő',
                      U'\U0001F600', U'\uFFFD'})
    EXPECT_EQ(dos::Cp437Byte(cp), -1) << static_cast<unsigned>(cp);
}

TEST(Cp437Reverse, TextBytesLeaveOutTheGlyphsOfControlsAndDel) {
  // Exactly the printable ASCII and the upper half: what a key may type.
  for (char32_t cp = 0; cp < 0x30000; ++cp) {
    const int b = dos::Cp437Byte(cp);
    const int esperado = b >= 0x20 && b != 0x7F ? b : -1;
    ASSERT_EQ(dos::UnicodeToCp437(cp), esperado) << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(dos::UnicodeToCp437(U'ñ'), 0xA4);
  EXPECT_EQ(dos::UnicodeToCp437(U'\u00A0'), 0xFF);
  EXPECT_EQ(dos::UnicodeToCp437(U'☺'), -1);  // byte 1's glyph
  EXPECT_EQ(dos::Cp437Byte(U'☺'), 1);
  EXPECT_EQ(dos::UnicodeToCp437(U'⌂'), -1);  // 0x7F's glyph
  EXPECT_EQ(dos::Cp437Byte(U'⌂'), 0x7F);
}

TEST(Utf8ToCp437, ConvertsEveryCharacterWithAByte) {
  std::string out = "stale";
  dos::FaltaCp437 f;
  ASSERT_TRUE(dos::Utf8ToCp437("Atún ☺ ⌂ ┌─┐ ₧", &out, &f));
  EXPECT_EQ(out, "At\xA3n \x01 \x7F \xDA\xC4\xBF \x9E");
  ASSERT_TRUE(dos::Utf8ToCp437("", &out, &f));
  EXPECT_EQ(out, "");
}

TEST(Utf8ToCp437, NamesTheFirstFaultByItsByte) {
  struct Caso {
    std::string texto;
    size_t en, largo;
    char32_t cp;
  } casos[] = {
      {"ab\tc", 2, 1, U'\t'},         // a control of no byte
      {"a\xC3", 1, 0, 0},             // cut short
      {"a\xC3(", 1, 0, 0},            // not a continuation
      {"\xC0\xAF", 0, 0, 0},          // overlong
      {"\xE0\x80\xAF", 0, 0, 0},      // overlong, three bytes
      {"x\xED\xA0\x80", 1, 0, 0},     // a surrogate
      {"\xF4\x90\x80\x80", 0, 0, 0},  // beyond U+10FFFF
      {"\x80", 0, 0, 0},              // a lone continuation
      {"ñ€ő", 2, 3, U'€'},            // the first of two outside the page
      {"\xF0\x9F\x98\x80", 0, 4, U'\U0001F600'},
  };
  for (const Caso& c : casos) {
    std::string out;
    dos::FaltaCp437 f;
    EXPECT_FALSE(dos::Utf8ToCp437(c.texto, &out, &f)) << c.texto;
    EXPECT_EQ(f.en, c.en) << c.texto;
    EXPECT_EQ(f.largo, c.largo) << c.texto;
    if (c.largo) {
      EXPECT_EQ(f.cp, c.cp) << c.texto;
    }
  }
}

}  // namespace
