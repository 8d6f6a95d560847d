// The purchases panel of the members screen: the cursor member's purchases,
// six to a page, their moves, their insertion and their deletion.
#include <cstdint>

#include "kit/caja.h"
#include "kit/campo.h"
#include "pc/pc.h"
#include "socios.h"
#include "socios_interno.h"

// Added to CurrTopSocios this gives the index of the cursor purchase in CSocios; the moves below
// keep that sum inside the entries in use.
int CurrSociosC = 0;

using socios_interno::kFilasC;
using socios_interno::kMaxCompras;
using socios_interno::kPrimeraFilaC;
using socios_interno::NumCompras;
using socios_interno::Reescribe;
using socios_interno::Socios;

namespace {

const char* const kFilaVaciaC = "│          │             │"_cp;

// Within a page only the row changes and nothing is redrawn. From the top row it turns back a page
// and lands on the bottom row: start 6, row 0 becomes start 0, row 5, that is, entry 5 after entry
// 6.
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
  // Does not draw; the callers do so once the start is settled. With 8 entries, start 6 and row 0,
  // the start rises to 12 and then falls to 7, the last entry.
  const int n = NumCompras(SSocios);
  CurrSociosC += kFilasC;
  while (CurrSociosC + s.CurrTopSocios >= n && CurrSociosC > 0) --CurrSociosC;
}

}  // namespace

namespace socios_interno {

int NumCompras(const INFO_SOCIOS& s) { return ComprasEnUso(s); }

void ReiniciaPanel(Socios& s) {
  s.CurrTopSocios = 0;
  // NumCompras is at least 1, so the start cannot be negative. With 12 purchases the page starts
  // at entry 11 and the rows below it are blank.
  CurrSociosC = NumCompras(SSocios) - 1;
  MuestraDatosComprasSocios(CurrSociosC);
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
          // Leaving the bottom row opens the next page at its top: start 0, row 5 becomes start 6,
          // row 0.
          s.CurrTopSocios = 0;
          CurrSociosC += kFilasC;
          MuestraDatosComprasSocios(CurrSociosC);
        }
      }
      break;
    case pc::key::kPgUp:
      // The cursor goes to the bottom row, then climbs if the page is shorter than that. With 12
      // entries, start 11 becomes 5 and the cursor is on entry 10.
      s.CurrTopSocios = kFilasC - 1;
      CurrSociosC -= kFilasC;
      if (CurrSociosC < 0) CurrSociosC = 0;
      while (CurrSociosC + s.CurrTopSocios >= n && s.CurrTopSocios > 0) --s.CurrTopSocios;
      MuestraDatosComprasSocios(CurrSociosC);
      break;
    case pc::key::kPgDn:
      // The row must be reset first, since AdelantaPanel limits the page start by the entry under
      // the cursor.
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

void InsertaCompra(Socios& s) {
  // A refusal leaves the record unchanged, so there is nothing to write or redraw.
  if (InsertaSocios(CurrSociosC + s.CurrTopSocios)) return;
  if (s.CurrTopSocios < kFilasC - 1) {
    ++s.CurrTopSocios;
  } else {
    s.CurrTopSocios = 0;
    // The new entry follows the bottom row, so it is the first of the next page. InsertaSocios has
    // already raised the count, which lets the page start reach it.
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
  // Tests the stored count because NumCompras would report 1 even for an emptied list. The screen
  // relies on there being an entry under the cursor, so a blank one is put back and written.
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

}  // namespace socios_interno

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
  // r carries on from the loop above, so the rows past the last purchase are overwritten and no
  // earlier page shows through.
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
  // Copies from the end downwards so that no entry is overwritten before it has moved. With n 5
  // and pos 2, entries 4 and 3 move to 5 and 4, and the blank goes into 3. Only the working record
  // changes; the caller writes it back.
  for (int i = n; i > pos + 1; --i) SSocios.CSocios[i] = SSocios.CSocios[i - 1];
  SSocios.CSocios[pos + 1] = ComprasSocios{};
  return 0;
}

void EliminaCompraSocios(int pos) {
  const int n = NumCompras(SSocios);
  if (pos < 0 || pos >= n) return;
  // Closes the gap from pos upwards. The old last slot keeps its bytes, but the lowered count puts
  // it out of use.
  for (int i = pos; i < n - 1; ++i) SSocios.CSocios[i] = SSocios.CSocios[i + 1];
  SSocios.NCompras = static_cast<int16_t>(n - 1);
}
