// The price list's screen: the articles table on the common model, its
// frame, its cells and their editor.
#include "precios.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "kit/botones.h"
#include "kit/campo.h"
#include "kit/config.h"
#include "kit/tabla.h"
#include "pc/pc.h"
#include "precios_interno.h"

// Fits the articles file to the common record table. ListaPrecios builds the button bar, draws the
// frame and hands kLibroPrecios to the table functions, which call back here to draw, edit and
// blank records. SPrecios is the shared working record: the table reads a record into it,
// MuestraPrecios draws cells from it, EditItemPrecios changes its fields, and the table writes it
// back to the file.
BDatos BPrecios;
INFO_ARTICULOS SPrecios;

using precios_interno::CopiaTexto;
using precios_interno::GuardaTexto;

namespace {

constexpr int kFilas = 18;        // rows of a page
constexpr int kPrimeraLinea = 6;  // screen line of the first row
constexpr int kColumnas = 4;

using precios_interno::kLineaVacia;

// The keys that no caption shows, on the bottom line. It stops short of
// column 80, whose last cell would scroll the screen.
const char* const kLeyenda =
    " Ctrl-F buscar · Ins/Supr repetir búsqueda · Intro editar · Tab columna"_cp;

}  // namespace

namespace precios_interno {

const char* const kCabeceraPrecios[3] = {
    "┌──────────────────────────────────────────┬───────────┬───────────┬───────────┐"_cp,
    "│  Articulo                                │ P no Soc  │  P. Soc   │ Ubicación │"_cp,
    "├──────────────────────────────────────────┼───────────┼───────────┼───────────┤"_cp,
};
const char* const kLineaVacia =
    "│                                          │           │           │           │"_cp;
const char* const kPiePrecios =
    "└──────────────────────────────────────────┴───────────┴───────────┴───────────┘"_cp;

void TextoPrecios(const INFO_ARTICULOS& r, char columna, char* celda, int ancho) {
  switch (columna) {
    case 0:
      TablaDerecha(celda, r.Articulo.Bytes(), sizeof r.Articulo, ancho);
      break;
    case 1:
      TablaImporte(celda, r.Precio, ancho);
      break;
    case 2:
      TablaImporte(celda, r.PrecioArt, ancho);
      break;
    default:
      TablaDerecha(celda, r.Ubicacion.Bytes(), sizeof r.Ubicacion, ancho);
      break;
  }
}

// The field may be full and have no NUL; the copy gets one in any case. cap must be at least 1,
// since cap - 1 is unsigned and would wrap; with cap 80 at most 79 bytes are copied.
void CopiaTexto(char* dst, std::size_t cap, const char* src, std::size_t campo) {
  std::size_t n = strnlen(src, campo);
  if (n > cap - 1) n = cap - 1;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

}  // namespace precios_interno

namespace {

void FilaVaciaPrecios(int fila) {
  pc::gotoxy(1, fila + kPrimeraLinea);
  EscribeTexto(kLineaVacia, pc::kCols);
}

void NuevoPrecios(void* r) { PreciosNuevoRegistro(static_cast<INFO_ARTICULOS*>(r)); }

// " &Buscar" opens the search form; the keyboard is not flushed after it.
bool BotonPrecios(Tabla& t, int BPush) {
  if (BPush != 5) return false;
  BuscaPrecios(0, &t.CurrRow, &t.inicio);
  return true;
}

// Ins and Del repeat the last search, from the record before and after the
// cursor record.
bool ExtendidaPrecios(Tabla& t, int scan) {
  if (scan == pc::key::kIns)
    BuscaPrecios(-1, &t.CurrRow, &t.inicio);
  else if (scan == pc::key::kDel)
    BuscaPrecios(+1, &t.CurrRow, &t.inicio);
  else
    return false;
  return true;
}

// The button numbers are positions in the BT array of ListaPrecios counted from 1, so 2 is BT[1]
// and 6 is BT[5]; BotonPrecios takes 5. Reordering the bar means changing them here and there. The
// initializers must keep the order of the fields in TablaLibro.
const TablaLibro kLibroPrecios = {
    .bd = &BPrecios,
    .registro = &SPrecios,
    .tamano = sizeof(INFO_ARTICULOS),
    .N = kFilas,
    .M = kColumnas,
    .filaPrimera = kPrimeraLinea,
    .MuestraDatos = MuestraDatosPrecios,
    .Muestra = MuestraPrecios,
    .EditItem = EditItemPrecios,
    .NuevoRegistro = NuevoPrecios,
    .FilaVacia = FilaVaciaPrecios,
    .lineaBorrar = "Eliminará un articulo"_cp,
    .botonInsertar = 2,
    .botonBorrar = 3,
    .botonOrdenar = 4,
    .botonImprimir = 6,
    .Imprimir = ImprimePrecios,
    .Ordenar = OrdenaPrecios,
    .Boton = BotonPrecios,
    .Extendida = ExtendidaPrecios,
};

}  // namespace

// ------------------------------------------------------------------ frame

void DibujaPantallaArticulos() {
  char blancos[pc::kCols + 1];
  std::memset(blancos, ' ', pc::kCols);
  blancos[pc::kCols] = 0;

  // Every line fills the width, so the wrap at the margin (and the scroll at
  // the bottom) leaves the frame on lines 3 to 24 wherever the cursor stood.
  pc::textcolor(15);
  pc::textbackground(0);
  // Back to column 1, as the lines that follow are 80 wide and would break across two screen lines
  // if they began further right.
  pc::cputs("\r");
  pc::cputs(blancos);
  pc::cputs(blancos);
  for (const char* l : precios_interno::kCabeceraPrecios) pc::cputs(l);
  for (int i = 0; i < kFilas; ++i) pc::cputs(kLineaVacia);
  pc::cputs(precios_interno::kPiePrecios);

  pc::textcolor(7);
  pc::gotoxy(1, pc::kRows);
  const std::size_t n = std::strlen(kLeyenda);
  pc::put_glyphs(kLeyenda, n);
  // Blanks up to column 79 wipe whatever the line held before.
  for (std::size_t i = n; i < pc::kCols - 1; ++i) pc::putch_glyph(' ');
  pc::textcolor(15);
}

// ------------------------------------------------------------------ cells

void ObtenCoordenadasPrecios(signed char columna, signed char linea, int16_t* X0, int16_t* Y0,
                             int16_t* X1, int16_t* Y1) {
  // First screen column and width of each cell, which must agree with the frame: the first cell
  // covers 2 to 43, its border is column 44 and the next cell starts at 45. X1 receives the width,
  // not the right edge.
  static const int16_t kX[kColumnas] = {2, 45, 57, 69};
  static const int16_t kAncho[kColumnas] = {42, 11, 11, 11};
  // The outputs stay untouched for a column out of range; MuestraPrecios starts them at 0 and
  // takes a zero width as nothing to draw.
  if (columna < 0 || columna >= kColumnas) return;
  *X0 = kX[static_cast<int>(columna)];
  *X1 = kAncho[static_cast<int>(columna)];
  *Y0 = *Y1 = static_cast<int16_t>(linea + kPrimeraLinea);
}

void MuestraPrecios(char columna, int linea, char como) {
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ObtenCoordenadasPrecios(columna, static_cast<signed char>(linea), &x0, &y0, &x1, &y1);
  if (x1 == 0) return;
  char celda[pc::kCols + 1];
  precios_interno::TextoPrecios(SPrecios, columna, celda, x1);
  TablaCelda(x0, y0, como, celda, sizeof celda, x1);
}

void EditItemPrecios(char columna, int linea) {
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ObtenCoordenadasPrecios(columna, static_cast<signed char>(linea), &x0, &y0, &x1, &y1);
  char buf[80];
  switch (columna) {
    case 0:
      CopiaTexto(buf, sizeof buf, SPrecios.Articulo.Bytes(), sizeof SPrecios.Articulo);
      // The editor works on buf, and a result of 256 or more leaves the record's field as it was.
      if (InputCadenaG(buf, 0, 42, Config.TxtBgN, Config.TxtFgN, x0, y0, x1, y1) < 256)
        GuardaTexto(SPrecios.Articulo, buf);
      break;
    case 1:
    case 2: {
      // The packed fields are copied, never bound to a reference.
      const int32_t precio = columna == 1 ? SPrecios.Precio : SPrecios.PrecioArt;
      // Written without points, unlike the cell on screen, because TablaValor stops at the first
      // one: a price shown as 2.500 is edited as 2500.
      std::snprintf(buf, sizeof buf, "%" PRId32, precio);
      if (InputCadenaG(buf, 1, 9, Config.TxtBgN, Config.TxtFgN, x0, y0, x1, y1) < 256) {
        const auto nuevo = static_cast<int32_t>(TablaValor(buf));
        if (columna == 1)
          SPrecios.Precio = nuevo;
        else
          SPrecios.PrecioArt = nuevo;
      }
      break;
    }
    case 3:
      CopiaTexto(buf, sizeof buf, SPrecios.Ubicacion.Bytes(), sizeof SPrecios.Ubicacion);
      if (InputCadenaG(buf, 0, 11, Config.TxtBgN, Config.TxtFgN, x0, y0, x1, y1) < 256)
        GuardaTexto(SPrecios.Ubicacion, buf);
      break;
    default:
      break;
  }
}

void PreciosNuevoRegistro(INFO_ARTICULOS* NSPrecios) {
  // A NUL in the first byte makes a text empty, since CopiaTexto and TablaDerecha stop reading
  // there.
  NSPrecios->Articulo.Bytes()[0] = 0;
  NSPrecios->Ubicacion.Bytes()[0] = 0;
  NSPrecios->Precio = 0;
  NSPrecios->PrecioArt = 0;
}

void MuestraDatosPrecios(int32_t RowStart) { TablaMuestraPagina(kLibroPrecios, RowStart); }

// ----------------------------------------------------------------- screen

void ListaPrecios() {
  Boton_Texto BT[6] = {};
  Boton(BT[0], 1, 1, " &Menú Principal "_cp, 0, 0x32);  // Alt-M
  Boton(BT[1], 20, 1, " &Ins. Art.", 0, 0x17);          // Alt-I
  Boton(BT[2], 33, 1, " &Borr. Art.", 0, 0x30);         // Alt-B
  Boton(BT[3], 47, 1, " &Ordenar", 0, 0x18);            // Alt-O
  Boton(BT[4], 58, 1, " &Buscar", 6, 0x30);             // Ctrl-F; Alt-B is the delete's
  Boton(BT[5], 72, 1, " Im&pr. ", 0, 0x19);             // Alt-P

  pc::set_cursor(pc::Cursor::Hidden);
  DibujaPantallaArticulos();
  Tabla t{&kLibroPrecios};
  // After false no file is open here, so there is nothing to close; otherwise TablaBucle closes it
  // when the screen is left.
  if (!TablaEntrada(t, "Articulo.dbf")) return;
  TablaBucle(t, BT, 6);
}
