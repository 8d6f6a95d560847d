// The shared reader's live records: in the index's order, and only from a
// sound file of the asked record size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "libros/construye.h"
#include "libros/escritor.h"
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

// The writer's book passes every rule of the format and reads back as its
// records, the program's part of the header kept; with that part zero it
// is byte for byte the fixture's book of the same records.
TEST(Escritor, WritesASoundBookOfItsRecordsInOrder) {
  const Par pares[] = {{10, 0}, {20, 1}, {30, 2}};
  libro::YourHeader suyo{};
  std::memcpy(suyo.ProgName, "Torvenia", 8);
  suyo.VerHi = 3;
  suyo.Other[199] = 'z';
  const std::vector<uint8_t> b = libro::Escribe(pares, 3, sizeof(Par), suyo);

  libro::Fichero f;
  libro::EnMemoria(b, &f);
  libro::Examen x;
  std::string error;
  ASSERT_TRUE(libro::Examina(f, &x, &error)) << error;
  EXPECT_TRUE(x.fallos.empty()) << x.fallos[0].texto;
  EXPECT_EQ(f.cab.NRegistros, 3);
  EXPECT_EQ(f.cab.NRegTotal, 3);
  EXPECT_EQ(std::string(f.cab.programa, 8), "Torvenia");
  EXPECT_EQ(f.cab.version_programa, 3);
  EXPECT_EQ(b[libro::kPosOtros + 199], 'z');
  const std::vector<Par> v = libro::Vivos<Par>(b);
  ASSERT_EQ(v.size(), 3u);
  for (size_t n = 0; n < 3; ++n) EXPECT_EQ(v[n].a, pares[n].a) << n;

  const auto llena = [&](int32_t n, uint8_t* r) { std::memcpy(r, &pares[n], sizeof(Par)); };
  EXPECT_EQ(libro::Escribe(pares, 3, sizeof(Par)), libro::Construye(sizeof(Par), 3, 0, llena));
  EXPECT_EQ(libro::Escribe(nullptr, 0, sizeof(Par)), libro::Construye(sizeof(Par), 0, 0, llena));
}

}  // namespace
