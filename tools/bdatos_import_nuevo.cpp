#include "bdatos_import_nuevo.h"

#include <cerrno>
#include <cstring>

#include "dos/archivo.h"
#include "libros/escritor.h"

namespace bdatos_cmd::importa {

Hecho EscribeLibro(const std::string& libro, bool encima, const libro::YourHeader& suyo,
                   int32_t tamano, const std::vector<Tramo>& tramos) {
  int32_t n = 0;
  for (const Tramo& t : tramos) n += static_cast<int32_t>(t.n);
  const std::string temporal = libro + ".new";
  std::string propia;  // the writer's own complaint, when it gives up
  const auto escribe = [&](dos::Appender& out) {
    constexpr size_t kBloque = size_t{1} << 20;
    std::vector<uint8_t> b;
    b.reserve(kBloque + static_cast<size_t>(libro::TamanoSlot(tamano)));
    libro::AnadeCabecera(&b, n, tamano, suyo);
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
    if (out.size() != libro::PosSlot(tamano, n)) {
      propia = temporal + ": " + std::to_string(out.size()) + " bytes written of " +
               std::to_string(libro::PosSlot(tamano, n));
      return false;
    }
    if (!encima) {
      // A journal left by a book of this name that is gone belongs to no book.
      const std::string diario = libro + ".jrn";
      if (dos::calls.unlink(diario.c_str()) != 0 && errno != ENOENT) {
        propia = diario + ": cannot remove: " + std::strerror(errno);
        return false;
      }
    }
    return true;
  };
  const dos::Written w = dos::write_whole(
      libro, escribe,
      {.temporary = temporal, .locked = true, .keep_mode = encima, .replace = encima});
  const std::string por_que = std::strerror(w.error);
  const auto mal = [&](const std::string& queja) { return Hecho{kUso, queja}; };
  switch (w.failed) {
    case dos::Step::kNone:
      return {};
    case dos::Step::kCreate:
      if (w.error == EWOULDBLOCK)
        return {kDanado, temporal + ": another program is writing it; nothing imported"};
      return mal(temporal + ": cannot create: " + por_que);
    case dos::Step::kMode:
      return mal(temporal + ": cannot give it the book's permissions: " + por_que);
    case dos::Step::kWrite:
      return mal(!propia.empty() ? propia : temporal + ": cannot write: " + por_que);
    case dos::Step::kSync:
      return mal(temporal + ": cannot sync: " + por_que);
    case dos::Step::kName:
      if (!encima && w.error == EEXIST)
        return {kDanado, libro + ": a file of that name appeared meanwhile; nothing imported"};
      return mal(temporal + ": cannot take the book's name: " + por_que);
    case dos::Step::kClose:
      return mal(libro + ": cannot close: " + por_que);
    case dos::Step::kSyncDir:
      return mal(libro + ": imported, but its folder could not be synced: " + por_que);
  }
  return mal(libro + ": " + por_que);
}

}  // namespace bdatos_cmd::importa
