/*
 * Checks and converts the text of one CSV cell, and quotes a cell for messages. The three
 * converters work alike: they return whether the text was accepted and hand the value out through
 * a pointer. The two number readers leave that value untouched when they refuse a text.
 */
#include "bdatos_import_celdas.h"

#include <cstddef>
#include <cstdio>

#include "dos/cp437.h"
#include "idioma.h"

namespace bdatos_cmd::importa {

std::string Muestra(std::string_view s) {
  std::string m = "\"";
  size_t i = 0;
  for (size_t n = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls just
    // before the 25th character; a text of exactly 24 gets no dots.
    if ((c & 0xC0) != 0x80 && n++ == 24) break;
    m += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  return m + (i < s.size() ? "...\"" : "\"");
}

bool ACp437(std::string_view s, std::string* out, std::string* que) {
  dos::FaltaCp437 f;
  if (dos::Utf8ToCp437(s, out, &f)) return true;
  // A length of 0 marks bytes that are not UTF-8. f.en counts from 0, the message from 1.
  if (f.largo == 0) {
    *que = idioma::Txt(_("not UTF-8 (byte 0x%02X at byte %zu of the cell)"),
                       static_cast<unsigned char>(s[f.en]), f.en + 1);
    return false;
  }
  char h[48];
  std::snprintf(h, sizeof h, "U+%04X", static_cast<unsigned>(f.cp));
  if (f.cp == '\t')
    *que = idioma::Txt(_("the character %s (tab) is not in code page 437"), h);
  else if (f.cp == '\n')
    *que = idioma::Txt(_("the character %s (line feed) is not in code page 437"), h);
  else if (f.cp == '\r')
    *que = idioma::Txt(_("the character %s (carriage return) is not in code page 437"), h);
  else if (f.cp >= 0xA0)
    *que = idioma::Txt(_("the character %s \"%s\" is not in code page 437"), h,
                       std::string(s.substr(f.en, f.largo)).c_str());
  else
    *que = idioma::Txt(_("the character %s is not in code page 437"), h);
  return false;
}

bool Entero(std::string_view s, int64_t* v) {
  size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  // Eighteen digits stay below 10^18, so x cannot overflow; an empty text or a lone sign stops
  // here.
  if (i == s.size() || s.size() - i > 18) return false;
  int64_t x = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    x = x * 10 + (s[i] - '0');
  }
  *v = s[0] == '-' ? -x : x;
  return true;
}

bool Cifras(std::string_view s, int* v) {
  // Leading zeros count towards the four: 0007 gives 7, 00007 is refused.
  if (s.empty() || s.size() > 4) return false;
  int x = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    x = x * 10 + (c - '0');
  }
  *v = x;
  return true;
}

}  // namespace bdatos_cmd::importa
