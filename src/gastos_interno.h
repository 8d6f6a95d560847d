// What the files of the internal expenses (gastos.cpp, gastos_proveedor.cpp)
// share among themselves only.
#pragma once

#include <cstdint>

#include "libros.h"

namespace gastos_interno {

// Precio x Cantidades, as a 32-bit product.
int32_t TotalCompra(const INFO_PRECIOS& r);

}  // namespace gastos_interno
