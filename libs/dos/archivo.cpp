#include "dos/archivo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace dos {

namespace {
int sys_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
}  // namespace

const Calls kSystemCalls = {sys_open,    ::pread,     ::pwrite, ::ftruncate, ::fsync,
                            std::calloc, ::fdatasync, ::rename, ::link,      ::unlink};
Calls calls = kSystemCalls;

// What the close of a descriptor or stream could report is known before:
// every transfer checks its own result and the data is synced first.
void Descriptor::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

Mapping& Mapping::operator=(Mapping&& o) noexcept {
  if (this != &o) {
    reset();
    p_ = o.p_, n_ = o.n_;
    o.p_ = nullptr, o.n_ = 0;
  }
  return *this;
}

void Mapping::reset() {
  if (p_) ::munmap(const_cast<uint8_t*>(p_), n_);  // a whole mapping of its own: cannot fail
  p_ = nullptr, n_ = 0;
}

Buffer::~Buffer() { std::free(p); }

void Free::operator()(void* p) const { std::free(p); }

namespace {

// The file `tmp` takes the name `path` while no file has it; false, with
// errno (EEXIST when one has), when it cannot. `tmp` is locked by its
// writer, or a name only it uses.
bool name_new(const std::string& tmp, const char* path) {
  if (calls.link(tmp.c_str(), path) == 0) {
    // A "<path>.new" that stays is removed by the next creator.
    calls.unlink(tmp.c_str());
    return true;
  }
  // A file system without links: the temporary is its writer's alone, so
  // only a file made by someone else could be replaced.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
  struct stat st;
  if (::stat(path, &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return calls.rename(tmp.c_str(), path) == 0;
}

// Writes the new file's first bytes to "<path>.new" and gives it the name
// `path`; the descriptor returned is the new file's, locked. Invalid, with
// errno EEXIST, when `path` appeared meanwhile, and with EWOULDBLOCK when
// another creator holds "<path>.new".
Descriptor create_whole(const char* path, const void* initial, size_t n, bool sync) {
  const std::string tmp = std::string(path) + ".new";
  // The lock keeps a second creator off the same temporary file.
  Descriptor fd(calls.open(tmp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.valid()) return fd;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    fd.reset();
    errno = e;
    return fd;
  }
  auto give_up = [&] {
    const int e = errno;
    // A "<path>.new" that stays is removed by the next opening of `path`.
    calls.unlink(tmp.c_str());
    fd.reset();
    errno = e;
    return Descriptor();
  };
  if (calls.ftruncate(fd.get(), 0) != 0 || !write_at(fd.get(), initial, n, 0)) return give_up();
  if (sync && !sync_data(fd.get())) return give_up();
  // A journal left by a book of this name that is gone belongs to no book;
  // one that cannot be removed would be replayed over the new book, and
  // one removed is gone from the disk before the new book's name can be.
  if (calls.unlink((std::string(path) + ".jrn").c_str()) == 0) {
    if (sync && !sync_dir(path)) return give_up();
  } else if (errno != ENOENT) {
    return give_up();
  }
  if (!name_new(tmp, path)) return give_up();
  if (sync && !sync_dir(path)) {
    // Refused all the same; a book that stays holds its whole header.
    calls.unlink(path);
    fd.reset();
    errno = EIO;
  }
  return fd;
}

}  // namespace

Opened open_locked(const char* path, const void* initial, size_t n, bool sync, File* out) {
  out->reset();
  // Two rounds: a file may appear between the failed open and the create.
  for (int round = 0; round < 2; ++round) {
    Opened kind = Opened::kExisting;
    Descriptor fd(calls.open(path, O_RDWR | O_CLOEXEC, 0));
    if (!fd.valid()) {
      if (errno != ENOENT) return Opened::kFailed;
      fd = create_whole(path, initial, n, sync);
      if (!fd.valid()) {
        if (errno == EEXIST) continue;
        return errno == EWOULDBLOCK ? Opened::kHeld : Opened::kFailed;
      }
      kind = Opened::kCreated;
    } else if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      // One owner per file: the lock belongs to this open file description,
      // so a second open, in this process or another, is refused.
      return errno == EWOULDBLOCK ? Opened::kHeld : Opened::kFailed;
    }
    File f(::fdopen(fd.get(), "r+b"));
    if (!f) {
      if (kind == Opened::kCreated) calls.unlink(path);  // as above
      return Opened::kFailed;
    }
    fd.release();  // the stream owns it now
    // Every transfer goes to the descriptor, never through the stream's
    // buffer: a buffer that could not be turned off would stay unused.
    ::setvbuf(f.get(), nullptr, _IONBF, 0);
    *out = std::move(f);
    return kind;
  }
  return Opened::kFailed;
}

bool read_at(int fd, void* buf, size_t n, int64_t off) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t got = calls.pread(fd, p, n, static_cast<off_t>(off));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got, n -= static_cast<size_t>(got), off += got;
  }
  return true;
}

