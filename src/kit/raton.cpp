// The mouse: the driver's presence, the pointer's cell at the last press,
// and the waits for a press, a release or a key.
#include "kit/raton.h"

#include "pc/pc.h"

int16_t RATON = 1;
int16_t x_raton = 0, y_raton = 0;

void inicializa_raton_texto() {
  if (!pc::mouse_present()) {
    RATON = 0;
    return;
  }
  activa_raton();
}

void activa_raton() {
  if (RATON) pc::mouse_pointer(true);
}

void desactiva_raton() {
  if (RATON) pc::mouse_pointer(false);
}

void espera_pulsar() {
  for (;;) {
    if (pc::key_waiting()) return;
    bool nuevo = pc::mouse_queued();
    pc::MouseState st = pc::mouse_read();
    x_raton = static_cast<int16_t>(st.col);
    y_raton = static_cast<int16_t>(st.row);
    if (st.buttons & 3) return;
    if (!nuevo) pc::wait_input();
  }
}

void espera_soltar() {
  while (pc::mouse_read().buttons & 3) pc::wait_mouse();
}

void espera_tecla() {
  while (!pc::key_waiting()) {
    if (pc::mouse_queued())
      pc::mouse_read();  // no driver: clicks mean nothing
    else
      pc::wait_input();
  }
}
