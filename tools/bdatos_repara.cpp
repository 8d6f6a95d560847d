// bdatos repara: mends a book that check calls damaged, keeping the records
// that were live and can still be read, in their order. A copy of the book
// is kept first; the mended book is written whole beside it, synced, and
// takes its name (dos::write_whole), all under the book's lock.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bdatos_comandos.h"
#include "bdatos_copias.h"
#include "dos/archivo.h"
#include "idioma.h"
#include "libros/lector.h"
#include "libros/repara.h"

namespace bdatos_cmd {

int Repara(const Ficheros& ficheros, const Opciones&) {
  libro::Fichero f;
  libro::Examen x;
  if (!ExaminaFichero(ficheros[0], &f, &x)) return kUso;
  const std::string libro = f.nombre;
  if (!CierraLectura(&f, libro)) return kUso;
  bool diario;
  if (!BuscaDiario(libro, &diario)) return kUso;
  if (x.fallos.empty() && !diario) {
    std::printf(_("%s: sound: nothing to mend\n"), libro.c_str());
    return Salida(kBien);
  }
  // Read, mended and put in place under the book's lock.
  dos::File cerrojo;
  if (const int r = BloqueaLibro(libro, &cerrojo); r != kBien) return r;
  if (diario) {
    Queja(idioma::Txt(_("%s: a journal (%s.jrn) stands beside it: the last change was cut short; "
                        "opening the book finishes or undoes it first; nothing changed"),
                      libro.c_str(), libro.c_str()));
    return kDanado;
  }
  const std::vector<uint8_t> antes = libro::LeeFichero(libro);
  if (std::ssize(antes) != dos::length(cerrojo.get())) {
    Queja(idioma::Txt(_("%s: cannot read it whole: %s"), libro.c_str(), std::strerror(errno)));
    return kUso;
  }
  std::vector<uint8_t> despues;
  libro::Reparacion r;
  std::string error;
  if (!libro::Repara(antes, TamanoDe(LibroPorNombre(libro)), &despues, &r, &error)) {
    Queja(
        idioma::Txt(_("%s: cannot be mended: %s; nothing changed"), libro.c_str(), error.c_str()));
    return kDanado;
  }
  // The damaged book kept, then the mended one written whole in its place.
  if (!GuardaCopia(libro, true)) return kUso;
  dos::WholeFile como;
  como.temporary = libro + ".repara";
  como.keep_mode = true;
  const std::string_view bytes(reinterpret_cast<const char*>(despues.data()), despues.size());
  if (const dos::Written w = dos::write_whole(libro, bytes, como); !w) {
    Queja(w.failed < dos::Step::kName
              ? idioma::Txt(_("%s: cannot write the mended book: %s; nothing changed"),
                            libro.c_str(), std::strerror(w.error))
              : idioma::Txt(_("%s: cannot write the mended book: %s"), libro.c_str(),
                            std::strerror(w.error)));
    return kUso;
  }
  std::printf(_("%s: mended: %s records kept; %s entries dropped; %s codes mended; %s bytes cut\n"),
              libro.c_str(), idioma::Miles(r.vivos).c_str(), idioma::Miles(r.descartadas).c_str(),
              idioma::Miles(r.enmendadas).c_str(), idioma::Miles(r.cortados).c_str());
  for (const std::string& c : r.cabecera) std::printf(_("  header: %s set right\n"), c.c_str());
  if (const int s = Sano(libro); s != kBien) {
    Queja(idioma::Txt(_("%s: the file is not sound after the mending"), libro.c_str()));
    return kUso;
  }
  return Salida(kBien);
}

}  // namespace bdatos_cmd
