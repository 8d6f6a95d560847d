// bdatos repara: mends a book that check calls damaged, keeping the records
// that were live and can still be read, in their order. A copy of the book
// is kept first; the mended book is written whole beside it, synced, and
// takes its name.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bdatos_comandos.h"
#include "bdatos_copias.h"
#include "dos/archivo.h"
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
    std::printf("%s: sound: nothing to mend\n", libro.c_str());
    return Salida(kBien);
  }
  const std::string nuevo = libro + ".repara";
  // Read, mended and put in place under the book's lock.
  dos::File cerrojo;
  switch (dos::open_locked(libro.c_str(), nullptr, 0, false, &cerrojo)) {
    case dos::Opened::kExisting:
      break;
    case dos::Opened::kHeld:
      Queja(libro + ": another program has the file open; close it there first; nothing changed");
      return kDanado;
    default:
      Queja(libro + ": cannot open for writing: " + std::strerror(errno) + "; nothing changed");
      return kUso;
  }
  if (diario) {
    Queja(libro + ": a journal (" + libro +
          ".jrn) stands beside it: the last change was cut short; opening the book finishes or "
          "undoes it first; nothing changed");
    return kDanado;
  }
  const std::vector<uint8_t> antes = libro::LeeFichero(libro);
  if (std::ssize(antes) != dos::length(cerrojo.get())) {
    Queja(libro + ": cannot read it whole: " + std::strerror(errno));
    return kUso;
  }
  std::vector<uint8_t> despues;
  libro::Reparacion r;
  std::string error;
  if (!libro::Repara(antes, TamanoDe(LibroPorNombre(libro)), &despues, &r, &error)) {
    Queja(libro + ": cannot be mended: " + error + "; nothing changed");
    return kDanado;
  }
  {
    dos::calls.unlink(nuevo.c_str());  // one left by a run cut short: nobody's
    const dos::Descriptor fd(
        dos::calls.open(nuevo.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.valid() || !dos::write_at(fd.get(), despues.data(), despues.size(), 0) ||
        !dos::sync_data(fd.get())) {
      Queja(nuevo + ": cannot write: " + std::strerror(errno) + "; nothing changed");
      if (fd.valid()) dos::calls.unlink(nuevo.c_str());
      return kUso;
    }
  }
  if (const int s = PonLibros({{nuevo, libro, &cerrojo}}); s != kBien) {
    dos::calls.unlink(nuevo.c_str());
    return s;
  }
  std::printf("%s: mended: %" PRId32 " records kept; %" PRId32 " entries dropped; %" PRId32
              " codes mended; %" PRId64 " bytes cut\n",
              libro.c_str(), r.vivos, r.descartadas, r.enmendadas, r.cortados);
  for (const std::string& c : r.cabecera) std::printf("  header: %s set right\n", c.c_str());
  if (const int s = Sano(libro); s != kBien) {
    Queja(libro + ": the file is not sound after the mending");
    return kUso;
  }
  return Salida(kBien);
}

}  // namespace bdatos_cmd
