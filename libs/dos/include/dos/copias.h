// The copies kept of the books before they change: in the folder copias/
// beside them, each named for its book and the moment it was made,
// "<book>.<yyyy-mm-dd_hhmmss>" (local time), with ".1", ".2", ... added
// when that name is taken, so that two copies never share one. Made whole
// and synced before they are named (dos::copy_new); old ones are pruned.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace dos {

inline constexpr char kCopiesFolder[] = "copias";
inline constexpr int kCopyDays = 30;   // copies older than this go,
inline constexpr int kCopiesKept = 3;  // but the newest of each book stay

struct Copy {
  std::string path;  // <folder>/copias/<name>
  std::string book;  // the book's file name, as the copy's name holds it
  std::time_t when = 0;
  int n = 0;  // the suffix added to make the name unique; 0 for none
};

// The folder of the copies of the books in `folder`.
std::string copies_folder(const std::string& folder);
// The folder that holds the book at `path`.
std::string folder_of_book(const std::string& path);
// The file name of the book a copy was made of and its moment, read off the
// copy's file name; false when it is no copy's name.
bool parse_copy_name(const std::string& name, Copy* c);

// A copy of the book at `book` as it stands, into copias/ beside it (made
// when missing), named for the moment `now`; its path into *path. Then the
// book's old copies are pruned. False, with the reason in *error, when the
// copy cannot be made whole; a copy made but not pruned after is true, with
// the reason in *warning.
bool keep_copy(const std::string& book, std::time_t now, std::string* path, std::string* error,
               std::string* warning);

// The copies in the copias/ of `folder`, by book then oldest first (by
// moment, then suffix). False, with *error, when the folder exists but
// cannot be read; no folder is no copies.
bool list_copies(const std::string& folder, std::vector<Copy>* out, std::string* error);

// Removes the copies of `book` (a file name) in `copies` that are older
// than kCopyDays before `now`, but never the newest kCopiesKept; the
// folder is synced after. False, with *error, when one cannot be removed.
bool prune_copies(const std::string& copies, const std::string& book, std::time_t now,
                  std::string* error);

}  // namespace dos
