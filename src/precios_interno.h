// What the files of the price list (precios.cpp, precios_busca.cpp,
// precios_listado.cpp) share among themselves only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libros/libros.h"

namespace precios_interno {

// The frame of the screen, 80 columns each: the three lines above the rows
// (top, headings, separator), an empty row and the bottom line.
extern const char* const kCabeceraPrecios[3];
extern const char* const kLineaVacia;
extern const char* const kPiePrecios;

// The text of one cell of record r as the screen shows it, `ancho` wide, into
// celda (ancho + 1 bytes).
void TextoPrecios(const INFO_ARTICULOS& r, char columna, char* celda, int ancho);

// A text of a record into a buffer of `cap` bytes, NUL included; the field
// of `campo` bytes may lack its NUL in a damaged file.
void CopiaTexto(char* dst, std::size_t cap, const char* src, std::size_t campo);

// Stores a text (the input field's code page 437 bytes) into a field, cut
// to its capacity.
template <std::size_t N>
void GuardaTexto(dos::Texto437<N>& campo, const char* s) {
  CopiaTexto(campo.Bytes(), N, s, SIZE_MAX);
}

}  // namespace precios_interno
