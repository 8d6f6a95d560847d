// Long random sequences of operations against a plain list of records, with
// the file's invariants checked after every step.
#include <algorithm>
#include <random>

#include "test_bdatos.h"

using namespace testing_support;
using namespace bdatos_test;

namespace {

// Each slot therefore takes kS + 5 = 11 bytes of the file in the size check below.
constexpr int32_t kS = 6;

// Byte order, the same order std::sort gives equally long Bytes in the model, so both sides must
// agree on the sorted records.
int Compare6(const void* a, const void* b) { return std::memcmp(a, b, kS); }

// What the file should hold: the records in logical order, the record area
// of each, and the free entries' areas from the most recently freed.
struct Model {
  std::vector<Bytes> records;
  // Parallel to records: every insert and erase must touch both at the same index.
  std::vector<int32_t> areas;
  std::vector<int32_t> free_areas;
  // Can be -1: deleting the only record leaves n - 2 = -1.
  int32_t current = 0;
  int32_t total() const { return static_cast<int32_t>(records.size() + free_areas.size()); }
};

class ModelBased : public BDatosTest {
 protected:
  // Books sorted through a mapping, or on the file itself.
  static BDatosOpciones Opciones(bool mapped_sorts) {
    BDatosOpciones o = BDatosTest::Opciones();
    if (!mapped_sorts) o.sort_copy_limit = 0;
    return o;
  }

  // The index invariants, and the file against the model.
  void Check(BDatos& db, const Model& m, const std::string& step) {
    SCOPED_TRACE(step);
    Bytes f = ReadFile("f");
    const auto n = static_cast<int32_t>(m.records.size());
    const int32_t t = m.total();
    // Ten slots make 245 + 10 * 11 = 355 bytes. Free entries count too, since a deletion does not
    // shrink the file.
    ASSERT_EQ(f.size(), 245u + static_cast<size_t>(t) * (kS + 5));
    Image im = Parse(f);
    ASSERT_EQ(im.nreg, n);
    ASSERT_EQ(im.ntotal, t);
    ASSERT_EQ(im.size, kS);
    EXPECT_EQ(db.Registros(), n);
    EXPECT_EQ(db.NRegTotal(), t);
    // With t entries, all in range and none repeated, the entries name each area exactly once, so
    // no area is lost or shared.
    std::vector<bool> seen(static_cast<size_t>(t));
    for (int32_t k = 0; k < t; ++k) {
      const Entry& e = im.index[k];
      ASSERT_EQ(e.code, k < n ? 0x20 : 0x2A) << "slot " << k;
      ASSERT_TRUE(e.pos >= 0 && e.pos < t && !seen[e.pos]) << "slot " << k;
      seen[e.pos] = true;
    }
    ASSERT_EQ(Live(im), m.records);
    for (int32_t k = 0; k < n; ++k) ASSERT_EQ(im.index[k].pos, m.areas[k]) << "slot " << k;
    for (int32_t k = n; k < t; ++k) ASSERT_EQ(im.index[k].pos, m.free_areas[k - n]) << "slot " << k;
    EXPECT_EQ(db.RegActual(), m.current);
  }

