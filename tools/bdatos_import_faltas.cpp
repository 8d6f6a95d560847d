#include "bdatos_import_faltas.h"

#include <cinttypes>
#include <cstdio>

namespace bdatos_cmd::importa {

void Faltas::Pon(const std::string& fichero, int64_t linea, const std::string& columna,
                 const std::string& que) {
  if (lista_.size() < kListadas)
    lista_.push_back(fichero + ":" + std::to_string(linea) + ": column " + columna + ": " + que);
  ++total_;
}

void Faltas::Dice() const {
  for (const std::string& s : lista_) std::fprintf(stderr, "%s\n", s.c_str());
  if (total_ > std::ssize(lista_))
    std::fprintf(stderr, "... and %" PRId64 " more\n", total_ - std::ssize(lista_));
}

}  // namespace bdatos_cmd::importa
