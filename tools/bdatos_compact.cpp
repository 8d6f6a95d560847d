// bdatos compact: drops the free slots that deletions left, through the
// record file library; refuses a damaged file and a file another program
// has open, and replays a journal left beside the book first.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bdatos.h"
#include "bdatos_comandos.h"
#include "lector.h"

namespace bdatos_cmd {

using libro::Examen;
using libro::Fallo;
using libro::Fichero;

// The reader and the record file library, which compacts, agree on the
// format.
static_assert(sizeof(Header) == libro::kCabecera && sizeof(BTree) == libro::kEntrada);
static_assert(offsetof(Header, Eof_Code) == libro::kPosFin &&
              offsetof(Header, VerHi) == libro::kPosVersion &&
              offsetof(Header, VerLow) == libro::kPosRevision);
static_assert(offsetof(Header, MyHeader) + offsetof(YourHeader, ProgName) == libro::kPosPrograma &&
              offsetof(Header, MyHeader) + offsetof(YourHeader, VerHi) ==
                  libro::kPosVersionPrograma &&
              offsetof(Header, MyHeader) + offsetof(YourHeader, VerLow) ==
                  libro::kPosRevisionPrograma &&
              offsetof(Header, MyHeader) + offsetof(YourHeader, Other) == libro::kPosOtros);
static_assert(offsetof(Header, NRegistros) == libro::kPosRegistros &&
              offsetof(Header, NRegTotal) == libro::kPosTotal &&
              offsetof(Header, SizeReg) == libro::kPosTamano);

namespace {

// Why BDatos could not open the file: another program's lock, or the
// system's reason.
int PorQueNoAbre(const std::string& nombre, const BDatos& b) {
  const int fd = ::open(nombre.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    Queja(nombre + ": cannot open for writing: " + std::strerror(errno));
    return kUso;
  }
  const bool ocupado = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (::close(fd) != 0) {
    Queja(nombre + ": cannot close: " + std::strerror(errno));
    return kUso;
  }
  if (ocupado) {
    Queja(nombre + ": another program has the file open; close it there first");
    return kDanado;
  }
  Queja(nombre + ": cannot open: " + b.cError);
  return kUso;
}

// The checks of `check`, reported on stderr; kBien when the file is sound.
int Sano(const std::string& nombre) {
  Fichero f;
  Examen x;
  if (!ExaminaFichero(nombre, &f, &x)) return kUso;
  if (!CierraLectura(&f, nombre)) return kUso;
  if (x.fallos.empty()) return kBien;
  Queja(nombre + ": the file is damaged:");
  for (const Fallo& s : x.fallos) std::fprintf(stderr, "  %s\n", s.texto.c_str());
  return kDanado;
}

// Closes the book b has open; `status`, or kUso, told, when its changes
// could not be written to disk.
int CierraLibro(BDatos& b, const std::string& nombre, int status) {
  b.lError = 0;
  b.CerrarReg();
  if (b.lError == 0) return status;
  Queja(nombre + ": the file could not be written to disk: " + b.cError);
  return kUso;
}

}  // namespace

int Compact(const std::string& fichero, const Opciones&) {
  Fichero f;
  if (!AbreFichero(fichero, &f)) return kUso;
  bool diario;
  if (!CierraLectura(&f, fichero) || !BuscaDiario(f.nombre, &diario)) return kUso;
  if (diario) {
    // A change cut short: opening the book replays its journal first.
    BDatos b;
    if (b.AbrirReg(f.nombre.c_str(), f.cab.SizeReg) != 0) return PorQueNoAbre(f.nombre, b);
    if (const int r = CierraLibro(b, f.nombre, kBien); r != kBien) return r;
  }
  if (const int r = Sano(f.nombre); r != kBien) {
    if (r == kDanado) Queja("not compacted");
    return r;
  }

  BDatos b;
  if (b.AbrirReg(f.nombre.c_str(), f.cab.SizeReg) != 0) return PorQueNoAbre(f.nombre, b);
  // Checked again under the lock: the file may have changed in between.
  if (const int r = Sano(f.nombre); r != kBien) {
    const int s = CierraLibro(b, f.nombre, r);
    if (r == kDanado) Queja("not compacted");
    return s;
  }
  const int32_t vivos = b.Registros(), antes = b.NRegTotal();
  if (vivos == antes) {
    if (const int r = CierraLibro(b, f.nombre, kBien); r != kBien) return r;
    std::printf("%s: nothing to compact: %" PRId32 " records, no free slots\n", f.nombre.c_str(),
                vivos);
    return Salida(kBien);
  }
  b.lError = 0;
  if (b.ShortReg() != 0 || b.lError != 0) {
    Queja(f.nombre + ": compaction failed: " + b.cError);
    return CierraLibro(b, f.nombre, kUso);
  }
  if (const int r = CierraLibro(b, f.nombre, kBien); r != kBien) return r;
  if (Sano(f.nombre) != kBien) {
    Queja(f.nombre + ": the file is not sound after the compaction");
    return kUso;
  }
  std::printf("%s: compacted: %" PRId32 " records; %" PRId32 " slots down to %" PRId32 "; %" PRId64
              " bytes down to %" PRId64 "\n",
              f.nombre.c_str(), vivos, antes, vivos, libro::PosSlot(f.cab.SizeReg, antes),
              libro::PosSlot(f.cab.SizeReg, vivos));
  return Salida(kBien);
}

}  // namespace bdatos_cmd
