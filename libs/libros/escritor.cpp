/*
 * Builds a record file in memory: the header is appended first, then one slot per record. Slots
 * must follow in order from 0, because entry k names area k by its position in the file.
 */
#include "libros/escritor.h"

#include <cstring>

namespace libro {

void AnadeCabecera(std::vector<uint8_t>* b, int32_t registros, int32_t tamano,
                   const YourHeader& programa) {
  const Header h = NuevaCabecera(registros, registros, tamano, programa);
  const auto* p = reinterpret_cast<const uint8_t*>(&h);
  b->insert(b->end(), p, p + sizeof h);
}

void AnadeSlot(std::vector<uint8_t>* b, int32_t k, const void* r, int32_t tamano) {
  const size_t e = b->size();
  b->resize(e + static_cast<size_t>(TamanoSlot(tamano)));
  PonEntrada(b->data() + e, kVivo, k);
  std::memcpy(b->data() + e + kEntrada, r, static_cast<size_t>(tamano));
}

std::vector<uint8_t> Escribe(const void* registros, int32_t n, int32_t tamano,
                             const YourHeader& programa) {
  std::vector<uint8_t> b;
  // PosSlot of n is the end of the last slot: two 38-byte records take 245 + 2 * 43 = 331 bytes.
  b.reserve(static_cast<size_t>(PosSlot(tamano, n)));
  AnadeCabecera(&b, n, tamano, programa);
  const auto* r = static_cast<const uint8_t*>(registros);
  for (int32_t k = 0; k < n; ++k, r += tamano) AnadeSlot(&b, k, r, tamano);
  return b;
}

}  // namespace libro
