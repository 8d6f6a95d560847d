/*
 * Writes the page through the file layer, then turns the step that failed into one message for the
 * user; an empty string means success. The file work is over before the switch, which only picks
 * the wording and which name to show.
 */
#include "informe_fichero.h"

#include <cstring>

#include "dos/archivo.h"
#include "idioma.h"

namespace informe {

std::string EscribeFichero(const std::string& destino, const std::string& pagina) {
  const dos::Written w = dos::write_whole(destino, pagina);
  // Copied at once, since a later library call may reuse strerror's buffer.
  const std::string por_que = std::strerror(w.error);
  switch (w.failed) {
    case dos::Step::kNone:
      return "";
    case dos::Step::kCreate:
      return idioma::Txt(_("%s: cannot create a temporary file beside it: %s"), destino.c_str(),
                         por_que.c_str());
    case dos::Step::kWrite:
      return idioma::Txt(_("%s: cannot write: %s"), w.temporary.c_str(), por_que.c_str());
    // These two give only name and reason, so gettext has nothing to translate.
    case dos::Step::kMode:
    case dos::Step::kSync:
      return w.temporary + ": " + por_que;
    case dos::Step::kName:
      return idioma::Txt(_("%s: cannot rename %s to it: %s"), destino.c_str(), w.temporary.c_str(),
                         por_que.c_str());
    case dos::Step::kClose:
      return idioma::Txt(_("%s: cannot close: %s"), w.temporary.c_str(), por_que.c_str());
    case dos::Step::kSyncDir:
      return idioma::Txt(_("%s: written, but its folder could not be synced: %s"), destino.c_str(),
                         por_que.c_str());
  }
  return destino + ": " + por_que;
}

}  // namespace informe
