// The fast paths (entries moved in runs of whole slots, slots kept between
// reading and writing them, slots read ahead for reading in order, the sort
// on the mapped book) against the plain algorithms of
// test_bdatos_referencia.h, on random books: after every operation the
// file's bytes, the result, the error and the current position must agree.
#include <numeric>
#include <random>

#include "test_bdatos.h"
#include "test_bdatos_referencia.h"

using namespace testing_support;
using namespace bdatos_test;

namespace {

int CompareFirstByte(const void* a, const void* b) {
  return *static_cast<const uint8_t*>(a) - *static_cast<const uint8_t*>(b);
}

struct Tuning {
  const char* name;
  size_t chunk;       // BDatosOpciones::chunk_bytes
  size_t keep;        // BDatosOpciones::keep_limit
  size_t ahead;       // BDatosOpciones::read_ahead
  bool mapped_sorts;  // false: BDatosOpciones::sort_copy_limit = 0
};
void PrintTo(const Tuning& t, std::ostream* os) { *os << t.name; }

class FastPaths : public BDatosTest, public ::testing::WithParamInterface<Tuning> {
 protected:
  BDatosOpciones Opciones() const {
    const Tuning& t = GetParam();
    BDatosOpciones o = BDatosTest::Opciones();
    o.chunk_bytes = t.chunk;
    o.keep_limit = t.keep;
    o.read_ahead = t.ahead;
    if (!t.mapped_sorts) o.sort_copy_limit = 0;
    return o;
  }
};

// A valid book: live and free entries over a random permutation of the
// areas, first bytes from a small alphabet so that sorts meet equal keys.
Image RandomBook(std::mt19937& rng, int32_t size, int32_t most) {
  Image im;
  im.size = size;
  im.nreg = static_cast<int32_t>(rng() % static_cast<uint32_t>(most + 1));
  im.ntotal = im.nreg + static_cast<int32_t>(rng() % 8);
  std::vector<int32_t> areas(static_cast<size_t>(im.ntotal));
  std::iota(areas.begin(), areas.end(), 0);
  if (rng() % 2) std::shuffle(areas.begin(), areas.end(), rng);
  for (int32_t k = 0; k < im.ntotal; ++k) {
    im.index.push_back({static_cast<uint8_t>(k < im.nreg ? 0x20 : 0x2A), areas[k]});
    Bytes rec(static_cast<size_t>(size));
    for (auto& c : rec) c = static_cast<uint8_t>(rng());
    rec[0] = static_cast<uint8_t>('a' + rng() % 5);
    im.areas.push_back(rec);
  }
  return im;
}

TEST_P(FastPaths, EveryOperationLeavesTheBytesOfThePlainAlgorithms) {
  struct Shape {
    int32_t size;
    int32_t most;  // records in the starting book, at most
    int steps;
  };
  // 33000-byte records have their entries moved one by one.
  const Shape shapes[] = {{1, 120, 300},   {4, 300, 300},   {38, 300, 300},
                          {200, 150, 200}, {1516, 60, 120}, {33000, 12, 40}};
  std::mt19937 rng(4242);
  int done[9] = {};
  for (const Shape& shape : shapes) {
    for (int run = 0; run < 3; ++run) {
      Referencia ref{RandomBook(rng, shape.size, shape.most)};
      ref.current = 0;
      WriteFile("f", ref.File());
      BDatos db;
      ASSERT_EQ(db.AbrirReg("f", shape.size, Opciones()), 0);
      auto below = [&](int32_t n) {
        return n <= 0 ? 0 : static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
      };
      auto record = [&] {
        Bytes r(static_cast<size_t>(shape.size));
        for (auto& c : r) c = static_cast<uint8_t>(rng());
        r[0] = static_cast<uint8_t>('a' + below(5));
        return r;
      };
      for (int step = 0; step < shape.steps; ++step) {
        const int32_t n = ref.im.nreg;
        const int op = below(100);
        std::string what;
        int got = 0, want = 0;
        if (op < 22) {
          what = "insert";
          const int32_t pos = below(n + 3) - 1;
          const int ab = below(4) ? 1 : 0;
          const Bytes r = record();
          got = db.InsReg(r.data(), pos, static_cast<char>(ab));
          want = ref.Insert(r, pos, ab);
          ++done[0];
        } else if (op < 40) {
          what = "delete";
          const int32_t pos = below(n + 2) - 1;
          got = db.DelReg(pos);
          want = ref.Delete(pos);
          ++done[1];
        } else if (op < 55) {
          what = "rewrite";
          const int32_t pos = below(n + 2) - 1;
          const Bytes r = record();
          got = db.EscribeReg(r.data(), pos);
          want = ref.Write(r, pos);
          ++done[2];
        } else if (op < 75) {
          // Records in order from anywhere, a rewrite sometimes in between.
          what = "scan";
          int32_t pos = below(n + 1) - 1;
          const int32_t count = below(40) + 1;
          for (int32_t k = 0; k < count && !HasFailure(); ++k, ++pos) {
            if (below(10) == 0 && n > 0) {
              const int32_t at = below(n);
              const Bytes r = record();
              ASSERT_EQ(db.EscribeReg(r.data(), at), ref.Write(r, at));
            }
            Bytes a(static_cast<size_t>(shape.size)), b;
            ASSERT_EQ(db.LeeReg(a.data(), pos), ref.Read(b, pos)) << "read " << pos;
            if (pos >= 0 && pos < n) {
              ASSERT_EQ(a, b) << "read " << pos;
            }
          }
          ++done[3];
        } else if (op < 85) {
          what = "sort";
          got = db.SortReg(CompareFirstByte);
          want = ref.Sort(CompareFirstByte);
          ++done[4];
        } else if (op < 88) {
          what = "sort a range";
          const int32_t l = below(n + 4) - 2, r = below(n + 4) - 2;
          got = db.SortRegi(CompareFirstByte, l, r);
          want = ref.SortRange(CompareFirstByte, l, r);
          ++done[5];
        } else if (op < 95) {
          what = "compact";
          got = db.ShortReg();
          want = ref.Compact();
          ++done[6];
        } else {
          what = "reopen";
          db.CerrarReg();
          got = db.AbrirReg("f", shape.size, Opciones());
          ++done[7];
        }
        SCOPED_TRACE("size " + std::to_string(shape.size) + " run " + std::to_string(run) +
                     " step " + std::to_string(step) + " " + what);
        ASSERT_EQ(got, want);
        if (got) {
          ASSERT_EQ(db.lError, ref.error);
        }
        ASSERT_EQ(db.RegActual(), ref.current);
        ASSERT_EQ(db.Registros(), ref.im.nreg);
        ASSERT_EQ(db.NRegTotal(), ref.im.ntotal);
        ASSERT_EQ(ReadFile("f"), ref.File());
      }
    }
  }
  for (int k = 0; k < 8; ++k) EXPECT_GT(done[k], 10) << "operation " << k;
}

INSTANTIATE_TEST_SUITE_P(Tunings, FastPaths,
                         ::testing::Values(Tuning{"Defaults", size_t{1} << 20, size_t{16} << 20,
                                                  256 << 10, true},
                                           // Runs cut into pieces that end in the middle of slots.
                                           Tuning{"SmallChunks", 100, size_t{16} << 20, 300, true},
                                           Tuning{"NothingKept", 250, 0, 1000, true},
                                           Tuning{"OneSlotAtATime", 1, 0, 1, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
