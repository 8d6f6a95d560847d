// What the parts of BDatos share beyond its class: the pieces every change
// is built from. Not for the library's users. The layout, the entry codes
// and a new file's header are the format's (libros/formato_fichero.h).
#pragma once

#include <cstdint>

#include "bdatos/bdatos.h"
#include "bdatos_journal.h"

namespace bdatos_interno {

constexpr int64_t kMaxOffset = INT32_MAX;  // offsets are signed 32-bit in the format

inline const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

// The n bytes at `off`: `antes` what the file holds there, `despues` what
// the change puts.
inline diario::Region Zona(int64_t off, int64_t n, const void* antes, const void* despues) {
  diario::Region r;
  r.off = off;
  r.n = static_cast<int32_t>(n);
  r.before = Bytes(antes);
  r.after = Bytes(despues);
  return r;
}

// A run of n index entries from slot offset `off`, `hueco` bytes apart.
inline diario::Region Entradas(int64_t off, int64_t hueco, int32_t n, const void* antes,
                               const void* despues) {
  diario::Region r = Zona(off, n, antes, despues);
  r.stride = hueco;
  return r;
}

// Adds to `c` the bytes of the header that a change alters. The image always
// holds the file's header, so writing these leaves the header the image
// describes.
void Cabecera(diario::Change& c, const Header& antes, const Header& despues);

}  // namespace bdatos_interno
