// The internal expenses' screen: the expenses table on the common model, its
// frame, its cells and their editor.
#include "gastos.h"

#include <cstdio>
#include <cstring>

#include "ano.h"
#include "gastos_interno.h"
#include "kit/botones.h"
#include "kit/campo.h"
#include "kit/config.h"
#include "kit/tabla.h"
#include "pc/pc.h"

// Presents the expense book as an editable table and supplies the cell texts that the printed
// listing reuses. GastosInternos draws the frame, opens the year's file through TablaEntrada and
// hands control to TablaBucle, which gets this book's routines through kLibroCompras.
// MuestraCompras and EditItemCompras work on the shared SCompras, so the expense concerned must
// already be in it when they run. TextoCompras and TotalCompra take the record as a parameter
// instead, which lets the listing use them without touching SCompras.
BDatos BCompras;
INFO_PRECIOS SCompras;

using gastos_interno::TotalCompra;

namespace gastos_interno {

namespace {

struct ColumnaCompras {
  int x;      // first screen column
  int ancho;  // width in cells
};
// x + ancho lands on the vertical line that follows each cell: 2 + 10 = 12, 13 + 24 = 37, up to 71
// + 9 = 80, the right border. Moving a column therefore also means changing kCruces, the headings
// literal and kFinTotal in the listing (57 + 13 - 1 = 69).
constexpr ColumnaCompras kColumna[gastos_interno::kColumnas] = {{2, 10},  {13, 24}, {38, 7},
                                                                {46, 10}, {57, 13}, {71, 9}};
// The frame's inner vertical lines.
constexpr int kCruces[] = {12, 37, 45, 56, 70};

}  // namespace

// Multiplying as unsigned makes an oversized product wrap instead of being a signed overflow,
// which is undefined. Cantidades is widened with its sign first, so 500 x -2 still gives -1000.
int32_t TotalCompra(const INFO_PRECIOS& r) {
  return static_cast<int32_t>(static_cast<uint32_t>(r.Precio) *
                              static_cast<uint32_t>(static_cast<int32_t>(r.Cantidades)));
}

const char* const kCabeceraCompras =
    "│  Fecha   │ Articulo               │  Und  │  Precio  │    Total    │ Nº Pdor │"_cp;

void MarcoCompras(char* fila, char izq, char cruce, char der, char relleno) {
  std::memset(fila, relleno, pc::kCols);
  fila[0] = izq;
  // kCruces counts screen columns from 1, so the line at column 12 goes into fila[11].
  for (int c : kCruces) fila[c - 1] = cruce;
  fila[pc::kCols - 1] = der;
  fila[pc::kCols] = 0;
}

void TextoCompras(const INFO_PRECIOS& r, char columna, char* celda, int ancho) {
  char texto[pc::kCols + 1];
  switch (columna) {
    case 0:
      // Two digits per part and a space at either end make exactly the 10 cells of the column, as
      // in " 05-03-97 ".
      std::snprintf(texto, sizeof texto, " %02d-%02d-%02d ", r.Fecha.da_day, r.Fecha.da_mon,
                    r.Fecha.da_year);
      std::snprintf(celda, static_cast<std::size_t>(ancho) + 1, "%s", texto);
      break;
    case 1:
      TablaDerecha(celda, r.Articulo.Bytes(), sizeof r.Articulo, ancho);
      break;
    case 2:
      std::snprintf(texto, sizeof texto, "%04d", r.Cantidades);
      TablaDerecha(celda, texto, sizeof texto, ancho);
      break;
    case 3:
      TablaImporte(celda, r.Precio, ancho);
      break;
    case 4:
      TablaImporte(celda, TotalCompra(r), ancho);
      break;
    default:
      std::snprintf(texto, sizeof texto, "%03d", r.Proveedor);
      TablaDerecha(celda, texto, sizeof texto, ancho);
      break;
  }
}

}  // namespace gastos_interno

