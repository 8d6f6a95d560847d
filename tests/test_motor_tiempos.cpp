// Timings of the record file at 100 000 records of 38 and 1516 bytes, with
// the physical floor measured the same way: reading the file sequentially
// into memory that is already touched, std::sort with the same comparison,
// writing the entries that changed once. Run on demand:
//
//   build/tests/test_motor_tiempos --gtest_also_run_disabled_tests
//
// TORVENIA_RECORDS sets the number of records. Each figure is the median of
// its runs; the targets are checked as ratios of the same run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>

#include "test_bdatos.h"

using namespace testing_support;
using namespace bdatos_test;

namespace {

using Clock = std::chrono::steady_clock;
using Cmp = int (*)(const void*, const void*);

// Wall time of one call in seconds; callers that report milliseconds multiply it by 1e3. The
// steady clock does not jump when the system time is set.
double Seconds(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Sorts its own copy, so the caller's runs keep their order. An even count takes the upper of the
// two middle values: 20 runs give v[10], the eleventh smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Folds a to z alone; bytes from 0x80 up keep their value, accented letters included.
int Fold(uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The field the books are searched and sorted by: the expenses' article
// (offset 4, 26 bytes) or the member's surname (offset 20, 21 bytes).
template <int Offset, int Length>
int CompareField(const void* a, const void* b) {
  const auto* x = static_cast<const uint8_t*>(a) + Offset;
  const auto* y = static_cast<const uint8_t*>(b) + Offset;
  // Ends at the first difference or at a zero in both. A zero in just one of them is a difference,
  // so a key sorts before a longer one that begins with it. A field without a zero is compared up
  // to Length.
  for (int i = 0; i < Length; ++i) {
    const int cx = Fold(x[i]), cy = Fold(y[i]);
    if (cx != cy) return cx < cy ? -1 : 1;
    if (cx == 0) return 0;
  }
  return 0;
}

struct Kind {
  int32_t size;
  int key;  // offset of the key
  Cmp cmp;
};
// gtest finds this by argument-dependent lookup and shows the record size as the parameter instead
// of the raw bytes of the struct.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.size; }

int32_t Records() {
  const char* env = std::getenv("TORVENIA_RECORDS");
  return env ? std::atoi(env) : 100000;
}

enum class Order { kRandom, kSorted, kReversed };

// A book whose entry k names area k; the key of 10 letters of mixed case.
Bytes MakeBook(const Kind& kind, int32_t n, Order order) {
  // The fixed seed makes calls with equal arguments return equal bytes, so a book can be restored
  // by building it again.
  std::mt19937 rng(77);
  const auto s = static_cast<size_t>(kind.size);
  std::vector<Bytes> recs(static_cast<size_t>(n), Bytes(s));
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (Bytes& r : recs) {
    for (auto& c : r) c = static_cast<uint8_t>(rng());
    // Clears 21 bytes and then fills ten, which leaves eleven zeros to end the key before the
    // random bytes behind it.
    std::fill(r.begin() + kind.key, r.begin() + kind.key + 21, 0);
    for (int i = 0; i < 10; ++i) r[kind.key + i] = static_cast<uint8_t>(kLetters[rng() % 52]);
  }
  if (order != Order::kRandom) {
    std::sort(recs.begin(), recs.end(),
              [&](const Bytes& a, const Bytes& b) { return kind.cmp(a.data(), b.data()) < 0; });
    if (order == Order::kReversed) std::reverse(recs.begin(), recs.end());
  }
  // The header takes 245 bytes, then comes one slot per record: a mark byte, the area number in
  // four bytes and the record. A record of 38 bytes makes a slot of 43, so 100 000 of them make a
  // file of 4 300 245 bytes.
  Bytes f = HeaderBytes(n, n, kind.size);
  f.reserve(245 + static_cast<size_t>(n) * (s + 5));
  for (int32_t k = 0; k < n; ++k) {
    f.push_back(0x20);
    Bytes p = Le32(k);
    f.insert(f.end(), p.begin(), p.end());
    f.insert(f.end(), recs[static_cast<size_t>(k)].begin(), recs[static_cast<size_t>(k)].end());
  }
  return f;
}

// Replaces the file whole, cutting off whatever an earlier run left. A failed assertion returns
// from this helper only, not from the test that called it.
void Put(const Bytes& f, const char* path) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, f.data(), f.size(), 0), static_cast<ssize_t>(f.size()));
  ::close(fd);
}

