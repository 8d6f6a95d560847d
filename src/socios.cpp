// The members register: the members table, each member's purchases panel,
// the member search, the orderings and the monthly totals of a member.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tabla.h"
#include "torvenia.h"

INFO_SOCIOS SSocios;
int OrdenaSocios = 0;
int CurrSociosC = 0;

namespace {

constexpr int kFilas = 11;        // rows of the members page
constexpr int kPrimeraFila = 13;  // screen line of its first row
constexpr int kFilasC = 6;        // rows of the purchases panel
constexpr int kPrimeraFilaC = 3;  // screen line of the panel's first row
constexpr int kMaxCompras = 240;

const char* const kFilaVacia =
    "│      │                                    │                         │   │    │"_cp;
const char* const kFilaVaciaC = "│          │             │"_cp;

// The number of purchase entries in use, kept within 1..240 whatever the
// record holds.
int NumCompras(const INFO_SOCIOS& s) {
  if (s.NCompras < 1) return 1;
  if (s.NCompras > kMaxCompras) return kMaxCompras;
  return s.NCompras;
}

// The purchase entry shown on panel row `linea`.
ComprasSocios* Compra(int linea) {
  int i = CurrSociosC + linea;
  if (i < 0) i = 0;
  if (i >= kMaxCompras) i = kMaxCompras - 1;
  return &SSocios.CSocios[i];
}

// The length of a text field that may lack its NUL.
template <std::size_t N>
int Largo(const char (&campo)[N]) {
  return static_cast<int>(strnlen(campo, N - 1));
}

// Copies a text field (at most its capacity) into a NUL-terminated buffer.
template <std::size_t N>
void Copia(char* buf, const char (&campo)[N]) {
  const int n = Largo(campo);
  std::memcpy(buf, campo, static_cast<std::size_t>(n));
  buf[n] = 0;
}

// Stores an accepted text into a field; the bytes after its NUL stay.
template <std::size_t N>
void Guarda(char (&campo)[N], const char* buf) {
  std::size_t n = std::strlen(buf);
  if (n > N - 1) n = N - 1;
  std::memcpy(campo, buf, n);
  campo[n] = 0;
}

// Exactly `ancho` cells of s (blank-padded) at the cursor, as glyphs.
void EscribeCelda(const char* s, int ancho) {
  char buf[pc::kCols + 1];
  std::snprintf(buf, sizeof buf, "%-*.*s", ancho, ancho, s);
  pc::put_glyphs(buf, static_cast<std::size_t>(ancho));
}

void Colores(int como) {
  if (como == 1) {
    pc::textbackground(Config.TxtBgI);
    pc::textcolor(Config.TxtFgI);
  } else {
    pc::textbackground(Config.TxtBgN);
    pc::textcolor(Config.TxtFgN);
  }
}

int Signo(long a, long b) { return a < b ? -1 : a > b ? 1 : 0; }

// ---- the members table on the common model

void FilaVaciaSocios(int fila) {
  pc::gotoxy(1, fila + kPrimeraFila);
  EscribeTexto(kFilaVacia, pc::kCols);
}

void NuevoSocio(void* r) { SociosNuevoRegistro(static_cast<INFO_SOCIOS*>(r)); }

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

// The screen's state beside the members table's: the focus and the panel's
// cursor row (the panel's page start is CurrSociosC).
struct Socios {
  Tabla t{&kLibroSocios};
  int ConmutarSocios = 0;  // 0 members table, 1 purchases panel
  int CurrTopSocios = 0;   // 0..5
};

void Reescribe(const Tabla& t) {
  if (BSocios.EscribeReg(&SSocios, TablaRegistro(t))) Error(4);
}

// The panel on the cursor member's last purchase.
void ReiniciaPanel(Socios& s) {
  s.CurrTopSocios = 0;
  CurrSociosC = NumCompras(SSocios) - 1;
  MuestraDatosComprasSocios(CurrSociosC);
}

// ---- moves in the purchases panel

void ArribaPanel(Socios& s) {
  const int n = NumCompras(SSocios);
  if (CurrSociosC + s.CurrTopSocios <= 0) return;
  if (s.CurrTopSocios > 0) {
    --s.CurrTopSocios;
    return;
  }
  s.CurrTopSocios = kFilasC - 1;
  CurrSociosC -= kFilasC;
  if (CurrSociosC < 0) CurrSociosC = 0;
  while (CurrSociosC + s.CurrTopSocios >= n && s.CurrTopSocios > 0) --s.CurrTopSocios;
  MuestraDatosComprasSocios(CurrSociosC);
}

// Raises the page start by a page, then lowers it while the cursor entry
// lies past the last entry.
void AdelantaPanel(const Socios& s) {
  const int n = NumCompras(SSocios);
  CurrSociosC += kFilasC;
  while (CurrSociosC + s.CurrTopSocios >= n && CurrSociosC > 0) --CurrSociosC;
}

void MuevePanel(Socios& s, int scan) {
  const int n = NumCompras(SSocios);
  switch (scan) {
    case pc::key::kUp:
      ArribaPanel(s);
      break;
    case pc::key::kDown:
      if (CurrSociosC + s.CurrTopSocios < n - 1) {
        if (s.CurrTopSocios < kFilasC - 1) {
          ++s.CurrTopSocios;
        } else {
          s.CurrTopSocios = 0;
          CurrSociosC += kFilasC;
          MuestraDatosComprasSocios(CurrSociosC);
        }
      }
      break;
    case pc::key::kPgUp:
      s.CurrTopSocios = kFilasC - 1;
      CurrSociosC -= kFilasC;
      if (CurrSociosC < 0) CurrSociosC = 0;
      while (CurrSociosC + s.CurrTopSocios >= n && s.CurrTopSocios > 0) --s.CurrTopSocios;
      MuestraDatosComprasSocios(CurrSociosC);
      break;
    case pc::key::kPgDn:
      s.CurrTopSocios = 0;
      AdelantaPanel(s);
      MuestraDatosComprasSocios(CurrSociosC);
      break;
    case pc::key::kHome:
      CurrSociosC = 0;
      s.CurrTopSocios = 0;
      MuestraDatosComprasSocios(CurrSociosC);
      break;
    case pc::key::kEnd:
      s.CurrTopSocios = 0;
      CurrSociosC = n - 1;
      MuestraDatosComprasSocios(CurrSociosC);
      break;
    default:
      break;
  }
}

// Column moves wrap within the focus: 0..5 or 6..7.
void MueveColumna(Socios& s, int paso) {
  const int primera = s.ConmutarSocios ? 6 : 0;
  const int cuantas = s.ConmutarSocios ? 2 : 6;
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
    if (n == 0) {
      SociosNuevoRegistro(&SSocios);
      if (BSocios.InsReg(&SSocios, 0, 1)) Error(2);
      t.CurrRow = 0;
    } else if (TablaRegistro(t) >= n - 2) {
      TablaArriba(t);
    }
    TablaRedibuja(t);
    TablaRecarga(t);
  }
  ReiniciaPanel(s);
}

