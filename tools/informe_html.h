// The page of bdatos informe: one self-contained HTML document in Spanish
// (inline CSS and SVG, no script, nothing fetched) with the year's figures,
// each chart followed by a table of the same numbers; the month charts of
// purchases and expenses on one scale, last year's beside this year's where
// its books are there; laid out to print on A4: the summary and the balance
// on the first page, then a section a page.
#pragma once

#include <string>

#include "informe_sumas.h"

namespace informe {

// One of the three books, as the page tells of it.
struct Libro {
  std::string fichero;  // its name, as found in the folder or as looked for
  bool hay = false;     // the file is there (and was read)
  bool diario = false;  // a journal stands beside it
};

// Last year's members register and expenses, shown beside this year's
// where the folder holds them.
struct Anterior {
  int ano = 0;  // the full year, 2025
  Libro libro_socios, libro_gastos;
  Compras compras;  // closed (Cierra)
  Gastos gastos;
};

struct Informe {
  int ano = 0;          // the full year, 2026
  std::string carpeta;  // the folder of the books, as given
  std::string fecha;    // when the page was made, dd-mm-yyyy
  std::string moneda;   // UTF-8: the sign written after amounts; empty: "unidades"
  Libro libro_socios, libro_gastos, libro_precios;
  Compras compras;  // closed (Cierra)
  Gastos gastos;
  Precios precios;
  Anterior anterior;
};

// Text with &, <, >, " and ' written as HTML character references.
std::string Escapa(const std::string& s);
// A whole number with a point between groups of three digits, and a minus
// sign when negative: -1.234.567.
std::string Puntos(int64_t v);

std::string Pagina(const Informe& i);

}  // namespace informe
