// The interface kit shared by every screen: the input field, the beep, the
// number format, the keyboard flush, the colours and the message box.
#include <cassert>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "torvenia.h"

CONFIG Config = {
    1,   // FillBgS
    1,   // FillBgC
    4,   // NumFg
    15,  // NumBg
    0,   // NumLn
    0,   // TxtBgN: black
    4,   // TxtBgI: red
    15,  // TxtFgN: white
    0,   // TxtFgI: black
    0,   // Printer
    "PrnFile.out",
};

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

void formatea_u_long(unsigned long Numero, char* Inter_Chg) {
  // Amounts are 32 bits wide: a wider value keeps its low 32 bits, as the
  // 14-character buffer requires.
  char digitos[11];
  const int n = std::snprintf(digitos, sizeof digitos, "%" PRIu32, static_cast<uint32_t>(Numero));
  char* o = Inter_Chg;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) *o++ = '.';
    *o++ = digitos[i];
  }
  *o = 0;
}

void formatea_long(long Numero, char* Inter_Chg) {
  const auto v = static_cast<int32_t>(Numero);
  if (v < 0) {
    *Inter_Chg++ = '-';
    formatea_u_long(0u - static_cast<uint32_t>(v), Inter_Chg);
  } else {
    formatea_u_long(static_cast<uint32_t>(v), Inter_Chg);
  }
}

// ------------------------------------------------------------ message box
namespace {

constexpr int kIzq = 21, kArriba = 5, kDer = 63, kAbajo = 17;
constexpr int kAncho = kDer - kIzq - 1;     // 41 cells inside the frame
constexpr int kMaxLineas = kAbajo - 1 - 8;  // rows 9 to 16

uint8_t Memoria = 0;  // 1 while a box stands and fondo holds what is under it
pc::Cell fondo[(kDer - kIzq + 1) * (kAbajo - kArriba + 1)];

void Quita() {
  pc::restore_rect(kIzq, kArriba, kDer, kAbajo, fondo);
  Memoria = 0;
}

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
  pc::gotoxy(kIzq + 1 + (42 - static_cast<int>(n)) / 2, y);
  pc::put_glyphs(s, n);
}

}  // namespace

int Optar(int optar, ...) {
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
  if (const char* titulo = va_arg(ap, const char*)) {
    Centrada(titulo, 6);
    for (int k = 1;; ++k) {
      const char* linea = va_arg(ap, const char*);
      if (linea == nullptr) break;
      assert(k <= (optar == 1 ? 6 : kMaxLineas) && "too many lines for the box");
      if (k > kMaxLineas) continue;
      Centrada(linea, 8 + k);
    }
  }
  va_end(ap);

  if (optar == 3) return 0;

  VaciaTeclado();
  if (optar == 1) {
    for (;;) {
      const int r = Funcion_Botones(5, 2, bt);
      if (r == 1 || r == 2) {
        result = r == 1 ? 1 : 0;
        break;
      }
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

// The six lines of twelve monthly totals, month i beside month i + 6. With
// every total within 10 characters the lines read as they always did; a wider
// total (100.000.000 and more, or below -9.999.999) switches all six lines to
// short month names and 14-character columns, which hold any 32-bit amount
// and keep each line within a box's 41 columns.
void LineasMeses(const int32_t total[12], char lineas[6][81]) {
  static const char* const kFormato[6] = {
      "Enero:  %10s Julio:      %10s", "Febrero:%10s Agosto:     %10s",
      "Marzo:  %10s Septiembre: %10s", "Abril:  %10s Octubre:    %10s",
      "Mayo:   %10s Noviembre:  %10s", "Junio:  %10s Diciembre:  %10s",
  };
  static const char* const kCorto[6] = {
      "Ene: %14s   Jul: %14s", "Feb: %14s   Ago: %14s", "Mar: %14s   Sep: %14s",
      "Abr: %14s   Oct: %14s", "May: %14s   Nov: %14s", "Jun: %14s   Dic: %14s",
  };
  char texto[12][16];
  bool ancho = false;
  for (int m = 0; m < 12; ++m) {
    formatea_long(total[m], texto[m]);
    if (std::strlen(texto[m]) > 10) ancho = true;
  }
  for (int i = 0; i < 6; ++i)
    std::snprintf(lineas[i], 81, ancho ? kCorto[i] : kFormato[i], texto[i], texto[i + 6]);
}

int ComparaTexto(const char* a, const char* b, std::size_t campo) {
  for (std::size_t i = 0; i < campo; ++i) {
    const int ca = Mayuscula(static_cast<unsigned char>(a[i]));
    const int cb = Mayuscula(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

bool EmpiezaPor(const char* texto, std::size_t campo_t, const char* patron, std::size_t campo_p) {
  const std::size_t n = strnlen(patron, campo_p);
  if (strnlen(texto, campo_t) < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (Mayuscula(static_cast<unsigned char>(texto[i])) !=
        Mayuscula(static_cast<unsigned char>(patron[i])))
      return false;
  return true;
}
