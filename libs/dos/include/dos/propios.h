// Owners of what the file layer (dos/archivo.h) hands out: streams,
// descriptors, mappings and memory, each released when its owner goes.
// Holds no system call of its own beyond releasing; a class that keeps
// such owners as members includes this header alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace dos {

// An open stream, closed when its owner goes (what the close could report
// is known before: see Descriptor::reset).
struct CloseFile {
  void operator()(FILE* f) const { ::fclose(f); }
};
using File = std::unique_ptr<FILE, CloseFile>;

// A descriptor, closed when its owner goes; -1 owns nothing.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& o) noexcept : fd_(o.release()) {}
  Descriptor& operator=(Descriptor&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// A read-only view of the first bytes of a file, unmapped when its owner
// goes; empty when the file could not be mapped.
class Mapping {
 public:
  Mapping() = default;
  Mapping(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  ~Mapping() { reset(); }
  Mapping(Mapping&& o) noexcept : p_(o.p_), n_(o.n_) { o.p_ = nullptr, o.n_ = 0; }
  Mapping& operator=(Mapping&& o) noexcept;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  const uint8_t* data() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset();

 private:
  const uint8_t* p_ = nullptr;
  size_t n_ = 0;
};

// Memory that grows on demand and keeps its contents; freed by drop or when
// its owner goes.
struct Buffer {
  uint8_t* p = nullptr;
  size_t cap = 0;

  Buffer() = default;
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
};
bool reserve(Buffer& b, size_t n);
void drop(Buffer& b);

// Zero-filled memory through calls.calloc, or nullptr; freed when its owner
// goes.
void* alloc(size_t n);
struct Free {
  void operator()(void* p) const;
};
template <typename T>
using Array = std::unique_ptr<T[], Free>;
template <typename T>
Array<T> alloc_array(size_t n) {
  return Array<T>(static_cast<T*>(alloc(sizeof(T) * n)));
}

}  // namespace dos
