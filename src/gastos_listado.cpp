// The listing of the internal expenses: their rows as the screen shows them,
// under the screen's headings, and the total of the Total column.
#include <cstdio>
#include <cstring>

#include "ano.h"
#include "gastos.h"
#include "gastos_interno.h"
#include "kit/listado.h"

namespace {

using gastos_interno::MarcoCompras;

void FilaCompras(const void* registro, char* linea) {
  INFO_PRECIOS r;
  std::memcpy(&r, registro, sizeof r);
  MarcoCompras(linea, '\xB3', '\xB3', '\xB3', ' ');
  for (char columna = 0; columna < gastos_interno::kColumnas; ++columna) {
    int x0, y0, x1, y1;
    ObtenCoordenadasCompras(columna, 0, &x0, &y0, &x1, &y1);
    char celda[pc::kCols + 1];
    gastos_interno::TextoCompras(r, columna, celda, x1);
    ListadoCelda(linea, x0, x1, celda);
  }
}

int64_t ImporteCompras(const void* registro) {
  INFO_PRECIOS r;
  std::memcpy(&r, registro, sizeof r);
  return gastos_interno::TotalCompra(r);
}

constexpr int kFinTotal = 69;  // the last column of the Total cells

}  // namespace

void ImprimeGastosi() {
  char arriba[pc::kCols + 1], separa[pc::kCols + 1], abajo[pc::kCols + 1];
  MarcoCompras(arriba, '\xDA', '\xC2', '\xBF', '\xC4');
  MarcoCompras(separa, '\xC3', '\xC5', '\xB4', '\xC4');
  MarcoCompras(abajo, '\xC0', '\xC1', '\xD9', '\xC4');
  const char* const cabeza[] = {arriba, gastos_interno::kCabeceraCompras, separa};
  char titulo[48];
  std::snprintf(titulo, sizeof titulo, "Gastos internos, %s %02d", "año"_cp.Bytes(), AnoActual);

  const ListadoLibro L = {
      .bd = &BCompras,
      .tamano = sizeof(INFO_PRECIOS),
      .titulo = titulo,
      .cabeza = cabeza,
      .nCabeza = 3,
      .cierre = abajo,
      .Fila = FilaCompras,
      .Importe = ImporteCompras,
      .finTotal = kFinTotal,
  };
  ImprimeListado(L);
}
