// The text fields of the records: N bytes of code page 437, laid out as the
// char[N] the files hold. A field takes a "..."_cp literal or a Cadena437,
// never a text of the source as it is (UTF-8) nor a std::string; code that
// works on the bytes themselves (the input fields, the sorts, the import's
// converted cells) says so with Bytes().
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "dos/cp437.h"

namespace dos {

// Code page 437 text of any length, built from literals; a field takes it
// cut to its size (see Texto437::operator=).
class Cadena437 {
 public:
  Cadena437() = default;
  Cadena437(Literal437 t) : b_(t.Bytes(), t.size()) {}

  Cadena437& operator+=(const Cadena437& o) {
    b_ += o.b_;
    return *this;
  }
  friend Cadena437 operator+(Cadena437 a, const Cadena437& b) { return a += b; }
  friend bool operator==(const Cadena437&, const Cadena437&) = default;

  const std::string& Bytes() const { return b_; }
  std::size_t size() const { return b_.size(); }

 private:
  std::string b_;
};

template <std::size_t N>
class Texto437 {
 public:
  // The field's bytes as the file holds them: NUL-terminated when the text
  // is shorter than N.
  char* Bytes() { return b_; }
  const char* Bytes() const { return b_; }
  char operator[](std::size_t i) const { return b_[i]; }
  // The bytes of the text, those before the first NUL (at most N).
  std::size_t Largo() const { return strnlen(b_, N); }

  // The text t, cut to N - 1 bytes so that a NUL ends it; the rest of the
  // field zero.
  Texto437& operator=(Literal437 t) { return Pon(t.Bytes(), t.size()); }
  Texto437& operator=(const Cadena437& t) { return Pon(t.Bytes().data(), t.size()); }
  // A text of the source is UTF-8, and a std::string or a pointer says
  // nothing of its code: they need a conversion (a "..."_cp literal, a
  // Cadena437) or, for bytes already in code page 437, Bytes().
  template <std::size_t M>
  Texto437& operator=(const char (&)[M]) = delete;
  Texto437& operator=(const char*) = delete;
  Texto437& operator=(const std::string&) = delete;

 private:
  Texto437& Pon(const char* s, std::size_t n) {
    if (n > N - 1) n = N - 1;
    std::memcpy(b_, s, n);
    std::memset(b_ + n, 0, N - n);
    return *this;
  }

  char b_[N];
};

static_assert(sizeof(Texto437<16>) == 16 && alignof(Texto437<16>) == 1);
static_assert(std::is_trivially_copyable_v<Texto437<16>> &&
              std::is_trivially_default_constructible_v<Texto437<16>> &&
              std::is_standard_layout_v<Texto437<16>>);

}  // namespace dos
