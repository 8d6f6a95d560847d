// Price list fixtures shared by its test programs.
#pragma once

#include <cstring>
#include <vector>

#include "bdatos/bdatos.h"
#include "libros/libros.h"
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

}  // namespace precios_test
