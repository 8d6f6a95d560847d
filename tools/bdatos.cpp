// bdatos: looks into, checks, exports and compacts the record files of the
// program's books.
#include "bdatos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bdatos_comandos.h"
#include "lector.h"
#include "libros.h"

#ifndef TORVENIA_VERSION
#define TORVENIA_VERSION "unknown"
#endif

namespace bdatos_cmd {
namespace {

using libro::AbreLectura;
using libro::AnoDelNombre;
using libro::Examen;
using libro::Examina;
using libro::Fallo;
using libro::Fichero;
using libro::LeeRegistro;
using libro::Libro;
using libro::NombreLibro;
using libro::QueLibro;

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

const char kLineasUso[] =
    "usage: bdatos info FILE\n"
    "       bdatos check FILE\n"
    "       bdatos export [--compras] FILE\n"
    "       bdatos compact FILE\n"
    "       bdatos --help | --version\n";

const char kAyuda[] =
    "Looks into the record files of torvenia's books (Socios.NNN, Articulo.dbf,\n"
    "GastosI.NNN) without the program.\n"
    "\n"
    "  info FILE      the header: version, record size, live and total slots,\n"
    "                 and which book the file holds\n"
    "  check FILE     every rule of the format; says what is wrong. Never writes.\n"
    "  export FILE    the records as CSV (RFC 4180, UTF-8) on the standard output,\n"
    "                 in the book's order; --compras: one row per member purchase\n"
    "  compact FILE   drops the free slots that deletions left; refuses a damaged\n"
    "                 file and a file another program has open\n"
    "\n"
    "Exit status: 0 done (check: the file is sound), 1 the file is damaged, is not\n"
    "a book, or is in use, 2 wrong arguments or the file cannot be read or written.\n"
    "See bdatos(1).\n";

}  // namespace

int UsoMal(const std::string& s) {
  Queja(s);
  std::fputs(kLineasUso, stderr);
  return kUso;
}

// --------------------------------------------------------------- compact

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
  std::string error;
  if (!AbreLectura(nombre, &f, &error)) {
    Queja(error);
    return kUso;
  }
  Examen x;
  if (!Examina(f, &x, &error)) {
    Queja(nombre + ": " + error);
    return kUso;
  }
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

int Compact(const std::string& fichero) {
  Fichero f;
  std::string error;
  if (!AbreLectura(fichero, &f, &error)) {
    Queja(error);
    return kUso;
  }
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

int main(int argc, char** argv) {
  using namespace bdatos_cmd;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(kLineasUso, stdout);
    std::fputs("\n", stdout);
    std::fputs(kAyuda, stdout);
    return Salida(kBien);
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("bdatos (torvenia) %s\n", TORVENIA_VERSION);
    return Salida(kBien);
  }
  if (args.empty()) return UsoMal("no command given");

  const std::string orden = args[0];
  bool compras = false;
  std::vector<std::string> ficheros;
  bool opciones = true;
  for (size_t i = 1; i < args.size(); ++i) {
    if (opciones && args[i] == "--") {
      opciones = false;
    } else if (opciones && orden == "export" && args[i] == "--compras") {
      compras = true;
    } else if (opciones && args[i].size() > 1 && args[i][0] == '-') {
      return UsoMal("unknown option " + args[i]);
    } else {
      ficheros.push_back(args[i]);
    }
  }
  if (orden != "info" && orden != "check" && orden != "export" && orden != "compact")
    return UsoMal("unknown command " + orden);
  if (ficheros.size() != 1) return UsoMal(orden + " takes one file");

  const std::string& fichero = ficheros[0];
  if (orden == "info") return Info(fichero);
  if (orden == "check") return Check(fichero);
  if (orden == "export") return Export(fichero, compras);
  return Compact(fichero);
}
