// The members register's screen: the members table on the common model
// beside the cursor member's purchases panel, its frame, its cells and
// their editor, and the loop of its buttons and keys.
#include "socios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ano.h"
#include "kit/botones.h"
#include "kit/caja.h"
#include "kit/campo.h"
#include "kit/config.h"
#include "kit/error.h"
#include "kit/tabla.h"
#include "pc/pc.h"
#include "socios_interno.h"

// Runs the members screen: a table of members beside a panel with the cursor member's purchases.
// SSocios holds the cursor record; the cells are drawn from it and the editor changes it, and
// Reescribe then writes it back to BSocios. GestionSocios waits in Funcion_Botones and passes each
// result to a key routine or a command, while ConmutarSocios tells whether members or purchases
// have the focus. When the cursor may have moved to another member, ReiniciaPanel has to follow so
// that the panel shows the right purchases.
BDatos BSocios;
INFO_SOCIOS SSocios;

using socios_interno::Copia;
using socios_interno::EliminaCompra;
using socios_interno::EscribeCelda;
using socios_interno::Guarda;
using socios_interno::InsertaCompra;
using socios_interno::kLibroSocios;
using socios_interno::kMaxCompras;
using socios_interno::kPrimeraFilaC;
using socios_interno::MuevePanel;
using socios_interno::Reescribe;
using socios_interno::ReiniciaPanel;
using socios_interno::Socios;

namespace {

constexpr int kFilas = 11;        // rows of the members page
constexpr int kPrimeraFila = 13;  // screen line of its first row

const char* const kFilaVacia =
    "│      │                                    │                         │   │    │"_cp;

// The purchase entry shown on panel row `linea`.
ComprasSocios* Compra(int linea) {
  // The index is held within the array, so callers get a valid entry even for a row beyond either
  // end.
  int i = CurrSociosC + linea;
  if (i < 0) i = 0;
  if (i >= kMaxCompras) i = kMaxCompras - 1;
  return &SSocios.CSocios[i];
}

// ---- the members table on the common model

void FilaVaciaSocios(int fila) {
  pc::gotoxy(1, fila + kPrimeraFila);
  EscribeTexto(kFilaVacia, pc::kCols);
}

void NuevoSocio(void* r) { SociosNuevoRegistro(static_cast<INFO_SOCIOS*>(r)); }

}  // namespace

namespace socios_interno {

// Pads or cuts the text to exactly `ancho` cells. The width may not exceed pc::kCols, the room in
// buf.
void EscribeCelda(const char* s, int ancho) {
  char buf[pc::kCols + 1];
  std::snprintf(buf, sizeof buf, "%-*.*s", ancho, ancho, s);
  pc::put_glyphs(buf, static_cast<std::size_t>(ancho));
}

// The members table as the common model sees it. The screen runs a loop of
// its own for its two panes and takes from the model the entry, the moves,
// the insertion and the return after reordering; the deletion asks its own
// question.
const TablaLibro kLibroSocios = {
    .bd = &BSocios,
    .registro = &SSocios,
    .tamano = sizeof(INFO_SOCIOS),
    .N = kFilas,
    .M = 6,
    .filaPrimera = kPrimeraFila,
    .MuestraDatos = MuestraDatosSocios,
    .Muestra = MuestraSocios,
    .EditItem = EditItemSocios,
    .NuevoRegistro = NuevoSocio,
    .FilaVacia = FilaVaciaSocios,
    .lineaBorrar = nullptr,
    .botonInsertar = 2,
    .botonBorrar = 3,
    .botonOrdenar = 7,
    .botonImprimir = 0,
    .Ordenar = OrdenarSocios,
    .Boton = nullptr,
    .Extendida = nullptr,
    .errorAbrir = 1,
    .errorInicial = 1,
    .vaciaTrasEdicion = false,
    .vaciaTrasExtendida = false,
};

// SSocios must still be the record under the cursor of t; after a move without a reload this would
// overwrite another member.
void Reescribe(const Tabla& t) {
  if (BSocios.EscribeReg(&SSocios, TablaRegistro(t))) Error(4);
}

}  // namespace socios_interno

