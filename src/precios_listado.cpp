// The listing of the price list: its rows as the screen shows them, under
// the screen's headings.
#include <cstring>

#include "kit/listado.h"
#include "precios.h"
#include "precios_interno.h"

namespace {

// Prints the price list by handing ImprimeListado a description of the book and FilaPrecios, which
// builds each line from the screen's own cell positions and texts.
void FilaPrecios(const void* registro, char* linea) {
  INFO_ARTICULOS r;
  std::memcpy(&r, registro, sizeof r);
  // The empty row is copied with its NUL; the cells then overwrite their own columns and leave the
  // borders standing.
  std::memcpy(linea, precios_interno::kLineaVacia, pc::kCols + 1);
  for (signed char columna = 0; columna < 4; ++columna) {
    int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ObtenCoordenadasPrecios(columna, 0, &x0, &y0, &x1, &y1);
    char celda[pc::kCols + 1];
    precios_interno::TextoPrecios(r, columna, celda, x1);
    ListadoCelda(linea, x0, x1, celda);
  }
}

}  // namespace

void ImprimePrecios() {
  const ListadoLibro L = {
      .bd = &BPrecios,
      .tamano = sizeof(INFO_ARTICULOS),
      .titulo = "Listado de Precios",
      .cabeza = precios_interno::kCabeceraPrecios,
      .nCabeza = 3,
      .cierre = precios_interno::kPiePrecios,
      .Fila = FilaPrecios,
      .Importe = nullptr,
      .finTotal = 0,
  };
  ImprimeListado(L);
}