void InsertaCompra(Socios& s) {
  if (InsertaSocios(CurrSociosC + s.CurrTopSocios)) return;
  if (s.CurrTopSocios < kFilasC - 1) {
    ++s.CurrTopSocios;
  } else {
    s.CurrTopSocios = 0;
    AdelantaPanel(s);
  }
  Reescribe(s.t);
  MuestraDatosComprasSocios(CurrSociosC);
}

void EliminaCompra(Socios& s) {
  VaciaTeclado();
  if (!Optar(1, "ATENCION", "Eliminará un la compra"_cp, "de uno de sus clientes", nullptr)) return;
  const int pos = CurrSociosC + s.CurrTopSocios;
  EliminaCompraSocios(pos);
  Reescribe(s.t);
  if (SSocios.NCompras == 0) {
    SSocios.NCompras = 1;
    SSocios.CSocios[0] = ComprasSocios{};
    Reescribe(s.t);
    s.CurrTopSocios = 0;
  } else if (pos >= SSocios.NCompras - 2) {
    ArribaPanel(s);
  }
  Reescribe(s.t);
  MuestraDatosComprasSocios(CurrSociosC);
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
  EditItemSocios(s.t.CurrCol, s.t.CurrCol >= 6 ? s.CurrTopSocios : s.t.CurrRow);
  pc::set_cursor(pc::Cursor::Hidden);
  Reescribe(s.t);
}