namespace {

// Column moves wrap within the focus: 0..5 or 6..7.
void MueveColumna(Socios& s, int paso) {
  const int primera = s.ConmutarSocios ? 6 : 0;
  const int cuantas = s.ConmutarSocios ? 2 : 6;
  // Adding the group's size before the remainder keeps a step back from going negative: from
  // column 0, -1 gives (0 - 1 + 6) % 6 = 5, and from column 6 it gives 6 + (0 - 1 + 2) % 2 = 7.
  s.t.CurrCol =
      static_cast<signed char>(primera + (s.t.CurrCol - primera + paso + cuantas) % cuantas);
}

// ---- commands

void EliminaMiembro(Socios& s) {
  Tabla& t = s.t;
  VaciaTeclado();
  if (Optar(1, "ATENCION", "confirme eliminacion", nullptr)) {
    if (BSocios.DelReg(TablaRegistro(t))) Error(5);
    const int32_t n = BSocios.Registros();
    // The file is not left empty: deleting the last member puts a blank record in its place, so
    // the cursor still has one to stand on.
    if (n == 0) {
      SociosNuevoRegistro(&SSocios);
      if (BSocios.InsReg(&SSocios, 0, 1)) Error(2);
      t.CurrRow = 0;
    } else if (TablaRegistro(t) >= n - 2) {
      TablaArriba(t);
    }
    // After the deletion another record stands under the cursor, so the page is drawn again and
    // the cursor record reloaded before the panel is reset.
    TablaRedibuja(t);
    TablaRecarga(t);
  }
  ReiniciaPanel(s);
}

// A typed key: Tab moves to the next column; any other key but Enter and
// Escape is the editor's first keystroke. The record is written back after
// every edit; the keyboard is not flushed.
void TeclaSocios(Socios& s) {
  const int k = pc::getch();
  if (k == pc::key::kTab) {
    MueveColumna(s, 1);
    VaciaTeclado();
    return;
  }
  if (k != pc::key::kEnter && k != pc::key::kEsc) pc::ungetch(k);
  // Purchase columns count their row within the panel, member columns within the page.
  EditItemSocios(s.t.CurrCol, s.t.CurrCol >= 6 ? s.CurrTopSocios : s.t.CurrRow);
  pc::set_cursor(pc::Cursor::Hidden);
  // Runs after an abandoned edit too; SSocios is then unchanged and the same contents are written.
  Reescribe(s.t);
}

void ExtendidaSocios(Socios& s) {
  // Sideways keys stay within the focused pane's columns. The others move through the purchases
  // when the panel has the focus, and through the members otherwise.
  const int k = pc::getch();
  if (k == pc::key::kRight) {
    MueveColumna(s, 1);
  } else if (k == pc::key::kLeft || k == pc::key::kShiftTab) {
    MueveColumna(s, -1);
  } else if (s.ConmutarSocios) {
    MuevePanel(s, k);
  } else if (TablaMueve(s.t, k)) {
    // Any vertical key may have changed the cursor member.
    ReiniciaPanel(s);
  }
}

// The keys that no caption shows, on the last line (79 cells: the 80th
// would scroll the screen).
void LeyendaSocios() {
  pc::textcolor(7);
  pc::textbackground(0);
  pc::gotoxy(1, pc::kRows);
  EscribeCelda("Ins/Supr buscar anterior/siguiente · Alt-S estadísticas"_cp, pc::kCols - 1);
}

}  // namespace

// ------------------------------------------------------------- the frame

