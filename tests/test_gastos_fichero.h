// Helpers of the expenses screen tests: expenses files built and read through
// libros (without the record file class), the screen's fixture, and a test
// back-end that runs a step of the test's own each time the program waits.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ano.h"
#include "gastos.h"
#include "kit/raton.h"
#include "libros/construye.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "pc/backend.h"
#include "support.h"

namespace gastos_test {

using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr int32_t kTam = sizeof(INFO_PRECIOS);

inline INFO_PRECIOS Gasto(const char* articulo, int dia = 0, int mes = 0, int ano = 26,
                          int proveedor = 0, int32_t precio = 0, int cantidad = 0) {
  INFO_PRECIOS r{};
  r.Fecha.da_day = static_cast<signed char>(dia);
  r.Fecha.da_mon = static_cast<signed char>(mes);
  r.Fecha.da_year = static_cast<int16_t>(ano);
  std::strncpy(r.Articulo.Bytes(), articulo, sizeof r.Articulo - 1);
  r.Proveedor = static_cast<int16_t>(proveedor);
  r.Precio = precio;
  r.Cantidades = static_cast<int16_t>(cantidad);
  return r;
}

// "R00", "R01", ...: one article name per record number.
inline std::string Nombre(int k) {
  char s[16];
  std::snprintf(s, sizeof s, "R%02d", k);
  return s;
}
inline std::vector<INFO_PRECIOS> Numerados(int n) {
  std::vector<INFO_PRECIOS> v;
  for (int k = 0; k < n; ++k) v.push_back(Gasto(Nombre(k).c_str(), 1, 1, 26, k));
  return v;
}

// A record file of the given records in order, slot k holding record k; the
// header gives `size` as its record size.
inline std::vector<uint8_t> Fichero(const std::vector<INFO_PRECIOS>& regs, int32_t size = kTam) {
  std::vector<uint8_t> b = libro::Construye(
      kTam, static_cast<int32_t>(regs.size()), 0,
      [&](int32_t k, uint8_t* r) { std::memcpy(r, &regs[static_cast<std::size_t>(k)], kTam); });
  libro::Pon32(&b[libro::kPosTamano], size);
  return b;
}

inline const char* kNombre = "GastosI.026";

inline void Escribe(const std::vector<INFO_PRECIOS>& regs) { WriteFile(kNombre, Fichero(regs)); }

// The live records of the file in logical order, read through the index;
// none when the file is not a sound expenses file.
inline std::vector<INFO_PRECIOS> Registros(const std::vector<uint8_t>& b) {
  return libro::Vivos<INFO_PRECIOS>(b);
}
inline std::vector<INFO_PRECIOS> Registros() { return Registros(ReadFile(kNombre)); }

inline std::vector<std::string> Articulos(const std::vector<INFO_PRECIOS>& v) {
  std::vector<std::string> out;
  for (const auto& r : v) out.emplace_back(r.Articulo.Bytes(), r.Articulo.Largo());
  return out;
}

// The screen row of the cursor cell (black on red) in the given screen
// column, or 0.
inline int FilaCursor(int x) {
  for (int y = 6; y <= 23; ++y)
    if (testing_support::Bg(x, y) == 4 && testing_support::Fg(x, y) == 0) return y;
  return 0;
}
// The page column (0..5) of the cursor cell, or -1.
inline int ColumnaCursor() {
  const int xs[6] = {2, 13, 38, 46, 57, 71};
  for (int c = 0; c < 6; ++c)
    if (FilaCursor(xs[c])) return c;
  return -1;
}
// The article shown on a screen row, without the right-alignment blanks.
inline std::string ArticuloEnFila(int y) {
  std::string s = pc::text_at(13, y, 24);
  const auto p = s.find_first_not_of(' ');
  return p == std::string::npos ? "" : s.substr(p);
}

class Pantalla : public testing_support::InTempDir {
 protected:
  void TearDown() override {
    BCompras.CerrarReg();  // a script that ended inside the screen leaves it open
    InTempDir::TearDown();
  }
};

// A back-end whose steps are the test's own code, run each time the program
// blocks for input: it may look at the screen and then push keys.
class PasosBackend : public pc::Backend {
 public:
  std::deque<std::function<void()>> pasos;
  void fetch(bool block) override {
    if (!block) return;
    if (pasos.empty()) throw pc::script::Ended();
    auto paso = std::move(pasos.front());
    pasos.pop_front();
    paso();
  }
  void present() override {}
  void bell() override { ++beeps; }
  void sleep_ms(int) override {}
  pc::Date today() override { return hoy; }
  bool has_mouse() override { return true; }
  void show_pointer(bool) override {}
  int beeps = 0;
  pc::Date hoy{2026, 1, 1};

  void Tecla(int c) {
    pasos.push_back([c] { pc::push_key(static_cast<uint8_t>(c)); });
  }
  void Ext(int scan) {
    pasos.push_back([scan] {
      pc::push_key(0);
      pc::push_key(static_cast<uint8_t>(scan));
    });
  }
  void Alt(char letra) { Ext(pc::key::alt_scan(letra)); }
  void Texto(const std::string& s) {
    for (unsigned char c : s) Tecla(c);
  }
  void Mira(std::function<void()> f) {
    pasos.push_back([this, f] {
      f();
      fetch(true);
    });
  }
};

}  // namespace gastos_test
