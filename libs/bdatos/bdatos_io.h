// The file access beneath BDatos. Every transfer is a whole block at an
// absolute offset, handed straight to the operating system through the
// stream's descriptor; nothing is buffered in user space.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace bdatos_io {

// The system calls used, replaceable so that tests can make them fail.
struct Calls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*pread)(int fd, void* buf, size_t n, off_t off);
  ssize_t (*pwrite)(int fd, const void* buf, size_t n, off_t off);
  int (*ftruncate)(int fd, off_t len);
  int (*fsync)(int fd);
  void* (*calloc)(size_t n, size_t size);
  int (*fdatasync)(int fd);
};
extern Calls calls;
extern const Calls kSystemCalls;

enum class Opened { kExisting, kCreated, kFailed };

// Opens `path` for reading and writing and takes its exclusive lock. When no
// file exists under that exact name one is created holding the n bytes of
// `initial`: they are written to "<path>.new", which then takes the name,
// so that the name never shows a file without them. An existing file is
// never shortened. kFailed when the file cannot be opened, created or
// locked.
Opened open_locked(const char* path, const void* initial, size_t n, FILE** out);
void close(FILE* f);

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
int64_t length(FILE* f);  // -1 when unknown

// Whether every change is made durable before it returns: its journal and
// then the book are synced (and the folder, when the journal is created).
// Without it a change still survives the program being killed, but not the
// machine stopping.
extern bool sync_changes;

// Whether changes are journaled at all. Only for measuring what the journal
// costs: without it a change cut short by a kill may leave a book torn.
extern bool journal_changes;

// The largest book a sort reads through a mapping of the file; a larger
// one, or one that cannot be mapped, is sorted on the file itself.
extern size_t sort_copy_limit;

// Bytes per transfer when a run of slots is read or rewritten whole.
extern size_t chunk_bytes;

// Bytes of slots read at once when LeeReg goes through the records in order.
extern size_t read_ahead;

// The most memory an insertion or deletion keeps between its reading of the
// slots whose entries it moves and its writing of them; beyond it the slots
// are read a second time. An open book keeps no working buffer larger than
// this from one operation to the next.
extern size_t keep_limit;

// Zero-filled memory, or nullptr.
void* alloc(size_t n);
void release(void* p);

// A read-only view of the first n bytes of a file, or nullptr.
const uint8_t* map(FILE* f, size_t n);
void unmap(const uint8_t* p, size_t n);

// Memory that grows on demand and keeps its contents; released by drop.
struct Buffer {
  uint8_t* p = nullptr;
  size_t cap = 0;
};
bool reserve(Buffer& b, size_t n);
void drop(Buffer& b);

}  // namespace bdatos_io
