// Workbooks (Office Open XML, .xlsx) in and out: the writer makes one from
// sheets of typed cells through libxlsxwriter; the reader takes one from
// bytes (libzip for the container, expat for the XML) into rows of cells,
// each with its sheet, row and column, within bounds that hold for any file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hoja {

// ------------------------------------------------------------ the cells

enum class Tipo {
  kVacia,   // no value (a formula without a cached one is also kVacia)
  kTexto,   // texto
  kNumero,  // numero
  kFecha,   // numero: days since 1899-12-30 (a number shown as a date)
  kError,   // texto: the error value a formula gave, as #DIV/0!
};

// A cell's text is a view into the texts its sheet holds (Hoja's
// compartidos and propios): valid as long as the sheet, or a copy of it.
struct Celda {
  int32_t columna = 0;  // 1 for A
  Tipo tipo = Tipo::kVacia;
  std::string_view texto;
  double numero = 0;
  bool formula = false;  // read from a formula's cached value
};

struct Fila {
  int32_t numero = 0;         // 1 for the first
  std::vector<Celda> celdas;  // by column, only those with a value or a formula
};

struct Hoja {
  std::string nombre;
  std::vector<Fila> filas;  // by row number, only those with a cell
  // The texts the cells view: the workbook's shared strings, and the
  // sheet's own (inline strings, formulas' texts, error values).
  std::shared_ptr<const std::vector<std::string>> compartidos;
  std::shared_ptr<const std::deque<std::string>> propios;
};

// The column's letters: 1 is A, 27 AA.
std::string LetrasColumna(int32_t columna);

// A date serial's day as yyyy-mm-dd; false when it is not a whole day in
// 1900..9999.
bool FechaIso(double serie, std::string* iso);
// The serial of a date; false when it is not one.
bool SerieFecha(int ano, int mes, int dia, double* serie);

// The cell as the text a CSV field would hold for it: a text as it is, a
// number in decimal (whole numbers without a point), a date as yyyy-mm-dd.
// False, with why in *falta, for an error value or a formula whose value
// the file does not hold.
bool ComoTexto(const Celda& c, std::string* texto, std::string* falta);

// ------------------------------------------------------------ the reader

// Bounds on what a workbook may hold; past any of them it is refused, so
// that time and memory stay bounded whatever the file claims.
struct Limites {
  size_t fichero = 64u << 20;  // the file's bytes
  size_t parte = 128u << 20;   // one part's bytes once inflated
  size_t total = 192u << 20;   // all parts' bytes once inflated
  size_t celda = 32767 * 4;    // one cell's text in bytes (32 767 characters)
  size_t textos = 128u << 20;  // all cells' texts in bytes
  size_t celdas = 2000000;     // cells with a value, in all sheets read
  int32_t filas = 250000;      // the highest row number
  int32_t columnas = 256;      // the highest column with a value
  int32_t hojas = 256;         // sheets in the workbook
};

// Reads the sheets of the workbook in `bytes` into *hojas, in the
// workbook's order; `solo` > 0 reads only the first `solo` of them (the
// names of all). False, with the reason in *error (naming the part, and the
// row and column where there is one), when it is not a workbook or breaks a
// bound.
bool Lee(std::string_view bytes, std::vector<Hoja>* hojas, std::string* error,
         const Limites& limites = {}, size_t solo = 0);

// ------------------------------------------------------------ the writer

enum class Formato {
  kTexto,   // a text cell, whatever it holds
  kNumero,  // a whole number shown plain, as a member's number
  kEntero,  // a whole number shown with thousands separators, as an amount
  kFecha,   // a date, from its serial
};

struct Columna {
  std::string titulo;
  Formato formato;
};

// A cell to write: empty, a text, or a number (a date's serial for kFecha).
struct Valor {
  bool vacio = true;
  std::string texto;
  double numero = 0;
  static Valor Texto(std::string t) { return {false, std::move(t), 0}; }
  static Valor Numero(double n) { return {false, {}, n}; }
  static Valor Nada() { return {}; }
};

struct HojaNueva {
  std::string nombre;
  std::vector<Columna> columnas;
  std::vector<std::vector<Valor>> filas;  // each as many as the columns
};

// The workbook of `hojas` as bytes, written through a temporary file in
// `carpeta` (removed again): a bold, frozen header row, column widths that
// fit. False, with the reason in *error, when it cannot be made.
bool Escribe(const std::vector<HojaNueva>& hojas, const std::string& carpeta, std::string* bytes,
             std::string* error);

}  // namespace hoja