void ReadWhole(int fd, Bytes& buf) {
  constexpr size_t kChunk = 1 << 20;
  for (size_t done = 0; done < buf.size(); done += kChunk) {
    // The last transfer is cut to what is left: 4 300 245 bytes go as four of 1 MiB and one of 105
    // 941.
    const size_t n = std::min(kChunk, buf.size() - done);
    ASSERT_EQ(::pread(fd, buf.data() + done, n, static_cast<off_t>(done)), static_cast<ssize_t>(n));
  }
}

class Tiempos : public BDatosTest, public ::testing::WithParamInterface<Kind> {
 protected:
  // With the journal or without it (for measuring only), with the changes
  // synced one by one or not.
  static BDatosOpciones Opciones(bool journal = true, bool sync = false) {
    // Starts from the base fixture's options, so the runs compared differ in these two flags
    // alone.
    BDatosOpciones o = BDatosTest::Opciones();
    o.journal_changes = journal;
    o.sync_changes = sync;
    return o;
  }
};

INSTANTIATE_TEST_SUITE_P(Sizes, Tiempos,
                         ::testing::Values(Kind{38, 4, CompareField<4, 26>},
                                           Kind{1516, 20, CompareField<20, 21>}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.size);
                         });

// Times the floor of an index move first, then each row of a table in three modes on the same
// book. Only the journalled mode without sync is held to a target; the other two are printed for
// comparison.
TEST_P(Tiempos, DISABLED_SingleRecordOperationsAtAHundredThousand) {
  const Kind& kind = GetParam();
  const int32_t n = Records();
  Put(MakeBook(kind, n, Order::kRandom), "b");
  Bytes rec(static_cast<size_t>(kind.size));
  std::mt19937 rng(5);
  auto at = [&] { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };

  // The floor of an index move from slot k to the end: the run of slots
  // read and written back in 1 MiB transfers, each entry one slot along.
  const int64_t slot = kind.size + 5;
  // Filling the buffer touches its pages here, outside the timed part.
  Bytes run(static_cast<size_t>(n * slot), 1);
  auto move_floor = [&](int32_t k) {
    std::vector<double> t;
    const int fd = ::open("b", O_RDWR);
    for (int r = 0; r < 20; ++r) {
      t.push_back(
          Seconds([&] {
            // From slot k to the end of the file: with 43-byte slots and k at 50 000 of 100 000
            // this is 2 150 000 bytes, three transfers each way.
            const auto bytes = static_cast<size_t>((n - k) * slot);
            constexpr size_t kChunk = 1 << 20;
            for (size_t d = 0; d < bytes; d += kChunk)
              ASSERT_GT(::pread(fd, run.data() + d, std::min(kChunk, bytes - d),
                                static_cast<off_t>(245 + k * slot + static_cast<int64_t>(d))),
                        0);
            // Runs from the last slot down, so each entry is copied before its own slot is
            // overwritten; upwards, the first entry would spread over them all. Five bytes move,
            // the mark and the number, while the records stay in place.
            for (int64_t m = n - k - 1; m > 0; --m)
              std::copy_n(run.data() + (m - 1) * slot, 5, run.data() + m * slot);
            for (size_t d = 0; d < bytes; d += kChunk)
              ASSERT_GT(::pwrite(fd, run.data() + d, std::min(kChunk, bytes - d),
                                 static_cast<off_t>(245 + k * slot + static_cast<int64_t>(d))),
                        0);
          }) *
          1e3);
    }
    ::close(fd);
    // The timed runs shifted the entries in the file itself, so the book is put back before the
    // next measurement.
    Put(MakeBook(kind, n, Order::kRandom), "b");
    return Median(t);
  };
  const double front = move_floor(0), middle = move_floor(n / 2);

  // Every operation under 1 ms, except where it must move the entries of
  // the whole book or half of it: there within twice the floor of that move.
  struct Row {
    const char* name;
    int runs;
    std::function<int(BDatos&)> timed;
    std::function<int(BDatos&)> after;  // untimed: puts the book back
    double floor;                       // of the move, ms; 0: none
  };
  int32_t p = 0;
  // Each undo returns the book to n records, which keeps the fixed positions valid for the next
  // run. After DelReg takes 99 999 of 100 000, the last position is 99 998, so its undo inserts
  // from n - 2. An insertion is undone through RegActual, which must still name the new record.
  const std::vector<Row> rows = {
      {"LeeReg random", 2000, [&](BDatos& db) { return db.LeeReg(rec.data(), p = at()); }, nullptr,
       0},
      {"EscribeReg random", 2000, [&](BDatos& db) { return db.EscribeReg(rec.data(), p = at()); },
       nullptr, 0},
      {"InsReg front", 40, [&](BDatos& db) { return db.InsReg(rec.data(), 0, 0); },
       [&](BDatos& db) { return db.DelReg(db.RegActual()); }, front},
      {"InsReg middle", 40, [&](BDatos& db) { return db.InsReg(rec.data(), n / 2, 1); },
       [&](BDatos& db) { return db.DelReg(db.RegActual()); }, middle},
      {"InsReg end", 400, [&](BDatos& db) { return db.InsReg(rec.data(), n - 1, 1); },
       [&](BDatos& db) { return db.DelReg(db.RegActual()); }, 0},
      {"DelReg front", 40, [&](BDatos& db) { return db.DelReg(0); },
       [&](BDatos& db) { return db.InsReg(rec.data(), 0, 0); }, front},
      {"DelReg end", 400, [&](BDatos& db) { return db.DelReg(n - 1); },
       [&](BDatos& db) { return db.InsReg(rec.data(), n - 2, 1); }, 0},
  };
  std::printf(
      "%d records of %d bytes: floor of the index move from the front %.3f ms, from the "
      "middle %.3f ms\n",
      n, kind.size, front, middle);
  std::printf("%d records of %d bytes: median (max) per operation, ms\n", n, kind.size);
  std::printf("  %-18s %16s %16s %16s\n", "", "journal", "no journal", "journal+sync");
  for (const Row& row : rows) {
    // Indexed by mode: 0 with the journal, 1 without it, 2 with the journal and each change
    // synced.
    double med[3], most[3];
    for (int mode = 0; mode < 3; ++mode) {
      BDatos db;
      ASSERT_EQ(db.AbrirReg("b", kind.size, Opciones(mode != 1, mode == 2)), 0);
      // Gives the insertions and writes a real record to store.
      ASSERT_EQ(db.LeeReg(rec.data(), 0), 0);
      std::vector<double> t;
      // Synced runs are capped at 100: the 2000 random reads drop to 100, the 40 insertions stay
      // at 40.
      const int runs = mode == 2 ? std::min(row.runs, 100) : row.runs;
      for (int k = 0; k < runs; ++k) {
        // The result leaves the timed lambda through r, so the assertion costs nothing in the
        // figure.
        int r = 1;
        t.push_back(Seconds([&] { r = row.timed(db); }) * 1e3);
        ASSERT_EQ(r, 0) << row.name;
        if (row.after) {
          ASSERT_EQ(row.after(db), 0) << row.name;
        }
      }
      med[mode] = Median(t);
      most[mode] = *std::max_element(t.begin(), t.end());
    }
    std::printf("  %-18s %7.3f (%6.3f) %7.3f (%6.3f) %7.3f (%6.3f)\n", row.name, med[0], most[0],
                med[1], most[1], med[2], most[2]);
    // A row with a floor is judged by ratio: a move of 3 ms allows a median just under 6 ms.
    if (row.floor > 0) {
      EXPECT_LT(med[0], 2 * row.floor) << row.name << ": the floor of its move is " << row.floor;
    } else {
      EXPECT_LT(med[0], 1.0) << row.name << ": the target is under 1 ms";
    }
  }
}

