// A sound record file built from its records, the reader's counterpart: the
// header, then one live slot per record, slot k naming area k, no free
// slot. It builds bytes; writing them is the caller's, in pieces for a
// large book.
#pragma once

#include <cstdint>
#include <vector>

#include "libros/formato_fichero.h"

namespace libro {

// Appends the header of a book of `registros` records of `tamano` bytes,
// the using program's part `programa`.
void AnadeCabecera(std::vector<uint8_t>* b, int32_t registros, int32_t tamano,
                   const YourHeader& programa);

// Appends the live slot of record k: its entry, naming area k, then the
// `tamano` bytes at r.
void AnadeSlot(std::vector<uint8_t>* b, int32_t k, const void* r, int32_t tamano);

// The whole of a book of the n records of `tamano` bytes at `registros`.
std::vector<uint8_t> Escribe(const void* registros, int32_t n, int32_t tamano,
                             const YourHeader& programa = {});

}  // namespace libro
