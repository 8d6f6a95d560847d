// The rollback journal of a book, "<book>.jrn", and the runs of index
// entries that insertion, deletion, sorting and recovery move.
//
// Before a change touches the book, the journal receives the bytes of every
// region the change will overwrite as they are, the book's length before
// and after, and a hash of the regions as the change leaves them; it is
// synced, and only then is the book written and synced. The journal is not
// cleared afterwards: the next change overwrites it, and closing the book
// removes it. Opening a book with a journal beside it reads the regions it
// names: when they hold what the change leaves, the change is finished (the
// book cut to its new length if it is not yet); otherwise the old bytes are
// put back and the book given its old length. A journal whose own hashes do
// not match was torn while it was written, before the book was touched, and
// is ignored; so is one the book cannot have been left beside (its length
// outside the change's, runs of entries past its end): another book's. Either way the book ends as
// it was before the change or as the change leaves it, whatever instant the program or the machine
// stopped.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "dos/archivo.h"

namespace diario {

constexpr int64_t kEntry = 5;  // bytes of an index entry

// Index entries, kEntry bytes each, of n slots `stride` bytes apart, the
// first at byte `first`. Runs of slots are read whole, `chunk` bytes at a
// time, through `scratch`, unless the slots are so long that single entries
// cost less. read_entries also copies the run's bytes to `whole` when given;
// write_entries takes the bytes between the entries from `whole` when given
// (the run's bytes as the file holds them) instead of reading them.
bool read_entries(FILE* f, int64_t first, int64_t stride, int32_t n, uint8_t* out,
                  dos::Buffer& scratch, size_t chunk, uint8_t* whole = nullptr);
bool write_entries(FILE* f, int64_t first, int64_t stride, int32_t n, const uint8_t* entries,
                   dos::Buffer& scratch, size_t chunk, const uint8_t* whole = nullptr,
                   uint8_t* whole_writable = nullptr);
inline int64_t run_bytes(int64_t stride, int32_t n) {
  return n <= 0 ? 0 : int64_t{n - 1} * stride + kEntry;
}

// A region of the book that a change overwrites: `n` bytes from `off`, or,
// with a stride, the `n` index entries of consecutive slots from `off`.
// `before` holds what the book holds there below its old length, `after`
// what the change puts; both packed, kEntry bytes per entry. `whole`, for a
// run of entries, optionally holds the run's bytes as the book holds them;
// with `patch_whole` the change writes its entries into it on the way.
struct Region {
  int64_t off = 0;
  int64_t stride = 0;
  int32_t n = 0;
  const uint8_t* before = nullptr;
  const uint8_t* after = nullptr;
  const uint8_t* whole = nullptr;
  bool patch_whole = false;
};

struct Change {
  int64_t len_before = 0;
  int64_t len_after = 0;
  std::vector<Region> regions;
};

// Units (bytes or entries) of `r` that lie wholly below `len`.
int32_t units_below(const Region& r, int64_t len);

// What a journal promises about its change.
enum class Outcome {
  kHashed,   // the hash of the result: recovery finishes a change made whole
  kUndoOnly  // no hash of the result: valid until cleared, recovery undoes
};

// Writes the journal of `c` to `fd` from offset 0 through `body`, and
// syncs it when `sync` is set.
bool journal_write(int fd, const Change& c, dos::Buffer& body, bool sync,
                   Outcome outcome = Outcome::kHashed);
// Clears the journal's header, so that it no longer counts; synced with `sync`.
bool journal_clear(int fd, bool sync);

// Reads the byte regions of `spans` into their `after` (taken as where to
// put them): those close to each other, within `chunk` bytes, in one read of
// their span, through `scratch`.
bool read_spans(FILE* book, const std::vector<Region>& spans, dos::Buffer& scratch, size_t chunk);

// Makes the change on the book: every region's new bytes, in transfers of
// up to `chunk` bytes. The length is the caller's, beyond what the writes
// extend.
bool change_apply(FILE* book, const Change& c, dos::Buffer& scratch, size_t chunk);
// Puts back the old bytes of every region and the old length.
bool change_undo(FILE* book, const Change& c, dos::Buffer& scratch, size_t chunk);

enum class Recovery { kNone, kUndone, kFinished, kFailed };
// What the journal in `fd` describes, done to the book: kNone when it is
// torn, cleared or another book's, kFailed when the book cannot be read or written. With
// `undo` the old bytes go back even when the change is all there (it was
// reported as failed). The book is synced; `chunk` as for change_undo.
Recovery journal_recover(FILE* book, int fd, dos::Buffer& scratch, size_t chunk, bool undo = false);

// A hash of bytes fed in any pieces.
struct Hasher {
  uint64_t v[4];
  uint8_t tail[32];
  size_t ntail;
  uint64_t total;
};
void hash_start(Hasher& h);
void hash_add(Hasher& h, const void* p, size_t n);
uint64_t hash_end(const Hasher& h);

}  // namespace diario
