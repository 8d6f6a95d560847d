// The message box: a message, a question to accept or cancel, or a box left
// standing under a form; and the box of twelve monthly totals.
#include "kit/caja.h"

#include <cassert>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "kit/botones.h"
#include "kit/campo.h"
#include "kit/formato.h"
#include "kit/raton.h"
#include "pc/pc.h"

namespace {

constexpr int kIzq = 21, kArriba = 5, kDer = 63, kAbajo = 17;
constexpr int kAncho = kDer - kIzq - 1;     // 41 cells inside the frame
constexpr int kMaxLineas = kAbajo - 1 - 8;  // rows 9 to 16

uint8_t Memoria = 0;  // 1 while a box stands and fondo holds what is under it
// Sized for both edge columns and rows, 43 by 13 cells.
pc::Cell fondo[(kDer - kIzq + 1) * (kAbajo - kArriba + 1)];

void Quita() {
  pc::restore_rect(kIzq, kArriba, kDer, kAbajo, fondo);
  Memoria = 0;
}

// The row is not NUL-terminated, so its length goes with it.
void Marco(int y, char izq, char medio, char der) {
  char fila[kAncho + 2];
  fila[0] = izq;
  std::memset(fila + 1, medio, kAncho);
  fila[kAncho + 1] = der;
  pc::gotoxy(kIzq, y);
  pc::put_glyphs(fila, sizeof fila);
}

void Centrada(const char* s, int y) {
  std::size_t n = std::strlen(s);
  assert(n <= static_cast<std::size_t>(kAncho) && "a line of the box holds 41 characters");
  if (n > static_cast<std::size_t>(kAncho)) n = kAncho;
  // An odd gap puts the spare blank on the left: 40 characters start at column 23 and end at 62,
  // while 41 start at 22 and fill the row.
  pc::gotoxy(kIzq + 1 + (42 - static_cast<int>(n)) / 2, y);
  pc::put_glyphs(s, n);
}

}  // namespace

int OptarTextos(int optar, ...) {
  Boton_Texto bt[2] = {};
  bt[0].x = 22;
  bt[0].y = 15;
  std::strcpy(bt[0].Texto, " &Aceptar ");
  bt[0].ID_T2 = 30;  // Alt-A
  bt[1].x = 51;
  bt[1].y = 15;
  std::strcpy(bt[1].Texto, " &Cancelar");
  bt[1].ID_T2 = 46;  // Alt-C
  int result = 0;

  // The old box goes before the screen is saved again; otherwise fondo would take in that box and
  // lose the form under it.
  if (Memoria == 1) {
    Quita();
    if (optar == 3) return 0;
  }

  pc::save_rect(kIzq, kArriba, kDer, kAbajo, fondo);
  Memoria = 1;

  pc::textcolor(3);
  pc::textbackground(0);
  Marco(5, '\xDA', '\xC4', '\xBF');
  Marco(6, '\xB3', ' ', '\xB3');
  Marco(7, '\xC3', '\xC4', '\xB4');
  for (int y = 8; y <= 16; ++y) Marco(y, '\xB3', ' ', '\xB3');
  Marco(17, '\xC0', '\xC4', '\xD9');

  pc::textcolor(4);
  va_list ap;
  va_start(ap, optar);
  // A null title ends the list at once and leaves the frame empty.
  if (const char* titulo = va_arg(ap, const char*)) {
    Centrada(titulo, 6);
    for (int k = 1;; ++k) {
      const char* linea = va_arg(ap, const char*);
      if (linea == nullptr) break;
      // A question stops at row 14 (8 + 6), above its buttons on row 15.
      assert(k <= (optar == 1 ? 6 : kMaxLineas) && "too many lines for the box");
      if (k > kMaxLineas) continue;
      Centrada(linea, 8 + k);
    }
  }
  va_end(ap);

  // Memoria stays 1, so the next call restores the screen from fondo.
  if (optar == 3) return 0;

  // Keys typed before the box appeared must not answer it.
  VaciaTeclado();
  if (optar == 1) {
    for (;;) {
      const int r = Funcion_Botones(5, 2, bt);
      if (r == 1 || r == 2) {
        result = r == 1 ? 1 : 0;
        break;
      }
      // No button was chosen: pending keys are dropped and the question stays open.
      if (r == -2 || r == -1 || r == 0) VaciaTeclado();
    }
  } else if (RATON != 0) {
    espera_pulsar();
    espera_soltar();
  } else {
    espera_tecla();
  }

  Quita();
  return result;
}

void AvisoLibroEnUso() {
  Optar(0, "ATENCION", "Este libro está abierto"_cp, "en otro programa", nullptr);
  // Drops the key that closed the box, which espera_tecla leaves waiting.
  VaciaTeclado();
}

void MuestraMeses(const char* titulo, const int32_t total[12]) {
  char lineas[6][81];
  LineasMeses(total, lineas);
  // With no box standing this draws an empty one, which the next call removes.
  Optar(3, nullptr);
  Optar(0, titulo, lineas[0], lineas[1], lineas[2], lineas[3], lineas[4], lineas[5], nullptr);
  VaciaTeclado();
}
