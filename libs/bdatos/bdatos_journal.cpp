/*
 * Keeps the old bytes of a change in a journal, writes or undoes the change, and after an
 * interruption decides from hashes which state the book is to end in. A Change carries the data
 * through: journal_write packs its old bytes and a hash of its new ones, change_apply writes the
 * new ones, and journal_recover rebuilds a Change from the journal, then accepts the result or
 * hands it to change_undo. The journal has to be written before change_apply starts. The hash of
 * the result runs through the regions in their order in the Change, so writing and recovery must
 * walk them alike.
 */
#include "bdatos_journal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace diario {

using namespace dos;  // the journal is written through the file layer

// ------------------------------------------------------------------ hash

namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kP2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kP3 = 0x165667B19E3779F9ull;
constexpr uint64_t kP4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kP5 = 0x27D4EB2F165667C5ull;

// r must be from 1 to 63: with 0 the right shift would be by 64 bits, which is undefined.
inline uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Copies instead of casting the pointer, since p may have any alignment. The value follows the
// machine's byte order, and so do the hashes stored in a journal.
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint64_t Round(uint64_t acc, uint64_t w) { return Rotl(acc + w * kP2, 31) * kP1; }

inline uint64_t Merge(uint64_t h, uint64_t v) { return (h ^ Round(0, v)) * kP1 + kP4; }

inline void Block(uint64_t* v, const uint8_t* p) {
  v[0] = Round(v[0], Load64(p));
  v[1] = Round(v[1], Load64(p + 8));
  v[2] = Round(v[2], Load64(p + 16));
  v[3] = Round(v[3], Load64(p + 24));
}

}  // namespace

// A Hasher has no initial values of its own, so this must run before the first hash_add. The sums
// and the negation wrap modulo 2^64, as unsigned arithmetic does.
void hash_start(Hasher& h) {
  h.v[0] = kP1 + kP2;
  h.v[1] = kP2;
  h.v[2] = 0;
  h.v[3] = 0 - kP1;
  h.ntail = 0;
  h.total = 0;
}

// Between calls the tail holds fewer than 32 bytes, which makes the result independent of how the
// input is cut. After 20 bytes, adding 50 fills the tail with 12 and mixes it, mixes one block of
// 32 straight from the input, and leaves 6 in the tail.
void hash_add(Hasher& h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  h.total += n;
  if (h.ntail) {
    const size_t take = std::min(n, sizeof h.tail - h.ntail);
    std::memcpy(h.tail + h.ntail, p, take);
    h.ntail += take, p += take, n -= take;
    if (h.ntail < sizeof h.tail) return;
    Block(h.v, h.tail);
    h.ntail = 0;
  }
  for (; n >= 32; p += 32, n -= 32) Block(h.v, p);
  std::memcpy(h.tail, p, n);
  h.ntail = n;
}

// Works on a copy of the state, so more bytes can be added to h afterwards. With a total of 70
// bytes, two blocks have gone into v and 6 bytes remain, taken one by one; a remainder of 20 would
// take two steps of 8 and four of 1.
uint64_t hash_end(const Hasher& h) {
  uint64_t r;
  if (h.total >= 32) {
    r = Rotl(h.v[0], 1) + Rotl(h.v[1], 7) + Rotl(h.v[2], 12) + Rotl(h.v[3], 18);
    for (uint64_t v : h.v) r = Merge(r, v);
  } else {
    // Below 32 bytes no block has been mixed, so v still holds its starting values and says
    // nothing about the input.
    r = kP5;
  }
  r += h.total;
  size_t k = 0;
  for (; k + 8 <= h.ntail; k += 8) r = Rotl(r ^ Round(0, Load64(h.tail + k)), 27) * kP1 + kP4;
  for (; k < h.ntail; ++k) r = Rotl(r ^ (h.tail[k] * kP5), 11) * kP1;
  r ^= r >> 33;
  r *= kP2;
  r ^= r >> 29;
  r *= kP3;
  r ^= r >> 32;
  return r;
}

// ------------------------------------------------------- runs of entries