namespace {

using gastos_interno::kColumnas;

// Page rows 0 to 17 take screen rows 6 to 23, between the rule on row 5 and the bottom edge on row
// 24, so this count is tied to the rows used in DibujaPantallaGastosInt.
constexpr int kFilas = 18;       // rows of a page
constexpr int kFilaPrimera = 6;  // screen row of page row 0

// One 80-column frame row on screen row y (gastos_interno::MarcoCompras).
void LineaMarco(int y, char izq, char cruce, char der, char relleno) {
  char fila[pc::kCols + 1];
  gastos_interno::MarcoCompras(fila, izq, cruce, der, relleno);
  pc::gotoxy(1, y);
  EscribeTexto(fila, pc::kCols);
}

void FilaVaciaCompras(int fila) { LineaMarco(fila + kFilaPrimera, '\xB3', '\xB3', '\xB3', ' '); }

void NuevoCompras(void* r) { ComprasNuevoRegistro(static_cast<INFO_PRECIOS*>(r)); }

bool BotonCompras(Tabla& t, int BPush) {
  (void)t;
  // Buttons count from 1, so 5 is bt[4], the supplier tracking.
  if (BPush != 5) return false;
  RastreaFicheroGastosi();
  return true;
}

// The button numbers follow the order of bt in GastosInternos, counted from 1; reordering the bar
// means renumbering here and in BotonCompras.
const TablaLibro kLibroCompras = {
    .bd = &BCompras,
    .registro = &SCompras,
    .tamano = sizeof(INFO_PRECIOS),
    .N = kFilas,
    .M = kColumnas,
    .filaPrimera = kFilaPrimera,
    .MuestraDatos = MuestraDatosCompras,
    .Muestra = MuestraCompras,
    .EditItem = EditItemCompras,
    .NuevoRegistro = NuevoCompras,
    .FilaVacia = FilaVaciaCompras,
    .lineaBorrar = "Eliminará un gasto interno"_cp,
    .botonInsertar = 2,
    .botonBorrar = 3,
    .botonOrdenar = 4,
    .botonImprimir = 6,
    .Imprimir = ImprimeGastosi,
    .Ordenar = OrdenarGastosi,
    .Boton = BotonCompras,
    .Extendida = nullptr,
};

}  // namespace

void DibujaPantallaGastosInt() {
  pc::textcolor(15);
  pc::textbackground(0);
  pc::clrscr();
  LineaMarco(3, '\xDA', '\xC2', '\xBF', '\xC4');
  pc::gotoxy(1, 4);
  EscribeTexto(gastos_interno::kCabeceraCompras, pc::kCols);
  LineaMarco(5, '\xC3', '\xC5', '\xB4', '\xC4');
  for (int fila = 0; fila < kFilas; ++fila) FilaVaciaCompras(fila);
  LineaMarco(24, '\xC0', '\xC1', '\xD9', '\xC4');
}

// X1 receives the width of the cell, not its right edge, because InputCadenaG and TablaCelda are
// given a width there. Column 4 on page row 2 gives X0 = 57, Y0 = Y1 = 8 and X1 = 13. columna
// indexes kColumna directly and must be 0 to 5.
void ObtenCoordenadasCompras(char columna, int fila, int* X0, int* Y0, int* X1, int* Y1) {
  const auto& c = gastos_interno::kColumna[static_cast<int>(columna)];
  *X0 = c.x;
  *Y0 = *Y1 = fila + kFilaPrimera;
  *X1 = c.ancho;
}

void MuestraDatosCompras(int32_t inicio) { TablaMuestraPagina(kLibroCompras, inicio); }

// fila only chooses where the cell is drawn; the content comes from SCompras, whichever record
// that holds.
void MuestraCompras(char columna, int fila, char como) {
  int X0, Y0, X1, Y1;
  ObtenCoordenadasCompras(columna, fila, &X0, &Y0, &X1, &Y1);
  char celda[pc::kCols + 1];
  gastos_interno::TextoCompras(SCompras, columna, celda, X1);
  TablaCelda(X0, Y0, como, celda, sizeof celda, X1);
}