bool write_at(int fd, const void* buf, size_t n, int64_t off) {
  auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t put = calls.pwrite(fd, p, n, static_cast<off_t>(off));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put, n -= static_cast<size_t>(put), off += put;
  }
  return true;
}

bool read_at(FILE* f, void* buf, size_t n, int64_t off) {
  return read_at(::fileno(f), buf, n, off);
}

bool write_at(FILE* f, const void* buf, size_t n, int64_t off) {
  return write_at(::fileno(f), buf, n, off);
}

int64_t read_upto(FILE* f, void* buf, size_t n, int64_t off) {
  auto* p = static_cast<char*>(buf);
  int64_t done = 0;
  while (n > 0) {
    ssize_t got = calls.pread(::fileno(f), p, n, static_cast<off_t>(off));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    p += got, n -= static_cast<size_t>(got), off += got, done += got;
  }
  return done;
}

bool cut(FILE* f, int64_t len) {
  return calls.ftruncate(::fileno(f), static_cast<off_t>(len)) == 0;
}

bool sync(int fd) { return calls.fsync(fd) == 0; }
bool sync(FILE* f) { return sync(::fileno(f)); }
bool sync_data(int fd) { return calls.fdatasync(fd) == 0; }
bool sync_data(FILE* f) { return sync_data(::fileno(f)); }

namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool sync_dir(const std::string& path) {
  const Descriptor fd(calls.open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  return fd.valid() && sync(fd.get());
}

int take_name(const char* from, const char* to) {
  if (calls.rename(from, to) != 0) return -1;
  const std::string there = folder_of(to), here = folder_of(from);
  if (sync_dir(to) && (here == there || sync_dir(from))) return 0;
  // The file goes back to its old name; errno tells why the sync failed,
  // or why the name could not go back.
  const int e = errno;
  if (calls.rename(to, from) == 0) errno = e;
  return -1;
}

bool Appender::put(const void* p, size_t n) {
  errno = 0;
  if (!write_at(fd_, p, n, pos_)) {
    error_ = errno != 0 ? errno : ENOSPC;  // nothing more taken: no room
    return false;
  }
  pos_ += static_cast<int64_t>(n);
  return true;
}

namespace {

constexpr std::string_view kUnique = "XXXXXX";

// Puts letters and digits in place of the six X that end `name`, drawn
// from the clock, the process and the names drawn before.
void fill_unique(std::string& name) {
  static constexpr char kSigns[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t state = 0;
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);  // cannot fail with this clock
  state = state * 6364136223846793005u + 1442695040888963407u +
          (static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 32) ^
           static_cast<uint64_t>(ts.tv_sec));
  uint64_t v = state;
  for (size_t i = name.size() - kUnique.size(); i < name.size(); ++i) {
    name[i] = kSigns[v % (sizeof kSigns - 1)];
    v /= sizeof kSigns - 1;
  }
}

// Creates the temporary `name` as WholeFile says (filling in its six X);
// invalid, with errno, when it cannot be.
Descriptor create_temporary(std::string& name, bool locked) {
  constexpr int kNew = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
  if (locked) {
    Descriptor fd(calls.open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.valid()) return fd;
    struct stat taken, now;
    int e = 0;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &taken) != 0) {
      e = errno;
    } else if (::stat(name.c_str(), &now) != 0 || now.st_dev != taken.st_dev ||
               now.st_ino != taken.st_ino) {
      e = EWOULDBLOCK;  // another writer gave it a name while this one waited
    } else if (calls.ftruncate(fd.get(), 0) != 0) {
      e = errno;
    }
    if (e != 0) {
      fd.reset();
      errno = e;
    }
    return fd;
  }
  if (name.ends_with(kUnique)) {
    const std::string pattern = name;
    for (int tries = 0; tries < 100; ++tries) {
      name = pattern;
      fill_unique(name);
      Descriptor fd(calls.open(name.c_str(), kNew, 0666));
      if (fd.valid() || errno != EEXIST) return fd;
    }
    return Descriptor();  // errno EEXIST
  }
  Descriptor fd(calls.open(name.c_str(), kNew, 0666));
  if (!fd.valid() && errno == EEXIST && calls.unlink(name.c_str()) == 0)
    fd = Descriptor(calls.open(name.c_str(), kNew, 0666));
  return fd;
}