namespace {

// Slots longer than this have their entries read and written one by one.
constexpr int64_t kSingly = 32 << 10;

// stride must not be 0. A chunk of 65536 holds 65 slots of 1000 bytes; a slot longer than the
// chunk still gives 1, so that the callers' loops advance.
int32_t SlotsPerChunk(int64_t stride, size_t chunk) {
  const int64_t m = static_cast<int64_t>(chunk) / stride;
  return static_cast<int32_t>(std::clamp<int64_t>(m, 1, INT32_MAX));
}

}  // namespace

bool read_entries(FILE* f, int64_t first, int64_t stride, int32_t n, uint8_t* out, Buffer& scratch,
                  size_t chunk, uint8_t* whole) {
  if (n <= 0) return true;
  // With `whole` given the run is read in full even for long slots, because the caller wants the
  // bytes between the entries too.
  if (stride > kSingly && !whole) {
    for (int32_t k = 0; k < n; ++k)
      if (!read_at(f, out + k * kEntry, kEntry, first + k * stride)) return false;
    return true;
  }
  const int32_t m = SlotsPerChunk(stride, chunk);
  if (!whole && !reserve(scratch, static_cast<size_t>(run_bytes(stride, m)))) return false;
  for (int32_t k = 0; k < n; k += m) {
    const int32_t c = std::min(m, n - k);
    uint8_t* buf = whole ? whole + k * stride : scratch.p;
    // The read stops after the last entry of the chunk, not at the end of its slot: 3 slots of 100
    // bytes take 2 * 100 + 5 = 205 bytes. The last slot therefore need not be complete in the
    // file.
    if (!read_at(f, buf, static_cast<size_t>(run_bytes(stride, c)), first + k * stride))
      return false;
    for (int32_t i = 0; i < c; ++i) std::memcpy(out + (k + i) * kEntry, buf + i * stride, kEntry);
  }
  return true;
}

