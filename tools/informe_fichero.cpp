#include "informe_fichero.h"

#include <cstring>

#include "dos/archivo.h"

namespace informe {

std::string EscribeFichero(const std::string& destino, const std::string& pagina) {
  const dos::Written w = dos::write_whole(destino, pagina);
  const std::string por_que = std::strerror(w.error);
  switch (w.failed) {
    case dos::Step::kNone:
      return "";
    case dos::Step::kCreate:
      return destino + ": cannot create a temporary file beside it: " + por_que;
    case dos::Step::kWrite:
      return w.temporary + ": cannot write: " + por_que;
    case dos::Step::kMode:
    case dos::Step::kSync:
      return w.temporary + ": " + por_que;
    case dos::Step::kName:
      return destino + ": cannot rename " + w.temporary + " to it: " + por_que;
    case dos::Step::kClose:
      return w.temporary + ": cannot close: " + por_que;
    case dos::Step::kSyncDir:
      return destino + ": written, but its folder could not be synced: " + por_que;
  }
  return destino + ": " + por_que;
}

}  // namespace informe
