// Texts of fixed-size fields compared as the searches and sorts do.
#include "kit/texto.h"

#include <cstring>

// Compares field texts byte by byte with case folded, stopping at a NUL or the field's end; "Sol"
// against "sola" gives 0 - 65, so the shorter sorts first.
int ComparaTexto(const char* a, const char* b, std::size_t campo) {
  for (std::size_t i = 0; i < campo; ++i) {
    const int ca = Mayuscula(static_cast<unsigned char>(a[i]));
    const int cb = Mayuscula(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

bool EmpiezaPor(const char* texto, std::size_t campo_t, const char* patron, std::size_t campo_p) {
  // An empty patron has length 0 and so matches every texto.
  const std::size_t n = strnlen(patron, campo_p);
  if (strnlen(texto, campo_t) < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (Mayuscula(static_cast<unsigned char>(texto[i])) !=
        Mayuscula(static_cast<unsigned char>(patron[i])))
      return false;
  return true;
}
