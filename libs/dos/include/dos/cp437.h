// Code page 437: the byte <-> Unicode table both ways, texts converted
// between it and UTF-8, and a literal that turns the
// UTF-8 text of a source file into code page 437 bytes at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// Unicode code point of every code page 437 byte (0 shows as a blank).
extern const char32_t kCp437ToUnicode[256];

// The code page 437 byte, 1..255, whose character in kCp437ToUnicode is
// the code point cp: the glyphs of the control bytes and of 0x7F included;
// -1 when no byte has it. The reverse of the table.
int Cp437Byte(char32_t cp);

// The code page 437 byte of a Unicode code point among the text bytes
// 0x20..0x7E and 0x80..0xFF (Cp437Byte without the glyphs), or -1.
int UnicodeToCp437(char32_t cp);

// Where and why a UTF-8 text has no code page 437 form: at byte `en` of
// it, bytes that are not UTF-8 (largo 0), or the character cp, of `largo`
// bytes, that no byte has.
struct FaltaCp437 {
  std::size_t en = 0;
  std::size_t largo = 0;
  char32_t cp = 0;
};

// The UTF-8 text s in code page 437, each character by Cp437Byte, into
// out; false, with the first fault in *falta, when it has none.
bool Utf8ToCp437(std::string_view s, std::string* out, FaltaCp437* falta);

// Appends the UTF-8 bytes of code point c.
void AppendUtf8(std::string& s, char32_t c);

// The UTF-8 text of the n code page 437 bytes at s, a NUL included (as the
// blank it shows as).
std::string Cp437ToUtf8(const char* s, std::size_t n);

namespace detail {
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

constexpr int HighByte(char32_t cp) {
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

// A UTF-8 literal converted to code page 437; a character without a code
// page 437 byte stops the compilation.
template <std::size_t N>
struct Cp437Text {
  char s[N] = {};
  std::size_t n = 0;  // bytes before the NUL
  constexpr Cp437Text(const char (&u)[N]) {
    std::size_t o = 0;
    for (std::size_t i = 0; i < N && u[i] != 0;) {
      auto b = static_cast<unsigned char>(u[i]);
      char32_t cp;
      int len;
      if (b < 0x80) {
        cp = b, len = 1;
      } else if ((b & 0xE0) == 0xC0) {
        cp = b & 0x1F, len = 2;
      } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0F, len = 3;
      } else {
        cp = b & 0x07, len = 4;
      }
      for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(u[i + k]) & 0x3F);
      i += len;
      if (cp < 0x80) {
        s[o++] = static_cast<char>(cp);
      } else {
        int h = HighByte(cp);
        if (h < 0) throw "character outside code page 437";
        s[o++] = static_cast<char>(h);
      }
    }
    n = o;
  }
};
}  // namespace detail

// A code page 437 text written in the source, as "..."_cp yields it. It
// reads as the NUL-terminated bytes the console takes (const char*); a
// record field (dos/texto437.h) takes it, and no other text of the source.
class Literal437 {
 public:
  constexpr operator const char*() const { return s_; }
  constexpr const char* Bytes() const { return s_; }
  constexpr std::size_t size() const { return n_; }

 private:
  constexpr Literal437(const char* s, std::size_t n) : s_(s), n_(n) {}
  template <detail::Cp437Text T>
  friend constexpr Literal437 operator""_cp();

  const char* s_;
  std::size_t n_;
};

// "Menú"_cp is the NUL-terminated code page 437 text 'M' 'e' 'n' 0xA3.
template <detail::Cp437Text T>
constexpr Literal437 operator""_cp() {
  return Literal437(T.s, T.n);
}

}  // namespace dos

using dos::operator""_cp;
