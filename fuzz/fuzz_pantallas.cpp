// Whole screens on a scripted keyboard and mouse: one of the three books,
// started on a small sound book built from the input, gets the keys, Alt
// combinations, clicks and typed-ahead bursts the rest of the input spells.
// Each time the screen waits for input the checker looks at the book and
// the screen; the console's watch points look at every cell drawn.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "ano.h"
#include "bdatos/bdatos.h"
#include "dos/cp437.h"
#include "dos/texto437.h"
#include "gastos.h"
#include "hallazgo.h"
#include "kit/caja.h"
#include "kit/raton.h"
#include "libros/construye.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "pc/backend.h"
#include "pc/debug.h"
#include "pc/script.h"
#include "precios.h"
#include "socios.h"

namespace {

// The values index kFichero, kTamano and kObjeto, so the four must keep one order. The record
// types follow the tables, not the names: the price list holds INFO_ARTICULOS and the expenses
// hold INFO_PRECIOS.
enum Libro { kSocios, kPrecios, kGastos };
constexpr int16_t kAno = 26;
const char* const kFichero[] = {"Socios.026", "Articulo.dbf", "GastosI.026"};
constexpr int32_t kTamano[] = {sizeof(INFO_SOCIOS), sizeof(INFO_ARTICULOS), sizeof(INFO_PRECIOS)};
BDatos* const kObjeto[] = {&BSocios, &BPrecios, &BCompras};

// ------------------------------------------------------------ the screen

// The box of the message dialog, while one stands.
struct Caja {
  bool abierta = false;
  int l = 0, t = 0, r = 0, b = 0;
} g_caja;

// Console cells count from 1 here, while the mouse cells of a Paso count from 0.
bool Fuera(int x, int y) { return x < 1 || x > pc::kCols || y < 1 || y > pc::kRows; }

void Celda(int x, int y) {
  if (Fuera(x, y)) Hallazgo("a cell drawn off the grid");
  // The box's edges belong to it, so drawing on them passes; one column or row beyond is a finding
  // for as long as the box stands.
  if (g_caja.abierta && (x < g_caja.l || x > g_caja.r || y < g_caja.t || y > g_caja.b))
    Hallazgo("a cell drawn at " + std::to_string(x) + "," + std::to_string(y) +
             " outside the open box");
}
void Rodar() { Hallazgo("the screen scrolled"); }
void Borrar() {
  if (g_caja.abierta) Hallazgo("the screen cleared under an open box");
}
void GotoFuera(int x, int y) {
  Hallazgo("gotoxy(" + std::to_string(x) + "," + std::to_string(y) + ") off the grid");
}
// The rectangle saved before a box is drawn is taken as the box itself. With a single g_caja to
// hold it, a second save before the restore is a finding.
void Guarda(int l, int t, int r, int b) {
  if (Fuera(l, t) || Fuera(r, b) || l > r || t > b) Hallazgo("a saved rectangle off the grid");
  if (g_caja.abierta) Hallazgo("a box opened over another");
  g_caja = Caja{true, l, t, r, b};
}
void Repone(int l, int t, int r, int b) {
  if (Fuera(l, t) || Fuera(r, b) || l > r || t > b) Hallazgo("a restored rectangle off the grid");
  // Putting back exactly the saved rectangle closes the box. The cells are not passed to Celda
  // then, as they lie within the box anyway.
  if (g_caja.abierta && l == g_caja.l && t == g_caja.t && r == g_caja.r && b == g_caja.b) {
    g_caja.abierta = false;
    return;
  }
  // Any other restore counts as drawing, cell by cell, so under an open box it must stay inside
  // that box.
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) Celda(x, y);
}

// ---------------------------------------------------------------- input

struct Paso {
  // Bytes pushed together in one wait, before the mouse event if there is one; an extended key
  // takes two of them, 0 and its scan code.
  std::vector<uint8_t> teclas;
  bool raton = false;
  int botones = 0, col = 0, fila = 0;  // cells from 0
};

Libro g_libro = kSocios;
int g_esperas = 0;

void Comprueba();

class Guion : public pc::Backend {
 public:
  std::deque<Paso> pasos;
  bool raton = true;
  // A poll that does not block gets nothing and uses up no step. A blocking wait first checks the
  // state the previous step left, then hands over the next step.
  void fetch(bool block) override {
    if (!block) return;
    Comprueba();
    // With no steps left the exception unwinds out of the screen's own loops, back to the catch in
    // LLVMFuzzerTestOneInput.
    if (pasos.empty() || ++g_esperas > 3000) throw pc::script::Ended();
    Paso p = std::move(pasos.front());
    pasos.pop_front();
    for (uint8_t k : p.teclas) pc::push_key(k);
    if (p.raton) pc::push_mouse(p.botones, p.col, p.fila);
  }
  void present() override {}
  void bell() override {}
  void sleep_ms(int) override {}
  // A fixed day, in the year of kAno, so that the same input gives the same run whenever it is
  // replayed.
  pc::Date today() override { return pc::Date{2026, 12, 21}; }
  bool has_mouse() override { return raton; }
  void show_pointer(bool) override {}
};
Guion g_guion;