// For each starting order, times a bare sort of the index and then SortReg on the same bytes.
TEST_P(Tiempos, DISABLED_SortWithinThreeTimesTheFloor) {
  const Kind& kind = GetParam();
  const int32_t n = Records();
  for (Order order : {Order::kRandom, Order::kSorted, Order::kReversed}) {
    const char* name = order == Order::kRandom   ? "random"
                       : order == Order::kSorted ? "sorted"
                                                 : "reversed";
    // Kept in memory so that every run starts from the unsorted index; otherwise the second would
    // find the work done.
    const Bytes pristine = MakeBook(kind, n, order);
    Put(pristine, "b");
    // The floor, with its buffer touched beforehand.
    Bytes buf(pristine.size(), 1);
    std::vector<int32_t> area;
    std::vector<double> floor;
    const int64_t slot = kind.size + 5;
    for (int run = 0; run < 5; ++run) {
      const int fd = ::open("b", O_RDWR);
      ASSERT_GE(fd, 0);
      floor.push_back(Seconds([&] {
        ReadWhole(fd, buf);
        area.resize(static_cast<size_t>(n));
        // The number follows the mark byte. With 43-byte slots, entry 2 has its mark at 331, its
        // number at 332 and area 2 begins at 336, which is 250 + 2 * 43.
        for (int32_t k = 0; k < n; ++k)
          area[static_cast<size_t>(k)] = ReadLe32(buf, 246 + k * slot);
        auto rec = [&](int32_t a) { return buf.data() + 250 + a * slot; };
        std::sort(area.begin(), area.end(),
                  [&](int32_t a, int32_t b) { return kind.cmp(rec(a), rec(b)) < 0; });
        // The pending write covers from up to but not including to; from is -1 while nothing is
        // pending.
        int64_t from = -1, to = 0;
        auto flush = [&] {
          if (from >= 0) {
            ASSERT_EQ(::pwrite(fd, buf.data() + from, static_cast<size_t>(to - from), from),
                      to - from);
          }
          from = -1;
        };
        for (int32_t k = 0; k < n; ++k) {
          const int64_t off = 245 + k * slot;
          // An entry that already holds its number is left alone; if none changes, nothing is
          // written.
          if (ReadLe32(buf, static_cast<size_t>(off) + 1) == area[static_cast<size_t>(k)]) continue;
          Bytes e = Le32(area[static_cast<size_t>(k)]);
          std::copy(e.begin(), e.end(), buf.begin() + off + 1);
          // Nearby changes share one write, which carries the unchanged record bytes between them.
          // With 1521-byte slots, changes two slots apart leave a gap of 3037 and are joined;
          // three apart leave 4558 and are split.
          if (from >= 0 && off - to > 4096) flush();
          if (from < 0) from = off;
          to = off + 5;
        }
        // The last pending range has no later change to push it out.
        flush();
      }));
      ::close(fd);
      Put(pristine, "b");
    }
    double ours[2];
    for (int journal = 1; journal >= 0; --journal) {
      std::vector<double> t;
      for (int run = 0; run < 5; ++run) {
        BDatos db;
        ASSERT_EQ(db.AbrirReg("b", kind.size, Opciones(journal)), 0);
        int r = 1;
        t.push_back(Seconds([&] { r = db.SortReg(kind.cmp); }));
        ASSERT_EQ(r, 0);
        // One full check is enough, since each run sorts the same bytes; it stays outside the
        // timing.
        if (run == 0) {
          Bytes a(static_cast<size_t>(kind.size)), b(a.size());
          ASSERT_EQ(db.LeeReg(a.data(), 0), 0);
          for (int32_t k = 1; k < n; ++k) {
            ASSERT_EQ(db.LeeReg(b.data(), k), 0);
            ASSERT_LE(kind.cmp(a.data(), b.data()), 0) << "position " << k;
            // The record just read becomes the left side of the next pair, so n - 1 comparisons
            // cover the whole order.
            a.swap(b);
          }
        }
        // Closed before Put truncates and rewrites the same file.
        db.CerrarReg();
        Put(pristine, "b");
      }
      ours[journal] = Median(t);
    }
    const double f = Median(floor);
    std::printf(
        "%d records of %d bytes, %s: SortReg %.1f ms (no journal %.1f ms), floor %.1f ms, "
        "ratio %.2f\n",
        n, kind.size, name, ours[1] * 1e3, ours[0] * 1e3, f * 1e3, ours[1] / f);
    EXPECT_LT(ours[1], 3 * f) << name;
  }
}

