// The printer listing of a whole book (listado.cpp): the records in the
// book's order, 60 to a page, each page under a title line with the date and
// its number and under the book's column heads, a form feed between pages;
// 80 columns of UTF-8 text (the books' code page 437 converted) in the print
// file named by Config.PrintTo.
#pragma once

#include <cstdint>

#include "pc/pc.h"

class BDatos;

// What the listing needs to know about one book.
struct ListadoLibro {
  BDatos* bd;          // the book's record file object, open
  int32_t tamano;      // its record size
  const char* titulo;  // code page 437: the start of every page's first line
  // The lines over a page's records (frame, headings) and the one under
  // them, 80 code page 437 columns each.
  const char* const* cabeza;
  int nCabeza;
  const char* cierre;
  // One record's row: 80 code page 437 columns into linea (81 bytes).
  void (*Fila)(const void* registro, char* linea);
  // nullptr, or a record's amount: their 64-bit sum then ends the listing in
  // a line "Total: ..." whose last character stands in column finTotal.
  int64_t (*Importe)(const void* registro);
  int finTotal;
};

constexpr int kLineasListado = 60;  // records on a page

// How a listing went.
struct ResultadoListado {
  bool escrito = false;   // the listing took its name
  int32_t registros = 0;  // records in the listing
  int32_t paginas = 0;
  // 0, or the errno of the failed create, write, sync or naming; with
  // `escrito`, of the close or the folder's sync after the name, which a
  // power cut may then undo.
  int error = 0;
  int32_t fallido = -1;  // the record that could not be read, or -1
};

// Writes the listing of the whole book to `fichero`, dated `hoy`. It is
// written under a temporary name beside it ("<fichero>.<pid>.nuevo") and
// takes the name only once whole and synced, then the folder is synced;
// after a failure before the name the temporary is removed and `fichero`
// is as it was. The book is only read,
// into a buffer of the listing's own: the working record is untouched; the
// book's current position is left on the last record read (the table reads
// its cursor record back).
ResultadoListado EscribeListado(const ListadoLibro& L, const char* fichero, pc::Date hoy);

// Puts a cell's text into a row at column x (from 1), exactly `ancho`
// columns: clipped, or padded with blanks on the right, as a table cell is.
void ListadoCelda(char* linea, int x, int ancho, const char* texto);

// The print button: the listing into the print file (Config.PrintTo, found
// whatever the letter case of its name, in the current folder), then a
// message box telling how many records and pages were written and where, or
// why nothing was. The screen under the boxes is put back and the keyboard
// emptied, so the screen goes on as it was.
void ImprimeListado(const ListadoLibro& L);