void DibujaPantallaSocios() {
  static const char* const kLineas[24] = {
      "│  Fecha   │ Importe     │"_cp,
      "├──────────┼─────────────┤"_cp,
      "│          │             │"_cp,
      "│          │             │"_cp,
      "│          │             │--------"_cp,
      "│          │             │      /"_cp,
      "│          │             │    /"_cp,
      "│          │             │  /"_cp,
      "└──────────┴─────────────┘/"_cp,
      "┌──────┬────────────────────────────────────┬─────────────────────────┬───┬────┐"_cp,
      "│Nº Soc│ Nombre         Apellidos           │ Dirección               │Nº │Piso│"_cp,
      "├──────┼────────────────────────────────────┼─────────────────────────┼───┼────┤"_cp,
      kFilaVacia,
      kFilaVacia,
      kFilaVacia,
      kFilaVacia,
      kFilaVacia,
      kFilaVacia,
      kFilaVacia,
      kFilaVacia,
      kFilaVacia,
      kFilaVacia,
      kFilaVacia,
      "└──────┴────────────────────────────────────┴─────────────────────────┴───┴────┘"_cp,
  };
  pc::textcolor(15);
  pc::textbackground(0);
  pc::cputs("\r");
  // Lines shorter than the screen are padded to its full width, which also blanks what stood to
  // the right of the panel. The buttons in that area therefore have to be drawn after the frame.
  for (const char* linea : kLineas) EscribeCelda(linea, pc::kCols);
}

// ----------------------------------------------------------- the cells

void ObtenCoordenadasSocios(char columna, char linea, int16_t* X0, int16_t* Y0, int16_t* X1,
                            int16_t* Y1) {
  static const int16_t kX[8] = {2, 9, 25, 46, 72, 76, 2, 13};
  static const int16_t kAncho[8] = {6, 15, 20, 25, 3, 4, 10, 13};
  const int c = columna;
  if (c < 0 || c > 7) return;
  *X0 = kX[c];
  *X1 = kAncho[c];
  *Y0 = static_cast<int16_t>(linea + (columna >= 6 ? kPrimeraFilaC : kPrimeraFila));
  *Y1 = *Y0;
}

void MuestraSocios(char columna, int linea, char como) {
  int16_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  ObtenCoordenadasSocios(columna, static_cast<char>(linea), &X0, &Y0, &X1, &Y1);
  if (X1 == 0) return;
  char buf[pc::kCols + 1];
  switch (columna) {
    case 0:
      // The blanks belong to the cell's width of 6: member 37 shows as " 0037 ".
      std::snprintf(buf, sizeof buf, " %04ld ", static_cast<long>(SSocios.NSocio));
      break;
    case 1:
      TablaDerecha(buf, SSocios.Nombre.Bytes(), sizeof SSocios.Nombre - 1, 15);
      break;
    case 2:
      TablaDerecha(buf, SSocios.Apellido.Bytes(), sizeof SSocios.Apellido - 1, 20);
      break;
    case 3:
      TablaDerecha(buf, SSocios.Direccion.Bytes(), sizeof SSocios.Direccion - 1, 25);
      break;
    case 4:
      std::snprintf(buf, sizeof buf, "%3d", SSocios.Num);
      break;
    case 5:
      TablaDerecha(buf, SSocios.Piso.Bytes(), sizeof SSocios.Piso - 1, 4);
      break;
    case 6: {
      const ComprasSocios& c = *Compra(linea);
      // A purchase stores only day and month; the year shown is the working year. Day 5 of month 3
      // in year 24 gives " 05-03-24 ", the 10 cells of the column.
      std::snprintf(buf, sizeof buf, " %02d-%02d-%02d ", c.dia, c.mes, AnoActual);
      break;
    }
    default: {
      char importe[11];
      TablaImporte(importe, Compra(linea)->Cantidad, 10);
      // One blank, ten places for the amount and two blanks fill the column's 13 cells.
      std::snprintf(buf, sizeof buf, " %s  ", importe);
      break;
    }
  }
  TablaCelda(X0, Y0, como, buf, sizeof buf, X1);
}

