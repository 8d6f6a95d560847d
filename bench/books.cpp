/*
 * Generates repeatable record files and puts them on disk for the benchmarks. MakeRecords returns
 * one flat array, reordered through CompareFor when an order is asked for; WriteBook and
 * WriteBookWithFree then decide which record area each index entry names, and WriteSlots builds
 * the file image and writes it. Throughout, the position of a record in the array is also its area
 * number. KeyOf and CompareFor choose the key field separately by record size and must agree.
 * Failed system calls end in an exception carrying the errno text.
 */
#include "books.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <stdexcept>

#include "libros/construye.h"

namespace bench {

namespace {

// Reads errno, so it must be called straight after the failing call.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

inline int Fold(uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Offset and length are template arguments, so each instance is a plain function that fits the
// Compare pointer type.
template <int Offset, int Length>
int CompareField(const void* a, const void* b) {
  const auto* x = static_cast<const uint8_t*>(a) + Offset;
  const auto* y = static_cast<const uint8_t*>(b) + Offset;
  for (int i = 0; i < Length; ++i) {
    const int cx = Fold(x[i]), cy = Fold(y[i]);
    if (cx != cy) return cx < cy ? -1 : 1;
    // Both bytes are equal here, so a zero means both keys have ended and whatever follows is
    // ignored. If only one key ends, its zero is the lower byte and the shorter key comes first.
    if (cx == 0) return 0;
  }
  return 0;
}

// pwrite may take fewer bytes than asked, so the loop moves on by what was written. An interrupted
// call is retried; a result of zero counts as failure, since it would otherwise loop forever.
void WriteAll(int fd, const void* data, size_t n, off_t off) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, off);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) Fail("pwrite");
    p += w, n -= static_cast<size_t>(w), off += w;
  }
}

// Area a holds the a-th of `records`, live or not: a freed area keeps the
// bytes of the record deleted from it.
void WriteSlots(const std::string& path, int32_t size, const std::vector<uint8_t>& records,
                const std::vector<int32_t>& entry_area, int32_t live) {
  const auto total = static_cast<int32_t>(records.size() / static_cast<size_t>(size));
  auto record = [&](int32_t a) {
    return records.data() + static_cast<size_t>(a) * static_cast<size_t>(size);
  };
  // The callback is asked for record n by entry number and must translate it to an area before
  // finding the bytes.
  std::vector<uint8_t> file = libro::Construye(
      size, live, total - live,
      [&](int32_t n, uint8_t* r) {
        std::memcpy(r, record(entry_area[static_cast<size_t>(n)]), static_cast<size_t>(size));
      },
      entry_area);
  // Entries from live onwards are the free ones. With entry_area {0, 2, 4, 3, 1} and live 3, this
  // fills areas 3 and 1.
  for (int32_t k = live; k < total; ++k) {
    const int32_t a = entry_area[static_cast<size_t>(k)];
    std::memcpy(file.data() + libro::PosArea(size, a), record(a), static_cast<size_t>(size));
  }
  // The book is written and synced under a temporary name and then renamed, so path never names a
  // half-written file.
  const std::string tmp = path + ".part";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("open " + tmp);
  WriteAll(fd, file.data(), file.size(), 0);
  if (::fsync(fd) != 0) Fail("fsync " + tmp);
  ::close(fd);
  std::filesystem::rename(tmp, path);
}

}  // namespace

const char* OrderName(Order o) {
  switch (o) {
    case Order::kRandom:
      return "random";
    case Order::kSorted:
      return "sorted";
    case Order::kReversed:
      return "reversed";
  }
  return "?";
}

// Any size but 38 gets the second layout, which needs at least 41 bytes (20 + 21). A new size has
// to be added here and in CompareFor.
Key KeyOf(int32_t size) { return size == 38 ? Key{4, 26} : Key{20, 21}; }

Compare CompareFor(int32_t size) {
  return size == 38 ? &CompareField<4, 26> : &CompareField<20, 21>;
}

// The loop is bounded by the prefix and not by the key length, so the prefix must not be longer
// than the key. An empty prefix matches every record.
bool KeyStartsWith(const uint8_t* record, int32_t size, const char* prefix) {
  const uint8_t* k = record + KeyOf(size).offset;
  for (int i = 0; prefix[i]; ++i)
    if (Fold(k[i]) != Fold(static_cast<uint8_t>(prefix[i]))) return false;
  return true;
}

