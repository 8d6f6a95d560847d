// Opening a book (creating it, replaying a journal left beside it, reading
// its header), saving the user's part of the header, and closing it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bdatos/bdatos.h"
#include "bdatos_interno.h"
#include "dos/nombres.h"

using namespace bdatos_interno;

bool BDatos::LeeCabecera() {
  Header h;
  FILE* f = handle_BDatos.get();
  const int64_t len = dos::length(f);
  if (len < int64_t{sizeof h} || !dos::read_at(f, &h, sizeof h, 0)) return false;
  BDatosHeader = h;
  LongFichero = len;
  const int64_t slots = (len - int64_t{sizeof(Header)}) / Hueco();
  SlotsFichero = static_cast<int32_t>(slots < INT32_MAX ? slots : INT32_MAX);
  return true;
}

// A journal left beside the book by a change that did not end: replayed,
// then removed. False when it cannot be read or replayed.
bool BDatos::RecuperaAlAbrir(FILE* f, const std::string& ruta) {
  const dos::Descriptor fd(dos::calls.open(ruta.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (!fd.valid()) return errno == ENOENT;
  const auto r = diario::journal_recover(f, fd.get(), Trozo, Opciones.chunk_bytes);
  if (r == diario::Recovery::kFailed) return false;
  // A journal that stays is replayed again at the next opening, to the same
  // bytes, or replaced by the journal of the next change.
  dos::calls.unlink(ruta.c_str());
  return true;
}

namespace {

// A creation that stopped between naming the book and tidying up left
// "<book>.new"; it goes unless a creator still holds it.
void QuitaNuevoHuerfano(const std::string& nombre) {
  const std::string nuevo = nombre + ".new";
  const dos::Descriptor fd(::open(nuevo.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) dos::calls.unlink(nuevo.c_str());
}

}  // namespace

int BDatos::AbrirReg(const char* file, int32_t sizereg, const BDatosOpciones& opciones) {
  if (!rError) CerrarReg();
  EnOtro = false;
  Opciones = opciones;
  BDatosHeader.MyHeader = MyHeader;
  if (!file || sizereg < 0 || sizereg > 0xFFFF) return Falla(1);
  std::snprintf(filename, sizeof filename, "%s", file);
  const std::string name = dos::resolve_filename(file);
  const std::string diario = name + ".jrn";

  Header h = libro::NuevaCabecera();
  h.MyHeader = MyHeader;
  h.SizeReg = sizereg;
  dos::File f;
  switch (dos::open_locked(name.c_str(), &h, sizeof h, Opciones.sync_changes, &f)) {
    case dos::Opened::kHeld:
      EnOtro = true;
      return Falla(1);
    case dos::Opened::kFailed:
      return Falla(1);
    case dos::Opened::kCreated:
      BDatosHeader = h;
      SlotsFichero = 0;
      LongFichero = sizeof h;
      break;
    case dos::Opened::kExisting: {
      if (!RecuperaAlAbrir(f.get(), diario)) return Falla(1);
      QuitaNuevoHuerfano(name);
      const int64_t len = dos::length(f.get());
      if (len >= 0 && len < int64_t{sizeof(Header)}) return Falla(3);
      if (len < 0 || !dos::read_at(f.get(), &h, sizeof h, 0)) return Falla(1);
      BDatosHeader = h;
      if (h.VerHi != 1 || h.SizeReg != sizereg) return Falla(3);
      LongFichero = len;
      const int64_t slots = (len - int64_t{sizeof(Header)}) / (sizereg + int64_t{sizeof(BTree)});
      SlotsFichero = static_cast<int32_t>(slots < INT32_MAX ? slots : INT32_MAX);
      break;
    }
  }
  handle_BDatos = std::move(f);
  RutaDiario = diario;
  Diario.reset();
  Pendiente = false;
  SueltaLectura();
  UltimaLeida = -2;
  rError = 0;
  return 0;
}

void BDatos::SalvaDatosUsuario(const void* datos) {
  if (rError) {
    Falla(5);
    return;
  }
  if (!Recupera()) {
    Falla(4);
    return;
  }
  Header h = BDatosHeader;
  std::memcpy(h.MyHeader.Other, datos, sizeof h.MyHeader.Other);
  diario::Change c;
  c.len_before = c.len_after = LongFichero;
  Cabecera(c, BDatosHeader, h);
  if (Cambia(c)) return;
  BDatosHeader = h;
}

// The file is synced to disk before it is closed; a failed sync, or a
// failed change that cannot be undone, leaves error 4. The journal goes with
// the close unless it may still be needed.
void BDatos::CerrarReg() {
  if (rError) return;
  if (!Recupera()) Falla(4);  // Pendiente keeps the journal for the next AbrirReg
  const bool synced = dos::sync(handle_BDatos.get());
  if (!synced) Falla(4);
  if (Diario.valid()) {
    if (synced && !Pendiente) dos::calls.unlink(RutaDiario.c_str());
    Diario.reset();
  }
  handle_BDatos.reset();
  for (dos::Buffer* b : {&Lectura, &Trozo, &Cuerpo, &Tramo, &Antes, &Despues}) dos::drop(*b);
  SueltaLectura();
  rError = 1;
}
