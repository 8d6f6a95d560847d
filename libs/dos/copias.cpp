/*
 * Makes dated copies of a book in a folder beside it and deletes old ones. keep_copy creates the
 * folder, copies the book under a stamped name, then calls prune_copies, which takes its
 * candidates from list_copies. No index is kept: book, moment and suffix are read back from the
 * file names by parse_copy_name, so stamp and parse_stamp must agree on the format. Files whose
 * names do not parse are neither listed nor removed.
 */
#include "dos/copias.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos/archivo.h"

namespace dos {

namespace {

constexpr size_t kStamp = 17;  // yyyy-mm-dd_hhmmss

bool digits(const std::string& s, size_t from, size_t n) {
  for (size_t i = from; i < from + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return n > 0;
}

// Has no overflow check: callers pass at most four characters, already accepted by digits.
int number(const std::string& s, size_t from, size_t n) {
  int v = 0;
  for (size_t i = from; i < from + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// The moment written at s[at], as "yyyy-mm-dd_hhmmss".
bool parse_stamp(const std::string& s, size_t at, std::time_t* when) {
  if (!digits(s, at, 4) || s[at + 4] != '-' || !digits(s, at + 5, 2) || s[at + 7] != '-' ||
      !digits(s, at + 8, 2) || s[at + 10] != '_' || !digits(s, at + 11, 6))
    return false;
  std::tm tm{};
  tm.tm_year = number(s, at, 4) - 1900;
  tm.tm_mon = number(s, at + 5, 2) - 1;
  tm.tm_mday = number(s, at + 8, 2);
  tm.tm_hour = number(s, at + 11, 2);
  tm.tm_min = number(s, at + 13, 2);
  tm.tm_sec = number(s, at + 15, 2);
  // -1 makes mktime work out whether summer time held at that local moment; 0 would put summer
  // copies an hour off.
  tm.tm_isdst = -1;
  if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 60)
    return false;
  *when = std::mktime(&tm);
  return *when != static_cast<std::time_t>(-1);
}

std::string stamp(std::time_t now) {
  std::tm tm{};
  char b[32];
  // A year of five digits would give 18 characters and break the fixed width. The fallback has the
  // right width, but parse_stamp refuses its day 00, so a copy named with it is never listed or
  // pruned.
  if (!localtime_r(&now, &tm) || std::strftime(b, sizeof b, "%Y-%m-%d_%H%M%S", &tm) != kStamp)
    return "0000-00-00_000000";
  return b;
}

std::string base_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Groups the copies by book, which prune_copies relies on for oldest first. Suffixes compare as
// numbers, so .10 comes after .9 within one second.
bool older(const Copy& a, const Copy& b) {
  if (a.book != b.book) return a.book < b.book;
  if (a.when != b.when) return a.when < b.when;
  return a.n < b.n;
}

}  // namespace

std::string copies_folder(const std::string& folder) {
  return (folder.empty() ? std::string(".") : folder) + "/" + kCopiesFolder;
}

std::string folder_of_book(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool parse_copy_name(const std::string& name, Copy* c) {
  // <book>.<stamp>, then perhaps .<n>
  size_t end = name.size();
  int n = 0;
  const auto dot = name.rfind('.');
  // In "a.2024-01-31_101530.2" the last dot is followed by one digit: n is 2 and end moves back to
  // that dot. Without a suffix it is followed by the 17 characters of the stamp, over the limit of
  // 4, and n stays 0.
  if (dot != std::string::npos && dot + 1 < end && end - dot - 1 <= 4 &&
      digits(name, dot + 1, end - dot - 1) && name[dot + 1] != '0') {
    n = number(name, dot + 1, end - dot - 1);
    end = dot;
  }
  // At least one character of book name and the dot must precede the stamp; this also keeps the
  // index from wrapping below zero.
  if (end < kStamp + 2 || name[end - kStamp - 1] != '.') return false;
  std::time_t when;
  if (!parse_stamp(name, end - kStamp, &when)) return false;
  c->book = name.substr(0, end - kStamp - 1);
  c->when = when;
  c->n = n;
  return true;
}

bool keep_copy(const std::string& book, std::time_t now, std::string* path, std::string* error,
               std::string* warning) {
  warning->clear();
  const std::string copies = copies_folder(folder_of_book(book));
  if (::mkdir(copies.c_str(), 0777) == 0) {
    // Syncs the parent, where the new folder's name is recorded, before a copy is put inside.
    if (!sync_dir(copies)) {
      *error = copies + ": " + std::strerror(errno);
      return false;
    }
  } else if (errno != EEXIST) {
    *error = copies + ": cannot create: " + std::strerror(errno);
    return false;
  }
  const std::string name = base_name(book);
  if (copy_new(book.c_str(), copies + "/" + name + "." + stamp(now), path) != 0) {
    *error = copies + "/" + name + ": cannot copy " + book + ": " + std::strerror(errno);
    return false;
  }
  std::string why;
  // The new copy already exists here, so a failed pruning only warns.
  if (!prune_copies(copies, name, now, &why)) *warning = why;
  return true;
}

bool list_copies(const std::string& folder, std::vector<Copy>* out, std::string* error) {
  out->clear();
  const std::string copies = copies_folder(folder);
  DIR* d = ::opendir(copies.c_str());
  if (!d) {
    if (errno == ENOENT) return true;
    *error = copies + ": " + std::strerror(errno);
    return false;
  }
  // readdir returns null both at the end and on an error; only errno tells them apart, so it is
  // zeroed before each call and saved before closedir can change it.
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    Copy c;
    if (parse_copy_name(e->d_name, &c)) {
      c.path = copies + "/" + e->d_name;
      out->push_back(std::move(c));
    }
    errno = 0;
  }
  const int e = errno;
  ::closedir(d);  // only read: its close loses nothing
  if (e != 0) {
    *error = copies + ": " + std::strerror(e);
    return false;
  }
  std::sort(out->begin(), out->end(), older);
  return true;
}

bool prune_copies(const std::string& copies, const std::string& book, std::time_t now,
                  std::string* error) {
  std::vector<Copy> all;
  // list_copies adds the copies folder's name itself, so the last component is taken off first.
  const auto slash = copies.rfind('/');
  if (!list_copies(slash == std::string::npos ? "." : copies.substr(0, slash), &all, error))
    return false;
  std::vector<Copy> mine;
  for (Copy& c : all)
    if (c.book == book) mine.push_back(std::move(c));
  const std::time_t limit = now - std::time_t{kCopyDays} * 24 * 60 * 60;
  bool removed = false;
  // Adding on the left avoids unsigned wraparound with fewer than three copies. With five, only
  // indexes 0 and 1, the oldest, are candidates.
  for (size_t i = 0; i + kCopiesKept < mine.size(); ++i) {
    if (mine[i].when >= limit) continue;
    // A copy that is already gone counts as removed.
    if (calls.unlink(mine[i].path.c_str()) != 0 && errno != ENOENT) {
      *error = mine[i].path + ": cannot remove: " + std::strerror(errno);
      return false;
    }
    removed = true;
  }
  // The trailing "/." makes sync_dir sync the copies folder itself and not its parent.
  if (removed && !sync_dir(copies + "/.")) {
    *error = copies + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace dos
