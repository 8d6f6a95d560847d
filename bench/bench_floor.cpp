// The physical floor on this machine: the least any implementation of the
// format must do. A record read or rewritten is one transfer at its area
// with the index already known; a scan reads the file once, sequentially,
// into memory; a sort reads the file the same way, sorts the live entries
// with std::sort and the same comparison, and writes the changed entries
// back once, entries close together in one write with the bytes between.
// An insertion or deletion must move every index entry from its position to
// the end one slot along; its floor is that move alone, done three ways:
// the slots read and written back in one transfer each, read in one and
// written entry by entry, or stored through a shared mapping of the file.
// A durable change (".durable") adds the least syncing a change that
// survives a power cut needs: the old bytes written to a journal file in one
// transfer and synced, then the same transfers to the book and its sync.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "common.h"
#include "libros/formato_fichero.h"

namespace bench {
namespace {

class File {
 public:
  File(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
    Must(fd_ >= 0, "open " + path);
  }
  ~File() { ::close(fd_); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  int fd() const { return fd_; }
  int64_t Size() const { return ::lseek(fd_, 0, SEEK_END); }

 private:
  int fd_;
};

bool ReadAt(int fd, void* buf, size_t n, int64_t off) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, off);
    if (r <= 0) return false;
    p += r, n -= static_cast<size_t>(r), off += r;
  }
  return true;
}

bool WriteAt(int fd, const void* buf, size_t n, int64_t off) {
  auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, off);
    if (w <= 0) return false;
    p += w, n -= static_cast<size_t>(w), off += w;
  }
  return true;
}

// The journal of a durable change: `old` bytes (the old bytes of what the
// change overwrites, with room for a header) in one write, then synced.
void Journal(int fd, const std::vector<uint8_t>& old) {
  Must(WriteAt(fd, old.data(), old.size(), 0) && ::fdatasync(fd) == 0, "journal");
}

// The bytes a journal of `n` old bytes in `regions` regions holds, as the
// library's: a 64-byte header, 24 bytes a region.
std::vector<uint8_t> JournalBytes(size_t n, size_t regions) {
  return std::vector<uint8_t>(64 + 24 * regions + n, 1);
}

// The whole file into `buf` (already sized and touched), front to back.
void ReadWhole(int fd, std::vector<uint8_t>& buf) {
  constexpr size_t kChunk = 1 << 20;
  size_t done = 0;
  while (done < buf.size()) {
    const size_t n = std::min(kChunk, buf.size() - done);
    Must(ReadAt(fd, buf.data() + done, n, static_cast<int64_t>(done)), "read");
    done += n;
  }
}

// The record area each live entry names, as the file holds them.
std::vector<int32_t> Areas(const uint8_t* file, int32_t size) {
  const int32_t live = libro::Lee32(file + libro::kPosRegistros);
  std::vector<int32_t> a(static_cast<size_t>(live));
  for (int32_t k = 0; k < live; ++k)
    a[static_cast<size_t>(k)] =
        libro::Lee32(file + libro::PosSlot(size, k) + libro::kPosNumeroArea);
  return a;
}

std::vector<int32_t> IndexOf(const std::string& path, int32_t size) {
  File f(path, O_RDONLY);
  std::vector<uint8_t> buf(static_cast<size_t>(f.Size()));
  ReadWhole(f.fd(), buf);
  return Areas(buf.data(), size);
}

void Read(benchmark::State& st, int32_t size, int32_t count) {
  const std::string path = Book(size, count, Order::kRandom);
  const std::vector<int32_t> area = IndexOf(path, size);
  File f(path, O_RDONLY);
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  std::mt19937 rng(1);
  std::uniform_int_distribution<int32_t> at(0, count - 1);
  Samples s(st);
  for (auto _ : st) {
    const int64_t off = libro::PosArea(size, area[static_cast<size_t>(at(rng))]);
    bool ok = false;
    s.Time([&] { ok = ReadAt(f.fd(), buf.data(), buf.size(), off); });
    Must(ok, "pread");
  }
  s.Finish();
}

