/*
 * Formats in two passes: the first vsnprintf only measures, and the second, reading a copied
 * argument list, fills a string of that size.
 */
#include "mensajes.h"

#include <cstdarg>
#include <cstdio>

namespace libro {

std::string Txt(const char* formato, ...) {
  va_list a, b;
  va_start(a, formato);
  va_copy(b, a);
  const int n = std::vsnprintf(nullptr, 0, formato, a);
  va_end(a);
  std::string s(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
  if (n <= 0 || std::vsnprintf(s.data(), s.size(), formato, b) != n)
    s.clear();
  else
    s.resize(static_cast<size_t>(n));
  va_end(b);
  return s;
}

}  // namespace libro
