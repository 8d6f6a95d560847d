// A change to the book: journaled (and synced) before the book is touched,
// undone at once from memory when it fails half-way; when even that fails,
// Pendiente keeps every further operation waiting until the journal has
// been replayed.
#include <fcntl.h>
#include <unistd.h>

#include "bdatos/bdatos.h"
#include "bdatos_interno.h"

bool BDatos::AbreDiario() {
  if (Diario.valid()) return true;
  Diario.reset(dos::calls.open(RutaDiario.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!Diario.valid()) return false;
  if (Opciones.sync_changes && !dos::sync_dir(RutaDiario)) {
    Diario.reset();
    // An empty journal that stays names no change: the next opening drops it.
    dos::calls.unlink(RutaDiario.c_str());
    return false;
  }
  return true;
}

bool BDatos::Recupera() {
  if (!Pendiente) return true;
  if (!Diario.valid()) return false;
  // The change was reported as failed: its old bytes go back.
  const auto r = diario::journal_recover(handle_BDatos.get(), Diario.get(), Trozo,
                                         Opciones.chunk_bytes, /*undo=*/true);
  if (r != diario::Recovery::kUndone) return false;
  if (!LeeCabecera()) return false;
  Pendiente = false;
  return true;
}

// Puts back the old bytes of a change that failed; Pendiente when that
// fails too.
void BDatos::Deshace(const diario::Change& c) {
  FILE* f = handle_BDatos.get();
  Pendiente = !diario::change_undo(f, c, Trozo, Opciones.chunk_bytes) ||
              (Opciones.sync_changes && !dos::sync_data(f));
}

int BDatos::Cambia(diario::Change& c) {
  SueltaLectura();
  UltimaLeida = -2;
  FILE* f = handle_BDatos.get();
  if (Opciones.journal_changes &&
      (!AbreDiario() || !diario::journal_write(Diario.get(), c, Cuerpo, Opciones.sync_changes)))
    return Falla(4);
  if (!diario::change_apply(f, c, Trozo, Opciones.chunk_bytes) ||
      (Opciones.sync_changes && !dos::sync_data(f))) {
    Deshace(c);
    const int64_t len = dos::length(f);
    if (len >= 0) LongFichero = len;
    return Falla(4);
  }
  if (c.len_after > LongFichero) LongFichero = c.len_after;
  return 0;
}
