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

// ---------------------------------------------------------------- export

namespace {

// One CSV row, RFC 4180: fields quoted when they hold a comma, a quote or a
// line break, quotes doubled, lines ended by CR LF.
class Csv {
 public:
  Csv& operator<<(const std::string& s) {
    if (campos_++) fila_ += ',';
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
      fila_ += s;
    } else {
      fila_ += '"';
      for (char c : s) fila_ += c == '"' ? std::string("\"\"") : std::string(1, c);
      fila_ += '"';
    }
    return *this;
  }
  Csv& operator<<(int64_t v) { return *this << std::to_string(v); }
  // False when the row cannot be written.
  bool Fin() {
    fila_ += "\r\n";
    const bool escrita = std::fwrite(fila_.data(), 1, fila_.size(), stdout) == fila_.size();
    fila_.clear();
    campos_ = 0;
    return escrita;
  }

 private:
  std::string fila_;
  int campos_ = 0;
};

// The current year's last two digits; false, told, when the clock cannot
// be read.
bool AnoActual(int* ahora) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  if (t == static_cast<std::time_t>(-1) || !localtime_r(&t, &tm)) {
    Queja(std::string("cannot read the clock: ") + std::strerror(errno));
    return false;
  }
  *ahora = (tm.tm_year + 1900) % 100;
  return true;
}

// The full year of a file's two-digit year: up to ten years after the
// current one (`ahora`) it is this century, older it is the last one. In
// 2026: 00..36 are 2000..2036, 37..99 are 1937..1999.
int AnoCompleto(int aa, int ahora) { return aa <= ahora + 10 ? 2000 + aa : 1900 + aa; }

bool DiaMesValidos(int dia, int mes) { return dia >= 1 && dia <= 31 && mes >= 1 && mes <= 12; }

// An expense date, ISO 8601; empty when the day, month or year is not one.
std::string FechaGasto(const date& d, int ahora) {
  if (!DiaMesValidos(d.da_day, d.da_mon) || d.da_year < 0 || d.da_year > 99) return "";
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", AnoCompleto(d.da_year, ahora), d.da_mon, d.da_day);
  return b;
}

// A purchase date: day-month, as the members screen shows it without the
// year; empty for a blank entry.
std::string FechaCompra(const ComprasSocios& c) {
  if (!DiaMesValidos(c.dia, c.mes)) return "";
  char b[8];
  std::snprintf(b, sizeof b, "%02d-%02d", c.dia, c.mes);
  return b;
}

int ComprasEnUso(const INFO_SOCIOS& s) {
  return s.NCompras < 1 ? 1 : s.NCompras > 240 ? 240 : s.NCompras;
}

}  // namespace

int Export(const std::string& fichero, bool compras) {
  Fichero f;
  std::string error;
  if (!AbreLectura(fichero, &f, &error)) {
    Queja(error);
    return kUso;
  }
  Examen x;
  if (!Examina(f, &x, &error)) {
    Queja(fichero + ": " + error);
    return kUso;
  }
  if (!x.fallos.empty()) {
    Queja(fichero + ": the file is damaged; bdatos check " + fichero + " tells how");
    return kDanado;
  }
  const Libro libro = QueLibro(f.cab.SizeReg);
  if (libro == Libro::kDesconocido) {
    Queja(fichero + ": record size " + std::to_string(f.cab.SizeReg) +
          " is none of the books' (1516 members, 69 price list, 38 expenses)");
    return kDanado;
  }
  if (compras && libro != Libro::kSocios) {
    return UsoMal(fichero + ": --compras needs a members register, this is the " +
                  NombreLibro(libro));
  }
  int ahora = 0;
  if (libro == Libro::kGastos && !AnoActual(&ahora)) return kUso;

  Csv csv;
  if (libro == Libro::kSocios && compras)
    csv << "NSocio"
        << "Fecha"
        << "Cantidad";
  else if (libro == Libro::kSocios)
    csv << "NSocio"
        << "Nombre"
        << "Apellido"
        << "Direccion"
        << "Num"
        << "Piso"
        << "NCompras"
        << "Total";
  else if (libro == Libro::kPrecios)
    csv << "Articulo"
        << "Precio"
        << "Ubicacion"
        << "PrecioArt";
  else
    csv << "Fecha"
        << "Articulo"
        << "Proveedor"
        << "Precio"
        << "Cantidades"
        << "Total";
  if (!csv.Fin()) return Salida(kUso);

  std::vector<char> buf(static_cast<size_t>(f.cab.SizeReg));
  for (int32_t k = 0; k < f.cab.NRegistros; ++k) {
    if (!LeeRegistro(f, k, buf.data())) {
      Queja(fichero + ": cannot read record " + std::to_string(k) + ": " + std::strerror(errno));
      return kUso;
    }
    if (libro == Libro::kSocios) {
      INFO_SOCIOS s;
      std::memcpy(&s, buf.data(), sizeof s);
      const int n = ComprasEnUso(s);
      if (compras) {
        for (int i = 0; i < n; ++i) {
          csv << s.NSocio << FechaCompra(s.CSocios[i]) << s.CSocios[i].Cantidad;
          if (!csv.Fin()) return Salida(kUso);
        }
        continue;
      }
      int64_t total = 0;
      for (int i = 0; i < n; ++i) total += s.CSocios[i].Cantidad;
      csv << s.NSocio << Texto(s.Nombre) << Texto(s.Apellido) << Texto(s.Direccion) << s.Num
          << Texto(s.Piso) << n << total;
    } else if (libro == Libro::kPrecios) {
      INFO_ARTICULOS a;
      std::memcpy(&a, buf.data(), sizeof a);
      csv << Texto(a.Articulo) << a.Precio << Texto(a.Ubicacion) << a.PrecioArt;
    } else {
      INFO_PRECIOS g;
      std::memcpy(&g, buf.data(), sizeof g);
      csv << FechaGasto(g.Fecha, ahora) << Texto(g.Articulo) << g.Proveedor << g.Precio
          << g.Cantidades << int64_t{g.Precio} * g.Cantidades;
    }
    if (!csv.Fin()) return Salida(kUso);
  }
  const bool cerrado = CierraLectura(&f, fichero);
  return Salida(cerrado ? kBien : kUso);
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
