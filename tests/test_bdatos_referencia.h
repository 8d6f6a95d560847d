// The record file's operations done the plain way on an in-memory image of
// the file: one index entry read and written at a time, every record read
// through its entry, step by step as the algorithms tell them. The tests
// hold BDatos's file bytes and current position against these.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "test_bdatos.h"

namespace bdatos_test {

using Cmp = int (*)(const void*, const void*);

struct Referencia {
  Image im;             // counts, entries and areas, slot by slot
  int32_t current = 0;  // NRegActual
  int error = 0;        // lError of the last failure
  int depth = 0, max_depth = 0;
  bool sort_failed = false;
  Cmp cmp = nullptr;
  int reads = 0;  // entries and records read by the compaction

  int Fail(int code) {
    error = code;
    return 1;
  }
  int32_t Slots() const { return static_cast<int32_t>(im.index.size()); }
  void Grow() {
    im.index.push_back({0x2A, 0});
    im.areas.emplace_back(static_cast<size_t>(im.size), 0);
  }

  // LeeReg's and EscribeReg's checks; the entry of `pos` or nullptr.
  const Entry* Access(int32_t pos) {
    if (pos < 0 || pos >= im.nreg) {
      Fail(4);
      return nullptr;
    }
    current = pos;
    if (pos >= std::min(im.ntotal, Slots())) {
      Fail(4);
      return nullptr;
    }
    const Entry& e = im.index[pos];
    if (e.code != 0x20 || e.pos < 0 || e.pos >= std::min(im.ntotal, Slots())) {
      Fail(4);
      return nullptr;
    }
    return &e;
  }

  int Read(Bytes& out, int32_t pos) {
    const Entry* e = Access(pos);
    if (!e) return 1;
    out = im.areas[e->pos];
    return 0;
  }

  int Write(const Bytes& r, int32_t pos) {
    const Entry* e = Access(pos);
    if (!e) return 1;
    im.areas[e->pos] = r;
    return 0;
  }

  int Insert(const Bytes& dato, int32_t pos, int ab) {
    const int32_t N = im.nreg;
    if (ab == 1 && pos == N - 1) pos = N;
    if (pos < 0 || pos > N) return Fail(4);
    int32_t a;
    if (im.ntotal > N) {
      a = im.index[N].pos;
    } else {
      a = N;
      ++im.ntotal;
    }
    while (Slots() < im.ntotal) Grow();
    for (int32_t k = N; pos + ab < k; --k) im.index[k] = im.index[k - 1];
    const int32_t t = N == 0 ? 0 : (pos + ab < N ? pos + ab : pos);
    im.index[t] = {0x20, a};
    im.areas[a] = dato;
    current = t;
    ++im.nreg;
    return 0;
  }

  int Delete(int32_t pos) {
    const int32_t N = im.nreg;
    if (pos < 0 || pos > N - 1) return Fail(4);
    const Entry e = im.index[pos];
    for (int32_t k = pos; k < N - 1; ++k) im.index[k] = im.index[k + 1];
    current = N - 2;
    im.index[N - 1] = {0x2A, e.pos};
    --im.nreg;
    return 0;
  }

  // For each slot a from the top down to the live count: read slot a's
  // entry and record, search the entries from slot a downwards for the one
  // naming area a, give it slot a's area and move the record there.
  int Compact() {
    if (im.ntotal <= im.nreg) return 0;
    for (int32_t a = im.ntotal - 1; a >= im.nreg; --a) {
      const int32_t f = im.index[a].pos;
      const Bytes buf = im.areas[a];
      reads += 2;
      for (int32_t r = a; r >= 0; --r) {
        ++reads;
        if (im.index[r].pos == a) {
          im.index[r].pos = f;
          im.areas[f] = buf;
          break;
        }
      }
    }
    current = im.nreg - 1;
    im.ntotal = im.nreg;
    im.index.resize(static_cast<size_t>(im.nreg));
    im.areas.resize(static_cast<size_t>(im.nreg));
    return 0;
  }

  // The partition exchange sort on the index entries, recursing into the
  // left part and then the right one. A record that cannot be read stops
  // its own range only.
  int Sort(Cmp c) { return SortRange(c, 0, im.nreg - 1); }

  int SortRange(Cmp c, int32_t izquierda, int32_t derecha) {
    cmp = c;
    sort_failed = false;
    Recurse(izquierda, derecha);
    if (sort_failed) return Fail(4);
    return 0;
  }

  void Recurse(int32_t izquierda, int32_t derecha) {
    max_depth = std::max(max_depth, ++depth);
    Partition(izquierda, derecha);
    --depth;
  }

  bool SortRead(Bytes& out, int32_t pos) {
    if (Read(out, pos) == 0) return true;
    sort_failed = true;
    return false;
  }

  void Partition(int32_t izquierda, int32_t derecha) {
    Bytes a, b;
    int32_t i = izquierda, j = derecha;
    if (!SortRead(a, static_cast<int32_t>((int64_t{izquierda} + derecha) / 2 + 1))) return;
    do {
      if (!SortRead(b, i)) return;
      while (i < derecha && cmp(b.data(), a.data()) < 0)
        if (!SortRead(b, ++i)) return;
      if (!SortRead(b, j)) return;
      while (j > izquierda && cmp(a.data(), b.data()) < 0)
        if (!SortRead(b, --j)) return;
      if (i <= j) std::swap(im.index[i++], im.index[j--]);
    } while (i <= j);
    if (izquierda < j) Recurse(izquierda, j);
    if (i < derecha) Recurse(i, derecha);
  }

  Bytes File() const { return Build(im); }
};

}  // namespace bdatos_test
