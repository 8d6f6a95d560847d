// Helpers for the record file tests: building files byte by byte, reading
// their index back, and failing the system calls beneath BDatos.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "dos/archivo.h"
#include "support.h"

namespace bdatos_test {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Le32(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

inline int32_t ReadLe32(const Bytes& b, size_t off) {
  return static_cast<int32_t>(uint32_t{b[off]} | uint32_t{b[off + 1]} << 8 |
                              uint32_t{b[off + 2]} << 16 | uint32_t{b[off + 3]} << 24);
}

// The 245-byte header of a file this system writes: signature, 0x1A, version
// 1.0, 217 bytes of the using program, the counts and the record size.
inline Bytes HeaderBytes(int32_t nreg, int32_t ntotal, int32_t size, uint8_t verhi = 1) {
  Bytes h = testing_support::Hex("42 44 61 74 6f 73 3a 3a 4b 57 3a 3a 00  1a 01 00");
  h[14] = verhi;
  h.resize(16 + 217, 0);
  return Cat({h, Le32(nreg), Le32(ntotal), Le32(size)});
}

struct Entry {
  uint8_t code;
  int32_t pos;
  bool operator==(const Entry&) const = default;
};

// The entries and the record areas of a file, slot by slot.
struct Image {
  int32_t nreg = 0, ntotal = 0, size = 0;
  std::vector<Entry> index;
  std::vector<Bytes> areas;
};

inline Image Parse(const Bytes& f) {
  Image im;
  im.nreg = ReadLe32(f, 233);
  im.ntotal = ReadLe32(f, 237);
  im.size = ReadLe32(f, 241);
  const size_t slot = static_cast<size_t>(im.size) + 5;
  for (size_t off = 245; off + slot <= f.size(); off += slot) {
    im.index.push_back({f[off], ReadLe32(f, off + 1)});
    im.areas.emplace_back(f.begin() + static_cast<long>(off + 5),
                          f.begin() + static_cast<long>(off + slot));
  }
  return im;
}

inline Bytes Build(const Image& im) {
  Bytes f = HeaderBytes(im.nreg, im.ntotal, im.size);
  for (size_t k = 0; k < im.index.size(); ++k) {
    f.push_back(im.index[k].code);
    Bytes p = Le32(im.index[k].pos);
    f.insert(f.end(), p.begin(), p.end());
    f.insert(f.end(), im.areas[k].begin(), im.areas[k].end());
  }
  return f;
}

// The live records in logical order, as the index names them.
inline std::vector<Bytes> Live(const Image& im) {
  std::vector<Bytes> out;
  for (int32_t n = 0; n < im.nreg; ++n) out.push_back(im.areas.at(im.index.at(n).pos));
  return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ------------------------------------------------------------ faults
//
// Counters for the next failing call: -1 never, 0 the very next one. A write
// that fails may first put part of its bytes, as a full disk does.
struct Faults {
  int writes_left = -1;
  int reads_left = -1;
  bool short_write = false;  // the failing write puts half its bytes first
  bool write_broken = false;
  int write_errno = ENOSPC;
  bool fail_truncate = false;
  bool fail_sync = false;
  int allocs_left = -1;
  int open_errno = 0;  // opening without O_CREAT fails with this, when set
  int opens_with_create = 0;
  int writes = 0, reads = 0, syncs = 0;
  bool logging = false;
  std::vector<std::string> log;  // "write f", "sync f.jrn", "cut f", "sync ." ...
};
inline Faults faults;

// The name of the file (or "." for a folder) an open descriptor refers to.
inline std::string NameOf(int fd) {
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return "?";
  target[n] = 0;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return ".";
  const char* slash = std::strrchr(target, '/');
  return slash ? slash + 1 : target;
}

inline void Log(const char* what, int fd) {
  if (faults.logging) faults.log.push_back(std::string(what) + " " + NameOf(fd));
}

inline int FaultyOpen(const char* path, int flags, mode_t mode) {
  if (flags & O_CREAT) {
    ++faults.opens_with_create;
  } else if (faults.open_errno) {
    errno = faults.open_errno;
    return -1;
  }
  return dos::kSystemCalls.open(path, flags, mode);
}

inline ssize_t FaultyPwrite(int fd, const void* b, size_t n, off_t off) {
  ++faults.writes;
  Log("write", fd);
  if (faults.write_broken) {
    errno = faults.write_errno;
    return -1;
  }
  if (faults.writes_left == 0) {
    faults.write_broken = true;
    if (faults.short_write && n > 1) return ::pwrite(fd, b, n / 2, off);
    errno = faults.write_errno;
    return -1;
  }
  if (faults.writes_left > 0) --faults.writes_left;
  return ::pwrite(fd, b, n, off);
}

inline ssize_t FaultyPread(int fd, void* b, size_t n, off_t off) {
  ++faults.reads;
  if (faults.reads_left == 0) return 0;  // as at the end of the file
  if (faults.reads_left > 0) --faults.reads_left;
  return ::pread(fd, b, n, off);
}

inline int FaultyTruncate(int fd, off_t len) {
  Log("cut", fd);
  if (faults.fail_truncate) {
    errno = EPERM;
    return -1;
  }
  return ::ftruncate(fd, len);
}

inline int FaultySync(int fd) {
  ++faults.syncs;
  Log("sync", fd);
  if (faults.fail_sync) {
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}

// The naming calls, logged as "rename a b", "link a b", "unlink a" (the
// last part of each path).
inline std::string LastPart(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

inline int LoggedRename(const char* from, const char* to) {
  if (faults.logging) faults.log.push_back("rename " + LastPart(from) + " " + LastPart(to));
  return ::rename(from, to);
}

inline int LoggedLink(const char* from, const char* to) {
  if (faults.logging) faults.log.push_back("link " + LastPart(from) + " " + LastPart(to));
  return ::link(from, to);
}

inline int LoggedUnlink(const char* path) {
  if (faults.logging) faults.log.push_back("unlink " + LastPart(path));
  return ::unlink(path);
}

inline void* FaultyCalloc(size_t n, size_t size) {
  if (faults.allocs_left == 0) return nullptr;
  if (faults.allocs_left > 0) --faults.allocs_left;
  return std::calloc(n, size);
}

// A test in a fresh folder with the fault seam installed (and idle). Its
// books are opened with Opciones(): changes are not synced one by one (a
// killed process loses nothing all the same); the tests of the sync order
// open theirs with the syncs on.
class BDatosTest : public testing_support::InTempDir {
 public:
  static BDatosOpciones Opciones() {
    BDatosOpciones o;
    o.sync_changes = false;
    return o;
  }

 protected:
  void SetUp() override {
    InTempDir::SetUp();
    faults = Faults{};
    dos::calls = {FaultyOpen,
                  FaultyPread,
                  FaultyPwrite,
                  FaultyTruncate,
                  FaultySync,
                  FaultyCalloc,
                  FaultySync,
                  LoggedRename,
                  LoggedLink,
                  LoggedUnlink,
                  dos::kSystemCalls.clone,
                  dos::kSystemCalls.copy_range};
  }
  void TearDown() override {
    dos::calls = dos::kSystemCalls;
    InTempDir::TearDown();
  }
};

}  // namespace bdatos_test
