// The file access beneath BDatos. Every transfer is a whole block at an
// absolute offset, handed straight to the operating system through the
// stream's descriptor; nothing is buffered in user space.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace bdatos_io {

// The system calls used, replaceable so that tests can make them fail.
struct Calls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*pread)(int fd, void* buf, size_t n, off_t off);
  ssize_t (*pwrite)(int fd, const void* buf, size_t n, off_t off);
  int (*ftruncate)(int fd, off_t len);
  int (*fsync)(int fd);
  void* (*calloc)(size_t n, size_t size);
};
extern Calls calls;
extern const Calls kSystemCalls;

enum class Opened { kExisting, kCreated, kFailed };

// Opens `path` for reading and writing and takes its exclusive lock. A file
// is created only when none exists under that exact name; an existing file
// is never shortened. kFailed when the file cannot be opened, created or
// locked.
Opened open_locked(const char* path, FILE** out);
// Removes a file that open_locked has just created and closes it.
void discard_created(const char* path, FILE* f);
void close(FILE* f);

// Exactly n bytes at off; false on an error or a short transfer.
bool read_at(FILE* f, void* buf, size_t n, int64_t off);
bool write_at(FILE* f, const void* buf, size_t n, int64_t off);
bool cut(FILE* f, int64_t len);
bool sync(FILE* f);
int64_t length(FILE* f);  // -1 when unknown

// The most memory a sort may take to hold the file's slots; a larger file
// is sorted on the file itself.
extern size_t sort_copy_limit;

// Zero-filled memory, or nullptr.
void* alloc(size_t n);
void release(void* p);

}  // namespace bdatos_io
