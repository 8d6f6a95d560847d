// The record table screen shared by the books.
#include "kit/tabla.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bdatos/bdatos.h"
#include "kit/botones.h"
#include "kit/caja.h"
#include "kit/campo.h"
#include "kit/config.h"
#include "kit/copia.h"
#include "kit/error.h"
#include "kit/formato.h"
#include "pc/pc.h"

namespace {

// Runs an editable table over a book's record file. The entry function opens the file and draws
// the first page, the loop hands each result of the button bar to a function that edits, moves,
// inserts, deletes or sorts, and leaving closes the file. Page start plus cursor row is the record
// number they share. Drawing a page reads its records into the one working record, so a redraw has
// to be followed by a read of the cursor record before a cell is highlighted, edited or written.
int32_t Cuenta(const Tabla& t) { return t.L->bd->Registros(); }

// Moves the cursor one page forward from page row 0 of the next page, then
// back to the last record while it stands past the end.
void AdelantaPagina(Tabla& t) {
  const int64_t cuenta = Cuenta(t);
  // Summed in 64 bits, as a page start near the 32-bit limit plus N would overflow. With 10
  // records, N 18, start 0 and row 0, the start goes to 18 and steps back to 9, the last record.
  int64_t inicio = static_cast<int64_t>(t.inicio) + t.L->N;
  while (inicio + t.CurrRow >= cuenta && inicio > 0) --inicio;
  t.inicio = static_cast<int32_t>(inicio);
}

}  // namespace

// ------------------------------------------------------------- entry, loop

bool TablaEntrada(Tabla& t, const char* fichero) {
  const TablaLibro& L = *t.L;
  if (L.bd->AbrirReg(fichero, L.tamano)) {
    if (!L.bd->AbiertoEnOtro()) Error(L.errorAbrir);
    AvisoLibroEnUso();
    return false;
  }
  CopiaLibroAbierto(*L.bd, fichero);
  // The table needs a record under its cursor, so an empty file gets a blank one before anything
  // is read; TablaBorra keeps the same rule.
  if (L.bd->Registros() == 0) {
    L.NuevoRegistro(L.registro);
    if (L.bd->InsReg(L.registro, L.bd->Registros(), 1)) Error(L.errorInicial);
  }
  t.inicio = 0;
  t.CurrRow = 0;
  L.MuestraDatos(0);
  if (L.bd->LeeReg(L.registro, 0)) Error(L.errorLeer);
  t.CurrCol = 0;
  t.BPush = 0;
  t.salir = false;
  return true;
}

void TablaBucle(Tabla& t, Boton_Texto* bt, int nBotones) {
  const TablaLibro& L = *t.L;
  while (!t.salir) {
    L.Muestra(t.CurrCol, t.CurrRow, 1);
    t.BPush = static_cast<int16_t>(Funcion_Botones(5, nBotones, bt));
    // The highlight goes before the result is handled, since the handlers change the row and
    // column and the old cell would stay lit.
    L.Muestra(t.CurrCol, t.CurrRow, 0);
    // -2 is a plain key, -1 an extended one. The tests for b >= 2 keep a result of 0 from matching
    // a button the book lacks, whose number is 0.
    const int b = t.BPush;
    if (b == -2) {
      TablaTecla(t);
    } else if (b == -1) {
      TablaExtendida(t);
    } else if (b == 1) {
      t.salir = true;
    } else if (b >= 2 && b == L.botonInsertar) {
      TablaInserta(t);
    } else if (b >= 2 && b == L.botonBorrar) {
      TablaBorra(t);
    } else if (b >= 2 && b == L.botonOrdenar) {
      if (L.Ordenar) L.Ordenar();
      TablaTrasOrdenar(t);
    } else if (b >= 2 && b == L.botonImprimir) {
      if (L.Imprimir) {
        L.Imprimir();
        TablaRecarga(t);  // the listing read the whole book
      }
    } else if (b < 2 || !L.Boton || !L.Boton(t, b)) {
      VaciaTeclado();
    }
  }
  TablaCierra(L);
}

void TablaCierra(const TablaLibro& L) {
  // Cleared first, so that a non-zero value afterwards comes from this close and not from an
  // earlier operation.
  L.bd->lError = 0;
  L.bd->CerrarReg();
  if (L.bd->lError != 0) Error(L.errorEscribir);
}

void TablaRecarga(Tabla& t) {
  if (t.L->bd->LeeReg(t.L->registro, TablaRegistro(t))) Error(t.L->errorLeer);
}

void TablaRedibuja(const Tabla& t) { t.L->MuestraDatos(t.inicio); }