void EditItemSocios(char columna, int linea) {
  int16_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  ObtenCoordenadasSocios(columna, static_cast<char>(linea), &X0, &Y0, &X1, &Y1);
  if (X1 == 0) return;
  char buf[81];
  // Null for the member columns; only the two purchase cases below use it.
  ComprasSocios* c = columna >= 6 ? Compra(linea) : nullptr;
  int numalp = 0, lmax = 0;
  switch (columna) {
    case 0:
      std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(SSocios.NSocio));
      numalp = 1, lmax = 4;
      break;
    case 1:
      Copia(buf, SSocios.Nombre);
      lmax = 15;
      break;
    case 2:
      Copia(buf, SSocios.Apellido);
      lmax = 20;
      break;
    case 3:
      Copia(buf, SSocios.Direccion);
      lmax = 25;
      break;
    case 4:
      std::snprintf(buf, sizeof buf, "%d", SSocios.Num);
      numalp = 1, lmax = 2;
      break;
    case 5:
      Copia(buf, SSocios.Piso);
      lmax = 4;
      break;
    case 6:
      // The date is edited as four digits without separators: day 5 of month 3 becomes 0503.
      std::snprintf(buf, sizeof buf, "%02d%02d", c->dia, c->mes);
      numalp = 1, lmax = 4;
      break;
    default:
      std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(c->Cantidad));
      lmax = 6;
      break;
  }
  // 256 means the edit was abandoned, and the record keeps its value. Otherwise the second switch
  // converts buf back into the same field that filled it.
  if (InputCadenaG(buf, numalp, lmax, Config.TxtBgN, Config.TxtFgN, X0, Y0, X1, Y1) == 256) return;
  switch (columna) {
    case 0:
      SSocios.NSocio = static_cast<int32_t>(std::strtol(buf, nullptr, 10));
      break;
    case 1:
      Guarda(SSocios.Nombre, buf);
      break;
    case 2:
      Guarda(SSocios.Apellido, buf);
      break;
    case 3:
      Guarda(SSocios.Direccion, buf);
      break;
    case 4:
      SSocios.Num = static_cast<int16_t>(std::strtol(buf, nullptr, 10));
      break;
    case 5:
      Guarda(SSocios.Piso, buf);
      break;
    case 6: {
      // ddmm: four digits, day at most 31, month at most 12, not all zero.
      if (std::strlen(buf) < 4 || std::strtol(buf, nullptr, 10) == 0) break;
      // Each pair is read by position: 0503 gives day 0 * 10 + 5 = 5 and month 0 * 10 + 3 = 3. A
      // refused text leaves the old date standing.
      const int dia = (buf[0] - '0') * 10 + (buf[1] - '0');
      const int mes = (buf[2] - '0') * 10 + (buf[3] - '0');
      if (dia > 31 || mes > 12) break;
      c->dia = static_cast<uint8_t>(dia);
      c->mes = static_cast<uint8_t>(mes);
      break;
    }
    default:
      c->Cantidad = static_cast<int32_t>(TablaValor(buf));
      break;
  }
}

void SociosNuevoRegistro(INFO_SOCIOS* NSSocios) {
  NSSocios->NSocio = 0;
  NSSocios->Num = 0;
  // A NUL in the first byte is enough to make each text empty.
  NSSocios->Nombre.Bytes()[0] = 0;
  NSSocios->Apellido.Bytes()[0] = 0;
  NSSocios->Direccion.Bytes()[0] = 0;
  NSSocios->Piso.Bytes()[0] = 0;
  // A new member starts with a count of one purchase, although its entries are all blank.
  NSSocios->NCompras = 1;
  for (ComprasSocios& c : NSSocios->CSocios) c = ComprasSocios{};
}

// ------------------------------------------------------- the members page

void MuestraDatosSocios(int32_t RowStart) { TablaMuestraPagina(kLibroSocios, RowStart); }

// ------------------------------------------------------------ the screen