TEST_P(Tiempos, DISABLED_ScanWithinTwiceTheFloor) {
  const Kind& kind = GetParam();
  const int32_t n = Records();
  Put(MakeBook(kind, n, Order::kRandom), "b");
  const int64_t slot = kind.size + 5;
  // The keys hold letters only, so '#' never matches, yet each record has to be looked at.
  auto absent = [&](const uint8_t* r) { return r[kind.key] == '#'; };
  std::vector<double> floor, ours;
  {
    const int fd = ::open("b", O_RDONLY);
    Bytes buf(static_cast<size_t>(245 + n * slot), 1);
    for (int run = 0; run < 9; ++run) {
      int hits = 0;
      floor.push_back(Seconds([&] {
        ReadWhole(fd, buf);
        // Follows the index as a reader must: first the entry's area number, then the record in
        // that area.
        for (int32_t k = 0; k < n; ++k)
          hits += absent(buf.data() + 250 + ReadLe32(buf, 246 + k * slot) * slot);
      }));
      ASSERT_EQ(hits, 0);
    }
    ::close(fd);
  }
  BDatos db;
  ASSERT_EQ(db.AbrirReg("b", kind.size, Opciones()), 0);
  Bytes rec(static_cast<size_t>(kind.size));
  for (int run = 0; run < 9; ++run) {
    int hits = 0;
    int32_t k = 0;
    ours.push_back(Seconds([&] {
      for (; db.LeeReg(rec.data(), k) == 0; ++k) hits += absent(rec.data());
    }));
    // LeeReg ends the loop with any nonzero result; reaching n shows that it was the end of the
    // book and not an earlier failure.
    ASSERT_EQ(k, n);
    ASSERT_EQ(hits, 0);
  }
  const double f = Median(floor), o = Median(ours);
  std::printf("%d records of %d bytes: scan %.2f ms, floor %.2f ms, ratio %.2f\n", n, kind.size,
              o * 1e3, f * 1e3, o / f);
  EXPECT_LT(o, 2 * f);
}

