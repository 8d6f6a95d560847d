// Helpers of the expenses screen tests: expenses files built and read byte
// by byte (without the record file class), the screen's fixture, and a test
// back-end that runs a step of the test's own each time the program waits.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ano.h"
#include "backend.h"
#include "gastos.h"
#include "libros.h"
#include "raton.h"
#include "support.h"

namespace gastos_test {

using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr int kSlot = 38 + 5;
constexpr int kCabecera = 245;

inline INFO_PRECIOS Gasto(const char* articulo, int dia = 0, int mes = 0, int ano = 26,
                          int proveedor = 0, int32_t precio = 0, int cantidad = 0) {
  INFO_PRECIOS r{};
  r.Fecha.da_day = static_cast<signed char>(dia);
  r.Fecha.da_mon = static_cast<signed char>(mes);
  r.Fecha.da_year = static_cast<int16_t>(ano);
  std::strncpy(r.Articulo, articulo, sizeof r.Articulo - 1);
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

inline void Pon32(std::vector<uint8_t>& b, std::size_t at, int32_t v) {
  std::memcpy(b.data() + at, &v, 4);
}
inline int32_t Lee32(const std::vector<uint8_t>& b, std::size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// A record file of the given records in order, slot k holding record k.
inline std::vector<uint8_t> Fichero(const std::vector<INFO_PRECIOS>& regs, int32_t size = 38) {
  std::vector<uint8_t> b(kCabecera, 0);
  std::memcpy(b.data(), "BDatos::KW::", 12);
  b[13] = 0x1A;
  b[14] = 1;
  b[15] = 0;
  Pon32(b, 233, static_cast<int32_t>(regs.size()));
  Pon32(b, 237, static_cast<int32_t>(regs.size()));
  Pon32(b, 241, size);
  for (std::size_t k = 0; k < regs.size(); ++k) {
    b.push_back(0x20);
    const std::size_t at = b.size();
    b.resize(at + 4);
    Pon32(b, at, static_cast<int32_t>(k));
    const auto* p = reinterpret_cast<const uint8_t*>(&regs[k]);
    b.insert(b.end(), p, p + sizeof(INFO_PRECIOS));
  }
  return b;
}

inline const char* kNombre = "GastosI.026";

inline void Escribe(const std::vector<INFO_PRECIOS>& regs) { WriteFile(kNombre, Fichero(regs)); }

// The live records of the file in logical order, read through the index.
inline std::vector<INFO_PRECIOS> Registros(const std::vector<uint8_t>& b) {
  std::vector<INFO_PRECIOS> v;
  if (b.size() < kCabecera) return v;
  const int32_t n = Lee32(b, 233);
  for (int32_t k = 0; k < n; ++k) {
    const std::size_t entrada = kCabecera + static_cast<std::size_t>(k) * kSlot;
    if (entrada + 5 > b.size()) break;
    const int32_t area = Lee32(b, entrada + 1);
    const std::size_t at = kCabecera + static_cast<std::size_t>(area) * kSlot + 5;
    if (at + sizeof(INFO_PRECIOS) > b.size()) break;
    INFO_PRECIOS r;
    std::memcpy(&r, b.data() + at, sizeof r);
    v.push_back(r);
  }
  return v;
}
inline std::vector<INFO_PRECIOS> Registros() { return Registros(ReadFile(kNombre)); }

inline std::vector<std::string> Articulos(const std::vector<INFO_PRECIOS>& v) {
  std::vector<std::string> out;
  for (const auto& r : v) out.emplace_back(r.Articulo, strnlen(r.Articulo, sizeof r.Articulo));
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
  void SetUp() override {
    InTempDir::SetUp();
    RATON = 1;
    x_raton = y_raton = 0;
    AnoActual = 26;
  }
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
  pc::Date today() override { return {2026, 1, 1}; }
  bool has_mouse() override { return true; }
  void show_pointer(bool) override {}
  int beeps = 0;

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
