// The record file library itself, through its public operations.
#include <random>

#include "bdatos/bdatos.h"
#include "common.h"

namespace bench {
namespace {

// `sync`: the library's default, every change synced before it returns;
// without it, the mode bulk work uses (journaled, safe from a kill only).
void Open(BDatos& db, const std::string& path, int32_t size, int32_t count, bool sync = true) {
  BDatosOpciones o;
  o.sync_changes = sync;
  Must(db.AbrirReg(path.c_str(), size, o) == 0, "AbrirReg " + path);
  // Random positions are drawn from 0 to count - 1 later on, so a book holding another number of
  // records has to stop the run here.
  Must(db.Registros() == count, "record count of " + path);
}

// Walks the book by position and compares each record with the one before it, so one read per step
// is enough. Equal keys pass. The book needs at least one record, because reading position 0 must
// succeed.
void CheckSorted(BDatos& db, int32_t size) {
  const Compare cmp = CompareFor(size);
  std::vector<uint8_t> a(static_cast<size_t>(size)), b(a.size());
  Must(db.LeeReg(a.data(), 0) == 0, "LeeReg 0");
  for (int32_t i = 1; i < db.Registros(); ++i) {
    Must(db.LeeReg(b.data(), i) == 0, "LeeReg");
    Must(cmp(a.data(), b.data()) <= 0, "the sorted book is in order");
    // The record just read becomes the predecessor of the next one, without copying its bytes.
    a.swap(b);
  }
}

void Read(benchmark::State& st, int32_t size, int32_t count) {
  BDatos db;
  // Reads change nothing, so the shared pristine book is opened directly and not a scratch copy.
  Open(db, Book(size, count, Order::kRandom), size, count);
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  // The fixed seed repeats the same positions in every run; the SQLite reads use the same seed and
  // range, so both sides follow one sequence.
  std::mt19937 rng(1);
  std::uniform_int_distribution<int32_t> at(0, count - 1);
  Samples s(st);
  for (auto _ : st) {
    const int32_t p = at(rng);
    int r = 0;
    s.Time([&] { r = db.LeeReg(buf.data(), p); });
    Must(r == 0, "LeeReg");
  }
  s.Finish();
}

template <bool kSync>
void Write(benchmark::State& st, int32_t size, int32_t count) {
  const std::string path = WorkPath("escribe");
  // Changes go to a scratch copy, which leaves the shared book pristine. CopyFile also syncs the
  // copy, so the first timed sync does not pay for flushing it.
  CopyFile(Book(size, count, Order::kRandom), path);
  BDatos db;
  Open(db, path, size, count, kSync);
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  std::mt19937 rng(2);
  std::uniform_int_distribution<int32_t> at(0, count - 1);
  Samples s(st);
  for (auto _ : st) {
    const int32_t p = at(rng);
    // The untimed read supplies the bytes that the timed call writes back to the same position, so
    // the book's contents stay as they were.
    Must(db.LeeReg(buf.data(), p) == 0, "LeeReg");
    int r = 0;
    s.Time([&] { r = db.EscribeReg(buf.data(), p); });
    Must(r == 0, "EscribeReg");
  }
  s.Finish();
}

enum class Where { kFront, kMiddle, kEnd };

// Insertion before the first record, after the middle one, after the last;
// each is undone, untimed, by deleting the new record, so the next one
// reuses the freed entry as a screen's insertion after a deletion does.
template <Where where, bool kSync>
void Insert(benchmark::State& st, int32_t size, int32_t count) {
  const std::string path = WorkPath("inserta");
  CopyFile(Book(size, count, Order::kRandom), path);
  BDatos db;
  Open(db, path, size, count, kSync);
  std::vector<uint8_t> rec(static_cast<size_t>(size));
  // The first record's bytes serve for every insertion; InsReg is given a position, so key order
  // plays no part.
  Must(db.LeeReg(rec.data(), 0) == 0, "LeeReg");
  // With 1000 records, the front is position 0 with ab 0 (before it), the middle is 500 and the
  // end is 999, both with ab 1 (after it).
  const int32_t pos = where == Where::kFront ? 0 : where == Where::kMiddle ? count / 2 : count - 1;
  const char ab = where == Where::kFront ? 0 : 1;
  Samples s(st);
  for (auto _ : st) {
    int r = 0;
    s.Time([&] { r = db.InsReg(rec.data(), pos, ab); });
    Must(r == 0, "InsReg");
    // Relies on the insertion leaving the new record current. Deleting it brings the count back,
    // so pos means the same place in the next iteration.
    Must(db.DelReg(db.RegActual()) == 0, "DelReg");
  }
  s.Finish();
}

// Deletion of the first and of the last record, put back untimed.
template <Where where, bool kSync>
void Delete(benchmark::State& st, int32_t size, int32_t count) {
  const std::string path = WorkPath("borra");
  CopyFile(Book(size, count, Order::kRandom), path);
  BDatos db;
  Open(db, path, size, count, kSync);
  std::vector<uint8_t> rec(static_cast<size_t>(size));
  // Every value but kFront is taken as the end here, so kMiddle has no case of its own.
  const int32_t pos = where == Where::kFront ? 0 : count - 1;
  Samples s(st);
  for (auto _ : st) {
    // The bytes must be read before the deletion, as they are what the insertion below puts back.
    Must(db.LeeReg(rec.data(), pos) == 0, "LeeReg");
    int r = 0;
    s.Time([&] { r = db.DelReg(pos); });
    Must(r == 0, "DelReg");
    // One record fewer remains at this point. With 1000 records, deleting 999 leaves 998 as the
    // last position, and inserting after it (count - 2, ab 1) makes the record number 999 again.
    if (where == Where::kFront)
      Must(db.InsReg(rec.data(), 0, 0) == 0, "InsReg");
    else
      Must(db.InsReg(rec.data(), count - 2, 1) == 0, "InsReg");
  }
  s.Finish();
}

// Each sort starts from the book as generated: the index entries are put
// back between runs, untimed.
template <Order order, bool kSync = true>
void Sort(benchmark::State& st, int32_t size, int32_t count) {
  const std::string path = WorkPath("ordena");
  CopyFile(Book(size, count, order), path);
  Samples s(st);
  bool checked = false;
  for (auto _ : st) {
    {
      // The inner scope ends this object before RestoreIdentityIndex writes to the same file
      // through its own descriptor, so no open book has its index changed underneath it.
      BDatos db;
      Open(db, path, size, count, kSync);
      // Starts at a failing value, so only a result from SortReg itself can satisfy the check.
      int r = 1;
      s.Time([&] { r = db.SortReg(CompareFor(size)); });
      Must(r == 0, "SortReg");
      // The check reads the whole book, and each iteration sorts the same input, so doing it once
      // is enough.
      if (!checked) CheckSorted(db, size);
      checked = true;
    }
    RestoreIdentityIndex(path, size, count);
  }
  s.Finish();
}

void Short(benchmark::State& st, int32_t size, int32_t count) {
  const std::string pristine = ShortBook(size, count);
  const std::string path = WorkPath("compacta");
  Samples s(st);
  for (auto _ : st) {
    // Compaction removes the free entries, so putting the index back would not be enough; each
    // iteration starts from a whole new copy, made outside the timing.
    CopyFile(pristine, path);
    BDatos db;
    Must(db.AbrirReg(path.c_str(), size) == 0, "AbrirReg");
    const int32_t live = db.Registros();
    // With 1000 records of which 100 were deleted, Registros gives 900 and NRegTotal 1000; without
    // free entries there would be nothing to compact.
    Must(live < count && db.NRegTotal() == count, "the deleted records are free entries");
    int r = 1;
    s.Time([&] { r = db.ShortReg(); });
    // After compaction the total must have come down to the live count, 900 in that example, with
    // no live record lost.
    Must(r == 0 && db.NRegTotal() == live && db.Registros() == live, "ShortReg");
  }
  s.Finish();
}

// What a search does: every record read in order, its key compared.
void Scan(benchmark::State& st, int32_t size, int32_t count) {
  BDatos db;
  Open(db, Book(size, count, Order::kRandom), size, count);
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  Samples s(st);
  for (auto _ : st) {
    int32_t n = 0, hits = 0;
    s.Time([&] {
      // The loop ends at the first failing read, normally the one at position count. A read that
      // failed earlier would end it too, which the n == count check below catches.
      while (db.LeeReg(buf.data(), n) == 0) {
        hits += KeyStartsWith(buf.data(), size, kAbsentPrefix);
        ++n;
      }
    });
    Must(n == count && hits == 0, "scan");
    // Keeps the compiler from dropping the key comparisons as unused work.
    benchmark::DoNotOptimize(hits);
  }
  s.Finish();
}

}  // namespace

void RegisterOurs(int32_t size, int32_t count) {
  // Insertions and deletions at the front or middle run a fixed number of times: 9, 60 or 300 for
  // the 100k, 10k and 1k figures. Those at the end repeat until 0.2 seconds are reached.
  const int64_t edge = Iterations(count, 9, 60, 300);
  Register("ours", "LeeReg", size, count, Read)->MinTime(0.2);
  // Each change synced (the default), then unsynced (".nosync").
  Register("ours", "EscribeReg", size, count, Write<true>)->MinTime(0.2);
  Register("ours", "EscribeReg.nosync", size, count, Write<false>)->MinTime(0.2);
  Register("ours", "InsReg.front", size, count, Insert<Where::kFront, true>)->Iterations(edge);
  Register("ours", "InsReg.front.nosync", size, count, Insert<Where::kFront, false>)
      ->Iterations(edge);
  Register("ours", "InsReg.middle", size, count, Insert<Where::kMiddle, true>)->Iterations(edge);
  Register("ours", "InsReg.middle.nosync", size, count, Insert<Where::kMiddle, false>)
      ->Iterations(edge);
  Register("ours", "InsReg.end", size, count, Insert<Where::kEnd, true>)->MinTime(0.2);
  Register("ours", "InsReg.end.nosync", size, count, Insert<Where::kEnd, false>)->MinTime(0.2);
  Register("ours", "DelReg.front", size, count, Delete<Where::kFront, true>)->Iterations(edge);
  Register("ours", "DelReg.front.nosync", size, count, Delete<Where::kFront, false>)
      ->Iterations(edge);
  Register("ours", "DelReg.end", size, count, Delete<Where::kEnd, true>)->MinTime(0.2);
  Register("ours", "DelReg.end.nosync", size, count, Delete<Where::kEnd, false>)->MinTime(0.2);
  // The sorted and reversed inputs below run only with synced changes; the random one runs both
  // ways.
  const int64_t sorts = Iterations(count, 3, 5, 15);
  Register("ours", "SortReg.random", size, count, Sort<Order::kRandom>)->Iterations(sorts);
  Register("ours", "SortReg.random.nosync", size, count, Sort<Order::kRandom, false>)
      ->Iterations(sorts);
  Register("ours", "SortReg.sorted", size, count, Sort<Order::kSorted>)->Iterations(sorts);
  Register("ours", "SortReg.reversed", size, count, Sort<Order::kReversed>)->Iterations(sorts);
  Register("ours", "ShortReg", size, count, Short)->Iterations(Iterations(count, 3, 5, 15));
  Register("ours", "Scan", size, count, Scan)->Iterations(Iterations(count, 5, 20, 100));
}

}  // namespace bench