template <bool kDurable>
void Write(benchmark::State& st, int32_t size, int32_t count) {
  const std::string path = WorkPath("escribe");
  CopyFile(Book(size, count, Order::kRandom), path);
  const std::vector<int32_t> area = IndexOf(path, size);
  File f(path, O_RDWR);
  File journal(path + ".jrn", O_RDWR | O_CREAT | O_TRUNC);
  const std::vector<uint8_t> old = JournalBytes(static_cast<size_t>(size), 1);
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  std::mt19937 rng(2);
  std::uniform_int_distribution<int32_t> at(0, count - 1);
  Samples s(st);
  for (auto _ : st) {
    const int64_t off = libro::PosArea(size, area[static_cast<size_t>(at(rng))]);
    Must(ReadAt(f.fd(), buf.data(), buf.size(), off), "pread");
    bool ok = false;
    s.Time([&] {
      if (kDurable) Journal(journal.fd(), old);
      ok = WriteAt(f.fd(), buf.data(), buf.size(), off) && (!kDurable || ::fdatasync(f.fd()) == 0);
    });
    Must(ok, "pwrite");
  }
  s.Finish();
}

void Scan(benchmark::State& st, int32_t size, int32_t count) {
  File f(Book(size, count, Order::kRandom), O_RDONLY);
  std::vector<uint8_t> buf(static_cast<size_t>(f.Size()), 1);
  Samples s(st);
  for (auto _ : st) {
    int32_t n = 0, hits = 0;
    s.Time([&] {
      ReadWhole(f.fd(), buf);
      const int32_t live = libro::Lee32(buf.data() + libro::kPosRegistros);
      for (; n < live; ++n) {
        const int32_t a =
            libro::Lee32(buf.data() + libro::PosSlot(size, n) + libro::kPosNumeroArea);
        hits += KeyStartsWith(buf.data() + libro::PosArea(size, a), size, kAbsentPrefix);
      }
    });
    Must(n == count && hits == 0, "scan");
    benchmark::DoNotOptimize(hits);
  }
  s.Finish();
}

// kGap: changed entries closer than this go out in one write with the
// bytes between; 0 writes each changed entry on its own.
template <Order order, int64_t kGap>
void Sort(benchmark::State& st, int32_t size, int32_t count) {
  const std::string path = WorkPath("ordena");
  CopyFile(Book(size, count, order), path);
  const Compare cmp = CompareFor(size);
  std::vector<uint8_t> buf;
  {
    File f(path, O_RDONLY);
    buf.assign(static_cast<size_t>(f.Size()), 1);
  }
  std::vector<int32_t> area;
  area.reserve(static_cast<size_t>(count));
  Samples s(st);
  bool checked = false;
  for (auto _ : st) {
    int64_t written = 0;
    {
      File f(path, O_RDWR);
      s.Time([&] {
        ReadWhole(f.fd(), buf);
        uint8_t* file = buf.data();
        area = Areas(file, size);
        auto rec = [&](int32_t a) { return file + libro::PosArea(size, a); };
        std::sort(area.begin(), area.end(),
                  [&](int32_t a, int32_t b) { return cmp(rec(a), rec(b)) < 0; });
        // Changed entries into the image, then runs of them out to the file.
        int64_t run_from = -1, run_to = 0;
        auto flush = [&] {
          if (run_from < 0) return;
          Must(WriteAt(f.fd(), file + run_from, static_cast<size_t>(run_to - run_from), run_from),
               "pwrite");
          written += run_to - run_from;
          run_from = -1;
        };
        for (int32_t k = 0; k < count; ++k) {
          const int64_t off = libro::PosSlot(size, k);
          uint8_t* e = file + off;
          const int32_t want = area[static_cast<size_t>(k)];
          if (libro::Lee32(e + libro::kPosNumeroArea) == want) continue;
          libro::Pon32(e + libro::kPosNumeroArea, want);
          if (run_from >= 0 && off - run_to >= kGap) flush();
          if (run_from < 0) run_from = off;
          run_to = off + libro::kEntrada;
        }
        flush();
      });
      if (!checked) {
        for (int32_t k = 1; k < count; ++k)
          Must(cmp(buf.data() + libro::PosArea(size, area[static_cast<size_t>(k) - 1]),
                   buf.data() + libro::PosArea(size, area[static_cast<size_t>(k)])) <= 0,
               "the floor's sort is in order");
        checked = true;
      }
    }
    if (written > 0) RestoreIdentityIndex(path, size, count);
  }
  s.Finish();
}

