// The record layouts of the three books, as their files store them: packed,
// little-endian, 16-bit `int` and 32-bit `long` fields, texts in code page
// 437 and NUL-terminated within their fields (dos::Texto437). The program,
// the tools, the fuzz targets and the tests all take them from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "dos/texto437.h"

#pragma pack(push, 1)

struct date {
  int16_t da_year;
  signed char da_day;
  signed char da_mon;
};

struct ComprasSocios {
  uint8_t dia;
  uint8_t mes;
  int32_t Cantidad;
};

struct INFO_SOCIOS {
  int32_t NSocio;
  dos::Texto437<16> Nombre;
  dos::Texto437<21> Apellido;
  dos::Texto437<26> Direccion;
  int16_t Num;
  dos::Texto437<5> Piso;
  int16_t NCompras;
  ComprasSocios CSocios[240];
};

struct INFO_ARTICULOS {
  dos::Texto437<46> Articulo;
  int32_t Precio;
  dos::Texto437<15> Ubicacion;
  int32_t PrecioArt;
};

struct INFO_PRECIOS {
  date Fecha;
  dos::Texto437<26> Articulo;
  int16_t Proveedor;
  int32_t Precio;
  int16_t Cantidades;
};

#pragma pack(pop)

static_assert(sizeof(date) == 4);
static_assert(sizeof(ComprasSocios) == 6 && offsetof(ComprasSocios, Cantidad) == 2);
static_assert(sizeof(INFO_SOCIOS) == 1516);
static_assert(offsetof(INFO_SOCIOS, Nombre) == 4 && offsetof(INFO_SOCIOS, Apellido) == 20 &&
              offsetof(INFO_SOCIOS, Direccion) == 41 && offsetof(INFO_SOCIOS, Num) == 67 &&
              offsetof(INFO_SOCIOS, Piso) == 69 && offsetof(INFO_SOCIOS, NCompras) == 74 &&
              offsetof(INFO_SOCIOS, CSocios) == 76);
static_assert(sizeof(INFO_ARTICULOS) == 69);
static_assert(offsetof(INFO_ARTICULOS, Precio) == 46 && offsetof(INFO_ARTICULOS, Ubicacion) == 50 &&
              offsetof(INFO_ARTICULOS, PrecioArt) == 65);
static_assert(sizeof(INFO_PRECIOS) == 38);
static_assert(std::is_trivially_copyable_v<INFO_SOCIOS> && std::is_standard_layout_v<INFO_SOCIOS> &&
              std::is_trivially_copyable_v<INFO_ARTICULOS> &&
              std::is_standard_layout_v<INFO_ARTICULOS> &&
              std::is_trivially_copyable_v<INFO_PRECIOS> &&
              std::is_standard_layout_v<INFO_PRECIOS>);
static_assert(offsetof(INFO_PRECIOS, Articulo) == 4 && offsetof(INFO_PRECIOS, Proveedor) == 30 &&
              offsetof(INFO_PRECIOS, Precio) == 32 && offsetof(INFO_PRECIOS, Cantidades) == 36);

// The purchase entries of a member in use: NCompras, at least the one blank
// entry a member always has and at most the 240 the record holds.
inline int ComprasEnUso(const INFO_SOCIOS& s) {
  const int16_t n = s.NCompras;  // packed: copied, never bound
  return n < 1 ? 1 : n > 240 ? 240 : n;
}
