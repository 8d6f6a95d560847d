// What the fuzz targets share: a finding ends the run with its reason, and
// the input is taken a byte at a time, as zeros once it is spent.
#pragma once

#include <errno.h>  // program_invocation_short_name

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void Hallazgo(const char* que) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, que);
  std::abort();
}
[[noreturn]] inline void Hallazgo(const std::string& que) { Hallazgo(que.c_str()); }

#define FUZZ_TEXTO2(x) #x
#define FUZZ_TEXTO(x) FUZZ_TEXTO2(x)
#define COMPRUEBA(c)                                         \
  do {                                                       \
    if (!(c)) Hallazgo(#c " at line " FUZZ_TEXTO(__LINE__)); \
  } while (0)

struct Entrada {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  bool Fin() const { return n == 0; }
  // A big-endian number of `bytes` bytes.
  uint32_t Numero(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | Byte();
    return v;
  }
};