void ExtendidaSocios(Socios& s) {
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
      std::snprintf(buf, sizeof buf, " %04ld ", static_cast<long>(SSocios.NSocio));
      break;
    case 1:
      TablaDerecha(buf, SSocios.Nombre, sizeof SSocios.Nombre - 1, 15);
      break;
    case 2:
      TablaDerecha(buf, SSocios.Apellido, sizeof SSocios.Apellido - 1, 20);
      break;
    case 3:
      TablaDerecha(buf, SSocios.Direccion, sizeof SSocios.Direccion - 1, 25);
      break;
    case 4:
      std::snprintf(buf, sizeof buf, "%3d", SSocios.Num);
      break;
    case 5:
      TablaDerecha(buf, SSocios.Piso, sizeof SSocios.Piso - 1, 4);
      break;
    case 6: {
      const ComprasSocios& c = *Compra(linea);
      std::snprintf(buf, sizeof buf, " %02d-%02d-%02d ", c.dia, c.mes, AnoActual);
      break;
    }
    default: {
      char importe[11];
      TablaImporte(importe, Compra(linea)->Cantidad, 10);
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
      std::snprintf(buf, sizeof buf, "%02d%02d", c->dia, c->mes);
      numalp = 1, lmax = 4;
      break;
    default:
      std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(c->Cantidad));
      lmax = 6;
      break;
  }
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
  NSSocios->Nombre[0] = 0;
  NSSocios->Apellido[0] = 0;
  NSSocios->Direccion[0] = 0;
  NSSocios->Piso[0] = 0;
  NSSocios->NCompras = 1;
  for (ComprasSocios& c : NSSocios->CSocios) c = ComprasSocios{};
}

// ------------------------------------------------------- the members page

void MuestraDatosSocios(int32_t RowStart) { TablaMuestraPagina(kLibroSocios, RowStart); }

// ------------------------------------------------------ the purchases

void MuestraDatosComprasSocios(int RowStart) {
  const int n = NumCompras(SSocios);
  int r = 0;
  for (; r < kFilasC && RowStart + r < n; ++r) {
    MuestraSocios(6, r, 0);
    MuestraSocios(7, r, 0);
  }
  pc::textcolor(15);
  pc::textbackground(0);
  for (; r < kFilasC; ++r) {
    pc::gotoxy(1, r + kPrimeraFilaC);
    EscribeTexto(kFilaVaciaC, SIZE_MAX);
  }
}

int InsertaSocios(int pos) {
  const int n = NumCompras(SSocios);
  // Entry 239 has no entry after it, and a full table has no room.
  if (pos < 0 || pos >= n || pos > kMaxCompras - 2 || n >= kMaxCompras) return 1;
  SSocios.NCompras = static_cast<int16_t>(n + 1);
  for (int i = n; i > pos + 1; --i) SSocios.CSocios[i] = SSocios.CSocios[i - 1];
  SSocios.CSocios[pos + 1] = ComprasSocios{};
  return 0;
}

void EliminaCompraSocios(int pos) {
  const int n = NumCompras(SSocios);
  if (pos < 0 || pos >= n) return;
  for (int i = pos; i < n - 1; ++i) SSocios.CSocios[i] = SSocios.CSocios[i + 1];
  SSocios.NCompras = static_cast<int16_t>(n - 1);
}

