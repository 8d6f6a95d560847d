// The sort-order dialog: four buttons, chosen by the mouse, a hot key, a
// digit, a red letter or Escape; and the sort it leads to.
#include "kit/dialogo_orden.h"

#include <cstring>

#include "bdatos/bdatos.h"
#include "botones_interno.h"
#include "kit/botones.h"
#include "kit/copia.h"
#include "kit/error.h"
#include "kit/texto.h"
#include "pc/pc.h"

using botones_interno::Pulsa;

int EligeOrden(Boton_Texto* bt) {
  for (;;) {
    int r = Funcion_Botones(5, 4, bt);
    if (r >= 1 && r <= 4) return r;
    int elegido = 0;
    if (r == -2) {
      int k = pc::getch();
      if (k >= '1' && k <= '4') {
        elegido = k - '0';
      } else if (k == pc::key::kEsc) {
        elegido = 4;
      } else {
        for (int i = 0; i < 4 && !elegido; ++i) {
          const char* amp = std::strchr(bt[i].Texto, '&');
          if (amp && Mayuscula(static_cast<unsigned char>(amp[1])) == k) elegido = i + 1;
        }
      }
    } else if (r == -1) {
      pc::getch();
    }
    if (elegido) {
      Pulsa(bt[elegido - 1]);
      return elegido;
    }
    pc::flush_keys();
  }
}

void OrdenaLibro(BDatos& bd, int (*fcmp)(const void*, const void*)) {
  if (bd.Registros() < 2) return;
  CopiaAntesDeCambiar(bd);
  if (bd.SortReg(fcmp)) Error(4);
}
