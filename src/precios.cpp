// The price list: the table screen of the articles, the article search and
// the ordering of the list.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tabla.h"
#include "torvenia.h"

INFO_ARTICULOS SPrecios;
int OrdenPrecios = 0;

namespace {

constexpr int kFilas = 18;        // rows of a page
constexpr int kPrimeraLinea = 6;  // screen line of the first row
constexpr int kColumnas = 4;

const char* const kLineaVacia =
    "│                                          │           │           │           │"_cp;

// The keys that no caption shows, on the bottom line. It stops short of
// column 80, whose last cell would scroll the screen.
const char* const kLeyenda =
    " Ctrl-F buscar · Ins/Supr repetir búsqueda · Intro editar · Tab columna"_cp;

// A text of a record into a buffer of `cap` bytes, NUL included; the field
// of `campo` bytes may lack its NUL in a damaged file.
void CopiaTexto(char* dst, std::size_t cap, const char* src, std::size_t campo) {
  std::size_t n = strnlen(src, campo);
  if (n > cap - 1) n = cap - 1;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

template <std::size_t N>
void GuardaTexto(char (&campo)[N], const char* s) {
  CopiaTexto(campo, N, s, SIZE_MAX);
}

void Colores(signed char como) {
  pc::textcolor(como == 1 ? Config.TxtFgI : Config.TxtFgN);
  pc::textbackground(como == 1 ? Config.TxtBgI : Config.TxtBgN);
}

}  // namespace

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
    .Ordenar = OrdenaPrecios,
    .Boton = BotonPrecios,
    .Extendida = ExtendidaPrecios,
};

}  // namespace

// ------------------------------------------------------------------ frame

void DibujaPantallaArticulos() {
  static const char* const kCabecera[] = {
      "┌──────────────────────────────────────────┬───────────┬───────────┬───────────┐"_cp,
      "│  Articulo                                │ P no Soc  │  P. Soc   │ Ubicación │"_cp,
      "├──────────────────────────────────────────┼───────────┼───────────┼───────────┤"_cp,
  };
  char blancos[pc::kCols + 1];
  std::memset(blancos, ' ', pc::kCols);
  blancos[pc::kCols] = 0;

  // Every line fills the width, so the wrap at the margin (and the scroll at
  // the bottom) leaves the frame on lines 3 to 24 wherever the cursor stood.
  pc::textcolor(15);
  pc::textbackground(0);
  pc::cputs("\r");
  pc::cputs(blancos);
  pc::cputs(blancos);
  for (const char* l : kCabecera) pc::cputs(l);
  for (int i = 0; i < kFilas; ++i) pc::cputs(kLineaVacia);
  pc::cputs("└──────────────────────────────────────────┴───────────┴───────────┴───────────┘"_cp);

  pc::textcolor(7);
  pc::gotoxy(1, pc::kRows);
  const std::size_t n = std::strlen(kLeyenda);
  pc::put_glyphs(kLeyenda, n);
  for (std::size_t i = n; i < pc::kCols - 1; ++i) pc::putch_glyph(' ');
  pc::textcolor(15);
}

// ------------------------------------------------------------------ cells

void ObtenCoordenadasPrecios(signed char columna, signed char linea, int16_t* X0, int16_t* Y0,
                             int16_t* X1, int16_t* Y1) {
  static const int16_t kX[kColumnas] = {2, 45, 57, 69};
  static const int16_t kAncho[kColumnas] = {42, 11, 11, 11};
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
  switch (columna) {
    case 0:
      TablaDerecha(celda, SPrecios.Articulo, sizeof SPrecios.Articulo, x1);
      break;
    case 1:
      TablaImporte(celda, SPrecios.Precio, x1);
      break;
    case 2:
      TablaImporte(celda, SPrecios.PrecioArt, x1);
      break;
    default:
      TablaDerecha(celda, SPrecios.Ubicacion, sizeof SPrecios.Ubicacion, x1);
      break;
  }
  TablaCelda(x0, y0, como, celda, sizeof celda, x1);
}