// The book on disk and the state the screen keeps, each time it waits.
void Comprueba() {
  // The file is read afresh from disk at each wait, so a change still held in memory shows up as a
  // disagreement with the object.
  BDatos& bd = *kObjeto[g_libro];
  const int32_t S = kTamano[g_libro];
  const std::vector<uint8_t> f = libro::LeeFichero(kFichero[g_libro]);
  const libro::Estado e = libro::Examina(f, S);
  if (!e.sana) Hallazgo("the book is not sound: " + e.motivo);
  if (e.N != bd.Registros()) Hallazgo("the object and the file disagree on the count");
  // The starting book may have 0 live records, so this requires the screen to have at least one in
  // place before it first waits.
  if (e.N < 1) Hallazgo("a screen waits on an empty book");
  if (bd.RegActual() < 0 || bd.RegActual() >= e.N)
    Hallazgo("the current record " + std::to_string(bd.RegActual()) + " is out of 0.." +
             std::to_string(e.N - 1));
  if (g_libro == kSocios) {
    if (SSocios.NCompras < 1 || SSocios.NCompras > 240)
      Hallazgo("the working member has NCompras " + std::to_string(SSocios.NCompras));
    if (CurrSociosC < 0 || CurrSociosC >= 240)
      Hallazgo("the purchases panel starts at " + std::to_string(CurrSociosC));
    // Registro follows each entry's area, so this goes through the live records in logical order;
    // the copy avoids reading a struct at an unaligned address.
    for (int32_t n = 0; n < e.N; ++n) {
      INFO_SOCIOS s;
      std::memcpy(&s, e.Registro(f, n), sizeof s);
      if (s.NCompras < 1 || s.NCompras > 240)
        Hallazgo("member " + std::to_string(n) + " has NCompras " + std::to_string(s.NCompras));
    }
  }
}

// --------------------------------------------------------------- books

struct Azar {
  uint32_t s;
  // The state wraps modulo 2^32. The low 8 bits are dropped because in such a generator they
  // repeat after short periods, which the small remainders taken by the callers would show.
  uint32_t operator()() {
    s = s * 1103515245u + 12345u;
    return s >> 8;
  }
};

// Two draws, one per word, joined by a space; when both pick the empty word the field gets a lone
// space.
template <size_t N>
void Texto(dos::Texto437<N>& campo, Azar& az) {
  static constexpr dos::Literal437 kPalabras[] = {"ANA"_cp,   "luis"_cp, "Peña"_cp, "MARTA"_cp,
                                                  "calle"_cp, "Sol"_cp,  "rio"_cp,  "ZETA"_cp,
                                                  "ñu"_cp,    ""_cp,     "Bea"_cp,  "ana"_cp};
  const dos::Literal437 a = kPalabras[az() % 12], b = kPalabras[az() % 12];
  campo = dos::Cadena437(a) + " "_cp + b;
}