// Changes SCompras only and writes nothing to the file itself. InputCadenaG returns 256 after Esc,
// and the field then keeps its old value.
void EditItemCompras(char columna, int fila) {
  int X0, Y0, X1, Y1;
  ObtenCoordenadasCompras(columna, fila, &X0, &Y0, &X1, &Y1);
  char s[32];
  // The normal colours are exchanged, so the cell being edited shows in reverse.
  const int cc = Config.TxtBgN, cf = Config.TxtFgN;
  switch (columna) {
    case 0: {
      std::snprintf(s, sizeof s, "%02d%02d", SCompras.Fecha.da_day, SCompras.Fecha.da_mon);
      if (InputCadenaG(s, 1, 4, cc, cf, X0, Y0, X1, Y1) >= 256) return;
      // Day: the first two characters; month: the third and fourth.
      char dia[3] = {}, mes[3] = {};
      const std::size_t len = std::strlen(s);
      // The lengths are checked because fewer than four digits may be entered: "153" gives day 15
      // and month 3.
      std::memcpy(dia, s, len < 2 ? len : 2);
      if (len > 2) std::memcpy(mes, s + 2, len < 4 ? len - 2 : 2);
      const long d = TablaValor(dia), m = TablaValor(mes);
      // A day above 31 or a month above 12 leaves the whole date as it was, so "1513" changes
      // nothing.
      if (d <= 31 && m <= 12) {
        SCompras.Fecha.da_day = static_cast<signed char>(d);
        SCompras.Fecha.da_mon = static_cast<signed char>(m);
        SCompras.Fecha.da_year = AnoActual;
      }
      return;
    }
    case 1: {
      // The editor offers what the cell shows: at most its 24 bytes.
      const std::size_t n = strnlen(SCompras.Articulo.Bytes(), sizeof SCompras.Articulo);
      const std::size_t len = n < 24 ? n : 24;
      std::memcpy(s, SCompras.Articulo.Bytes(), len);
      s[len] = 0;
      if (InputCadenaG(s, 0, 24, cc, cf, X0, Y0, X1, Y1) >= 256) return;
      // The copy below brings no terminator, so the field is zeroed first; otherwise "PAN" typed
      // over "PANTALLA" would keep the old ending.
      std::memset(SCompras.Articulo.Bytes(), 0, sizeof SCompras.Articulo);
      std::memcpy(SCompras.Articulo.Bytes(), s, std::strlen(s));
      return;
    }
    case 2:
      std::snprintf(s, sizeof s, "%d", SCompras.Cantidades);
      if (InputCadenaG(s, 0, 4, cc, cf, X0, Y0, X1, Y1) >= 256) return;
      SCompras.Cantidades = static_cast<int16_t>(TablaValor(s));
      // The total depends on the quantity, so its cell is redrawn at once.
      MuestraCompras(4, fila, 0);
      return;
    case 3:
      std::snprintf(s, sizeof s, "%ld", static_cast<long>(SCompras.Precio));
      if (InputCadenaG(s, 0, 6, cc, cf, X0, Y0, X1, Y1) >= 256) return;
      SCompras.Precio = static_cast<int32_t>(TablaValor(s));
      MuestraCompras(4, fila, 0);
      return;
    case 4:
      return;  // the total is computed
    default:
      std::snprintf(s, sizeof s, "%d", SCompras.Proveedor);
      if (InputCadenaG(s, 0, 3, cc, cf, X0, Y0, X1, Y1) >= 256) return;
      SCompras.Proveedor = static_cast<int16_t>(TablaValor(s));
      return;
  }
}

// Day and month stay 0 until the date is edited, and RastreaFicheroGastosi leaves such an expense
// out of its monthly totals.
void ComprasNuevoRegistro(INFO_PRECIOS* r) {
  std::memset(r, 0, sizeof *r);
  r->Fecha.da_year = AnoActual;
}

void GastosInternos() {
  Boton_Texto bt[6];
  // The last argument is the scan code of Alt with the marked letter, 50 for Alt-M; the 0 before
  // it makes the bar compare that code.
  Boton(bt[0], 1, 1, " &Menú Principal "_cp, 0, 50);
  Boton(bt[1], 20, 1, " &Ins. Art.", 0, 23);
  Boton(bt[2], 33, 1, " &Borr. Art.", 0, 48);
  Boton(bt[3], 47, 1, " &Ordenar", 0, 24);
  Boton(bt[4], 58, 1, " &Gast.Prov.", 0, 34);
  Boton(bt[5], 72, 1, " Im&pr. ", 0, 25);

  pc::set_cursor(pc::Cursor::Hidden);
  DibujaPantallaGastosInt();
  char fichero[16];
  // The year is padded to three digits: 97 opens GastosI.097.
  std::snprintf(fichero, sizeof fichero, "GastosI.%03d", AnoActual);
  Tabla t{&kLibroCompras};
  if (!TablaEntrada(t, fichero)) return;
  TablaBucle(t, bt, 6);
}
