// Books for the benchmarks: record files built by libros, with a text key at
// the offset where the program's own books keep the field they are searched
// and sorted by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

enum class Order { kRandom, kSorted, kReversed };
const char* OrderName(Order o);

using Compare = int (*)(const void*, const void*);

// The field compared: the expenses' article (38-byte records, offset 4,
// 26 bytes) or the member's surname (1516-byte records, offset 20, 21
// bytes). Letters a to z fold onto A to Z; every other byte compares by its
// unsigned code.
struct Key {
  int offset;
  int length;
};
Key KeyOf(int32_t size);
Compare CompareFor(int32_t size);

// Whether the record's key starts with `prefix`, folding a to z.
bool KeyStartsWith(const uint8_t* record, int32_t size, const char* prefix);

// `count` records of `size` bytes in logical order, the same for the same
// arguments: a key of 10 letters of mixed case, the rest pseudo-random.
std::vector<uint8_t> MakeRecords(int32_t size, int32_t count, Order order);

// Writes a book of records.size() / size records whose index entry k
// names record area k, which holds record k.
// WriteBookWithFree leaves the areas in `freed` free, as deletions leave
// them: the live entries name the other areas in ascending order, and the
// free entries after them name `freed` in that order, code 0x2A.
void WriteBook(const std::string& path, int32_t size, const std::vector<uint8_t>& records);
void WriteBookWithFree(const std::string& path, int32_t size, const std::vector<uint8_t>& records,
                       const std::vector<int32_t>& freed);

// The areas a run of deletions of `fraction` of the records at random
// positions frees, most recent first.
std::vector<int32_t> RandomFreed(int32_t count, double fraction, uint32_t seed);

// Puts back index entry k = {live, k} for k < count, through a descriptor of
// its own: what a sort changed in a book WriteBook wrote.
void RestoreIdentityIndex(const std::string& path, int32_t size, int32_t count);

void CopyFile(const std::string& from, const std::string& to);
void SyncFile(const std::string& path);

}  // namespace bench