// Each case fills a zeroed struct and copies it whole to r, which may be unaligned; the struct
// must be the one whose size kTamano gives for that book, or the copy would not match the record's
// area.
void LlenaRegistro(Libro l, int32_t k, uint8_t* r, Azar& az) {
  switch (l) {
    case kSocios: {
      INFO_SOCIOS s{};
      // From -5 to 54, so negative, zero and repeated numbers all can occur.
      s.NSocio = static_cast<int32_t>(az() % 60) - 5;
      Texto(s.Nombre, az);
      Texto(s.Apellido, az);
      Texto(s.Direccion, az);
      s.Num = static_cast<int16_t>(az() % 200);
      std::snprintf(s.Piso.Bytes(), sizeof s.Piso, "%d%c", static_cast<int>(az() % 9),
                    'A' + az() % 4);
      // One member in four gets the limit of 240, the rest 1 to 12, all within the range Comprueba
      // accepts.
      const int n = (az() % 4 == 0) ? 240 : 1 + static_cast<int>(az() % 12);
      s.NCompras = static_cast<int16_t>(n);
      // NCompras is one more than the purchases filled: n = 5 fills entries 0 to 3 and leaves
      // entry 4 zero, n = 1 fills none, and n = 240 fills 0 to 238.
      for (int i = 0; i < n - 1 || (i == 0 && n == 240); ++i) {
        s.CSocios[i].dia = static_cast<uint8_t>(1 + az() % 31);
        s.CSocios[i].mes = static_cast<uint8_t>(1 + az() % 12);
        s.CSocios[i].Cantidad = static_cast<int32_t>(az() % 20000) - 1000;
        if (i >= 239) break;
      }
      std::memcpy(r, &s, sizeof s);
      break;
    }
    case kPrecios: {
      INFO_ARTICULOS a{};
      Texto(a.Articulo, az);
      a.Precio = static_cast<int32_t>(az() % 100000) - 50;
      Texto(a.Ubicacion, az);
      a.PrecioArt = static_cast<int32_t>(az() % 100000);
      std::memcpy(r, &a, sizeof a);
      break;
    }
    case kGastos: {
      INFO_PRECIOS g{};
      g.Fecha.da_year = kAno;
      // Day and month are drawn apart, so a date such as 31 February can come up.
      g.Fecha.da_day = static_cast<signed char>(1 + az() % 31);
      g.Fecha.da_mon = static_cast<signed char>(1 + az() % 12);
      Texto(g.Articulo, az);
      g.Proveedor = static_cast<int16_t>(az() % 8);
      g.Precio = static_cast<int32_t>(az() % 5000);
      g.Cantidades = static_cast<int16_t>(az() % 50) - 2;
      std::memcpy(r, &g, sizeof g);
      break;
    }
  }
  (void)k;
}

// --------------------------------------------------------------- steps

// Where a click may land: the buttons of each book's bar and of the
// dialogs, one cell in from their left edge.
const int kClics[][2] = {
    {2, 1},   {21, 1},  {34, 1},  {48, 1},  {59, 1},  {73, 1},  // price list, expenses
    {59, 1},  {51, 3},  {67, 3},  {52, 5},  {59, 5},  {75, 5},  {56, 7},  {36, 4},
    {33, 7},  {23, 15}, {52, 15}, {33, 9},  {33, 11}, {33, 13}, {33, 15},  // dialogs
    {10, 14}, {40, 20}, {5, 6},   {70, 24},                                // inside the tables
};
// 25 entries, so of the 32 values of a click's low bits, 25 to 31 are left for a click anywhere.
constexpr int kNClics = sizeof kClics / sizeof *kClics;

// Both key tables are indexed with b & 31 and so must keep at least 32 entries. No scan code may
// be 0, since 0 marks the start of an extended key.
const uint8_t kTeclas[] = {'0',  '1', '2', '5', '9', 'A', 'b', 'M', 'z', ' ', 0xA4,
                           0x82, '-', '.', '/', '*', 8,   9,   13,  27,  6,   'S',
                           'c',  'x', '3', '4', 'N', 'r', 'e', 'I', 'o', 'q'};
const uint8_t kScans[] = {72, 80, 75, 77, 73, 81, 71, 79, 82, 83, 15,  59,  68,  104, 133, 1,
                          72, 80, 81, 73, 79, 71, 77, 75, 82, 83, 119, 132, 116, 115, 255, 60};

// The top three bits of a byte choose the kind of step and the low five its detail: 0x42 gives
// kind 2 and index 2, so the bytes 0 and 75, the left arrow.
void Decodifica(const uint8_t* p, size_t n, std::deque<Paso>& pasos) {
  size_t i = 0;
  // Past the end this yields 0, so a step cut short by the end of the input is still completed.
  auto sig = [&] { return i < n ? p[i++] : uint8_t{0}; };
  // The last click's cell is kept from step to step, for the presses and releases that carry no
  // position of their own.
  int col = 0, fila = 0;
  while (i < n && pasos.size() < 400) {
    const uint8_t b = sig();
    Paso s;
    switch (b >> 5) {
      case 0:
      case 1:
        s.teclas = {kTeclas[b & 31]};
        break;
      case 2:
      case 3:
        s.teclas = {0, kScans[b & 31]};
        break;
      case 4:
        // Values 26 to 31 wrap round to A to F.
        s.teclas = {
            0, static_cast<uint8_t>(pc::key::alt_scan(static_cast<char>('A' + (b & 31) % 26)))};
        break;
      case 5: {  // a click: on a button, or anywhere
        if ((b & 31) < kNClics) {
          // The table counts cells from 1 and a Paso from 0: 0xA3 picks {48, 1}, which becomes
          // column 47, row 0, with button value 2 because the byte is odd.
          col = kClics[b & 31][0] - 1;
          fila = kClics[b & 31][1] - 1;
        } else {
          col = sig() % 90;
          fila = sig() % 30;
        }
        Paso suelta;
        suelta.raton = true;
        suelta.col = col, suelta.fila = fila;
        s.raton = true;
        s.botones = (b & 1) ? 2 : 1;
        s.col = col, s.fila = fila;
        // The press is queued here and the release takes its place in s, to be queued after the
        // switch. As two steps, they let the screen handle the press and wait again before the
        // release arrives.
        pasos.push_back(s);
        s = suelta;
        break;
      }
      case 6: {  // a press or a release alone, where the mouse stands
        s.raton = true;
        s.botones = b & 3;
        s.col = col, s.fila = fila;
        break;
      }
      case 7: {  // keys typed ahead: any byte, 0 only as an extended key's start
        // One to eight keys in a single step, so they are all waiting before the screen reads the
        // first. If 0xE1 ends the input, its two keys both become 0 and 72, the up arrow.
        const int k = 1 + (b & 7);
        for (int j = 0; j < k; ++j) {
          uint8_t c = sig();
          if (c == 0) {
            s.teclas.push_back(0);
            c = kScans[sig() & 31];
          }
          s.teclas.push_back(c);
        }
        break;
      }
    }
    pasos.push_back(std::move(s));
  }
}

