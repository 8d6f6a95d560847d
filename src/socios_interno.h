// What the files of the members screen (socios.cpp, socios_compras.cpp,
// socios_busca.cpp, socios_orden.cpp) share among themselves only.
#pragma once

#include <cstddef>
#include <cstring>

#include "kit/tabla.h"
#include "libros/libros.h"

namespace socios_interno {

constexpr int kFilasC = 6;        // rows of the purchases panel
constexpr int kPrimeraFilaC = 3;  // screen line of the panel's first row
constexpr int kMaxCompras = 240;

// The members table as the common model sees it (socios.cpp).
extern const TablaLibro kLibroSocios;

// The screen's state beside the members table's: the focus and the panel's
// cursor row (the panel's page start is CurrSociosC).
struct Socios {
  Tabla t{&kLibroSocios};
  int ConmutarSocios = 0;  // 0 members table, 1 purchases panel
  int CurrTopSocios = 0;   // 0..5
};

// ---- socios.cpp

// Exactly `ancho` cells of s (blank-padded) at the cursor, as glyphs.
void EscribeCelda(const char* s, int ancho);

// The working record written back as the cursor member (error 4).
void Reescribe(const Tabla& t);

// ---- socios_compras.cpp

// The number of purchase entries in use, kept within 1..240 whatever the
// record holds.
int NumCompras(const INFO_SOCIOS& s);

// The panel on the cursor member's last purchase.
void ReiniciaPanel(Socios& s);

// The panel's vertical moves: Up, Down, PgUp, PgDn, Home and End.
void MuevePanel(Socios& s, int scan);

// A blank purchase after the cursor purchase; the cursor moves onto it.
void InsertaCompra(Socios& s);

// Asks, then deletes the cursor purchase; an emptied list keeps one blank
// purchase.
void EliminaCompra(Socios& s);

// ---- the text fields of a member, edited in a NUL-terminated buffer

// The length of a text field that may lack its NUL.
template <std::size_t N>
int Largo(const dos::Texto437<N>& campo) {
  return static_cast<int>(strnlen(campo.Bytes(), N - 1));
}

// Copies a text field (at most its capacity) into a NUL-terminated buffer.
template <std::size_t N>
void Copia(char* buf, const dos::Texto437<N>& campo) {
  const int n = Largo(campo);
  std::memcpy(buf, campo.Bytes(), static_cast<std::size_t>(n));
  buf[n] = 0;
}

// Stores an accepted text (the input field's code page 437 bytes) into a
// field; the bytes after its NUL stay.
template <std::size_t N>
void Guarda(dos::Texto437<N>& campo, const char* buf) {
  std::size_t n = std::strlen(buf);
  if (n > N - 1) n = N - 1;
  std::memcpy(campo.Bytes(), buf, n);
  campo.Bytes()[n] = 0;
}

}  // namespace socios_interno
