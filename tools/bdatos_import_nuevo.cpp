/*
 * Builds a record file from runs of records in memory and turns the outcome into an exit status
 * and a message. The bytes are produced by a callback that dos::write_whole runs on the temporary
 * file, so the book's own name is not touched while they are written. The callback reports its own
 * failures through a shared string, and the step at which the writing failed selects the message.
 */
#include "bdatos_import_nuevo.h"

#include <cerrno>
#include <cstring>

#include "dos/archivo.h"
#include "idioma.h"
#include "libros/escritor.h"

namespace bdatos_cmd::importa {

Hecho EscribeLibro(const std::string& libro, bool encima, const libro::YourHeader& suyo,
                   int32_t tamano, const std::vector<Tramo>& tramos) {
  int32_t n = 0;
  for (const Tramo& t : tramos) n += static_cast<int32_t>(t.n);
  const std::string temporal = libro + ".new";
  std::string propia;  // the writer's own complaint, when it gives up
  const auto escribe = [&](dos::Appender& out) {
    // The buffer is handed on once it reaches 1 MiB, so it is below that before a further slot is
    // added; the extra slot in the reserve spares a reallocation.
    constexpr size_t kBloque = size_t{1} << 20;
    std::vector<uint8_t> b;
    b.reserve(kBloque + static_cast<size_t>(libro::TamanoSlot(tamano)));
    libro::AnadeCabecera(&b, n, tamano, suyo);
    // k runs on across the runs of records: with runs of 3 and 2, the second starts at area 3.
    int32_t k = 0;
    for (const Tramo& t : tramos) {
      const auto* r = static_cast<const uint8_t*>(t.p);
      for (size_t i = 0; i < t.n; ++i, ++k, r += tamano) {
        libro::AnadeSlot(&b, k, r, tamano);
        if (b.size() >= kBloque) {
          if (!out.put(b.data(), b.size())) return false;
          b.clear();
        }
      }
    }
    if (!b.empty() && !out.put(b.data(), b.size())) return false;
    // The position of slot n, one past the last slot n - 1, is the length the whole file must
    // have.
    if (out.size() != libro::PosSlot(tamano, n)) {
      propia = idioma::Txt(_("%s: %s bytes written of %s"), temporal.c_str(),
                           idioma::Miles(static_cast<int64_t>(out.size())).c_str(),
                           idioma::Miles(libro::PosSlot(tamano, n)).c_str());
      return false;
    }
    if (!encima) {
      // A journal left by a book of this name that is gone belongs to no book.
      const std::string diario = libro + ".jrn";
      // Done only once all the bytes are written, so a failed write leaves the journal alone.
      // ENOENT is the usual case: there was none.
      if (dos::calls.unlink(diario.c_str()) != 0 && errno != ENOENT) {
        propia = idioma::Txt(_("%s: cannot remove: %s"), diario.c_str(), std::strerror(errno));
        return false;
      }
    }
    return true;
  };
  const dos::Written w = dos::write_whole(
      libro, escribe,
      {.temporary = temporal, .locked = true, .keep_mode = encima, .replace = encima});
  // The text for w.error is taken once here for the messages below; where the callback set its own
  // complaint, that one is told instead.
  const std::string por_que = std::strerror(w.error);
  const auto mal = [&](const std::string& queja) { return Hecho{kUso, queja}; };
  switch (w.failed) {
    case dos::Step::kNone:
      return {};
    case dos::Step::kCreate:
      // The lock on the temporary file is held elsewhere, which is told apart from a file that
      // cannot be created.
      if (w.error == EWOULDBLOCK)
        return {kDanado, idioma::Txt(_("%s: another program is writing it; nothing imported"),
                                     temporal.c_str())};
      return mal(idioma::Txt(_("%s: cannot create: %s"), temporal.c_str(), por_que.c_str()));
    case dos::Step::kMode:
      return mal(idioma::Txt(_("%s: cannot give it the book's permissions: %s"), temporal.c_str(),
                             por_que.c_str()));
    case dos::Step::kWrite:
      return mal(!propia.empty()
                     ? propia
                     : idioma::Txt(_("%s: cannot write: %s"), temporal.c_str(), por_que.c_str()));
    case dos::Step::kSync:
      return mal(idioma::Txt(_("%s: cannot sync: %s"), temporal.c_str(), por_que.c_str()));
    case dos::Step::kName:
      // Without replacement, a file that took the name during the writing is kept, and this import
      // gives way to it.
      if (!encima && w.error == EEXIST)
        return {kDanado,
                idioma::Txt(_("%s: a file of that name appeared meanwhile; nothing imported"),
                            libro.c_str())};
      return mal(
          idioma::Txt(_("%s: cannot take the book's name: %s"), temporal.c_str(), por_que.c_str()));
    case dos::Step::kClose:
      return mal(idioma::Txt(_("%s: cannot close: %s"), libro.c_str(), por_que.c_str()));
    // The book already has its name here, so the message says imported although the status is a
    // failure.
    case dos::Step::kSyncDir:
      return mal(idioma::Txt(_("%s: imported, but its folder could not be synced: %s"),
                             libro.c_str(), por_que.c_str()));
  }
  return mal(libro + ": " + por_que);
}

}  // namespace bdatos_cmd::importa
