/*
 * Converts text between code page 437 and UTF-8 through one table indexed by byte. Going to
 * Unicode is a plain lookup; going back is a binary search in a sorted inverse that Cp437Byte
 * builds from the table on its first use. Utf8ToCp437 decodes and validates each character before
 * that search and stops at the first fault, while Cp437ToUtf8 has no failure result, since each
 * byte has a character.
 */
#include "dos/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace dos {

// The upper half comes from detail::kHigh, which the compile-time literals also search, so both
// conversions agree. Byte 0 and byte 0x20 share the code point 0x20.
const char32_t kCp437ToUnicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20..0x7F
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/', '0', '1', '2',
    '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?', '@', 'A', 'B', 'C', 'D', 'E',
    'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X',
    'Y', 'Z', '[', '\\', ']', '^', '_', '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k',
    'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~',
    0x2302,
// 0x80..0xFF
#define H(i) detail::kHigh[i]
    H(0), H(1), H(2), H(3), H(4), H(5), H(6), H(7), H(8), H(9), H(10), H(11), H(12), H(13), H(14),
    H(15), H(16), H(17), H(18), H(19), H(20), H(21), H(22), H(23), H(24), H(25), H(26), H(27),
    H(28), H(29), H(30), H(31), H(32), H(33), H(34), H(35), H(36), H(37), H(38), H(39), H(40),
    H(41), H(42), H(43), H(44), H(45), H(46), H(47), H(48), H(49), H(50), H(51), H(52), H(53),
    H(54), H(55), H(56), H(57), H(58), H(59), H(60), H(61), H(62), H(63), H(64), H(65), H(66),
    H(67), H(68), H(69), H(70), H(71), H(72), H(73), H(74), H(75), H(76), H(77), H(78), H(79),
    H(80), H(81), H(82), H(83), H(84), H(85), H(86), H(87), H(88), H(89), H(90), H(91), H(92),
    H(93), H(94), H(95), H(96), H(97), H(98), H(99), H(100), H(101), H(102), H(103), H(104), H(105),
    H(106), H(107), H(108), H(109), H(110), H(111), H(112), H(113), H(114), H(115), H(116), H(117),
    H(118), H(119), H(120), H(121), H(122), H(123), H(124), H(125), H(126), H(127)
#undef H
};

int Cp437Byte(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  // Each character of bytes 1..255 with its byte, by character.
  using Par = std::pair<char32_t, int>;
  // Byte 0 is left out because its blank would duplicate that of 0x20; the other 255 characters
  // are distinct.
  static const std::array<Par, 255> inversa = [] {
    std::array<Par, 255> v;
    for (int b = 1; b < 256; ++b) v[static_cast<size_t>(b - 1)] = {kCp437ToUnicode[b], b};
    std::sort(v.begin(), v.end());
    return v;
  }();
  // Byte 0 in the key sorts before any stored pair with the same character, so lower_bound lands
  // on that pair itself. For 0x00E9 it finds {0x00E9, 0x82}.
  const auto it = std::lower_bound(inversa.begin(), inversa.end(), Par{cp, 0});
  return it != inversa.end() && it->first == cp ? it->second : -1;
}

int UnicodeToCp437(char32_t cp) {
  const int b = Cp437Byte(cp);
  // 0x2665 is byte 3 in Cp437Byte but gives -1 here. A -1 from the search also fails the first
  // test.
  return b >= 0x20 && b != 0x7F ? b : -1;
}

// s must not view *out, which is cleared before s is read. On failure *out keeps what was
// converted before the fault; on success *falta is left untouched.
bool Utf8ToCp437(std::string_view s, std::string* out, FaltaCp437* falta) {
  out->clear();
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t cp = b;
    std::size_t largo = 1;
    char32_t minimo = 0;
    // The lead byte gives the length and the smallest code point that needs it. C0, C1 and F5
    // upwards, like stray continuation bytes, fall through to largo 0, the mark for invalid input.
    if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F, largo = 2, minimo = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F, largo = 3, minimo = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07, largo = 4, minimo = 0x10000;
    } else if (b >= 0x80) {
      largo = 0;
    }
    // Bytes C3 A9 give 0x03 << 6 | 0x29 = 0xE9. A truncated or wrong continuation zeroes largo,
    // which ends the loop.
    for (std::size_t k = 1; largo && k < largo; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
        largo = 0;
      else
        cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    // Refuses overlong forms such as E0 80 80, surrogates and values beyond Unicode.
    if (!largo || cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      *falta = {i, 0, 0};
      return false;
    }
    // Control codes such as a newline fail here too: the table holds glyphs for those bytes, not
    // the codes.
    const int c = Cp437Byte(cp);
    if (c < 0) {
      *falta = {i, largo, cp};
      return false;
    }
    *out += static_cast<char>(c);
    i += largo;
  }
  return true;
}

// Does not validate c. 0x2302 takes the three-byte branch and becomes E2 8C 82.
void AppendUtf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Cp437ToUtf8(const char* s, std::size_t n) {
  std::string out;
  // A lower bound only: a byte can become up to three, and the string then grows.
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    AppendUtf8(out, kCp437ToUnicode[static_cast<unsigned char>(s[i])]);
  return out;
}

}  // namespace dos
