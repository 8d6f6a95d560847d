// Compaction: the same bytes as the plain top-down compaction
// (test_bdatos_referencia.h), with no more reads than it takes.
#include <numeric>
#include <random>

#include "test_bdatos.h"
#include "test_bdatos_referencia.h"

using namespace testing_support;
using namespace bdatos_test;

namespace {

int ReferenceCompaction(Image& im) {
  Referencia ref{im};
  ref.Compact();
  im = ref.im;
  return ref.reads;
}

class Compaction : public BDatosTest {};

TEST_F(Compaction, SameBytesAsTheTopDownCompactionWithHardlyMoreReads) {
  std::mt19937 rng(99);
  for (int trial = 0; trial < 2000; ++trial) {
    Image im;
    im.size = 1 + static_cast<int32_t>(rng() % 6);
    im.ntotal = 1 + static_cast<int32_t>(rng() % 40);
    im.nreg = static_cast<int32_t>(rng() % static_cast<uint32_t>(im.ntotal + 1));
    std::vector<int32_t> areas(static_cast<size_t>(im.ntotal));
    std::iota(areas.begin(), areas.end(), 0);
    // Half the files only move a few areas, as appending and deleting do.
    if (trial % 2)
      std::shuffle(areas.begin(), areas.end(), rng);
    else
      for (int k = 0; k < 3; ++k)
        std::swap(areas[rng() % areas.size()], areas[rng() % areas.size()]);
    for (int32_t k = 0; k < im.ntotal; ++k) {
      im.index.push_back({static_cast<uint8_t>(k < im.nreg ? 0x20 : 0x2A), areas[k]});
      Bytes rec(static_cast<size_t>(im.size));
      for (auto& c : rec) c = static_cast<uint8_t>(rng());
      im.areas.push_back(rec);
    }
    WriteFile("f", Build(im));
    BDatos db;
    ASSERT_EQ(db.AbrirReg("f", im.size, Opciones()), 0);
    const std::vector<Bytes> live = Live(im);
    faults.reads = 0;
    ASSERT_EQ(db.ShortReg(), 0);
    const int reads = faults.reads;
    const bool had_free = im.ntotal > im.nreg;
    const int reference_reads = ReferenceCompaction(im);
    ASSERT_EQ(ReadFile("f"), Build(im)) << "trial " << trial;
    ASSERT_EQ(Live(im), live);
    // One more: the span of the records and entries written together is read
    // back whole first.
    ASSERT_LE(reads, reference_reads + 1) << "trial " << trial;
    if (had_free) {
      ASSERT_EQ(db.RegActual(), im.nreg - 1);
    }
  }
}

// A million records with the last one deleted: the compaction reads a few
// entries, not the whole index, and writes its journal and three pieces.
TEST_F(Compaction, FewFreeSlotsNeedFewReads) {
  constexpr int32_t kN = 1000000;
  Image im;
  im.size = 4;
  im.ntotal = kN;
  im.nreg = kN - 1;
  for (int32_t k = 0; k < kN; ++k) {
    im.index.push_back({static_cast<uint8_t>(k < kN - 1 ? 0x20 : 0x2A), k});
    im.areas.push_back(Le32(k));
  }
  // Position 10 was deleted: its entry is parked at the top.
  std::rotate(im.index.begin() + 10, im.index.begin() + 11, im.index.end());
  im.index.back().code = 0x2A;
  im.index[kN - 2].code = 0x20;
  WriteFile("f", Build(im));
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  faults.reads = faults.writes = 0;
  ASSERT_EQ(db.ShortReg(), 0);
  EXPECT_LE(faults.reads, 5);
  EXPECT_LE(faults.writes, 4);
  ReferenceCompaction(im);
  EXPECT_TRUE(ReadFile("f") == Build(im));
}

}  // namespace