  // After a sort or a compaction the areas are taken from the file.
  static void AdoptAreas(Model& m) {
    // The model cannot predict which of several equal records comes first, nor where a compaction
    // moves one. Check still compares the contents and the permutation afterwards.
    Image im = Parse(ReadFile("f"));
    const auto n = static_cast<int32_t>(m.records.size());
    for (int32_t k = 0; k < n; ++k) m.areas[k] = im.index[k].pos;
    m.free_areas.clear();
    for (int32_t k = n; k < im.ntotal; ++k) m.free_areas.push_back(im.index[k].pos);
  }
};

TEST_F(ModelBased, RandomOperationsKeepTheFileEqualToAList) {
  // The fixed seed makes a failing run and step repeatable.
  std::mt19937 rng(7);
  // Yields 0 to n - 1; n must be positive, so callers add at least 2 to a record count that may be
  // zero.
  auto below = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  auto record = [&] {
    Bytes r(kS);
    for (auto& c : r) c = static_cast<uint8_t>('a' + below(3));  // many equal records
    return r;
  };
  int counts[8] = {};
  bool mapped_sorts = true;

  for (int run = 0; run < 12; ++run) {
    std::remove("f");
    BDatos db;
    ASSERT_EQ(db.AbrirReg("f", kS, Opciones(mapped_sorts)), 0);
    Model m;
    m.current = db.RegActual();
    for (int step = 0; step < 600; ++step) {
      const auto n = static_cast<int32_t>(m.records.size());
      const int op = below(100);
      std::string what;
      // Inserts take 32 of 100 draws and deletes 20, so the file tends to grow during a run.
      if (op < 32) {
        what = "insert";
        // Ranges from -2 to n + 2, so refusals on both sides are exercised.
        int32_t pos = below(n + 5) - 2;
        const char ab = static_cast<char>(below(5) == 0 ? 0 : 1);
        Bytes r = record();
        const int result = db.InsReg(r.data(), pos, ab);
        // Inserting after the last record becomes an append. In an empty file this also turns -1
        // into 0, which is accepted.
        if (ab && pos == n - 1) pos = n;
        if (pos < 0 || pos > n) {
          ASSERT_EQ(result, 1);
          ASSERT_EQ(db.lError, 4);
        } else {
          ASSERT_EQ(result, 0);
          // With n = 5 and pos = 2, ab = 1 lands in slot 3 and ab = 0 in slot 2; an append at pos
          // = 5 stays at 5.
          const int32_t t = n == 0 ? 0 : (pos + ab < n ? pos + ab : pos);
          // Must be computed before the record is added: with nothing free, the new area is
          // numbered by the old total.
          int32_t area = m.total();
          if (!m.free_areas.empty()) {
            area = m.free_areas.front();
            m.free_areas.erase(m.free_areas.begin());
          }
          m.records.insert(m.records.begin() + t, r);
          m.areas.insert(m.areas.begin() + t, area);
          m.current = t;
          ++counts[0];
        }
      } else if (op < 52) {
        what = "delete";
        const int32_t pos = below(n + 2) - 1;
        const int result = db.DelReg(pos);
        if (pos < 0 || pos >= n) {
          ASSERT_EQ(result, 1);
        } else {
          ASSERT_EQ(result, 0);
          // The front is what the next insert reuses; the area has to be copied before areas loses
          // it.
          m.free_areas.insert(m.free_areas.begin(), m.areas[pos]);
          m.records.erase(m.records.begin() + pos);
          m.areas.erase(m.areas.begin() + pos);
          // The last of the n - 1 remaining records, wherever the deleted one stood.
          m.current = n - 2;
          ++counts[1];
        }
      } else if (op < 72) {
        what = "rewrite";
        const int32_t pos = below(n + 2) - 1;
        Bytes r = record();
        const int result = db.EscribeReg(r.data(), pos);
        if (pos < 0 || pos >= n) {
          ASSERT_EQ(result, 1);
        } else {
          ASSERT_EQ(result, 0);
          m.records[pos] = r;
          m.current = pos;
          ++counts[2];
        }
      } else if (op < 84) {
        what = "read";
        const int32_t pos = below(n + 2) - 1;
        Bytes r(kS);
        const int result = db.LeeReg(r.data(), pos);
        if (pos < 0 || pos >= n) {
          ASSERT_EQ(result, 1);
        } else {
          ASSERT_EQ(result, 0);
          ASSERT_EQ(r, m.records[pos]);
          m.current = pos;
          ++counts[3];
        }
      } else if (op < 90) {
        what = "sort";
        // Through the mapping or on the file, at random: the book is opened
        // again when the way changes.
        if (const bool mapped = below(2) != 0; mapped != mapped_sorts) {
          mapped_sorts = mapped;
          // m.current is left alone, so the position is expected to survive closing and reopening
          // the same object.
          db.CerrarReg();
          ASSERT_EQ(db.AbrirReg("f", kS, Opciones(mapped_sorts)), 0);
        }
        const int result = db.SortReg(Compare6);
        ASSERT_EQ(result, n < 2 ? 1 : 0);
        std::sort(m.records.begin(), m.records.end());
        AdoptAreas(m);
        if (n >= 2) {
          // The final position depends on how the sort partitions, so only its range is checked
          // before it is adopted.
          ASSERT_GE(db.RegActual(), 0);
          ASSERT_LT(db.RegActual(), n);
          m.current = db.RegActual();
        }
        ++counts[4];
      } else if (op < 95) {
        what = "compact";
        ASSERT_EQ(db.ShortReg(), 0);
        // Decided before AdoptAreas rebuilds free_areas; a compaction with nothing to free leaves
        // the position unchanged.
        if (!m.free_areas.empty()) m.current = n - 1;
        AdoptAreas(m);
        ASSERT_TRUE(m.free_areas.empty());
        ++counts[5];
      } else {
        what = "reopen";
        db.CerrarReg();
        // Counts, position and file bytes must already be right while the book is closed.
        Check(db, m, "closed");
        ASSERT_EQ(db.AbrirReg("F", kS, Opciones(mapped_sorts)), 0);  // either case reaches the file
        ++counts[6];
      }
      Check(db, m, "run " + std::to_string(run) + " step " + std::to_string(step) + " " + what);
      // A failed ASSERT inside Check only leaves Check, so the run has to be stopped here.
      if (HasFatalFailure()) return;
    }
  }
  // Guards against a sequence that hardly tries some operation: even a 5 in 100 share of 7200
  // steps averages 360.
  for (int k = 0; k < 7; ++k) EXPECT_GT(counts[k], 50) << "operation " << k;
}

}  // namespace
