// The record table screen shared by the books: a bar of command buttons, a
// framed page of N rows showing consecutive records in file order, one
// highlighted cell (the cursor), keys that move it and turn pages, typing
// that edits the cell in place and writes the record back at once, and
// commands that insert, delete (after a confirmation) and sort records.
//
// A book describes its screen once in a TablaLibro (usually a file-scope
// constant of its module) and keeps the screen's state in a Tabla (a local of
// the screen function). A simple screen then reads:
//
//   Boton_Texto bt[6];  ...fill the bar...
//   pc::set_cursor(pc::Cursor::Hidden);
//   DibujaPantallaXxx();
//   Tabla t{&kLibroXxx};
//   if (!TablaEntrada(t, nombre_del_fichero)) return;  // held elsewhere
//   TablaBucle(t, bt, 6);  // until button 1; closes the file
//
// A screen with panes of its own (members) can skip TablaBucle and call the
// entry, move, paging, insertion and deletion functions from its own loop.
//
// Record positions and page starts are 32-bit everywhere. The working record
// is the only record in memory; after every move the cursor record is read
// back into it, so the file's RegActual() is the cursor record whenever the
// bar waits.
#pragma once

#include <cstddef>
#include <cstdint>

class BDatos;
struct Boton_Texto;
struct Tabla;

// What the common model needs to know about one book's screen.
struct TablaLibro {
  BDatos* bd;       // the book's record file object (BCompras, ...)
  void* registro;   // the working record (&SCompras, ...)
  int32_t tamano;   // the record size, also the file's record size
  int N;            // rows of a page
  int M;            // columns
  int filaPrimera;  // screen row of page row 0
  // Page redraw from record `inicio`: usually a one-line wrapper over
  // TablaMuestraPagina(libro, inicio). Leaves the last shown record in the
  // working record.
  void (*MuestraDatos)(int32_t inicio);
  // One cell of the working record at page row `fila`; como 1 highlighted
  // (Config.TxtFgI on TxtBgI), 0 normal (TxtFgN on TxtBgN).
  void (*Muestra)(char columna, int fila, char como);
  // The cell editor: edits the working record's field in place; stores
  // only when the field was not left with Escape.
  void (*EditItem)(char columna, int fila);
  // Fills a record with the book's blank values.
  void (*NuevoRegistro)(void* registro);
  // The empty-row pattern (frame characters and blanks, white on black) of
  // page row `fila`; used by TablaMuestraPagina.
  void (*FilaVacia)(int fila);
  // The line of the deletion question, between "ATENCION" and
  // "confirme eliminacion".
  const char* lineaBorrar;
  // Button numbers as the bar returns them (from 1); 0 when the screen has
  // no such button. Button 1 always leaves the screen.
  int botonInsertar;
  int botonBorrar;
  int botonOrdenar;
  int botonImprimir;
  // What the print button does (the book's listing, ImprimeListado), or
  // nullptr: nothing. The cursor record is read back after it (errorLeer);
  // the keyboard is not flushed.
  void (*Imprimir)() = nullptr;
  // The sort dialog run by the sort button, or nullptr. TablaTrasOrdenar
  // follows it whether it sorted or was cancelled.
  void (*Ordenar)();
  // Other buttons, and extended keys before the common table of moves:
  // return true when handled. nullptr: none. After a handled extended key
  // the keyboard is flushed as after any other.
  bool (*Boton)(Tabla& t, int BPush);
  bool (*Extendida)(Tabla& t, int scan);
  // Error codes of the operations (Error ends the program with them).
  int errorAbrir = 1;
  int errorInicial = 2;  // the blank record of an empty file at entry
  int errorInsertar = 2;
  int errorLeer = 3;
  int errorEscribir = 4;
  int errorBorrar = 5;
  // Whether the keyboard is flushed after an edit and after an extended key.
  bool vaciaTrasEdicion = true;
  bool vaciaTrasExtendida = true;
};

