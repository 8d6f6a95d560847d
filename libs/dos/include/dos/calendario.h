// The Gregorian calendar the books' dates are in.
#pragma once

namespace dos {

constexpr bool Bisiesto(int ano) { return (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0; }

// Days of month `mes` (1..12) of year `ano`; of a leap year when the year
// is not known (negative).
constexpr int DiasDelMes(int mes, int ano) {
  constexpr int kDias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return mes == 2 && (ano < 0 || Bisiesto(ano)) ? 29 : kDias[mes - 1];
}

}  // namespace dos
