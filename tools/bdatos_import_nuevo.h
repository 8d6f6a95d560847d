// <book>.new, the book import is building: taken under its lock, so that
// no other import writes it at the same time, written whole and synced, and
// given the book's name; removed when it goes unless it took the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bdatos_comandos.h"
#include "dos/propios.h"
#include "libros/formato_fichero.h"

namespace bdatos_cmd::importa {

// Records to write: n of the book's size at p.
struct Tramo {
  const void* p;
  size_t n;
};

class Temporal {
 public:
  explicit Temporal(std::string ruta) : ruta_(std::move(ruta)) {}
  ~Temporal();
  Temporal(const Temporal&) = delete;
  Temporal& operator=(const Temporal&) = delete;

  // The exit status of a step that failed: kDanado when another program
  // was in the way, else kUso.
  int estado() const { return estado_; }

  // Creates it or takes it over empty; false, told, when it cannot be, or
  // another program is writing it.
  bool Abre();

  // The book's header, the program's part of it `suyo`, then a live slot
  // for each record, area k holding record k; synced.
  bool Escribe(const libro::YourHeader& suyo, int32_t tamano, const std::vector<Tramo>& tramos);

  // Gives it the name `libro`: over the book there (`encima`), with that
  // book's permissions, or as a name no file has, which one that appeared
  // meanwhile keeps. Then the folder is synced.
  bool Coloca(const std::string& libro, bool encima);

 private:
  bool Mal(const char* que);

  std::string ruta_;
  dos::Descriptor fd_;
  bool colocado_ = false;
  int estado_ = kUso;
};

}  // namespace bdatos_cmd::importa
