// The button bar: its buttons drawn normal or pressed, and the wait for a
// click on a button, its hot key or any other key.
#include "kit/botones.h"

#include <cstdio>
#include <cstring>

#include "botones_interno.h"
#include "kit/raton.h"
#include "kit/texto.h"
#include "pc/pc.h"

namespace {

// The caption from `i`, with its hot letter in red, as one face.
void DibujaCara(const Boton_Texto& b) {
  int L = static_cast<int>(std::strlen(b.Texto));
  for (int i = 0; i <= L; ++i) {
    if (b.Texto[i] == '&' && i < L) {
      ++i;
      pc::textcolor(4);
      pc::putch_glyph(static_cast<uint8_t>(b.Texto[i]));
      pc::textcolor(0);
    } else {
      pc::putch_glyph(i == L ? ' ' : static_cast<uint8_t>(b.Texto[i]));
    }
  }
}

void DibujaNormal(const Boton_Texto& b) {
  int L = static_cast<int>(std::strlen(b.Texto));
  pc::textcolor(0);
  pc::textbackground(11);
  pc::gotoxy(b.x, b.y);
  DibujaCara(b);
  pc::textbackground(7);
  if (b.x + L <= pc::kCols) {
    pc::gotoxy(b.x + L, b.y);
    pc::putch_glyph(223);
  }
  if (b.y < pc::kRows) {
    pc::gotoxy(b.x + 1, b.y + 1);
    for (int i = 0; i < L && b.x + 1 + i <= pc::kCols; ++i) pc::putch_glyph(220);
  }
}

void DibujaPulsado(const Boton_Texto& b) {
  int L = static_cast<int>(std::strlen(b.Texto));
  pc::gotoxy(b.x, b.y);
  pc::textbackground(0);
  for (int i = 0; i <= L && b.x + i <= pc::kCols; ++i) pc::putch_glyph(' ');
  pc::textbackground(11);
  pc::textcolor(0);
  if (b.y < pc::kRows) {
    pc::gotoxy(b.x + 1, b.y + 1);
    DibujaCara(b);
  }
}

}  // namespace

namespace botones_interno {

// Shows a button chosen by a key pressed for 150 ms.
void Pulsa(const Boton_Texto& b) {
  DibujaPulsado(b);
  pc::delay(150);
  DibujaNormal(b);
}

}  // namespace botones_interno

using botones_interno::Pulsa;

namespace {

int BuscaEntrada(int nBotones, Boton_Texto* bt) {
  if (pc::key_waiting()) {
    int k = Mayuscula(pc::getch());
    int r = -2;
    if (k == 0) {
      k = Mayuscula(pc::getch());
      r = -1;
    }
    for (int i = 0; i < nBotones && r < 0; ++i) {
      bool hit = r == -2 ? bt[i].ID_T1 == k : (bt[i].ID_T1 == 0 && bt[i].ID_T2 == k);
      if (hit) {
        r = i + 1;
        Pulsa(bt[i]);
      }
    }
    if (r < 0) pc::ungetch(k);
    return r;
  }
  if (RATON) {
    int r = 0;
    int px = x_raton + 1, py = y_raton + 1;
    for (int i = 0; i < nBotones && r == 0; ++i) {
      int L = static_cast<int>(std::strlen(bt[i].Texto));
      if (bt[i].x <= px && px <= bt[i].x + L - 1 && py == bt[i].y) {
        r = i + 1;
        DibujaPulsado(bt[i]);
        activa_raton();
        espera_soltar();
        desactiva_raton();
        DibujaNormal(bt[i]);
      }
    }
    return r;
  }
  return -1;
}

}  // namespace

int Funcion_Botones(int Funcion, int nBotones, Boton_Texto* bt) {
  switch (Funcion) {
    case 1:
      DibujaNormal(bt[nBotones]);
      return 0;
    case 2:
      DibujaPulsado(bt[nBotones]);
      return 0;
    case 3:
      for (int i = 0; i < nBotones; ++i) DibujaNormal(bt[i]);
      return -1;
    case 4:
      return BuscaEntrada(nBotones, bt);
    case 5: {
      Funcion_Botones(3, nBotones, bt);
      int r;
      for (;;) {
        if (RATON) {
          activa_raton();
          espera_pulsar();
          desactiva_raton();
        } else {
          espera_tecla();
        }
        r = BuscaEntrada(nBotones, bt);
        if (r != 0 || pc::key_waiting()) break;
        // A click beside every button: wait for its release (or a key)
        // before looking for the next press.
        while (!pc::key_waiting() && (pc::mouse_read().buttons & 3)) pc::wait_input();
      }
      return r;
    }
    default:
      return -1;
  }
}

void Boton(Boton_Texto& b, int x, int y, const char* texto, int id1, int id2) {
  b.x = static_cast<char>(x);
  b.y = static_cast<char>(y);
  std::snprintf(b.Texto, sizeof b.Texto, "%s", texto);
  b.ID_T1 = static_cast<int16_t>(id1);
  b.ID_T2 = static_cast<int16_t>(id2);
}
