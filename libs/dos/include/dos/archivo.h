// The project's file layer: every read, write, cut, sync, creation, naming
// and removal of a file or a folder, by the record files, the program and
// the tools, goes through its call table, so that tests can make any of
// them fail or record them. Every transfer is a whole block at an absolute
// offset, handed straight to the operating system; nothing is buffered in
// user space.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "dos/propios.h"

namespace dos {

// The system calls used, replaceable so that tests can make them fail or
// record them. Every write, cut, sync, creation, naming and removal of a
// file or a folder goes through these.
struct Calls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*pread)(int fd, void* buf, size_t n, off_t off);
  ssize_t (*pwrite)(int fd, const void* buf, size_t n, off_t off);
  int (*ftruncate)(int fd, off_t len);
  int (*fsync)(int fd);
  void* (*calloc)(size_t n, size_t size);
  int (*fdatasync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
  int (*unlink)(const char* path);
};
extern Calls calls;
extern const Calls kSystemCalls;

// ---------------------------------------------------------- the files

enum class Opened { kExisting, kCreated, kHeld, kFailed };

// Opens `path` for reading and writing and takes its exclusive lock. When no
// file exists under that exact name one is created holding the n bytes of
// `initial`: they are written to "<path>.new", which then takes the name,
// so that the name never shows a file without them; with `sync` they and
// the new name are synced first. An existing file is never shortened.
// kHeld, and `out` empty, when another open file (in this process or
// another) holds the lock of the file or of the "<path>.new" it is being
// created from; kFailed, and `out` empty, when the file cannot be opened,
// created or locked for any other reason.
Opened open_locked(const char* path, const void* initial, size_t n, bool sync, File* out);

// Exactly n bytes at off; false on an error or a short transfer.
bool read_at(FILE* f, void* buf, size_t n, int64_t off);
bool write_at(FILE* f, const void* buf, size_t n, int64_t off);
bool read_at(int fd, void* buf, size_t n, int64_t off);
bool write_at(int fd, const void* buf, size_t n, int64_t off);
// Up to n bytes at off, fewer at the end of the file; -1 on an error.
int64_t read_upto(FILE* f, void* buf, size_t n, int64_t off);
bool cut(FILE* f, int64_t len);
bool sync(FILE* f);
bool sync(int fd);
// The data and what is needed to read it back (the length), not the times.
bool sync_data(FILE* f);
bool sync_data(int fd);
// Syncs the folder that holds `path`, so that a name created or removed in
// it survives a power cut.
bool sync_dir(const std::string& path);
// rename(2) made durable: `from` takes the name `to`, then the folder of
// `to` (and of `from`, when another) is synced. 0, or -1 with errno; when a
// sync fails the file is given its old name back.
int take_name(const char* from, const char* to);
int64_t length(FILE* f);  // -1 when unknown

// ------------------------------------------------- a file written whole

// The steps of write_whole, in their order: the one that failed.
enum class Step {
  kNone,
  kCreate,   // the temporary could not be created (or taken: see WholeFile)
  kMode,     // the replaced file's permissions could not be given to it
  kWrite,    // the writer gave up, or a write failed
  kSync,     // its data could not be synced
  kName,     // it could not take the file's name
  kClose,    // it has the name, but could not be closed
  kSyncDir,  // it has the name, but the folder could not be synced
};

// The temporary's bytes, handed to write_whole's writer: each piece is
// written whole after the ones before it.
class Appender {
 public:
  explicit Appender(int fd) : fd_(fd) {}
  // false, and error() set, when the piece cannot be written whole (ENOSPC
  // for a write that takes nothing).
  bool put(const void* p, size_t n);
  bool put(std::string_view s) { return put(s.data(), s.size()); }
  int64_t size() const { return pos_; }
  int error() const { return error_; }

 private:
  int fd_;
  int64_t pos_ = 0;
  int error_ = 0;
};

// How write_whole names its temporary and the new file.
struct WholeFile {
  // The temporary beside the file; "<path>.XXXXXX" when empty. Six X at the
  // end are replaced by letters and digits that give a name no file has
  // (created with O_EXCL). Another name is the caller's own, one no other
  // running writer uses: a file under it is a leftover of one that ended
  // and is replaced. With `locked` the temporary is taken under its
  // exclusive lock instead, so that writers may share the name: one held by
  // another writer, or given a name by one while this one waited, is
  // refused (kCreate, EWOULDBLOCK).
  std::string temporary;
  bool locked = false;
  // The new file's permissions: those of the file it replaces when there is
  // one and `keep_mode`, else 0666 less the umask (or what a taken-over
  // leftover has).
  bool keep_mode = false;
  // false: the name is taken only while no file has it; one that appeared
  // is kept (kName, EEXIST).
  bool replace = true;
};

// How write_whole went.
struct Written {
  Step failed = Step::kNone;
  int error = 0;          // errno of the failed step; 0 when the writer gave up on its own
  std::string temporary;  // the name it was written under
  explicit operator bool() const { return failed == Step::kNone; }
};

// Writes a file whole and gives it its name durably: `write` fills a
// temporary beside `path`, which is then synced, renamed to `path` and
// closed, and the folder synced; every step through the call table. On a
// failure before the name the temporary is removed and a file under `path`
// is as it was; after it (kClose, kSyncDir) the new file has the name,
// which a power cut may yet undo. Keeps no buffer of its own: the writer
// may hand over a file of any size piece by piece.
Written write_whole(const std::string& path, const std::function<bool(Appender&)>& write,
                    const WholeFile& how = {});
Written write_whole(const std::string& path, std::string_view bytes, const WholeFile& how = {});

// The first n bytes of a file, read-only and shared; empty when it cannot be
// mapped (or n is 0).
Mapping map(FILE* f, size_t n);

}  // namespace dos