enum class Move { kWhole, kEach, kMap, kDurable };

// Entries of slots from..count-2 one slot up, then (next iteration) back
// down: the index moves of an insertion and a deletion at `from`. The file
// is a scratch copy; between the two halves its index is not a permutation.
template <bool kMiddle, Move how>
void IndexMove(benchmark::State& st, int32_t size, int32_t count) {
  const std::string path = WorkPath("mueve");
  CopyFile(Book(size, count, Order::kRandom), path);
  File f(path, O_RDWR);
  const int64_t length = f.Size();
  const int32_t from = kMiddle ? count / 2 : 0;
  const int64_t first = libro::PosSlot(size, from),
                last = libro::PosSlot(size, count - 1) + libro::kEntrada;
  std::vector<uint8_t> buf(static_cast<size_t>(last - first), 1);
  uint8_t* map = nullptr;
  if (how == Move::kMap) {
    void* m =
        ::mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED, f.fd(), 0);
    Must(m != MAP_FAILED, "mmap");
    map = static_cast<uint8_t*>(m);
  }
  const int64_t slot = libro::TamanoSlot(size);
  // kDurable: as kWhole, after the journal of the old entries, and synced.
  std::unique_ptr<File> journal;
  std::vector<uint8_t> old;
  if (how == Move::kDurable) {
    journal = std::make_unique<File>(path + ".jrn", O_RDWR | O_CREAT | O_TRUNC);
    old = JournalBytes(static_cast<size_t>(count - from) * libro::kEntrada, 1);
  }
  Samples s(st);
  bool up = true;
  for (auto _ : st) {
    s.Time([&] {
      if (how == Move::kMap) {
        uint8_t* base = map + first;
        if (up)
          for (int64_t k = count - 1 - from; k > 0; --k)
            std::memcpy(base + k * slot, base + (k - 1) * slot, libro::kEntrada);
        else
          for (int64_t k = 0; k < count - 1 - from; ++k)
            std::memcpy(base + k * slot, base + (k + 1) * slot, libro::kEntrada);
        return;
      }
      Must(ReadAt(f.fd(), buf.data(), buf.size(), first), "pread");
      uint8_t* base = buf.data();
      const int64_t n = count - 1 - from;  // entries moved
      if (up)
        for (int64_t k = n; k > 0; --k)
          std::memcpy(base + k * slot, base + (k - 1) * slot, libro::kEntrada);
      else
        for (int64_t k = 0; k < n; ++k)
          std::memcpy(base + k * slot, base + (k + 1) * slot, libro::kEntrada);
      if (how == Move::kDurable) {
        Journal(journal->fd(), old);
        Must(WriteAt(f.fd(), buf.data(), buf.size(), first) && ::fdatasync(f.fd()) == 0, "pwrite");
      } else if (how == Move::kWhole) {
        Must(WriteAt(f.fd(), buf.data(), buf.size(), first), "pwrite");
      } else {
        for (int64_t k = 0; k <= n; ++k)
          Must(WriteAt(f.fd(), base + k * slot, libro::kEntrada, first + k * slot), "pwrite");
      }
    });
    up = !up;
    // The next move finds the pages clean, as a move some seconds after
    // the last one does.
    if (map)
      ::msync(map, static_cast<size_t>(length), MS_SYNC);
    else
      ::fdatasync(f.fd());
  }
  if (map) ::munmap(map, static_cast<size_t>(length));
  s.Finish();
}

