// Texts of fixed-size fields compared as the searches and sorts do
// (texto.cpp), and the system's upper-casing.
#pragma once

#include <cstddef>

// Texts of fixed-size fields (read within the field even without a NUL),
// compared as searches and sorts do: unsigned bytes with a..z folded onto
// A..Z. ComparaTexto orders up to the first difference, a text that is a
// prefix of the other first; EmpiezaPor tells whether `texto` begins with
// `patron`.
int ComparaTexto(const char* a, const char* b, std::size_t campo);
bool EmpiezaPor(const char* texto, std::size_t campo_t, const char* patron, std::size_t campo_p);
// Upper-casing of the system: a..z onto A..Z, every other byte unchanged.
inline int Mayuscula(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