// ------------------------------------------------------------------- keys

void TablaTecla(Tabla& t) {
  const TablaLibro& L = *t.L;
  const int k = pc::getch();
  if (k == pc::key::kTab) {
    TablaMueve(t, pc::key::kRight);
    VaciaTeclado();
    return;
  }
  // Enter and Escape only open the editor; any other key goes back so that the editor takes it as
  // its first input.
  if (k != pc::key::kEnter && k != pc::key::kEsc) pc::ungetch(k);
  L.EditItem(t.CurrCol, t.CurrRow);
  pc::set_cursor(pc::Cursor::Hidden);
  CopiaAntesDeCambiar(*L.bd);
  if (L.bd->EscribeReg(L.registro, TablaRegistro(t))) Error(L.errorEscribir);
  if (L.vaciaTrasEdicion) VaciaTeclado();
}

void TablaExtendida(Tabla& t) {
  const int scan = pc::getch();
  if (!(t.L->Extendida && t.L->Extendida(t, scan))) TablaMueve(t, scan);
  if (t.L->vaciaTrasExtendida) VaciaTeclado();
}

void TablaArriba(Tabla& t) {
  if (TablaRegistro(t) > 0) {
    if (t.CurrRow > 0)
      --t.CurrRow;
    else
      TablaPaginaAtras(t);
  }
  TablaRecarga(t);
}

void TablaAbajo(Tabla& t) {
  if (TablaRegistro(t) < Cuenta(t) - 1) {
    if (t.CurrRow < t.L->N - 1)
      ++t.CurrRow;
    else
      TablaPaginaAdelante(t);
  }
  TablaRecarga(t);
}

bool TablaMueve(Tabla& t, int scan) {
  const TablaLibro& L = *t.L;
  namespace k = pc::key;
  switch (scan) {
    case k::kRight:
      // Columns wrap, with M 4 from 3 to 0, and need no reload because the record stays the same.
      t.CurrCol = static_cast<signed char>(t.CurrCol + 1 >= L.M ? 0 : t.CurrCol + 1);
      return true;
    case k::kLeft:
    case k::kShiftTab:
      t.CurrCol = static_cast<signed char>(t.CurrCol == 0 ? L.M - 1 : t.CurrCol - 1);
      return true;
    case k::kUp:
      TablaArriba(t);
      return true;
    case k::kDown:
      TablaAbajo(t);
      return true;
    case k::kPgUp:
      TablaPaginaAtras(t);
      TablaRecarga(t);
      return true;
    case k::kPgDn:
      TablaPaginaAdelante(t);
      TablaRecarga(t);
      return true;
    case k::kHome:
      t.CurrRow = 0;
      if (t.inicio != 0) {
        t.inicio = 0;
        TablaRedibuja(t);
      }
      TablaRecarga(t);
      return true;
    case k::kEnd: {
      const int32_t cuenta = Cuenta(t);
      t.CurrRow = 0;
      // With fewer than N records the difference is negative and cannot equal the page start, so
      // the branch runs and sets the row: 5 records with N 18 give start 0, row 4. With 40 records
      // the start is 22 and the cursor stands on row 0.
      if (t.inicio != cuenta - L.N) {
        t.inicio = cuenta - L.N;
        if (t.inicio < 0) {
          t.inicio = 0;
          t.CurrRow = static_cast<signed char>(cuenta - 1);
        }
        TablaRedibuja(t);
      }
      TablaRecarga(t);
      return true;
    }
    default:
      return false;
  }
}

void TablaPaginaAtras(Tabla& t) {
  const int32_t cuenta = Cuenta(t);
  // The cursor goes to the bottom row and then climbs while it stands past the last record: start
  // 0 with 5 records and N 18 ends on row 4.
  t.CurrRow = static_cast<signed char>(t.L->N - 1);
  t.inicio = t.inicio > t.L->N ? t.inicio - t.L->N : 0;
  while (static_cast<int64_t>(t.inicio) + t.CurrRow >= cuenta && t.CurrRow > 0) --t.CurrRow;
  TablaRedibuja(t);
}

void TablaPaginaAdelante(Tabla& t) {
  t.CurrRow = 0;
  AdelantaPagina(t);
  TablaRedibuja(t);
}

// ------------------------------------------------------ insert and delete