std::string g_carpeta;

// Runs once per process; later inputs reuse the folder and the hooks. The names in kFichero are
// relative, so entering the folder is what places the books there.
void Prepara() {
  if (!g_carpeta.empty()) return;
  char plantilla[] = "/tmp/fuzz_pantallas.XXXXXX";
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm/fuzz_pantallas.XXXXXX" : plantilla;
  // mkdtemp writes the chosen name over the X's, so it needs a copy that can be modified.
  std::string t = base;
  if (!mkdtemp(t.data())) Hallazgo("no temporary folder");
  g_carpeta = t;
  if (chdir(g_carpeta.c_str()) != 0) Hallazgo("cannot enter the temporary folder");
  pc::debug::hooks.cell = Celda;
  pc::debug::hooks.scroll = Rodar;
  pc::debug::hooks.clear = Borrar;
  pc::debug::hooks.goto_outside = GotoFuera;
  pc::debug::hooks.saved = Guarda;
  pc::debug::hooks.restored = Repone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Prepara();
  // The first byte serves twice: its remainder by 3 picks the book and bit 2 takes the mouse away,
  // so 4 means the price list without a mouse.
  g_libro = static_cast<Libro>(data[0] % 3);
  const bool raton = (data[0] & 4) == 0;
  // The top two bits also weigh in the remainder: 0xC5 is 197, giving 37 live records and 3 free
  // slots.
  const int32_t vivos = data[1] % 40, libres = (data[1] >> 6) & 3;
  Azar az{data[2] * 2654435761u + 7};
  const int32_t S = kTamano[g_libro];
  const std::vector<uint8_t> f = libro::Construye(
      S, vivos, libres, [&](int32_t k, uint8_t* r) { LlenaRegistro(g_libro, k, r, az); });
  if (!libro::EscribeFichero(kFichero[g_libro], f.data(), f.size()))
    Hallazgo("cannot write the book");

  // The process runs many inputs, so the steps, the counters, the console, the box and the
  // screens' globals are set again here; otherwise a finding could depend on earlier inputs.
  g_guion.pasos.clear();
  Decodifica(data + 3, size - 3, g_guion.pasos);
  g_guion.raton = raton;
  g_esperas = 0;
  pc::set_backend(&g_guion);
  pc::reset_console();
  g_caja = Caja{};
  AnoActual = kAno;
  RATON = raton ? 1 : 0;
  OrdenaSocios = OrdenPrecios = OrdenGestionInterna = 0;
  CurrSociosC = 0;

  try {
    switch (g_libro) {
      case kSocios:
        GestionSocios();
        break;
      case kPrecios:
        ListaPrecios();
        break;
      case kGastos:
        GastosInternos();
        break;
    }
  } catch (const pc::script::Ended&) {
  }
  // A run cut short leaves its box and its file open.
  if (g_caja.abierta) Optar(3, nullptr);
  // The object is closed before the last examination, which also covers what was written after the
  // final wait, where Comprueba no longer runs.
  kObjeto[g_libro]->CerrarReg();
  const libro::Estado e = libro::Examina(libro::LeeFichero(kFichero[g_libro]), S);
  if (!e.sana) Hallazgo("the book is not sound after the screen: " + e.motivo);
  ::unlink(kFichero[g_libro]);
  return 0;
}
