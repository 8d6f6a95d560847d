// Start-up, the main menu, the mouse and the button bar.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bdatos_io.h"
#include "torvenia.h"

// Draws the text buttons, turns keys and clicks into button numbers, and starts the program.
// Screens fill their buttons with Boton and call Funcion_Botones(5, ...), which waits for input
// and has BuscaEntrada resolve it: a number from 1 for a button, or -2 or -1 for a plain or
// extended key put back for the caller. RATON selects the wait with or without a mouse.
// PideAnoActual must run before the menu, since the members file is named after AnoActual, and
// PasaAno may first have to build that file.
int16_t AnoActual = 0;
int16_t RATON = 1;
int16_t x_raton = 0, y_raton = 0;

// ------------------------------------------------------------------ mouse

void inicializa_raton_texto() {
  // RATON starts as 1; clearing it here turns the pointer calls into no-ops and makes
  // Funcion_Botones wait for the keyboard alone.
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
    // Noted before the read: if an event was queued the loop goes round at once for the next one,
    // and it sleeps only when there was none.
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

// ------------------------------------------------------------- button bar

namespace {

// The caption from `i`, with its hot letter in red, as one face.
void DibujaCara(const Boton_Texto& b) {
  int L = static_cast<int>(std::strlen(b.Texto));
  // The loop runs one step past the text to add a blank, which makes up for the undrawn '&'. A
  // caption of 10 bytes such as " &Aceptar " thus fills exactly 10 cells, the width that the
  // shadow and the click test count on.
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
  // The shadow is one cell to the right and a line below, shifted by one. A 10-byte caption at
  // column 22 has its face on 22 to 31, and its shadow on 32 and, below, on 23 to 32. Parts beyond
  // the screen are skipped.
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
  // Wipes the face and its right shadow, L + 1 cells. The face then goes over the lower shadow, so
  // DibujaNormal can later cover it exactly.
  for (int i = 0; i <= L && b.x + i <= pc::kCols; ++i) pc::putch_glyph(' ');
  pc::textbackground(11);
  pc::textcolor(0);
  if (b.y < pc::kRows) {
    pc::gotoxy(b.x + 1, b.y + 1);
    DibujaCara(b);
  }
}

// Shows a button chosen by a key pressed for 150 ms.
void Pulsa(const Boton_Texto& b) {
  DibujaPulsado(b);
  pc::delay(150);
  DibujaNormal(b);
}

int BuscaEntrada(int nBotones, Boton_Texto* bt) {
  if (pc::key_waiting()) {
    int k = Mayuscula(pc::getch());
    int r = -2;
    // A 0 announces an extended key, whose code is the next value read. Such a code is compared
    // with ID_T2, and only for buttons whose ID_T1 is 0.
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
    // The key goes back in capitals and without its leading 0, so the caller reads it with one
    // getch and knows its kind only from the result.
    if (r < 0) pc::ungetch(k);
    return r;
  }
  if (RATON) {
    int r = 0;
    // The stored mouse position counts from 0, the buttons' from 1.
    int px = x_raton + 1, py = y_raton + 1;
    for (int i = 0; i < nBotones && r == 0; ++i) {
      int L = static_cast<int>(std::strlen(bt[i].Texto));
      if (bt[i].x <= px && px <= bt[i].x + L - 1 && py == bt[i].y) {
        r = i + 1;
        DibujaPulsado(bt[i]);
        activa_raton();
        // The choice is made by the press: the release is awaited but its position is not looked
        // at. The pointer is shown only during the wait, not while buttons are drawn.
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
    // In this case and the next nBotones is the index of a single button, not a count.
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
        // A 0 can reach the caller too, when a click missed the buttons and a key is already
        // waiting.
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

// Needs an array of four buttons, the last being the way out. Digits, hot letters and Escape are
// resolved here, so the buttons themselves may carry no key codes.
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
          // The key was already put into capitals by BuscaEntrada, so only the caption's letter
          // has to be raised.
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

void Boton(Boton_Texto& b, int x, int y, const char* texto, int id1, int id2) {
  b.x = static_cast<char>(x);
  b.y = static_cast<char>(y);
  std::snprintf(b.Texto, sizeof b.Texto, "%s", texto);
  b.ID_T1 = static_cast<int16_t>(id1);
  b.ID_T2 = static_cast<int16_t>(id2);
}

// -------------------------------------------------------------- main menu

namespace {

const char* const kBanner[3] = {
    "▀▀█▀▀ █▀▀▀█ █▀▀▀█ █   █ █▀▀▀▀ █▄  █ ▀█▀ ▄▀▀▀▄"_cp,
    "  █   █   █ █▀▀█▀ ▀▄ ▄▀ █▀▀▀  █ ▀▄█  █  █▀▀▀█"_cp,
    "  ▀   ▀▀▀▀▀ ▀   ▀   ▀   ▀▀▀▀▀ ▀   ▀ ▀▀▀ ▀   ▀"_cp,
};

}  // namespace

int MenuPrincipal() {
  Boton_Texto bt[4];
  // The codes are the capital hot letters G, L, S and A, because keys are raised before they are
  // compared.
  Boton(bt[0], 29, 9, "  &Gestion de Socios  ", 71, 0);
  Boton(bt[1], 29, 12, "  &Listado de Precios ", 76, 0);
  Boton(bt[2], 29, 15, "  Ga&stos internos    ", 83, 0);
  Boton(bt[3], 29, 18, "  S&ALIR al DOS       ", 65, 0);

  pc::set_cursor(pc::Cursor::Hidden);
  pc::textcolor(15);
  pc::textbackground(0);
  pc::clrscr();
  const char* blank70 = "                                                                      ";
  pc::cprintf("%s\n\r", blank70);
  for (const char* linea : kBanner) pc::cprintf("%11s%-59s\n\r", "", linea);
  pc::cprintf("%s\n\r%s\n\r", blank70, blank70);
  pc::cprintf("%26s%s%22s\n\r", "", "┌─────────────────────────┐"_cp, "");
  for (int i = 0; i < 12; ++i) pc::cprintf("%26s│%25s│%22s\n\r"_cp, "", "", "");
  pc::cprintf("%26s%s%22s\n\r", "", "└─────────────────────────┘"_cp, "");

  // A key of no button was put back, so it must be flushed or the next call would return it again
  // at once.
  int r;
  while ((r = Funcion_Botones(5, 4, bt)) < 1 || r > 4) pc::flush_keys();
  pc::set_cursor(pc::Cursor::Underline);
  return r;
}

// ------------------------------------------------------------------ start

namespace {

// Copies the members of `origen` into a new file `destino`, every purchase
// cleared. The copy is built under a temporary name and takes its final name
// only when it is complete, so a failure never leaves a half-filled year.
void PasaAno(const char* origen, const char* destino) {
  std::string temporal = std::string(destino) + ".nuevo";
  std::remove(temporal.c_str());  // a leftover of an earlier failed copy
  {
    BDatos SociosO, SociosD;
    // The copy is seen by no one until it is renamed: its insertions are not
    // synced one by one; closing it syncs it before it takes its name.
    BDatosOpciones sin_sincronizar;
    sin_sincronizar.sync_changes = false;
    if (SociosO.AbrirReg(origen, sizeof(INFO_SOCIOS))) Error(1);
    if (SociosD.AbrirReg(temporal.c_str(), sizeof(INFO_SOCIOS), sin_sincronizar)) Error(1);
    INFO_SOCIOS socio;
    for (int32_t i = 0; SociosO.LeeReg(&socio, i) == 0; ++i) {
      for (ComprasSocios& c : socio.CSocios) c = ComprasSocios{0, 0, 0};
      // Inserting at the current count appends, so the members keep their order.
      if (SociosD.InsReg(&socio, SociosD.Registros(), 1)) {
        SociosD.CerrarReg();
        std::remove(temporal.c_str());
        Error(2);
      }
    }
    SociosD.CerrarReg();
  }
  if (std::rename(temporal.c_str(), destino) != 0) {
    std::remove(temporal.c_str());
    Error(2);
  }
}

}  // namespace

void PideAnoActual() {
  char texto[80];
  Optar(3, "Transacción en curso"_cp, "·-·"_cp, "Año:                      "_cp, nullptr);
  std::snprintf(texto, sizeof texto, "%d", AnoActual);
  // The question cannot be skipped: it is repeated until the input is accepted.
  while (InputCadenaG(texto, 1, 2, Config.TxtBgN, Config.TxtFgN, 40, 10, 2, 10) >= 256) {
  }
  AnoActual = static_cast<int16_t>(std::atoi(texto));
  Optar(3, nullptr);

  char actual[32], anterior[32];
  std::snprintf(actual, sizeof actual, "socios.%03d", AnoActual);
  if (pc::file_exists(actual)) return;
  // Year 24 looks for socios.023, and year 0 wraps to socios.099.
  std::snprintf(anterior, sizeof anterior, "socios.%03d", AnoActual == 0 ? 99 : AnoActual - 1);
  if (!pc::file_exists(anterior)) {
    Optar(0, "ATENCION", "No existen datos para ese", "año, se creará una nueva base"_cp,
          "de datos, (a partir de cero)", nullptr);
    return;
  }
  // Only the answer 1 copies the members; otherwise the year stays chosen with no file made here.
  if (Optar(1, "Nuevo año en curso"_cp, "El año de la transaccion"_cp,
            "no existe, desea inicializarlo", "Esto puede llevar unos minutos", nullptr) != 1)
    return;
  PasaAno(pc::resolve_filename(anterior).c_str(), actual);
}

int Programa() {
  AnoActual = static_cast<int16_t>(pc::today().year % 100);
  inicializa_raton_texto();
  if (RATON) desactiva_raton();
  PideAnoActual();
  for (;;) {
    // The menu returns 1 to 4, and 4 takes the default branch out of the loop.
    switch (MenuPrincipal()) {
      case 1:
        GestionSocios();
        break;
      case 2:
        ListaPrecios();
        break;
      case 3:
        GastosInternos();
        break;
      default:
        return 0;
    }
  }
}