// A temporary removed when its owner goes, unless it took its name.
struct Leftover {
  std::string name;
  bool placed = false;
  ~Leftover() {
    const int e = errno;
    // A failed removal leaves a name no file layer writer takes for its own.
    if (!placed) calls.unlink(name.c_str());
    errno = e;
  }
};

}  // namespace

Written write_whole(const std::string& path, const std::function<bool(Appender&)>& write,
                    const WholeFile& how) {
  Written r;
  r.temporary = how.temporary.empty() ? path + "." + std::string(kUnique) : how.temporary;
  const auto failed = [&r](Step step, int error) {
    r.failed = step;
    r.error = error;
    return r;
  };
  Descriptor fd = create_temporary(r.temporary, how.locked);
  if (!fd.valid()) return failed(Step::kCreate, errno);
  // Declared after the descriptor: removed while still held (and locked).
  Leftover leftover{r.temporary};
  struct stat old;
  if (how.keep_mode && ::stat(path.c_str(), &old) == 0 &&
      ::fchmod(fd.get(), old.st_mode & 07777) != 0)
    return failed(Step::kMode, errno);
  Appender out(fd.get());
  if (!write(out)) return failed(Step::kWrite, out.error());
  if (!sync(fd.get())) return failed(Step::kSync, errno);
  const bool named = how.replace ? calls.rename(r.temporary.c_str(), path.c_str()) == 0
                                 : name_new(r.temporary, path.c_str());
  if (!named) return failed(Step::kName, errno);
  leftover.placed = true;
  // Closed only now: a locked temporary keeps its lock until it has the name.
  if (::close(fd.release()) != 0) return failed(Step::kClose, errno);
  if (!sync_dir(path)) return failed(Step::kSyncDir, errno);
  return r;
}

Written write_whole(const std::string& path, std::string_view bytes, const WholeFile& how) {
  return write_whole(
      path, [bytes](Appender& out) { return out.put(bytes); }, how);
}

int64_t length(FILE* f) {
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0) return -1;
  return st.st_size;
}

void* alloc(size_t n) { return calls.calloc(n == 0 ? 1 : n, 1); }

Mapping map(FILE* f, size_t n) {
  if (n == 0) return {};
  void* p = ::mmap(nullptr, n, PROT_READ, MAP_SHARED | MAP_POPULATE, ::fileno(f), 0);
  if (p == MAP_FAILED) return {};
  return Mapping(static_cast<const uint8_t*>(p), n);
}

bool reserve(Buffer& b, size_t n) {
  if (n <= b.cap) return true;
  size_t cap = b.cap ? b.cap : 4096;
  while (cap < n) cap *= 2;
  void* p = std::realloc(b.p, cap);
  if (!p) return false;
  b.p = static_cast<uint8_t*>(p);
  b.cap = cap;
  return true;
}

void drop(Buffer& b) {
  std::free(b.p);
  b.p = nullptr;
  b.cap = 0;
}

}  // namespace dos