bool write_entries(FILE* f, int64_t first, int64_t stride, int32_t n, const uint8_t* entries,
                   Buffer& scratch, size_t chunk, const uint8_t* whole, uint8_t* whole_writable) {
  if (n <= 0) return true;
  if (stride > kSingly) {
    for (int32_t k = 0; k < n; ++k)
      if (!write_at(f, entries + k * kEntry, kEntry, first + k * stride)) return false;
    return true;
  }
  const int32_t m = SlotsPerChunk(stride, chunk);
  // A writable `whole` is patched and written in place and needs no scratch; in the other cases
  // the chunk is assembled there.
  if (!whole_writable && !reserve(scratch, static_cast<size_t>(run_bytes(stride, m)))) return false;
  for (int32_t k = 0; k < n; k += m) {
    const int32_t c = std::min(m, n - k);
    const auto bytes = static_cast<size_t>(run_bytes(stride, c));
    const int64_t off = first + k * stride;
    // The bytes between the entries are written back along with them, so buf must hold their
    // current values before the entries go in. A `whole` that is not writable is copied first and
    // stays as it was.
    uint8_t* buf = scratch.p;
    if (whole_writable)
      buf = whole_writable + k * stride;
    else if (whole)
      std::memcpy(buf, whole + k * stride, bytes);
    else if (!read_at(f, buf, bytes, off))
      return false;
    for (int32_t i = 0; i < c; ++i)
      std::memcpy(buf + i * stride, entries + (k + i) * kEntry, kEntry);
    if (!write_at(f, buf, bytes, off)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- change

int32_t units_below(const Region& r, int64_t len) {
  // An entry counts only if all its 5 bytes are below len. With off 100 and stride 50, a len of
  // 210 gives (210 - 100 - 5) / 50 + 1 = 3 entries; a len of 204 gives 2, as the third ends at
  // 205. For plain bytes it is the part of the region below len, from 0 to n.
  if (r.n <= 0) return 0;
  if (r.stride == 0) return static_cast<int32_t>(std::clamp<int64_t>(len - r.off, 0, r.n));
  if (len < r.off + kEntry) return 0;
  return static_cast<int32_t>(std::min<int64_t>(r.n, (len - r.off - kEntry) / r.stride + 1));
}

namespace {

inline int64_t UnitBytes(const Region& r) { return r.stride == 0 ? 1 : kEntry; }

bool WriteUnits(FILE* book, const Region& r, const uint8_t* data, int32_t units, Buffer& scratch,
                size_t chunk, bool use_whole) {
  if (units <= 0) return true;
  if (r.stride == 0) return write_at(book, data, static_cast<size_t>(units), r.off);
  if (!use_whole || !r.whole)
    return write_entries(book, r.off, r.stride, units, data, scratch, chunk);
  // patch_whole is the caller's word that `whole` points to writable memory; without it the cast
  // must not be made.
  return write_entries(book, r.off, r.stride, units, data, scratch, chunk, r.whole,
                       r.patch_whole ? const_cast<uint8_t*>(r.whole) : nullptr);
}

}  // namespace

namespace {

// Byte regions less than this apart are written together, with the bytes
// between them read and written back as they are.
constexpr int64_t kGap = 32 << 10;

// Writes the byte regions' new (or, undoing, old) bytes: those close to each
// other, below the book's end, in one read and one write of their span.
bool WriteSpans(FILE* book, const Change& c, bool undo, Buffer& scratch, size_t chunk) {
  // Sorts pointers, so the Change keeps the order of regions that its journal was written in.
  // Empty regions are dropped here.
  std::vector<const Region*> spans;
  for (const Region& r : c.regions)
    if (r.stride == 0 && r.n > 0) spans.push_back(&r);
  std::sort(spans.begin(), spans.end(),
            [](const Region* a, const Region* b) { return a->off < b->off; });
  // Taken once, before any write. Writes in this function can only lengthen the book, so a span
  // found to lie below this end stays below it.
  const int64_t end = length(book);
  // When undoing, bytes at or past the old length have no old value, so only the units below it
  // are put back.
  auto units = [&](const Region& r) { return undo ? units_below(r, c.len_before) : r.n; };
  auto data = [&](const Region& r) { return undo ? r.before : r.after; };
  for (size_t i = 0; i < spans.size();) {
    size_t j = i + 1;
    int64_t to = spans[i]->off + spans[i]->n;
    // Overlapping regions give a negative distance and are joined too. With a chunk of 65536,
    // regions at 0 to 100 and 1000 to 1100 share a span, while one at 50000 starts another, being
    // 48900 bytes away. The second condition bounds the span; a single region longer than the
    // chunk is still written in one piece.
    while (j < spans.size() && spans[j]->off - to <= kGap &&
           spans[j]->off + spans[j]->n - spans[i]->off <= static_cast<int64_t>(chunk)) {
      to = std::max(to, spans[j]->off + spans[j]->n);
      ++j;
    }
    const int64_t from = spans[i]->off;
    // A span reaching past the end cannot be read whole, as read_at fails on a short read, so its
    // regions are written separately and may extend the book.
    if (j - i == 1 || to > end) {
      for (size_t k = i; k < j; ++k) {
        const Region& r = *spans[k];
        const int32_t n = units(r);
        if (n > 0 && !write_at(book, data(r), static_cast<size_t>(n), r.off)) return false;
      }
    } else {
      const auto bytes = static_cast<size_t>(to - from);
      if (!reserve(scratch, bytes) || !read_at(book, scratch.p, bytes, from)) return false;
      for (size_t k = i; k < j; ++k) {
        const Region& r = *spans[k];
        const int32_t n = units(r);
        if (n > 0) std::memcpy(scratch.p + (r.off - from), data(r), static_cast<size_t>(n));
      }
      if (!write_at(book, scratch.p, bytes, from)) return false;
    }
    i = j;
  }
  return true;
}

}  // namespace

// Groups the regions as WriteSpans does but needs no test against the book's end: a span ends
// where one of its regions ends, so it runs past the book only if that region does, and then the
// read fails. The `after` pointers must lead to writable memory of n bytes each.
bool read_spans(FILE* book, const std::vector<Region>& spans, Buffer& scratch, size_t chunk) {
  std::vector<const Region*> order;
  for (const Region& r : spans)
    if (r.n > 0) order.push_back(&r);
  std::sort(order.begin(), order.end(),
            [](const Region* a, const Region* b) { return a->off < b->off; });
  for (size_t i = 0; i < order.size();) {
    size_t j = i + 1;
    int64_t to = order[i]->off + order[i]->n;
    while (j < order.size() && order[j]->off - to <= kGap &&
           order[j]->off + order[j]->n - order[i]->off <= static_cast<int64_t>(chunk)) {
      to = std::max(to, order[j]->off + order[j]->n);
      ++j;
    }
    const int64_t from = order[i]->off;
    if (j - i == 1) {
      if (!read_at(book, const_cast<uint8_t*>(order[i]->after), static_cast<size_t>(order[i]->n),
                   from))
        return false;
    } else {
      const auto bytes = static_cast<size_t>(to - from);
      if (!reserve(scratch, bytes) || !read_at(book, scratch.p, bytes, from)) return false;
      for (size_t k = i; k < j; ++k)
        std::memcpy(const_cast<uint8_t*>(order[k]->after), scratch.p + (order[k]->off - from),
                    static_cast<size_t>(order[k]->n));
    }
    i = j;
  }
  return true;
}

bool change_apply(FILE* book, const Change& c, Buffer& scratch, size_t chunk) {
  // Runs of entries go before the byte regions. A run rewrites the bytes between its entries,
  // possibly from `whole`, which has their old values; done second, it would overwrite a byte
  // region lying between them.
  for (const Region& r : c.regions)
    if (r.stride != 0 && !WriteUnits(book, r, r.after, r.n, scratch, chunk, true)) return false;
  return WriteSpans(book, c, false, scratch, chunk);
}

bool change_undo(FILE* book, const Change& c, Buffer& scratch, size_t chunk) {
  // use_whole is false here, so the bytes between the entries are read from the book itself and
  // not from memory the change may have patched.
  for (const Region& r : c.regions)
    if (r.stride != 0 &&
        !WriteUnits(book, r, r.before, units_below(r, c.len_before), scratch, chunk, false))
      return false;
  if (!WriteSpans(book, c, true, scratch, chunk)) return false;
  // The length is set last because the writes above may extend the book. cut can also lengthen: a
  // book already shortened from 1000 to 800 bytes returns to 1000, its tail coming from the
  // regions that kept it.
  const int64_t len = length(book);
  return len == c.len_before || (len >= 0 && cut(book, c.len_before));
}

// --------------------------------------------------------------- journal
//
// Header, 64 bytes at offset 0: the signature, the lengths before and after,
// the number of regions, flags (1: the hash of the result is there), the
// body's length and hash, the hash of the result, and the hash of the
// header's first 56 bytes. Then the body: for each region its offset,
// stride, number of units and number of old units kept, and those old bytes.

namespace {

constexpr char kSignature[8] = {'B', 'D', 'a', 't', 'J', 'r', 'n', '1'};
constexpr size_t kHead = 64;
constexpr size_t kRegionHead = 24;
constexpr uint32_t kComplete = 1;

// Written to the file as it lies in memory, so the order and the types of the fields are the
// journal's layout. head_hash must remain last, since the hash covers what comes before it.
struct Head {
  char signature[8];
  int64_t len_before;
  int64_t len_after;
  uint32_t regions;
  uint32_t flags;
  uint64_t body_bytes;
  uint64_t body_hash;
  uint64_t after_hash;
  uint64_t head_hash;
};
static_assert(sizeof(Head) == kHead);

uint64_t HashOf(const void* p, size_t n) {
  Hasher h;
  hash_start(h);
  hash_add(h, p, n);
  return hash_end(h);
}

// Writes as many bytes as T has, so the types of the Region fields fix the layout: 8 + 8 + 4 + 4
// make kRegionHead. Parse must read back the same types in the same order.
template <typename T>
void Put(uint8_t*& p, T v) {
  std::memcpy(p, &v, sizeof v);
  p += sizeof v;
}

template <typename T>
T Get(const uint8_t*& p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

}  // namespace

// Builds the whole journal in `body` and writes it at once from offset 0. A longer earlier journal
// may leave bytes after it, which do no harm because body_bytes tells where this one ends. With
// kUndoOnly the `after` pointers are not read.
bool journal_write(int fd, const Change& c, Buffer& body, bool sync, Outcome outcome) {
  const bool complete = outcome == Outcome::kHashed;
  size_t bytes = kHead;
  for (const Region& r : c.regions)
    bytes += kRegionHead + static_cast<size_t>(units_below(r, c.len_before) * UnitBytes(r));
  if (!reserve(body, bytes)) return false;
  uint8_t* p = body.p + kHead;
  Hasher after;
  hash_start(after);
  for (const Region& r : c.regions) {
    // Old bytes exist only below the old length: a region of 100 bytes at 950 in a book of 1000
    // keeps 50. The size added up above uses the same count, and the two must agree or the copies
    // would overrun `body`.
    const int32_t kept = units_below(r, c.len_before);
    Put(p, r.off);
    Put(p, r.stride);
    Put(p, r.n);
    Put(p, kept);
    const auto n = static_cast<size_t>(kept * UnitBytes(r));
    if (n) std::memcpy(p, r.before, n);
    p += n;
    // Hashes only what lies below the new length, the same units that Finished reads back from the
    // book.
    if (complete)
      hash_add(after, r.after, static_cast<size_t>(units_below(r, c.len_after) * UnitBytes(r)));
  }
  Head h{};
  std::memcpy(h.signature, kSignature, sizeof kSignature);
  h.len_before = c.len_before;
  h.len_after = c.len_after;
  h.regions = static_cast<uint32_t>(c.regions.size());
  h.flags = complete ? kComplete : 0;
  h.body_bytes = bytes - kHead;
  h.body_hash = HashOf(body.p + kHead, bytes - kHead);
  h.after_hash = complete ? hash_end(after) : 0;
  // Must come after all the other fields are set, since it covers them, body_hash included.
  h.head_hash = HashOf(&h, offsetof(Head, head_hash));
  std::memcpy(body.p, &h, kHead);
  return write_at(fd, body.p, bytes, 0) && (!sync || sync_data(fd));
}

// One byte of the signature: a write that cannot be torn.
bool journal_clear(int fd, bool sync) {
  // The signature does not start with a zero byte, so from then on journal_recover finds no match
  // and returns kNone. The rest of the journal stays in place.
  const uint8_t zero = 0;
  return write_at(fd, &zero, 1, 0) && (!sync || sync_data(fd));
}

namespace {

// The regions of a valid body into `c`; false when the body is malformed.
bool Parse(const Head& h, const uint8_t* body, Change& c) {
  // The regions' `before` point into `body`, which must outlive `c`; `after` stays null, so the
  // result can be undone but not applied. Each region must lie within the longer of the two
  // lengths and keep exactly the units that journal_write would have kept, and the last one must
  // end where the body does.
  const uint8_t* p = body;
  const uint8_t* end = body + h.body_bytes;
  c.len_before = h.len_before;
  c.len_after = h.len_after;
  // A book never exceeds 32-bit offsets, nor does a region its lengths.
  constexpr int64_t kMost = INT32_MAX;
  if (c.len_before < 0 || c.len_after < 0 || c.len_before > kMost || c.len_after > kMost)
    return false;
  const int64_t top = std::max(c.len_before, c.len_after);
  c.regions.clear();
  for (uint32_t k = 0; k < h.regions; ++k) {
    if (end - p < static_cast<ptrdiff_t>(kRegionHead)) return false;
    Region r;
    r.off = Get<int64_t>(p);
    r.stride = Get<int64_t>(p);
    r.n = Get<int32_t>(p);
    const auto kept = Get<int32_t>(p);
    if (r.off < 0 || r.off > top || r.n < 0 ||
        (r.stride != 0 && (r.stride < kEntry || r.stride > kMost)) || kept < 0 || kept > r.n ||
        kept != units_below(r, c.len_before) ||
        r.off + (r.stride ? run_bytes(r.stride, r.n) : r.n) > top)
      return false;
    const int64_t n = kept * UnitBytes(r);
    if (end - p < n) return false;
    r.before = p;
    p += n;
    c.regions.push_back(r);
  }
  return p == end;
}

// Whether the book can have been left beside this journal: its length
// between the change's lengths before and after, and every run of entries
// whose old entries the journal keeps within it (putting them back reads
// the slots around them). A journal that does not fit is another book's,
// and replaying it would write part of it and fail. -1 when the length is
// unknown.
int Fits(FILE* book, const Change& c) {
  const int64_t len = length(book);
  if (len < 0) return -1;
  // A change may lengthen or shorten the book, hence min and max: from 1000 to 1200 bytes, or
  // back, an interrupted change can leave any length from 1000 to 1200.
  if (len < std::min(c.len_before, c.len_after) || len > std::max(c.len_before, c.len_after))
    return 0;
  for (const Region& r : c.regions)
    if (r.stride != 0 && r.off + run_bytes(r.stride, units_below(r, c.len_before)) > len) return 0;
  return 1;
}

// Whether the book holds what the change leaves in every region, below the
// new length. -1 when the book cannot be read.
int Finished(FILE* book, const Change& c, uint64_t want, Buffer& scratch, size_t chunk) {
  // A book shorter than the new length cannot hold the whole change, so the reads are spared. A
  // longer one may: a shortening change can have all its bytes written and lack only the cut.
  if (length(book) < c.len_after) return 0;
  Hasher h;
  hash_start(h);
  Buffer now;
  for (const Region& r : c.regions) {
    const int32_t units = units_below(r, c.len_after);
    if (units == 0) continue;
    const auto n = static_cast<size_t>(units * UnitBytes(r));
    if (!reserve(now, n)) return -1;
    const bool ok = r.stride == 0
                        ? read_at(book, now.p, n, r.off)
                        : read_entries(book, r.off, r.stride, units, now.p, scratch, chunk);
    // A failed read is kept apart from a hash that differs, because the latter leads to the undo
    // and a read error must not.
    if (!ok) return -1;
    hash_add(h, now.p, n);
  }
  return hash_end(h) == want ? 1 : 0;
}

}  // namespace

// Checks the journal from the outside in, size, signature, header hash, body hash, regions and fit
// with the book, and writes to the book only once all of them hold. The journal itself is left
// unchanged, so a recovery that is cut short can be run again.
Recovery journal_recover(FILE* book, int fd, Buffer& scratch, size_t chunk, bool undo) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Recovery::kFailed;
  const auto size = static_cast<uint64_t>(st.st_size);
  Head h;
  if (size < kHead) return Recovery::kNone;  // torn while it was written
  if (!read_at(fd, &h, kHead, 0)) return Recovery::kFailed;
  if (std::memcmp(h.signature, kSignature, sizeof kSignature) != 0 ||
      h.head_hash != HashOf(&h, offsetof(Head, head_hash)) || h.body_bytes > size - kHead)
    return Recovery::kNone;
  Buffer body;
  // The extra byte keeps the request above 0 when the body is empty, as for a change without
  // regions.
  if (!reserve(body, static_cast<size_t>(h.body_bytes) + 1) ||
      !read_at(fd, body.p, static_cast<size_t>(h.body_bytes), kHead))
    return Recovery::kFailed;
  Change c;
  if (HashOf(body.p, static_cast<size_t>(h.body_bytes)) != h.body_hash || !Parse(h, body.p, c))
    return Recovery::kNone;
  const int fits = Fits(book, c);
  if (fits < 0) return Recovery::kFailed;
  if (!fits) return Recovery::kNone;
  // Without the hash of the result there is nothing to compare the book with, so such a journal,
  // like a call with `undo`, goes straight to the undo.
  const int done =
      !undo && (h.flags & kComplete) ? Finished(book, c, h.after_hash, scratch, chunk) : 0;
  if (done < 0) return Recovery::kFailed;
  if (done) {
    const int64_t len = length(book);
    // The cut comes before the sync, so that the new length is made durable with the data before
    // kFinished is returned.
    return (len == c.len_after || cut(book, c.len_after)) && sync(book) ? Recovery::kFinished
                                                                        : Recovery::kFailed;
  }
  return change_undo(book, c, scratch, chunk) && sync(book) ? Recovery::kUndone : Recovery::kFailed;
}

}  // namespace diario
