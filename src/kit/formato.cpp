// Amounts written with thousands points, and the lines of twelve monthly
// totals.
#include "kit/formato.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// The digits of a magnitude with a point before every group of three.
void Puntos(uint64_t Numero, char* Inter_Chg) {
  char digitos[21];
  const int n = std::snprintf(digitos, sizeof digitos, "%" PRIu64, Numero);
  char* o = Inter_Chg;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) *o++ = '.';
    *o++ = digitos[i];
  }
  *o = 0;
}

}  // namespace

void formatea_u_long(unsigned long Numero, char* Inter_Chg) {
  // Amounts are 32 bits wide: a wider value keeps its low 32 bits, as the
  // 14-character buffer requires.
  Puntos(static_cast<uint32_t>(Numero), Inter_Chg);
}

void formatea_long(long Numero, char* Inter_Chg) {
  // 32 bits wide, as formatea_u_long.
  formatea_long_long(static_cast<int32_t>(Numero), Inter_Chg);
}

void formatea_long_long(int64_t Numero, char* Inter_Chg) {
  if (Numero < 0) {
    *Inter_Chg++ = '-';
    Puntos(0u - static_cast<uint64_t>(Numero), Inter_Chg);
  } else {
    Puntos(static_cast<uint64_t>(Numero), Inter_Chg);
  }
}

// The six lines of twelve monthly totals, month i beside month i + 6. With
// every total within 10 characters the lines read as they always did; a wider
// total (100.000.000 and more, or below -9.999.999) switches all six lines to
// short month names and 14-character columns, which hold any 32-bit amount
// and keep each line within a box's 41 columns.
void LineasMeses(const int32_t total[12], char lineas[6][81]) {
  static const char* const kFormato[6] = {
      "Enero:  %10s Julio:      %10s", "Febrero:%10s Agosto:     %10s",
      "Marzo:  %10s Septiembre: %10s", "Abril:  %10s Octubre:    %10s",
      "Mayo:   %10s Noviembre:  %10s", "Junio:  %10s Diciembre:  %10s",
  };
  static const char* const kCorto[6] = {
      "Ene: %14s   Jul: %14s", "Feb: %14s   Ago: %14s", "Mar: %14s   Sep: %14s",
      "Abr: %14s   Oct: %14s", "May: %14s   Nov: %14s", "Jun: %14s   Dic: %14s",
  };
  char texto[12][16];
  bool ancho = false;
  for (int m = 0; m < 12; ++m) {
    formatea_long(total[m], texto[m]);
    if (std::strlen(texto[m]) > 10) ancho = true;
  }
  for (int i = 0; i < 6; ++i)
    std::snprintf(lineas[i], 81, ancho ? kCorto[i] : kFormato[i], texto[i], texto[i + 6]);
}
