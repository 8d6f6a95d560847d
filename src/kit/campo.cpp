// The input field, the text written at the cursor, the beep and the
// keyboard flush.
#include "kit/campo.h"

#include <cstdint>
#include <cstring>

#include "pc/pc.h"

namespace {

constexpr char kBlancos[pc::kCols + 1] =
    "                                                                                ";
static_assert(sizeof kBlancos == pc::kCols + 1 && kBlancos[pc::kCols - 1] == ' ');

// The field's blanks, then its text, in its colours; the cursor stays after
// the text.
void DibujaCampo(const char* s, int cc, int cf, int X0, int Y0, int X1) {
  pc::textbackground(cf);
  pc::textcolor(cc);
  pc::gotoxy(X0, Y0);
  EscribeTexto(kBlancos, X1 > 0 ? static_cast<std::size_t>(X1) : 0);
  pc::gotoxy(X0, Y0);
  EscribeTexto(s, SIZE_MAX);
}

bool Aceptada(int c, int numalp) {
  if (numalp == 0) return c >= 32 && c <= 254;
  return c >= '0' && c <= '9';
}

}  // namespace

void EscribeTexto(const char* s, std::size_t n) {
  std::size_t len = strnlen(s, n);
  const int x = pc::wherex(), y = pc::wherey();
  const std::size_t room = static_cast<std::size_t>(pc::kCols - x + 1);
  if (len > room) len = room;
  if (len == 0) return;
  if (x + static_cast<int>(len) - 1 < pc::kCols) {
    pc::put_glyphs(s, len);
    return;
  }
  // The cell in column 80 is placed without moving the cursor, which would
  // otherwise wrap to the next row (and scroll the screen on row 25).
  pc::put_glyphs(s, len - 1);
  const pc::Cell last{static_cast<uint8_t>(s[len - 1]), static_cast<uint8_t>(pc::textattr())};
  pc::restore_rect(pc::kCols, y, pc::kCols, y, &last);
  pc::gotoxy(pc::kCols, y);
}

int InputCadenaG(char* s, int numalp, int lmax, int cc, int cf, int X0, int Y0, int X1, int Y1) {
  (void)Y1;
  bool escape = false;
  DibujaCampo(s, cc, cf, X0, Y0, X1);
  pc::set_cursor(pc::Cursor::Block);

  for (bool fin = false; !fin;) {
    const int c = pc::getch();
    if (c == pc::key::kEsc) escape = true;
    if (c == pc::key::kEsc || c == pc::key::kEnter || c == 0) fin = true;
    const int len = static_cast<int>(std::strlen(s));
    if (c == pc::key::kBackspace && len > 0) {
      s[len - 1] = 0;
      DibujaCampo(s, cc, cf, X0, Y0, X1);
    } else if (Aceptada(c, numalp) && len < lmax) {
      s[len] = static_cast<char>(c);
      s[len + 1] = 0;
      DibujaCampo(s, cc, cf, X0, Y0, X1);
    } else if (c != pc::key::kEsc) {
      BEEP();
    }
  }

  pc::set_cursor(pc::Cursor::Hidden);
  for (std::size_t len = std::strlen(s); len > 0 && s[len - 1] == ' '; --len) s[len - 1] = 0;
  VaciaTeclado();
  return escape ? 256 : 0;
}

void BEEP() { pc::beep(); }

void VaciaTeclado() { pc::flush_keys(); }
