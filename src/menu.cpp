// The main menu: the banner and the four buttons of the books and the exit.
#include "menu.h"

#include "kit/botones.h"
#include "pc/pc.h"

namespace {

// Draws the banner and a frame around four buttons, then waits on the button bar until one of them
// is chosen.
const char* const kBanner[3] = {
    "▀▀█▀▀ █▀▀▀█ █▀▀▀█ █   █ █▀▀▀▀ █▄  █ ▀█▀ ▄▀▀▀▄"_cp,
    "  █   █   █ █▀▀█▀ ▀▄ ▄▀ █▀▀▀  █ ▀▄█  █  █▀▀▀█"_cp,
    "  ▀   ▀▀▀▀▀ ▀   ▀   ▀   ▀▀▀▀▀ ▀   ▀ ▀▀▀ ▀   ▀"_cp,
};

}  // namespace

int MenuPrincipal() {
  Boton_Texto bt[4];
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
  // 11 blanks and 59 columns make the 70 of blank70. The padding counts bytes, which match columns
  // only because _cp leaves one byte for each glyph.
  for (const char* linea : kBanner) pc::cprintf("%11s%-59s\n\r", "", linea);
  pc::cprintf("%s\n\r%s\n\r", blank70, blank70);
  pc::cprintf("%26s%s%22s\n\r", "", "┌─────────────────────────┐"_cp.Bytes(), "");
  for (int i = 0; i < 12; ++i) pc::cprintf("%26s│%25s│%22s\n\r"_cp, "", "", "");
  pc::cprintf("%26s%s%22s\n\r", "", "└─────────────────────────┘"_cp.Bytes(), "");

  // Results outside 1 to 4, such as the negative ones for keys that belong to no button, empty the
  // keyboard and wait again.
  int r;
  while ((r = Funcion_Botones(5, 4, bt)) < 1 || r > 4) pc::flush_keys();
  pc::set_cursor(pc::Cursor::Underline);
  return r;
}