TEST_P(Tiempos, DISABLED_CompactionAfterATenthDeleted) {
  const Kind& kind = GetParam();
  const int32_t n = Records();
  Bytes f = MakeBook(kind, n, Order::kRandom);
  {
    // A tenth of the records deleted at random positions.
    Put(f, "b");
    BDatos db;
    ASSERT_EQ(db.AbrirReg("b", kind.size, Opciones()), 0);
    std::mt19937 rng(3);
    // The bound is read again each time because the count falls with every deletion. From 100 000
    // records 10 000 go and 90 000 remain.
    for (int32_t k = 0; k < n / 10; ++k)
      ASSERT_EQ(db.DelReg(static_cast<int32_t>(rng() % static_cast<uint32_t>(db.Registros()))), 0);
  }
  // Read after the block has destroyed its BDatos; each run below starts from this copy with its
  // holes.
  const Bytes pristine = ReadFile("b");
  std::vector<double> t[2];
  for (int journal = 1; journal >= 0; --journal) {
    for (int run = 0; run < 5; ++run) {
      Put(pristine, "b");
      BDatos db;
      ASSERT_EQ(db.AbrirReg("b", kind.size, Opciones(journal)), 0);
      int r = 1;
      t[journal].push_back(Seconds([&] { r = db.ShortReg(); }));
      ASSERT_EQ(r, 0);
      // The total must drop to the live records, 90 000 of 100 000. The times themselves are
      // printed without a target.
      ASSERT_EQ(db.NRegTotal(), n - n / 10);
    }
  }
  std::printf("%d records of %d bytes, a tenth deleted: ShortReg %.1f ms (no journal %.1f ms)\n", n,
              kind.size, Median(t[1]) * 1e3, Median(t[0]) * 1e3);
}

}  // namespace