int OrdenarComprasSocios() {
  Boton_Texto bt[4];
  Boton(bt[0], 32, 9, " &Fecha             ", 0, 0);
  Boton(bt[1], 32, 11, " &Cantidad          ", 0, 0);
  Boton(bt[2], 32, 13, " &InfoMundear       ", 0, 0);
  Boton(bt[3], 32, 15, " &Cancelar operacion", 0, 0);
  Optar(3, "Elija orden a seguir", nullptr);
  const int r = EligeOrden(bt);
  if (r <= 3) {
    OrdenaSocios = r + 3;
    // Order 6 has no key to sort by: the entries keep their order.
    if (OrdenaSocios != 6)
      std::qsort(SSocios.CSocios, static_cast<std::size_t>(NumCompras(SSocios)),
                 sizeof(ComprasSocios), ComparaRegistrosSocios);
  }
  Optar(3, nullptr);
  return r <= 3;
}

int ComparaRegistrosSocios(const void* A, const void* B) {
  const auto* a = static_cast<const INFO_SOCIOS*>(A);
  const auto* b = static_cast<const INFO_SOCIOS*>(B);
  const auto* ca = static_cast<const ComprasSocios*>(A);
  const auto* cb = static_cast<const ComprasSocios*>(B);
  switch (OrdenaSocios) {
    case 1:
      return Signo(a->NSocio, b->NSocio);
    case 2: {
      const int r = ComparaTexto(a->Nombre, b->Nombre, sizeof a->Nombre - 1);
      return r != 0 ? r : ComparaTexto(a->Apellido, b->Apellido, sizeof a->Apellido - 1);
    }
    case 3:
      return ComparaTexto(a->Direccion, b->Direccion, sizeof a->Direccion - 1);
    case 4: {
      const int r = Signo(ca->mes, cb->mes);
      return r != 0 ? r : Signo(ca->dia, cb->dia);
    }
    case 5:
      return Signo(ca->Cantidad, cb->Cantidad);
    default:
      return -1;
  }
}

// ------------------------------------------------------------ the search

void ObtenCoordenadasMatch(int Row, int16_t* X0, int16_t* Y0, int16_t* X1, int16_t* Y1) {
  static const int16_t kAncho[4] = {10, 15, 20, 20};
  if (Row < 0 || Row > 3) return;
  *X0 = 35;
  *Y0 = static_cast<int16_t>(9 + Row);
  *X1 = kAncho[Row];
  *Y1 = *Y0;
}

void MatchDrawSocios(int Row, const INFO_SOCIOS& MSocios, int como) {
  int16_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  ObtenCoordenadasMatch(Row, &X0, &Y0, &X1, &Y1);
  if (X1 == 0) return;
  char buf[pc::kCols + 1];
  switch (Row) {
    case 0:
      std::snprintf(buf, sizeof buf, " %9ld", static_cast<long>(MSocios.NSocio));
      break;
    case 1:
      std::snprintf(buf, sizeof buf, "%15.*s", Largo(MSocios.Nombre), MSocios.Nombre);
      break;
    case 2:
      std::snprintf(buf, sizeof buf, "%20.*s", Largo(MSocios.Apellido), MSocios.Apellido);
      break;
    default:
      std::snprintf(buf, sizeof buf, "%20.*s", 20, MSocios.Direccion);
      break;
  }
  Colores(como);
  pc::gotoxy(X0, Y0);
  EscribeCelda(buf, static_cast<int>(std::strlen(buf)));
}

