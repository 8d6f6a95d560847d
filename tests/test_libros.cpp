// The shared reader's live records: in the index's order, and only from a
// sound file of the asked record size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "libros/construye.h"
#include "libros/lector.h"

namespace {

struct Par {
  int32_t a, b;
};

// Three live records {10 n, n} and one free slot; the areas handed out in
// reverse, so that logical and physical order differ.
std::vector<uint8_t> Desordenado() {
  return libro::Construye(sizeof(Par), 3, 1,
                          [](int32_t n, uint8_t* r) {
                            const Par p{10 * n, n};
                            std::memcpy(r, &p, sizeof p);
                          },
                          {3, 2, 1, 0});
}

TEST(Vivos, FollowTheIndexNotTheAreas) {
  const std::vector<Par> v = libro::Vivos<Par>(Desordenado());
  ASSERT_EQ(v.size(), 3u);
  for (int32_t n = 0; n < 3; ++n) {
    EXPECT_EQ(v[static_cast<size_t>(n)].a, 10 * n) << n;
    EXPECT_EQ(v[static_cast<size_t>(n)].b, n) << n;
  }
}

TEST(Vivos, NoneFromAFileThatIsNotSoundOrOfAnotherRecordSize) {
  struct Caso {
    const char* nombre;
    void (*dana)(std::vector<uint8_t>&);
  };
  const Caso casos[] = {
      {"live entry marked free",
       [](std::vector<uint8_t>& f) { f[libro::PosSlot(sizeof(Par), 1)] = libro::kLibre; }},
      {"area named twice",
       [](std::vector<uint8_t>& f) {
         libro::Pon32(&f[libro::PosSlot(sizeof(Par), 0) + libro::kPosNumeroArea], 2);
       }},
      {"last slot cut off", [](std::vector<uint8_t>& f) { f.pop_back(); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::vector<uint8_t> f = Desordenado();
    c.dana(f);
    EXPECT_TRUE(libro::Vivos<Par>(f).empty());
  }
  struct Otro {
    int32_t a, b, c;
  };
  EXPECT_TRUE(libro::Vivos<Otro>(Desordenado()).empty());
}

}  // namespace
