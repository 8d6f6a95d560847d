// The year's figures of bdatos informe, drawn from the books' records one
// at a time: the members' purchases by month and by member, the expenses by
// month and by supplier, the price list by place. Sums are 64-bit, so that
// no total overflows. A record left blank, as the program makes a new one,
// is not counted: a member without number, name or address whose purchase
// entries are blank; an expense line of no day, month, article, supplier,
// price or quantity; an article of no name, place or price. Texts are
// UTF-8, converted from the books' code page 437.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "libros/libros.h"

namespace informe {

inline constexpr int kMeses = 12;
using Meses = std::array<int64_t, kMeses>;  // [0] January .. [11] December
using Cuentas = std::array<int, kMeses>;

// A member with purchases counted.
struct Comprador {
  int32_t NSocio = 0;
  std::string nombre;  // Nombre and Apellido
  int compras = 0;
  int64_t total = 0;
};

// The members register. A purchase is an entry in use (0 .. NCompras - 1,
// NCompras taken as 1 to 240) that is not blank; it is counted in its
// month when its month is 1 to 12, and is left out otherwise.
struct Compras {
  int socios = 0;   // members, blank records aside
  int compras = 0;  // purchases counted
  Cuentas compras_mes{};
  Meses meses{};
  int64_t total = 0;  // the sum of the months
  int fuera = 0;      // purchases left out: a month outside 1 to 12
  int64_t fuera_importe = 0;
  std::vector<int32_t> numeros;        // by Cierra: every member's number, ascending, once
  std::vector<Comprador> compradores;  // every member with a purchase counted, in book order
  std::vector<Comprador> mejores;      // by Cierra: the ten who bought most, most first
};

struct Proveedor {
  int numero = 0;
  int lineas = 0;
  int64_t total = 0;
};

// The internal expenses of the year `aa` (two digits). A line counts in
// its month, Precio x Cantidades, when its month is 1 to 12 (its day and
// year are not looked at, as the screen's supplier tracking does), and is
// left out otherwise.
struct Gastos {
  int aa = 0;
  int lineas = 0;  // lines counted
  Cuentas lineas_mes{};
  Meses meses{};
  int64_t total = 0;  // the sum of the months
  int fuera = 0;      // lines left out: a month outside 1 to 12
  int64_t fuera_importe = 0;
  int otro_ano = 0;                        // lines counted whose year is not `aa`
  std::map<int, Proveedor> por_proveedor;  // by number
  std::vector<Proveedor> proveedores;      // by Cierra: largest total first
};

struct Articulo {
  std::string nombre;
  int32_t precio = 0;        // for non-members
  int32_t precio_socio = 0;  // for members
};

struct Lugar {
  std::string nombre;               // empty: no place given
  std::vector<Articulo> articulos;  // in the book's order
};

// The price list by place: places in the order of their names, the letters
// a to z folded onto A to Z as the program sorts them, the articles without
// a place last.
struct Precios {
  int articulos = 0;
  std::map<std::string, Lugar> por_lugar;  // by the place's code page 437 bytes
  std::vector<Lugar> lugares;              // by Cierra
};

void Anade(Compras* c, const INFO_SOCIOS& s);
void Cierra(Compras* c);
void Anade(Gastos* g, const INFO_PRECIOS& p);
void Cierra(Gastos* g);
void Anade(Precios* p, const INFO_ARTICULOS& a);
void Cierra(Precios* p);

// The members of `ahora` whose number `antes` has not (who joined), and
// those of `antes` whose number `ahora` has not (who left), ascending.
struct Altas {
  std::vector<int32_t> entran, salen;
};
Altas Cambios(const Compras& antes, const Compras& ahora);

}  // namespace informe
