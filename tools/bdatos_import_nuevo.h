// The book import builds: written whole as <book>.new, taken under its lock
// so that no other import writes it at the same time, synced, and given the
// book's name; removed when it does not take the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bdatos_comandos.h"
#include "libros/formato_fichero.h"

namespace bdatos_cmd::importa {

// Records to write: n of the book's size at p.
struct Tramo {
  const void* p;
  size_t n;
};

// How the writing went: the exit status, and what to tell when it failed
// (kDanado when another program was in the way, else kUso).
struct Hecho {
  int estado = kBien;
  std::string queja;
  explicit operator bool() const { return queja.empty(); }
};

// Writes the book `libro`: its header, the program's part of it `suyo`,
// then a live slot for each record, area k holding record k. With `encima`
// it replaces the book there and keeps that book's permissions; otherwise
// it takes a name no file has, which one that appeared meanwhile keeps, and
// a journal left under the name by a book that is gone is removed.
Hecho EscribeLibro(const std::string& libro, bool encima, const libro::YourHeader& suyo,
                   int32_t tamano, const std::vector<Tramo>& tramos);

}  // namespace bdatos_cmd::importa
