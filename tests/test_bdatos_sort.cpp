// Sorting: the same final order, result and current position as the plain
// recursive quicksort on the index (test_bdatos_referencia.h), with a
// bounded stack.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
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

int CompareU32(const void* a, const void* b) {
  uint32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Runs `f` on a thread whose stack is `bytes` long.
void RunWithStack(size_t bytes, const std::function<void()>& f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t t;
  auto body = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&t, &attr, body, const_cast<std::function<void()>*>(&f)), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

class Sorting : public BDatosTest {};

// A random file: live and free entries over a random permutation of the
// areas, keys from a small alphabet so that many records compare equal
// while their other bytes tell them apart; sometimes a damaged live entry.
Image RandomFile(std::mt19937& rng) {
  Image im;
  const int sizes[] = {1, 3, 8, 300};  // 300: entries too far apart to share a write
  im.size = sizes[rng() % 4];
  im.nreg = static_cast<int32_t>(rng() % 41);
  im.ntotal = im.nreg + static_cast<int32_t>(rng() % 6);
  std::vector<int32_t> areas(static_cast<size_t>(im.ntotal));
  std::iota(areas.begin(), areas.end(), 0);
  std::shuffle(areas.begin(), areas.end(), rng);
  for (int32_t k = 0; k < im.ntotal; ++k) {
    im.index.push_back({static_cast<uint8_t>(k < im.nreg ? 0x20 : 0x2A), areas[k]});
    Bytes rec(static_cast<size_t>(im.size));
    for (auto& c : rec) c = static_cast<uint8_t>(rng());
    rec[0] = static_cast<uint8_t>('a' + rng() % 4);
    im.areas.push_back(rec);
  }
  if (im.nreg > 0 && rng() % 5 == 0) {
    Entry& e = im.index[rng() % static_cast<uint32_t>(im.nreg)];
    switch (rng() % 3) {
      case 0:
        e.code = 'X';
        break;
      case 1:
        e.pos = -1;
        break;
      default:
        e.pos = im.ntotal + 3;
        break;
    }
  }
  return im;
}

// Sorting in memory or on the file itself.
class SortPath : public Sorting, public ::testing::WithParamInterface<bool> {
 protected:
  BDatosOpciones Opciones() const {
    BDatosOpciones o = Sorting::Opciones();
    if (!GetParam()) o.sort_copy_limit = 0;  // no book mapped
    return o;
  }
};

INSTANTIATE_TEST_SUITE_P(Paths, SortPath, ::testing::Values(true, false),
                         [](const auto& param_info) {
                           return param_info.param ? "InMemory" : "OnFile";
                         });

TEST_P(SortPath, SameOrderResultAndPositionAsTheRecursiveSortOnRandomFiles) {
  std::mt19937 rng(20240611);
  int failures_seen = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    Image im = RandomFile(rng);
    WriteFile("f", Build(im));
    BDatos db;
    ASSERT_EQ(db.AbrirReg("f", im.size, Opciones()), 0);
    Referencia ref{im};

    int result;
    if (trial % 4 == 3) {
      // The recursive step on a range of its own, possibly reaching outside.
      const int32_t l = static_cast<int32_t>(rng() % 45) - 2;
      const int32_t r = static_cast<int32_t>(rng() % 45) - 2;
      result = db.SortRegi(CompareFirstByte, l, r);
      ref.SortRange(CompareFirstByte, l, r);
    } else {
      result = db.SortReg(CompareFirstByte);
      ref.Sort(CompareFirstByte);
    }
    failures_seen += ref.sort_failed;
    ASSERT_EQ(ReadFile("f"), Build(ref.im)) << "trial " << trial;
    ASSERT_EQ(result, ref.sort_failed ? 1 : 0) << "trial " << trial;
    if (ref.sort_failed) {
      ASSERT_EQ(db.lError, 4) << "trial " << trial;
    }
    ASSERT_EQ(db.RegActual(), ref.current) << "trial " << trial;
  }
  EXPECT_GT(failures_seen, 100);  // the damaged files were exercised
}

// A million records in ascending, descending and equal order: the sort
// runs on a 256 KiB stack and ends exactly as the recursive sort does.
struct BigCase {
  const char* name;
  uint32_t (*key)(uint32_t n);
};
void PrintTo(const BigCase& c, std::ostream* os) { *os << c.name; }

class BigSort : public Sorting, public ::testing::WithParamInterface<BigCase> {};