void TablaInserta(Tabla& t) {
  const TablaLibro& L = *t.L;
  L.NuevoRegistro(L.registro);
  CopiaAntesDeCambiar(*L.bd);
  if (L.bd->InsReg(L.registro, TablaRegistro(t), 1)) Error(L.errorInsertar);
  if (TablaRegistro(t) < Cuenta(t) - 1) {
    if (t.CurrRow < L.N - 1) {
      ++t.CurrRow;
    } else {
      t.CurrRow = 0;
      AdelantaPagina(t);
    }
  }
  TablaRedibuja(t);
  TablaRecarga(t);
}

void TablaBorra(Tabla& t) {
  const TablaLibro& L = *t.L;
  VaciaTeclado();
  if (!Optar(1, "ATENCION", L.lineaBorrar, "confirme eliminacion", nullptr)) return;
  CopiaAntesDeCambiar(*L.bd);
  if (L.bd->DelReg(TablaRegistro(t))) Error(L.errorBorrar);
  if (Cuenta(t) == 0) {
    L.NuevoRegistro(L.registro);
    if (L.bd->InsReg(L.registro, 0, 1)) Error(L.errorInsertar);
    t.CurrRow = 0;
  } else if (TablaRegistro(t) >= Cuenta(t) - 2) {
    TablaArriba(t);
  }
  TablaRedibuja(t);
  TablaRecarga(t);
}

void TablaTrasOrdenar(Tabla& t) {
  t.inicio = 0;
  t.CurrRow = 0;
  TablaRedibuja(t);
  if (t.L->bd->LeeReg(t.L->registro, 0)) Error(t.L->errorLeer);
  t.CurrCol = 0;
}

// ---------------------------------------------------------------- helpers

void TablaMuestraPagina(const TablaLibro& L, int32_t inicio) {
  int fila = 0;
  for (; fila < L.N && int64_t{inicio} + fila < L.bd->Registros(); ++fila) {
    if (L.bd->LeeReg(L.registro, inicio + fila)) Error(L.errorLeer);
    for (int col = 0; col < L.M; ++col) L.Muestra(static_cast<char>(col), fila, 0);
  }
  // Rows past the last record are painted too, or they would keep the cells of a fuller page shown
  // before.
  for (; fila < L.N; ++fila) {
    pc::textcolor(15);
    pc::textbackground(0);
    L.FilaVacia(fila);
  }
}

void TablaCelda(int x, int y, char como, const char* texto, std::size_t n, int ancho) {
  // Tested before the casts to size_t, where a negative width would become a huge length.
  if (ancho <= 0) return;
  char linea[pc::kCols + 1];
  if (ancho > pc::kCols) ancho = pc::kCols;
  std::size_t len = strnlen(texto, n);
  if (len > static_cast<std::size_t>(ancho)) len = static_cast<std::size_t>(ancho);
  std::memset(linea, ' ', static_cast<std::size_t>(ancho));
  std::memcpy(linea, texto, len);
  linea[ancho] = 0;
  if (como) {
    pc::textcolor(Config.TxtFgI);
    pc::textbackground(Config.TxtBgI);
  } else {
    pc::textcolor(Config.TxtFgN);
    pc::textbackground(Config.TxtBgN);
  }
  pc::gotoxy(x, y);
  EscribeTexto(linea, static_cast<std::size_t>(ancho));
}

void TablaDerecha(char* out, const char* s, std::size_t n, int ancho) {
  std::size_t len = strnlen(s, n);
  if (len > static_cast<std::size_t>(ancho)) len = static_cast<std::size_t>(ancho);
  const std::size_t blancos = static_cast<std::size_t>(ancho) - len;
  std::memset(out, ' ', blancos);
  std::memcpy(out + blancos, s, len);
  out[ancho] = 0;
}

void TablaImporte(char* out, long valor, int ancho) {
  char texto[24];
  formatea_long(valor, texto);
  // In 9 cells -1234567 does not fit as -1.234.567, which takes 10, so it is written as -1234567.
  // If that is too long as well, asterisks fill the cell, because cut digits would read as another
  // amount.
  if (std::strlen(texto) > static_cast<std::size_t>(ancho))
    std::snprintf(texto, sizeof texto, "%ld", static_cast<long>(static_cast<int32_t>(valor)));
  if (std::strlen(texto) > static_cast<std::size_t>(ancho)) {
    std::memset(out, '*', static_cast<std::size_t>(ancho));
    out[ancho] = 0;
    return;
  }
  TablaDerecha(out, texto, sizeof texto, ancho);
}

long TablaValor(const char* s) {
  // A point ends the number, so "2.500" gives 2 and callers must pass digits without points.
  // strtol saturates at the limits of long, which may be wider than 32 bits, hence the clamp:
  // "3000000000" gives 2147483647.
  long v = std::strtol(s, nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return v;
}
