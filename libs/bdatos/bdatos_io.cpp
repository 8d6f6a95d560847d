/*
 * Opens files under an exclusive lock and moves whole blocks at absolute offsets, with the system
 * calls reached through the replaceable table calls. open_locked yields an unbuffered stream, and
 * the other functions use its descriptor, so the stream's own position plays no part. read_at and
 * write_at repeat partial transfers until the block is complete or fails.
 */
#include "bdatos_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace bdatos_io {

namespace {
int sys_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
}  // namespace

const Calls kSystemCalls = {sys_open, ::pread, ::pwrite, ::ftruncate, ::fsync, std::calloc};
Calls calls = kSystemCalls;
size_t sort_copy_limit = size_t{64} << 20;

Opened open_locked(const char* path, FILE** out) {
  *out = nullptr;
  // Two rounds: a file may appear between the failed open and the create.
  for (int round = 0; round < 2; ++round) {
    Opened kind = Opened::kExisting;
    int fd = calls.open(path, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
      if (errno != ENOENT) return Opened::kFailed;
      // O_EXCL lets only one of two racing openers create the file; the loser gets EEXIST and
      // opens the winner's file in the second round.
      fd = calls.open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return Opened::kFailed;
      }
      kind = Opened::kCreated;
    }
    // One owner per file: the lock belongs to this open file description, so
    // a second open, in this process or another, is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return Opened::kFailed;
    }
    FILE* f = ::fdopen(fd, "r+b");
    if (!f) {
      // Only a file made by this call is removed; one that already existed keeps its name.
      if (kind == Opened::kCreated) ::unlink(path);
      ::close(fd);
      return Opened::kFailed;
    }
    ::setvbuf(f, nullptr, _IONBF, 0);
    *out = f;
    return kind;
  }
  return Opened::kFailed;
}

void discard_created(const char* path, FILE* f) {
  ::unlink(path);
  ::fclose(f);
}

void close(FILE* f) { ::fclose(f); }

bool read_at(FILE* f, void* buf, size_t n, int64_t off) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t got = calls.pread(::fileno(f), p, n, static_cast<off_t>(off));
    if (got < 0 && errno == EINTR) continue;
    // 0 means the end of the file: a block reaching past it fails, though buf may already hold its
    // first bytes.
    if (got <= 0) return false;
    p += got, n -= static_cast<size_t>(got), off += got;
  }
  return true;
}

bool write_at(FILE* f, const void* buf, size_t n, int64_t off) {
  auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t put = calls.pwrite(::fileno(f), p, n, static_cast<off_t>(off));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put, n -= static_cast<size_t>(put), off += put;
  }
  return true;
}

bool cut(FILE* f, int64_t len) {
  return calls.ftruncate(::fileno(f), static_cast<off_t>(len)) == 0;
}

bool sync(FILE* f) { return calls.fsync(::fileno(f)) == 0; }

int64_t length(FILE* f) {
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0) return -1;
  return st.st_size;
}

// calloc may return nullptr for 0 bytes, which would look like a lack of memory.
void* alloc(size_t n) { return calls.calloc(n == 0 ? 1 : n, 1); }
void release(void* p) { std::free(p); }

}  // namespace bdatos_io