TEST_P(BigSort, MillionRecordsSortOnASmallStack) {
  constexpr int32_t kN = 1000000;
  Image im;
  im.size = 4;
  im.nreg = im.ntotal = kN;
  im.index.reserve(kN);
  im.areas.reserve(kN);
  for (int32_t n = 0; n < kN; ++n) {
    im.index.push_back({0x20, n});
    im.areas.push_back(Le32(static_cast<int32_t>(GetParam().key(static_cast<uint32_t>(n)))));
  }
  WriteFile("f", Build(im));

  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  int result = -1;
  auto t0 = std::chrono::steady_clock::now();
  RunWithStack(256 * 1024, [&] { result = db.SortReg(CompareU32); });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%s: %d records sorted in %.1f s\n", GetParam().name, kN, seconds);
  RecordProperty("seconds", std::to_string(seconds));
  ASSERT_EQ(result, 0);

  Referencia ref{im};
  ref.Sort(CompareU32);
  ASSERT_FALSE(ref.sort_failed);
  Image got = Parse(ReadFile("f"));
  EXPECT_TRUE(got.index == ref.im.index);
  EXPECT_TRUE(got.areas == im.areas);  // record bytes never move
  EXPECT_EQ(db.RegActual(), ref.current);
  std::vector<Bytes> live = Live(got);
  EXPECT_TRUE(std::is_sorted(live.begin(), live.end(), [](const Bytes& a, const Bytes& b) {
    return CompareU32(a.data(), b.data()) < 0;
  }));
}

INSTANTIATE_TEST_SUITE_P(Cases, BigSort,
                         ::testing::Values(BigCase{"ascending", [](uint32_t n) { return n; }},
                                           BigCase{"descending",
                                                   [](uint32_t n) { return 999999 - n; }},
                                           BigCase{"equal", [](uint32_t) { return 7u; }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Keys chosen while the recursive sort runs so that its pivots fall at the
// edge of their ranges (McIlroy's adversary): the recursive sort then nests
// about once per record.
namespace adversary {
// Records hold item numbers. An item is "gas", above every fixed value,
// until a comparison of two gas items fixes one of them to the next smallest
// value: the likely pivot (the gas item seen last), else the second one.
constexpr uint32_t kGas = UINT32_MAX;
std::vector<uint32_t> value;
uint32_t solid;
uint32_t candidate;

int Compare(const void* a, const void* b) {
  uint32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  if (value[x] == kGas && value[y] == kGas) value[x == candidate ? x : y] = solid++;
  if (value[x] == kGas)
    candidate = x;
  else if (value[y] == kGas)
    candidate = y;
  return value[x] < value[y] ? -1 : value[x] > value[y] ? 1 : 0;
}
}  // namespace adversary

std::vector<uint32_t> KillerKeys(int32_t n) {
  adversary::value.assign(static_cast<size_t>(n), adversary::kGas);
  adversary::solid = 0;
  adversary::candidate = adversary::kGas;
  Image im;
  im.size = 4;
  im.nreg = im.ntotal = n;
  for (int32_t k = 0; k < n; ++k) {
    im.index.push_back({0x20, k});
    im.areas.push_back(Le32(k));
  }
  Referencia ref{im};
  ref.Sort(adversary::Compare);
  std::vector<uint32_t> keys = adversary::value;
  for (auto& v : keys)
    if (v == adversary::kGas) v = adversary::solid++;
  return keys;
}

TEST_P(SortPath, AdversarialOrderSortsOnATinyStack) {
  constexpr int32_t kN = 3000;
  std::vector<uint32_t> keys = KillerKeys(kN);
  Image im;
  im.size = 4;
  im.nreg = im.ntotal = kN;
  for (int32_t k = 0; k < kN; ++k) {
    im.index.push_back({0x20, k});
    im.areas.push_back(Le32(static_cast<int32_t>(keys[k])));
  }
  Referencia ref{im};
  ref.Sort(CompareU32);
  ASSERT_GT(ref.max_depth, kN / 2) << "the keys must make the recursive sort nest deeply";

  WriteFile("f", Build(im));
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  int result = -1;
  RunWithStack(64 * 1024, [&] { result = db.SortReg(CompareU32); });
  ASSERT_EQ(result, 0);
  Image got = Parse(ReadFile("f"));
  EXPECT_TRUE(got.index == ref.im.index);
  EXPECT_EQ(db.RegActual(), ref.current);
}

}  // namespace
