// What the files of the internal expenses (gastos.cpp, gastos_proveedor.cpp,
// gastos_listado.cpp) share among themselves only.
#pragma once

#include <cstdint>

#include "libros/libros.h"

namespace gastos_interno {

// Precio x Cantidades, as a 32-bit product.
int32_t TotalCompra(const INFO_PRECIOS& r);

constexpr int kColumnas = 6;  // Fecha, Articulo, Und, Precio, Total, Nº Pdor

// The headings line of the frame, 80 columns.
extern const char* const kCabeceraCompras;
// One 80-column frame line into fila (81 bytes): izq at column 1, cruce at
// the inner lines, der at column 80, relleno between.
void MarcoCompras(char* fila, char izq, char cruce, char der, char relleno);
// The text of one cell of record r as the screen shows it, at most `ancho`
// wide, into celda (ancho + 1 bytes).
void TextoCompras(const INFO_PRECIOS& r, char columna, char* celda, int ancho);

}  // namespace gastos_interno
