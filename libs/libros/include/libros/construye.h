// Record files laid out at will, without BDatos, for the tests and the fuzz
// targets to start from: free slots, areas out of order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libros/formato_fichero.h"

namespace libro {

// The bytes of a sound file of records of `tamano` bytes: `vivos` live
// records, whose bytes `llena`(n, record) writes, and `libres` free slots.
// Areas are handed out in the order `orden` gives (identity when empty),
// so that logical and physical order may differ. The program's part of the
// header is zero.
template <class Llena>
std::vector<uint8_t> Construye(int32_t tamano, int32_t vivos, int32_t libres, Llena llena,
                               const std::vector<int32_t>& orden = {}) {
  const int32_t T = vivos + libres;
  std::vector<uint8_t> f(static_cast<size_t>(PosSlot(tamano, T)), 0);
  const Header h = NuevaCabecera(vivos, T, tamano);
  std::memcpy(f.data(), &h, sizeof h);
  for (int32_t k = 0; k < T; ++k) {
    const int32_t a = orden.empty() ? k : orden[static_cast<size_t>(k)];
    PonEntrada(f.data() + PosSlot(tamano, k), k < vivos ? kVivo : kLibre, a);
    if (k < vivos) llena(k, f.data() + PosArea(tamano, a));
  }
  return f;
}

// Writes a whole file; false when it cannot be written or closed.
inline bool EscribeFichero(const std::string& path, const uint8_t* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(p, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

}  // namespace libro
