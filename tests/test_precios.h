// Price list fixtures shared by its test programs.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bdatos/bdatos.h"
#include "kit/caja.h"
#include "kit/raton.h"
#include "libros/libros.h"
#include "pc/script.h"
#include "precios.h"
#include "support.h"

namespace precios_test {

constexpr const char* kFichero = "Articulo.dbf";

inline INFO_ARTICULOS Art(const char* nombre, int32_t precio = 0, const char* ubicacion = "",
                          int32_t socio = 0) {
  INFO_ARTICULOS a{};
  std::strncpy(a.Articulo.Bytes(), nombre, sizeof a.Articulo - 1);
  a.Precio = precio;
  std::strncpy(a.Ubicacion.Bytes(), ubicacion, sizeof a.Ubicacion - 1);
  a.PrecioArt = socio;
  return a;
}

// Writes the price list with these articles, in this order.
inline void Crea(const std::vector<INFO_ARTICULOS>& v) {
  BDatos b;
  ASSERT_EQ(b.AbrirReg(kFichero, sizeof(INFO_ARTICULOS)), 0);
  for (const auto& a : v) ASSERT_EQ(b.InsReg(&a, b.Registros(), 1), 0);
  b.CerrarReg();
}

// The price list's articles in their order.
inline std::vector<INFO_ARTICULOS> Lee() {
  BDatos b;
  std::vector<INFO_ARTICULOS> v;
  EXPECT_EQ(b.AbrirReg(kFichero, sizeof(INFO_ARTICULOS)), 0);
  INFO_ARTICULOS a;
  for (int32_t i = 0; b.LeeReg(&a, i) == 0; ++i) v.push_back(a);
  b.CerrarReg();
  return v;
}

// A page row without an article.
inline const std::string kVacia =
    "│                                          │           │           │           │";

// The highlighted cell of the page: {column, page row}, or {-1, -1}.
inline std::pair<int, int> Cursor() {
  const int xs[4] = {2, 45, 57, 69};
  for (int fila = 0; fila < 18; ++fila)
    for (int c = 0; c < 4; ++c)
      if (testing_support::Bg(xs[c], fila + 6) == 4 && testing_support::Fg(xs[c], fila + 6) == 0)
        return {c, fila};
  return {-1, -1};
}

// Closes the box of Optar when one stands on the screen, as after a script
// that ended inside a dialog.
inline void CierraCaja() {
  if (pc::cell(21, 5).ch == 0xDA && pc::cell(63, 17).ch == 0xD9) Optar(3, nullptr);
}

// The price list screen on the scripted back-end, without a mouse; a test
// that stops inside a dialog or the screen leaves neither standing.
class PantallaPrecios : public testing_support::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    RATON = 0;
  }
  void TearDown() override {
    CierraCaja();
    BPrecios.CerrarReg();
    InTempDir::TearDown();
  }
  // Runs the screen until the script is used up while it waits.
  void HastaEspera() { EXPECT_THROW(ListaPrecios(), pc::script::Ended); }
};

}  // namespace precios_test
