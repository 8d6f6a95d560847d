/*
 * Turns each fault into a finished line when it is reported, holds the lines up to a limit, and
 * prints them together on stderr when asked.
 */
#include "bdatos_import_faltas.h"

#include <cinttypes>
#include <cstdio>

#include "idioma.h"

namespace bdatos_cmd::importa {

void Faltas::Pon(const std::string& fichero, int64_t linea, const std::string& columna,
                 const std::string& que) {
  if (lista_.size() < kListadas)
    lista_.push_back(idioma::Txt(_("%s:%lld: column %s: %s"), fichero.c_str(),
                                 static_cast<long long>(linea), columna.c_str(), que.c_str()));
  // Counted even when not listed: 23 faults print as 20 lines and "... and 3 more".
  ++total_;
}

void Faltas::Dice() const {
  for (const std::string& s : lista_) std::fprintf(stderr, "%s\n", s.c_str());
  if (total_ > std::ssize(lista_))
    std::fprintf(stderr, _("... and %s more\n"),
                 idioma::Miles(total_ - std::ssize(lista_)).c_str());
}

}  // namespace bdatos_cmd::importa
