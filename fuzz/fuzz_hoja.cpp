// The workbook reader on arbitrary bytes, under tight bounds so that each
// input is quick: it never crashes nor leaks, and what it reads keeps the
// reader's promises (rows and columns in order and within the bounds, texts
// within a cell's size, a reason for every refusal).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hallazgo.h"
#include "hoja_calculo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hoja::Limites l;
  l.parte = 4u << 20;
  l.total = 8u << 20;
  l.textos = 8u << 20;
  l.celda = 4096;
  l.celdas = 100000;
  l.filas = 10000;
  l.columnas = 64;
  std::vector<hoja::Hoja> hojas;
  std::string error;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!hoja::Lee(bytes, &hojas, &error, l)) {
    COMPRUEBA(!error.empty());
    return 0;
  }
  COMPRUEBA(!hojas.empty());
  size_t celdas = 0;
  for (const hoja::Hoja& h : hojas) {
    int32_t fila = 0;
    for (const hoja::Fila& f : h.filas) {
      COMPRUEBA(f.numero > fila && f.numero <= l.filas);
      COMPRUEBA(!f.celdas.empty());
      fila = f.numero;
      int32_t columna = 0;
      for (const hoja::Celda& c : f.celdas) {
        COMPRUEBA(c.columna > columna && c.columna <= l.columnas);
        columna = c.columna;
        COMPRUEBA(c.texto.size() <= l.celda);
        COMPRUEBA(c.tipo != hoja::Tipo::kVacia || c.formula);
        if (c.tipo == hoja::Tipo::kFecha) {
          std::string iso;
          if (hoja::FechaIso(c.numero, &iso)) COMPRUEBA(iso.size() == 10);
        }
        ++celdas;
      }
    }
  }
  COMPRUEBA(celdas <= l.celdas);
  return 0;
}