void EditMatchSocios(int Row, INFO_SOCIOS* MSocios) {
  int16_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  ObtenCoordenadasMatch(Row, &X0, &Y0, &X1, &Y1);
  if (X1 == 0) return;
  char buf[81];
  int numalp = 0, lmax = 0;
  switch (Row) {
    case 0:
      std::snprintf(buf, sizeof buf, "%lu",
                    static_cast<unsigned long>(static_cast<uint32_t>(MSocios->NSocio)));
      numalp = 1, lmax = 9;
      break;
    case 1:
      Copia(buf, MSocios->Nombre);
      lmax = 15;
      break;
    case 2:
      Copia(buf, MSocios->Apellido);
      lmax = 20;
      break;
    default:
      Copia(buf, MSocios->Direccion);
      lmax = 20;
      break;
  }
  if (InputCadenaG(buf, numalp, lmax, Config.TxtBgN, Config.TxtFgN, X0, Y0, X1, Y1) == 256) return;
  // One criterion at a time: the field edited last.
  SociosNuevoRegistro(MSocios);
  switch (Row) {
    case 0:
      MSocios->NSocio = static_cast<int32_t>(std::strtol(buf, nullptr, 10));
      break;
    case 1:
      Guarda(MSocios->Nombre, buf);
      break;
    case 2:
      Guarda(MSocios->Apellido, buf);
      break;
    default:
      Guarda(MSocios->Direccion, buf);
      break;
  }
}

int ObtenMatchSocios(INFO_SOCIOS* MSocios) {
  Boton_Texto bt[2];
  Boton(bt[0], 22, 15, " &Aceptar ", 0, 30);  // Alt-A
  Boton(bt[1], 51, 15, " &Cancelar", 0, 46);  // Alt-C
  char lineas[4][36];
  const char* const kEtiquetas[4] = {"Nº Socio:"_cp, "Nombre:", "Apellido:", "Dirección:"_cp};
  for (int i = 0; i < 4; ++i) std::snprintf(lineas[i], sizeof lineas[i], "%-35s", kEtiquetas[i]);
  Optar(3, "Comando: Buscar", lineas[0], lineas[1], lineas[2], lineas[3], nullptr);
  SociosNuevoRegistro(MSocios);
  int Row = 0;
  int resultado = -1;
  while (resultado < 0) {
    MatchDrawSocios(Row, *MSocios, 1);
    int r = Funcion_Botones(5, 2, bt);
    MatchDrawSocios(Row, *MSocios, 0);
    switch (r) {
      case 1:
        resultado = 0;
        break;
      case 2:
        resultado = 1;
        break;
      case 0:
        VaciaTeclado();
        [[fallthrough]];
      case -2: {
        const int k = pc::getch();
        if (k == pc::key::kTab) {
          Row = (Row + 1) % 4;
          break;
        }
        if (k != pc::key::kEnter && k != pc::key::kEsc) pc::ungetch(k);
        EditMatchSocios(Row, MSocios);
        for (int i = 0; i < 4; ++i) MatchDrawSocios(i, *MSocios, 0);
        break;
      }
      case -1: {
        const int k = pc::getch();
        if (k == pc::key::kRight || k == pc::key::kDown) Row = (Row + 1) % 4;
        if (k == pc::key::kShiftTab || k == pc::key::kUp || k == pc::key::kLeft)
          Row = (Row + 3) % 4;
        break;
      }
      default:
        break;
    }
  }
  Optar(3, nullptr);
  return resultado;
}

int Match_Socios(const INFO_SOCIOS& A, const INFO_SOCIOS& B) {
  if (B.NSocio != 0) return A.NSocio == B.NSocio;
  if (B.Apellido[0])
    return EmpiezaPor(A.Apellido, sizeof A.Apellido - 1, B.Apellido, sizeof B.Apellido - 1);
  if (B.Nombre[0]) return EmpiezaPor(A.Nombre, sizeof A.Nombre - 1, B.Nombre, sizeof B.Nombre - 1);
  if (B.Direccion[0])
    return EmpiezaPor(A.Direccion, sizeof A.Direccion - 1, B.Direccion, sizeof B.Direccion - 1);
  return 0;
}