std::vector<uint8_t> MakeRecords(int32_t size, int32_t count, Order order) {
  const Key key = KeyOf(size);
  // The seed depends on size and count: 38 and 1000 give 38 * 7919 + 1000 = 301922. Changing the
  // number or order of the draws below changes every generated book.
  std::mt19937 rng(static_cast<uint32_t>(size) * 7919u + static_cast<uint32_t>(count));
  std::vector<uint8_t> recs(static_cast<size_t>(size) * static_cast<size_t>(count));
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (int32_t r = 0; r < count; ++r) {
    uint8_t* p = recs.data() + static_cast<size_t>(r) * static_cast<size_t>(size);
    for (int32_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(rng());
    // Clears the random bytes from the key field, so a zero follows the 10 letters and ends the
    // comparison there.
    std::memset(p + key.offset, 0, static_cast<size_t>(key.length));
    for (int i = 0; i < 10; ++i) p[key.offset + i] = static_cast<uint8_t>(kLetters[rng() % 52]);
  }
  if (order == Order::kRandom) return recs;

  // Sorts record numbers instead of whole records, then copies each record once into its final
  // place.
  std::vector<int32_t> idx(static_cast<size_t>(count));
  std::iota(idx.begin(), idx.end(), 0);
  const Compare cmp = CompareFor(size);
  auto at = [&](int32_t i) {
    return recs.data() + static_cast<size_t>(i) * static_cast<size_t>(size);
  };
  std::sort(idx.begin(), idx.end(), [&](int32_t a, int32_t b) { return cmp(at(a), at(b)) < 0; });
  if (order == Order::kReversed) std::reverse(idx.begin(), idx.end());
  std::vector<uint8_t> out(recs.size());
  for (int32_t r = 0; r < count; ++r)
    std::memcpy(out.data() + static_cast<size_t>(r) * static_cast<size_t>(size),
                at(idx[static_cast<size_t>(r)]), static_cast<size_t>(size));
  return out;
}

void WriteBook(const std::string& path, int32_t size, const std::vector<uint8_t>& records) {
  const auto total = static_cast<int32_t>(records.size() / static_cast<size_t>(size));
  std::vector<int32_t> area(static_cast<size_t>(total));
  std::iota(area.begin(), area.end(), 0);
  WriteSlots(path, size, records, area, total);
}

// With 5 records and freed {3, 1}, the live areas are 0, 2, 4 and the list becomes {0, 2, 4, 3, 1}
// with live 3. The areas in freed must be distinct and below the record count.
void WriteBookWithFree(const std::string& path, int32_t size, const std::vector<uint8_t>& records,
                       const std::vector<int32_t>& freed) {
  const auto total = static_cast<int32_t>(records.size() / static_cast<size_t>(size));
  std::vector<char> is_free(static_cast<size_t>(total), 0);
  for (int32_t a : freed) is_free[static_cast<size_t>(a)] = 1;
  std::vector<int32_t> area;
  area.reserve(static_cast<size_t>(total));
  for (int32_t a = 0; a < total; ++a)
    if (!is_free[static_cast<size_t>(a)]) area.push_back(a);
  const auto live = static_cast<int32_t>(area.size());
  area.insert(area.end(), freed.begin(), freed.end());
  WriteSlots(path, size, records, area, live);
}

std::vector<int32_t> RandomFreed(int32_t count, double fraction, uint32_t seed) {
  std::vector<int32_t> areas(static_cast<size_t>(count));
  std::iota(areas.begin(), areas.end(), 0);
  std::mt19937 rng(seed);
  std::shuffle(areas.begin(), areas.end(), rng);
  // Cutting a shuffled list gives distinct areas. The product is truncated, so 1005 records at 0.1
  // free 100; a fraction above 1 would pad the list with zeros.
  areas.resize(static_cast<size_t>(count * fraction));
  return areas;
}

void RestoreIdentityIndex(const std::string& path, int32_t size, int32_t count) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) Fail("open " + path);
  uint8_t e[libro::kEntrada];
  e[0] = libro::kVivo;
  // Only the entries are rewritten, one at a time; the records stay where they are.
  for (int32_t k = 0; k < count; ++k) {
    libro::Pon32(e + libro::kPosNumeroArea, k);
    WriteAll(fd, e, sizeof e, static_cast<off_t>(libro::PosSlot(size, k)));
  }
  // Synced here so that the next timed run does not pay for these writes.
  if (::fsync(fd) != 0) Fail("fsync " + path);
  ::close(fd);
}

void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  SyncFile(to);
}

void SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("open " + path);
  if (::fsync(fd) != 0) Fail("fsync " + path);
  ::close(fd);
}

}  // namespace bench