void EditItemPrecios(char columna, int linea) {
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ObtenCoordenadasPrecios(columna, static_cast<signed char>(linea), &x0, &y0, &x1, &y1);
  char buf[80];
  switch (columna) {
    case 0:
      CopiaTexto(buf, sizeof buf, SPrecios.Articulo, sizeof SPrecios.Articulo);
      if (InputCadenaG(buf, 0, 42, Config.TxtBgN, Config.TxtFgN, x0, y0, x1, y1) < 256)
        GuardaTexto(SPrecios.Articulo, buf);
      break;
    case 1:
    case 2: {
      // The packed fields are copied, never bound to a reference.
      const int32_t precio = columna == 1 ? SPrecios.Precio : SPrecios.PrecioArt;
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
      CopiaTexto(buf, sizeof buf, SPrecios.Ubicacion, sizeof SPrecios.Ubicacion);
      if (InputCadenaG(buf, 0, 11, Config.TxtBgN, Config.TxtFgN, x0, y0, x1, y1) < 256)
        GuardaTexto(SPrecios.Ubicacion, buf);
      break;
    default:
      break;
  }
}

void PreciosNuevoRegistro(INFO_ARTICULOS* NSPrecios) {
  NSPrecios->Articulo[0] = 0;
  NSPrecios->Ubicacion[0] = 0;
  NSPrecios->Precio = 0;
  NSPrecios->PrecioArt = 0;
}

void MuestraDatosPrecios(int32_t RowStart) { TablaMuestraPagina(kLibroPrecios, RowStart); }

// ----------------------------------------------------------------- search

void ObtenCoordenadasMatchPr(signed char Row, int16_t* X0, int16_t* Y0, int16_t* X1, int16_t* Y1) {
  static const int16_t kBorra[3] = {10, 15, 20};
  if (Row < 0 || Row > 2) return;
  *X0 = 35;
  *Y0 = *Y1 = static_cast<int16_t>(9 + Row);
  *X1 = kBorra[static_cast<int>(Row)];
}

void MatchDrawPrecios(signed char Row, INFO_ARTICULOS MPrecios, signed char como) {
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ObtenCoordenadasMatchPr(Row, &x0, &y0, &x1, &y1);
  if (x1 == 0) return;
  char texto[sizeof MPrecios.Articulo];
  char buf[64];
  switch (Row) {
    case 0:
      CopiaTexto(texto, sizeof texto, MPrecios.Articulo, sizeof MPrecios.Articulo);
      std::snprintf(buf, sizeof buf, "%15s", texto);
      break;
    case 1:
      std::snprintf(buf, sizeof buf, " %9" PRId32, MPrecios.Precio);
      break;
    default:
      CopiaTexto(texto, sizeof texto, MPrecios.Ubicacion, sizeof MPrecios.Ubicacion);
      std::snprintf(buf, sizeof buf, "%20s", texto);
      break;
  }
  Colores(como);
  pc::gotoxy(x0, y0);
  EscribeTexto(buf, sizeof buf);
}

void EditMatchPrecios(signed char Row, INFO_ARTICULOS* MPrecios) {
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ObtenCoordenadasMatchPr(Row, &x0, &y0, &x1, &y1);
  char buf[80];
  switch (Row) {
    case 0:
      CopiaTexto(buf, sizeof buf, MPrecios->Articulo, sizeof MPrecios->Articulo);
      if (InputCadenaG(buf, 0, 20, Config.TxtBgN, Config.TxtFgN, x0, y0, x1, y1) < 256) {
        PreciosNuevoRegistro(MPrecios);
        GuardaTexto(MPrecios->Articulo, buf);
      }
      break;
    case 1:
      std::snprintf(buf, sizeof buf, "%" PRIu32, static_cast<uint32_t>(MPrecios->Precio));
      if (InputCadenaG(buf, 1, 9, Config.TxtBgN, Config.TxtFgN, x0, y0, x1, y1) < 256) {
        PreciosNuevoRegistro(MPrecios);
        MPrecios->Precio = static_cast<int32_t>(TablaValor(buf));
      }
      break;
    case 2:
      CopiaTexto(buf, sizeof buf, MPrecios->Ubicacion, sizeof MPrecios->Ubicacion);
      if (InputCadenaG(buf, 0, 14, Config.TxtBgN, Config.TxtFgN, x0, y0, x1, y1) < 256) {
        PreciosNuevoRegistro(MPrecios);
        GuardaTexto(MPrecios->Ubicacion, buf);
      }
      break;
    default:
      break;
  }
}

int ObtenMatchPrecios(INFO_ARTICULOS* MPrecios) {
  Boton_Texto bt[2] = {};
  Boton(bt[0], 22, 15, " &Aceptar ", 0, 30);  // Alt-A
  Boton(bt[1], 51, 15, " &Cancelar", 0, 46);  // Alt-C

  char etiquetas[3][36];
  std::snprintf(etiquetas[0], sizeof etiquetas[0], "%-35s", "Articulo:");
  std::snprintf(etiquetas[1], sizeof etiquetas[1], "%-35s", "Precio:");
  std::snprintf(etiquetas[2], sizeof etiquetas[2], "%-35s", "Ubicación:"_cp);
  Optar(3, "Comando: Buscar", etiquetas[0], etiquetas[1], etiquetas[2], nullptr);

  PreciosNuevoRegistro(MPrecios);
  signed char Row = 0;
  int resultado = 1;
  for (bool fin = false; !fin;) {
    MatchDrawPrecios(Row, *MPrecios, 1);
    const int r = Funcion_Botones(5, 2, bt);
    MatchDrawPrecios(Row, *MPrecios, 0);
    switch (r) {
      case 1:
        resultado = 0;
        fin = true;
        break;
      case 2:
        resultado = 1;
        fin = true;
        break;
      case 0:
      case -2: {
        if (r == 0) VaciaTeclado();
        const int k = pc::getch();
        if (k == pc::key::kTab) {
          Row = static_cast<signed char>((Row + 1) % 3);
          break;
        }
        if (k != pc::key::kEnter && k != pc::key::kEsc) pc::ungetch(k);
        EditMatchPrecios(Row, MPrecios);
        for (signed char i = 0; i < 3; ++i) MatchDrawPrecios(i, *MPrecios, 0);
        break;
      }
      case -1: {
        const int k = pc::getch();
        if (k == pc::key::kRight || k == pc::key::kDown)
          Row = static_cast<signed char>((Row + 1) % 3);
        else if (k == pc::key::kShiftTab || k == pc::key::kUp || k == pc::key::kLeft)
          Row = static_cast<signed char>((Row + 2) % 3);
        break;
      }
      default:
        break;
    }
  }
  Optar(3, nullptr);
  return resultado;
}

int Match_Precios(INFO_ARTICULOS A, INFO_ARTICULOS B) {
  if (B.Precio != 0) return A.Precio == B.Precio ? 1 : 0;
  if (B.Articulo[0] != 0)
    return EmpiezaPor(A.Articulo, sizeof A.Articulo, B.Articulo, sizeof B.Articulo) ? 1 : 0;
  if (B.Ubicacion[0] != 0)
    return EmpiezaPor(A.Ubicacion, sizeof A.Ubicacion, B.Ubicacion, sizeof B.Ubicacion) ? 1 : 0;
  return 0;
}

void BuscaPrecios(signed char TipoBusqueda, signed char* CurrRow, int32_t* CurrPrecios) {
  static INFO_ARTICULOS MPrecios;  // the last criterion, kept for the repeats

  int32_t i = 0;
  if (TipoBusqueda == 0) {
    // A cancelled form leaves no criterion, whatever was typed in it, so the
    // repeats find nothing until a form is accepted.
    if (ObtenMatchPrecios(&MPrecios) == 1) {
      PreciosNuevoRegistro(&MPrecios);
      return;
    }
  } else {
    i = *CurrRow + *CurrPrecios + TipoBusqueda;
    if (i < 0 || i >= BPrecios.Registros()) return;
  }

  Optar(3, "Comando: Buscar", "Ahora se inica", "la busqueda elegida", nullptr);
  bool encontrado = false;
  for (; i < BPrecios.Registros(); ++i) {
    if (BPrecios.LeeReg(&SPrecios, i) != 0) Error(3);
    if (Match_Precios(SPrecios, MPrecios) == 1) {
      encontrado = true;
      break;
    }
  }
  Optar(3, nullptr);

  if (encontrado) {
    *CurrRow = 0;
    *CurrPrecios = i;
    MuestraDatosPrecios(i);
  } else {
    Optar(0, "Comando: Buscar", "No se encontró"_cp, "ninguna coincidencia", nullptr);
  }
  if (BPrecios.LeeReg(&SPrecios, *CurrRow + *CurrPrecios) != 0) Error(3);
}

// --------------------------------------------------------------- ordering

int ComparaRegistrosPrecio(const void* A, const void* B) {
  const auto* a = static_cast<const INFO_ARTICULOS*>(A);
  const auto* b = static_cast<const INFO_ARTICULOS*>(B);
  switch (OrdenPrecios) {
    case 1:
      return ComparaTexto(a->Ubicacion, b->Ubicacion, sizeof a->Ubicacion);
    case 2:
      return ComparaTexto(a->Articulo, b->Articulo, sizeof a->Articulo);
    case 3:
      return (a->Precio > b->Precio) - (a->Precio < b->Precio);
    default:
      return 0;
  }
}

void OrdenaPrecios() {
  Boton_Texto bt[4] = {};
  Boton(bt[0], 32, 9, " &Ubicacion         ", 0, 0);
  Boton(bt[1], 32, 11, " &Nombre de Articulo", 0, 0);
  Boton(bt[2], 32, 13, " &Precio de Articulo", 0, 0);
  Boton(bt[3], 32, 15, " &Cancelar operacion", 0, 0);

  Optar(3, "Elija orden a seguir", nullptr);
  const int r = EligeOrden(bt);
  if (r >= 1 && r <= 3) {
    OrdenPrecios = r;
    BPrecios.SortReg(ComparaRegistrosPrecio);
  }
  Optar(3, nullptr);
}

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
  TablaEntrada(t, "Articulo.dbf");
  TablaBucle(t, BT, 6);
}
