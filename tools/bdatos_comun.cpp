// What the bdatos subcommands share: the messages on stderr, the standard
// output's state, the file read through the shared reader, the book opened
// for writing through the record file library, the clock, the two-digit
// years and the year rule of expense dates, and the texts of its records as
// UTF-8.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "bdatos/bdatos.h"
#include "bdatos_comandos.h"
#include "dos/cp437.h"
#include "idioma.h"
#include "libros/lector.h"

namespace bdatos_cmd {

namespace {
const char* g_programa = "bdatos";
}  // namespace

void Queja(const std::string& s) { std::fprintf(stderr, "%s: %s\n", g_programa, s.c_str()); }

// Both tests are needed: fflush reports a failure while the last buffered bytes go out, and ferror
// remembers one from an earlier write. Check, for one, ignores what printf returns, so a full disk
// would otherwise end with its usual status.
int Salida(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Queja(idioma::Txt(_("cannot write the standard output: %s"), std::strerror(errno)));
    return kUso;
  }
  return status;
}

bool AbreFichero(const std::string& fichero, libro::Fichero* f) {
  std::string error;
  if (libro::AbreLectura(fichero, f, &error)) return true;
  Queja(error);
  return false;
}

// True means only that the examination ran to its end. A damaged file also gives true, with its
// faults in x->fallos, so callers must look there before they rely on the contents.
bool ExaminaFichero(const std::string& fichero, libro::Fichero* f, libro::Examen* x) {
  if (!AbreFichero(fichero, f)) return false;
  std::string error;
  if (libro::Examina(*f, x, &error)) return true;
  Queja(fichero + ": " + error);
  return false;
}

// Faults are looked at before the record size, so a damaged header is reported as damage and not
// as an unknown book. *cual is not set when the file is unreadable or damaged. f is not closed
// here on success: the caller goes on reading from it.
int AbreLibroSano(const std::string& fichero, libro::Fichero* f, libro::Libro* cual) {
  libro::Examen x;
  if (!ExaminaFichero(fichero, f, &x)) return kUso;
  if (!x.fallos.empty()) {
    Queja(idioma::Txt(_("%s: the file is damaged; bdatos check %s tells how"), fichero.c_str(),
                      fichero.c_str()));
    return kDanado;
  }
  *cual = libro::QueLibro(f->cab.SizeReg);
  if (*cual == libro::Libro::kDesconocido) {
    Queja(idioma::Txt(
        _("%s: record size %s is none of the books' (1516 members, 69 price list, 38 expenses)"),
        fichero.c_str(), idioma::Miles(f->cab.SizeReg).c_str()));
    return kDanado;
  }
  return kBien;
}

std::string Danado(const libro::Fichero& f, const libro::Examen& x) {
  std::string s = idioma::Txt(_("%s: damaged:"), f.nombre.c_str()) + "\n";
  for (const libro::Fallo& fallo : x.fallos) s += "  " + fallo.texto + "\n";
  return s;
}

bool CierraLectura(libro::Fichero* f, const std::string& fichero) {
  if (libro::Cierra(f)) return true;
  Queja(idioma::Txt(_("%s: cannot close: %s"), fichero.c_str(), std::strerror(errno)));
  return false;
}

// Opens and closes the file by itself, so Compact and Copia can call it while a BDatos holds the
// same book open. The close comes before the verdict: if it fails the result is kUso, even for a
// file with faults.
int Sano(const std::string& nombre) {
  libro::Fichero f;
  libro::Examen x;
  if (!ExaminaFichero(nombre, &f, &x)) return kUso;
  if (!CierraLectura(&f, nombre)) return kUso;
  if (x.fallos.empty()) return kBien;
  Queja(idioma::Txt(_("%s: the file is damaged:"), nombre.c_str()));
  for (const libro::Fallo& s : x.fallos) std::fprintf(stderr, "  %s\n", s.texto.c_str());
  return kDanado;
}

// Finds the reason by trying again what the class needs: write access first, then the exclusive
// lock without waiting. Closing fd also gives back the lock if the attempt got it.
int PorQueNoAbre(const std::string& nombre, const BDatos& b) {
  const int fd = ::open(nombre.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    Queja(idioma::Txt(_("%s: cannot open for writing: %s"), nombre.c_str(), std::strerror(errno)));
    return kUso;
  }
  // Kept in a variable because the close below may change errno. Only EWOULDBLOCK means that
  // another holder has the lock; other flock failures go on to the class's own message.
  const bool ocupado = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (::close(fd) != 0) {
    Queja(idioma::Txt(_("%s: cannot close: %s"), nombre.c_str(), std::strerror(errno)));
    return kUso;
  }
  if (ocupado) {
    Queja(idioma::Txt(_("%s: another program has the file open; close it there first"),
                      nombre.c_str()));
    return kDanado;
  }
  Queja(idioma::Txt(_("%s: cannot open: %s"), nombre.c_str(), ErrorUtf8(b).c_str()));
  return kUso;
}

// lError is cleared first so that an error left by an earlier step, such as a failed ShortReg, is
// not taken for a failure of the close. A failed close replaces whatever status was passed in.
int CierraLibro(BDatos& b, const std::string& nombre, int status) {
  b.lError = 0;
  b.CerrarReg();
  if (b.lError == 0) return status;
  Queja(idioma::Txt(_("%s: the file could not be written to disk: %s"), nombre.c_str(),
                    ErrorUtf8(b).c_str()));
  return kUso;
}

bool BuscaDiario(const std::string& nombre, bool* hay) {
  const std::string diario = nombre + ".jrn";
  struct stat st;
  *hay = ::stat(diario.c_str(), &st) == 0;
  // errno is read only when stat has failed. A missing journal is an answer, while an error such
  // as a denied folder leaves the question open and gives false.
  if (*hay || errno == ENOENT || errno == ENAMETOOLONG) return true;
  Queja(diario + ": " + std::strerror(errno));
  return false;
}

bool Hoy(std::tm* hoy) {
  const std::time_t t = std::time(nullptr);
  if (t == static_cast<std::time_t>(-1) || !localtime_r(&t, hoy)) {
    Queja(idioma::Txt(_("cannot read the clock: %s"), std::strerror(errno)));
    return false;
  }
  return true;
}

bool AnoActual(int* ahora) {
  std::tm tm{};
  if (!Hoy(&tm)) return false;
  *ahora = (tm.tm_year + 1900) % 100;
  return true;
}

// With ahora = 5 the limit is 15: 15 gives 2015 and 16 gives 1916. From ahora = 89 on the limit is
// 99 or more, so every two-digit year falls in the 2000s.
int AnoCompleto(int aa, int ahora) { return aa <= ahora + 10 ? 2000 + aa : 1900 + aa; }

// strnlen stops at n, so a field filled to its last byte, with no NUL, is not read past its end.
std::string Utf8(const char* campo, size_t n) { return dos::Cp437ToUtf8(campo, strnlen(campo, n)); }

std::string ErrorUtf8(const BDatos& b) { return Utf8(b.cError, sizeof b.cError); }

}  // namespace bdatos_cmd