// The state of one table screen while it runs.
struct Tabla {
  const TablaLibro* L;
  int32_t inicio = 0;       // page start: the record shown on page row 0
  signed char CurrRow = 0;  // cursor row on the page, 0..N-1
  signed char CurrCol = 0;  // cursor column, 0..M-1
  int16_t BPush = 0;        // the bar's last result
  bool salir = false;       // set by button 1
};

// The cursor record: page start + CurrRow.
inline int32_t TablaRegistro(const Tabla& t) { return t.inicio + t.CurrRow; }

// Opens the file (errorAbrir), adds the blank record to an empty file
// (errorInicial), shows the first page and reads record 0 (errorLeer);
// true. A file held by another copy of the program is no error: the notice
// says so (AvisoLibroEnUso), and false sends the screen back to the menu
// with nothing done. The caller has drawn the frame and hidden the text
// cursor.
[[nodiscard]] bool TablaEntrada(Tabla& t, const char* fichero);

// The main loop until button 1; then closes the file (TablaCierra).
void TablaBucle(Tabla& t, Boton_Texto* bt, int nBotones);

// Closes the book's file as its screen is left; a close that could not sync
// it ends the program with errorEscribir.
void TablaCierra(const TablaLibro& L);

// Reads the cursor record into the working record (errorLeer).
void TablaRecarga(Tabla& t);
// Redraws the page from the page start (MuestraDatos).
void TablaRedibuja(const Tabla& t);

// The bar's -2: reads the put-back key; Tab moves right; any key but Enter
// and Escape is put back for the editor; runs the editor, writes the record
// back (errorEscribir), flushes.
void TablaTecla(Tabla& t);
// The bar's -1: reads the scan code, tries the screen's Extendida hook, then
// TablaMueve; flushes.
void TablaExtendida(Tabla& t);
// The moves of the extended keys: Right, Left, Shift-Tab, Up, Down, PgUp,
// PgDn, Home, End. Returns false (and does nothing) for any other scan code.
bool TablaMueve(Tabla& t, int scan);
void TablaArriba(Tabla& t);  // Up, reload included
void TablaAbajo(Tabla& t);   // Down, reload included
// Page back / forward, with the page redraw but without the reload.
void TablaPaginaAtras(Tabla& t);
void TablaPaginaAdelante(Tabla& t);

// A blank record after the cursor record (errorInsertar); the cursor moves
// onto it.
void TablaInserta(Tabla& t);
// Asks, then deletes the cursor record (errorBorrar); an emptied file gets
// a blank record (errorInsertar).
void TablaBorra(Tabla& t);
// After the sort dialog: record 0, row 0, column 0, page redrawn.
void TablaTrasOrdenar(Tabla& t);

// ------------------------------------------------------------ helpers
// The common page redraw: reads records inicio + 0..N-1, draws each row's M
// cells normal, and paints the rows past the last record with FilaVacia. A
// record that cannot be read ends the program (errorLeer).
void TablaMuestraPagina(const TablaLibro& L, int32_t inicio);

// Writes a cell: colours by `como` (1 cursor, 0 normal), then exactly
// `ancho` glyphs at (x, y): `texto` (at most n bytes, up to a NUL) clipped
// or padded with blanks on the right. Bytes are written as glyphs, never as
// control characters.
void TablaCelda(int x, int y, char como, const char* texto, std::size_t n, int ancho);
// A text right-aligned in `ancho` cells into out (ancho + 1 bytes): at most
// n bytes of s, up to its NUL; a longer text keeps its first `ancho` bytes.
void TablaDerecha(char* out, const char* s, std::size_t n, int ancho);
// A signed amount right-aligned in `ancho` cells into out (ancho + 1 bytes):
// with points (formatea_long, -2.500) when it fits, else without points,
// else `ancho` asterisks.
void TablaImporte(char* out, long valor, int ancho);
// The decimal value of a typed text: leading blanks, a sign, digits up to
// the first other character; no digits give 0. Clamped to 32 bits.
long TablaValor(const char* s);