// A change at the end of the book: an insertion after the last record
// writes its slot (entry and record, one transfer) and the live count; a
// deletion of the last, its entry and the count. Durable, after the journal
// of the old bytes, and synced.
template <bool kRecord, bool kDurable>
void EndChange(benchmark::State& st, int32_t size, int32_t count) {
  const std::string path = WorkPath("final");
  CopyFile(Book(size, count, Order::kRandom), path);
  File f(path, O_RDWR);
  File journal(path + ".jrn", O_RDWR | O_CREAT | O_TRUNC);
  const size_t changed = static_cast<size_t>(libro::kEntrada) + (kRecord ? size : 0);
  const std::vector<uint8_t> old = JournalBytes(changed + 4, 2);
  std::vector<uint8_t> slot(changed);
  const int64_t at = libro::PosSlot(size, count - 1);
  Must(ReadAt(f.fd(), slot.data(), slot.size(), at), "pread");
  uint8_t live[4];
  Must(ReadAt(f.fd(), live, sizeof live, libro::kPosRegistros), "pread");
  Samples s(st);
  for (auto _ : st) {
    bool ok = false;
    s.Time([&] {
      if (kDurable) Journal(journal.fd(), old);
      ok = WriteAt(f.fd(), slot.data(), slot.size(), at) &&
           WriteAt(f.fd(), live, sizeof live, libro::kPosRegistros) &&
           (!kDurable || ::fdatasync(f.fd()) == 0);
    });
    Must(ok, "pwrite");
  }
  s.Finish();
}

}  // namespace

void RegisterFloor(int32_t size, int32_t count) {
  Register("floor", "LeeReg", size, count, Read)->MinTime(0.2);
  Register("floor", "EscribeReg", size, count, Write<false>)->MinTime(0.2);
  Register("floor", "EscribeReg.durable", size, count, Write<true>)->MinTime(0.2);
  Register("floor", "InsReg.end", size, count, EndChange<true, false>)->MinTime(0.2);
  Register("floor", "InsReg.end.durable", size, count, EndChange<true, true>)->MinTime(0.2);
  Register("floor", "DelReg.end", size, count, EndChange<false, false>)->MinTime(0.2);
  Register("floor", "DelReg.end.durable", size, count, EndChange<false, true>)->MinTime(0.2);
  const int64_t sorts = Iterations(count, 7, 15, 50);
  // The floor of a sort is the faster of the two ways of writing.
  Register("floor", "SortReg.random", size, count, Sort<Order::kRandom, 4096>)->Iterations(sorts);
  Register("floor", "SortReg.random.each", size, count, Sort<Order::kRandom, 0>)->Iterations(sorts);
  Register("floor", "SortReg.sorted", size, count, Sort<Order::kSorted, 4096>)->Iterations(sorts);
  Register("floor", "SortReg.reversed", size, count, Sort<Order::kReversed, 4096>)
      ->Iterations(sorts);
  Register("floor", "SortReg.reversed.each", size, count, Sort<Order::kReversed, 0>)
      ->Iterations(sorts);
  Register("floor", "Scan", size, count, Scan)->Iterations(Iterations(count, 9, 30, 150));
  const int64_t moves = Iterations(count, 20, 60, 200);
  Register("floor", "IndexMove.front", size, count, IndexMove<false, Move::kWhole>)
      ->Iterations(moves);
  Register("floor", "IndexMove.front.each", size, count, IndexMove<false, Move::kEach>)
      ->Iterations(moves);
  Register("floor", "IndexMove.front.map", size, count, IndexMove<false, Move::kMap>)
      ->Iterations(moves);
  Register("floor", "IndexMove.front.durable", size, count, IndexMove<false, Move::kDurable>)
      ->Iterations(moves);
  Register("floor", "IndexMove.middle", size, count, IndexMove<true, Move::kWhole>)
      ->Iterations(moves);
  Register("floor", "IndexMove.middle.each", size, count, IndexMove<true, Move::kEach>)
      ->Iterations(moves);
  Register("floor", "IndexMove.middle.map", size, count, IndexMove<true, Move::kMap>)
      ->Iterations(moves);
  Register("floor", "IndexMove.middle.durable", size, count, IndexMove<true, Move::kDurable>)
      ->Iterations(moves);
}

}  // namespace bench