void GestionSocios() {
  Boton_Texto BT[9];
  // The order of the buttons fixes the numbers in the switch below: BT[0] comes back as 1, BT[8]
  // as 9. Moving one means changing its case, and for the insert, delete and reorder buttons the
  // numbers in kLibroSocios too.
  Boton(BT[0], 58, 1, " &Menú Principal "_cp, 0, 50);       // Alt-M
  Boton(BT[1], 50, 3, " &Insertar Reg", 0, 23);             // Alt-I
  Boton(BT[2], 66, 3, " &Eliminar Reg", 0, 18);             // Alt-E
  Boton(BT[3], 51, 5, " &<--", 0, pc::key::kIns);           // Insert
  Boton(BT[4], 58, 5, " &Buscar Socio", 0, 48);             // Alt-B
  Boton(BT[5], 74, 5, " --&>", 0, pc::key::kDel);           // Delete
  Boton(BT[6], 55, 7, " &Reordenar Base de Datos", 0, 19);  // Alt-R
  Boton(BT[7], 35, 4, " &Compras Soc", 0, 46);              // Alt-C
  Boton(BT[8], 32, 7, " &Estadisticas Soc", 0, 31);         // Alt-S

  pc::set_cursor(pc::Cursor::Hidden);
  DibujaPantallaSocios();
  LeyendaSocios();
  char buffer[100];
  // Each year has its own members file: year 24 opens Socios.024.
  std::snprintf(buffer, sizeof buffer, "Socios.%03d", AnoActual);
  Socios s;
  Tabla& t = s.t;
  if (!TablaEntrada(t, buffer)) return;
  ReiniciaPanel(s);

  while (!t.salir) {
    // The row is taken before the wait, so the highlight is removed from the very cell that
    // received it, before a command can move the cursor.
    const int fila = t.CurrCol >= 6 ? s.CurrTopSocios : t.CurrRow;
    MuestraSocios(t.CurrCol, fila, 1);
    t.BPush = static_cast<int16_t>(Funcion_Botones(5, 9, BT));
    MuestraSocios(t.CurrCol, fila, 0);
    switch (t.BPush) {
      case -2:
        TeclaSocios(s);
        break;
      case -1:
        ExtendidaSocios(s);
        break;
      case 1:
        t.salir = true;
        break;
      case 2:
        if (s.ConmutarSocios) {
          InsertaCompra(s);
        } else {
          TablaInserta(t);
          ReiniciaPanel(s);
        }
        break;
      case 3:
        if (s.ConmutarSocios)
          EliminaCompra(s);
        else
          EliminaMiembro(s);
        break;
      case 4:
      case 5:
      case 6:
        // The button number becomes the kind of search: 4 gives -1, 5 gives 0 and 6 gives +1. The
        // panel is reset only if the search reports a result.
        if (BuscaSocios(static_cast<signed char>(t.BPush - 5), &t.CurrRow, &t.inicio))
          ReiniciaPanel(s);
        break;
      case 7:
        if (s.ConmutarSocios) {
          // Ordering the purchases changes the cursor record in memory, so it is written back when
          // the routine reports that it did so.
          if (OrdenarComprasSocios()) Reescribe(t);
          MuestraDatosComprasSocios(CurrSociosC);
        } else {
          OrdenarSocios();
          // The cursor's place may hold another member after sorting, so the table is brought up
          // to date before the panel.
          TablaTrasOrdenar(t);
          ReiniciaPanel(s);
        }
        break;
      case 8:
        s.ConmutarSocios = !s.ConmutarSocios;
        // The focus and the column change together: columns 6 and 7 go with the purchases, 0 to 5
        // with the members. MueveColumna and the choice of row above rely on this pairing.
        t.CurrCol = static_cast<signed char>(s.ConmutarSocios ? 6 : 0);
        break;
      case 9:
        RastreaFicheroSocios();
        break;
      default:
        // A result with no command, such as 0, drops the waiting keys so they don't act on the
        // next turn.
        VaciaTeclado();
        break;
    }
  }
  TablaCierra(kLibroSocios);
}