int BuscaSocios(signed char TipoBusqueda, signed char* CurrRow, int32_t* CurrSocios) {
  static INFO_SOCIOS MSocios;
  int32_t i;
  if (TipoBusqueda == 0) {
    if (ObtenMatchSocios(&MSocios)) return 0;
    i = 0;
  } else {
    i = *CurrRow + *CurrSocios + TipoBusqueda;
    if (i < 0 || i >= BSocios.Registros()) return 0;
  }
  Optar(3, "Comando: Buscar", "Ahora se inica", "la busqueda elegida", nullptr);
  bool hit = false;
  for (; i < BSocios.Registros(); ++i) {
    if (BSocios.LeeReg(&SSocios, i)) Error(3);
    if (Match_Socios(SSocios, MSocios)) {
      hit = true;
      break;
    }
  }
  Optar(3, nullptr);
  if (hit) {
    *CurrRow = 0;
    *CurrSocios = i;
    MuestraDatosSocios(i);
  } else {
    Optar(0, "Comando: Buscar", "No se encontró"_cp, "ninguna coincidencia", nullptr);
  }
  if (BSocios.LeeReg(&SSocios, *CurrRow + *CurrSocios)) Error(3);
  return hit;
}

// ------------------------------------------------ ordering and totals

void OrdenarSocios() {
  Boton_Texto bt[4];
  Boton(bt[0], 32, 9, " &Número de Socio   "_cp, 0, 0);
  Boton(bt[1], 32, 11, " &Nombre y Apellidos", 0, 0);
  Boton(bt[2], 32, 13, " &Dirección         "_cp, 0, 30);  // Alt-A
  Boton(bt[3], 32, 15, " &Cancelar operacion", 0, 46);     // Alt-C
  Optar(3, "Elija orden a seguir", nullptr);
  const int r = EligeOrden(bt);
  if (r <= 3) {
    OrdenaSocios = r;
    BSocios.SortReg(ComparaRegistrosSocios);
  }
  Optar(3, nullptr);
}

void RastreaFicheroSocios() {
  int32_t suma[12] = {};
  Optar(3, "Realizando rastreo...", "Esto puede tardar unos", "minutos, por favor, epere...",
        nullptr);
  const int n = NumCompras(SSocios);
  for (int i = 0; i < n; ++i) {
    const ComprasSocios& c = SSocios.CSocios[i];
    if (c.mes >= 1 && c.mes <= 12)
      suma[c.mes - 1] = static_cast<int32_t>(static_cast<uint32_t>(suma[c.mes - 1]) +
                                             static_cast<uint32_t>(c.Cantidad));
  }
  char lineas[6][81];
  LineasMeses(suma, lineas);
  Optar(3, nullptr);
  Optar(0, "Ratreo concluido", lineas[0], lineas[1], lineas[2], lineas[3], lineas[4], lineas[5],
        nullptr);
  VaciaTeclado();
}

// ------------------------------------------------------------ the screen

void GestionSocios() {
  Boton_Texto BT[9];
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
  std::snprintf(buffer, sizeof buffer, "Socios.%03d", AnoActual);
  Socios s;
  Tabla& t = s.t;
  TablaEntrada(t, buffer);
  ReiniciaPanel(s);

  while (!t.salir) {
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
        if (BuscaSocios(static_cast<signed char>(t.BPush - 5), &t.CurrRow, &t.inicio))
          ReiniciaPanel(s);
        break;
      case 7:
        if (s.ConmutarSocios) {
          if (OrdenarComprasSocios()) Reescribe(t);
          MuestraDatosComprasSocios(CurrSociosC);
        } else {
          OrdenarSocios();
          TablaTrasOrdenar(t);
          ReiniciaPanel(s);
        }
        break;
      case 8:
        s.ConmutarSocios = !s.ConmutarSocios;
        t.CurrCol = static_cast<signed char>(s.ConmutarSocios ? 6 : 0);
        break;
      case 9:
        RastreaFicheroSocios();
        break;
      default:
        VaciaTeclado();
        break;
    }
  }
  BSocios.CerrarReg();
}
