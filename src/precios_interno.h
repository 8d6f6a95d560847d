// What the files of the price list (precios.cpp, precios_busca.cpp) share
// among themselves only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace precios_interno {

// A text of a record into a buffer of `cap` bytes, NUL included; the field
// of `campo` bytes may lack its NUL in a damaged file.
void CopiaTexto(char* dst, std::size_t cap, const char* src, std::size_t campo);

// Stores a text into a field, cut to its capacity.
template <std::size_t N>
void GuardaTexto(char (&campo)[N], const char* s) {
  CopiaTexto(campo, N, s, SIZE_MAX);
}

}  // namespace precios_interno
