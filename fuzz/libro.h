// A record file's bytes, examined and built outside BDatos: what the fuzz
// targets and the reliability tests check a book against.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace libro {

constexpr int64_t kCabecera = 245;
constexpr int kEntrada = 5;
constexpr char kVivo = 0x20, kLibre = 0x2A;

inline int32_t Lee32(const uint8_t* p) {
  uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  return static_cast<int32_t>(v);
}
inline void Pon32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u), p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16), p[3] = static_cast<uint8_t>(u >> 24);
}

// What a file holds, and whether it is sound: a header of the expected
// record size and version, 0 <= NRegistros <= NRegTotal, the exact length,
// live codes before NRegistros and free codes after, and the entries' areas
// a permutation of 0 .. NRegTotal - 1.
struct Estado {
  bool sana = false;
  std::string motivo;  // why not, when not
  int32_t N = 0, T = 0, S = 0;
  std::vector<int32_t> area;  // area of each slot's entry
  // Record bytes of live position n.
  const uint8_t* Registro(const std::vector<uint8_t>& f, int32_t n) const {
    return f.data() + kCabecera + int64_t{area[static_cast<size_t>(n)]} * (S + kEntrada) + kEntrada;
  }
};

inline Estado Examina(const std::vector<uint8_t>& f, int32_t tamano) {
  Estado e;
  auto mal = [&](const char* m) {
    e.sana = false;
    e.motivo = m;
    return e;
  };
  if (static_cast<int64_t>(f.size()) < kCabecera) return mal("shorter than the header");
  if (f[14] != 1) return mal("VerHi is not 1");
  e.N = Lee32(&f[233]);
  e.T = Lee32(&f[237]);
  e.S = Lee32(&f[241]);
  if (e.S != tamano) return mal("SizeReg differs");
  if (e.N < 0 || e.N > e.T) return mal("counts out of order");
  const int64_t slot = int64_t{e.S} + kEntrada;
  if (static_cast<int64_t>(f.size()) != kCabecera + e.T * slot) return mal("length differs");
  std::vector<uint8_t> visto(static_cast<size_t>(e.T), 0);
  e.area.resize(static_cast<size_t>(e.T));
  for (int32_t k = 0; k < e.T; ++k) {
    const uint8_t* p = f.data() + kCabecera + k * slot;
    if (static_cast<char>(p[0]) != (k < e.N ? kVivo : kLibre)) return mal("wrong entry code");
    const int32_t a = Lee32(p + 1);
    if (a < 0 || a >= e.T || visto[static_cast<size_t>(a)]) return mal("areas not a permutation");
    visto[static_cast<size_t>(a)] = 1;
    e.area[static_cast<size_t>(k)] = a;
  }
  e.sana = true;
  return e;
}

inline std::vector<uint8_t> LeeFichero(const std::string& path) {
  std::vector<uint8_t> v;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return v;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    v.resize(static_cast<size_t>(st.st_size));
    size_t hecho = 0;
    while (hecho < v.size()) {
      const ssize_t n = ::pread(fd, v.data() + hecho, v.size() - hecho, static_cast<off_t>(hecho));
      if (n <= 0) break;
      hecho += static_cast<size_t>(n);
    }
    v.resize(hecho);
  }
  ::close(fd);
  return v;
}

inline bool EscribeFichero(const std::string& path, const uint8_t* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(p, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

// The bytes of a sound file of records of `tamano` bytes: `vivos` live
// records, whose bytes `llena`(n, record) writes, and `libres` free slots.
// Areas are handed out in the order `orden` gives (identity when empty),
// so that logical and physical order may differ.
template <class Llena>
std::vector<uint8_t> Construye(int32_t tamano, int32_t vivos, int32_t libres, Llena llena,
                               const std::vector<int32_t>& orden = {}) {
  const int32_t T = vivos + libres;
  const int64_t slot = int64_t{tamano} + kEntrada;
  std::vector<uint8_t> f(static_cast<size_t>(kCabecera + T * slot), 0);
  std::memcpy(f.data(), "BDatos::KW::", 13);
  f[13] = 0x1A;
  f[14] = 1;
  Pon32(&f[233], vivos);
  Pon32(&f[237], T);
  Pon32(&f[241], tamano);
  for (int32_t k = 0; k < T; ++k) {
    const int32_t a = orden.empty() ? k : orden[static_cast<size_t>(k)];
    uint8_t* e = f.data() + kCabecera + k * slot;
    e[0] = static_cast<uint8_t>(k < vivos ? kVivo : kLibre);
    Pon32(e + 1, a);
    if (k < vivos) llena(k, f.data() + kCabecera + a * slot + kEntrada);
  }
  return f;
}

}  // namespace libro
