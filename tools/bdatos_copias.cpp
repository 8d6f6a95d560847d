// bdatos copias: the copies kept of the books, and what the commands that
// change books share with it: the copy kept first, the books put in place
// under their locks, the archive's manifest and its sums.
#include "bdatos_copias.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

#include "bdatos/bdatos.h"
#include "bdatos_comandos.h"
#include "dos/archivo.h"
#include "dos/copias.h"
#include "idioma.h"
#include "libros/libros.h"

namespace bdatos_cmd {

using libro::Libro;

// Only the part after the last slash counts, so /datos/ARTICULO.DBF gives kPrecios. The file is
// never opened: the name alone decides.
Libro LibroPorNombre(const std::string& fichero) {
  const auto barra = fichero.rfind('/');
  const std::string base = barra == std::string::npos ? fichero : fichero.substr(barra + 1);
  if (strcasecmp(base.c_str(), "Articulo.dbf") == 0) return Libro::kPrecios;
  if (libro::AnoDelNombre(base) < 0) return Libro::kDesconocido;
  // Reached only by names that AnoDelNombre accepts, so whatever does not begin with "socios."
  // counts as expenses. A further kind of yearly book would need its own test before this line.
  return strncasecmp(base.c_str(), "socios.", 7) == 0 ? Libro::kSocios : Libro::kGastos;
}

int32_t TamanoDe(Libro l) {
  switch (l) {
    case Libro::kSocios:
      return sizeof(INFO_SOCIOS);
    case Libro::kPrecios:
      return sizeof(INFO_ARTICULOS);
    case Libro::kGastos:
      return sizeof(INFO_PRECIOS);
    default:
      // Zero means that there is no record size; a caller that divides by it or sizes a buffer
      // with it must rule out kDesconocido first.
      return 0;
  }
}

bool GuardaCopia(const std::string& libro, bool dice) {
  std::string ruta, error, aviso;
  if (!dos::keep_copy(libro, std::time(nullptr), &ruta, &error, &aviso)) {
    Queja(idioma::Txt(_("%s; nothing changed"), error.c_str()));
    return false;
  }
  if (dice) std::printf(_("%s: copy kept as %s\n"), libro.c_str(), ruta.c_str());
  // Failing to remove old copies is only a warning: the new copy exists by now, so the command may
  // go on.
  if (!aviso.empty()) Queja(idioma::Txt(_("old copies not removed: %s"), aviso.c_str()));
  return true;
}

namespace {

// A journal left beside an existing book: replayed first, as an opening
// does, so that the copy kept holds the book whole.
int RepiteDiario(const std::string& libro) {
  bool diario;
  if (!BuscaDiario(libro, &diario)) return kUso;
  if (!diario) return kBien;
  libro::Fichero f;
  // Opened for reading only to learn the record size, which AbrirReg needs, and closed again
  // before the replay; f.cab keeps the header after the close.
  if (!AbreFichero(libro, &f) || !CierraLectura(&f, libro)) return kUso;
  BDatos b;
  if (b.AbrirReg(libro.c_str(), f.cab.SizeReg) != 0) {
    if (b.AbiertoEnOtro()) return PorQueNoAbre(libro, b);
    Queja(
        idioma::Txt(_("%s: a journal stands beside it and cannot be replayed: %s; nothing changed"),
                    libro.c_str(), ErrorUtf8(b).c_str()));
    return kDanado;
  }
  return CierraLibro(b, libro, kBien);
}

}  // namespace

int BloqueaLibro(const std::string& libro, dos::File* cerrojo) {
  switch (dos::open_locked(libro.c_str(), nullptr, 0, false, cerrojo)) {
    case dos::Opened::kExisting:
      return kBien;
    case dos::Opened::kHeld:
      Queja(idioma::Txt(
          _("%s: another program has the file open; close it there first; nothing changed"),
          libro.c_str()));
      return kDanado;
    default:
      // errno still belongs to open_locked here; a call put in between could change the reason
      // told.
      Queja(idioma::Txt(_("%s: cannot open for writing: %s; nothing changed"), libro.c_str(),
                        std::strerror(errno)));
      return kUso;
  }
}

int PonLibros(const std::vector<Puesta>& puestas) {
  // One slot for each book, kept until the function returns, so that the first book stays locked
  // while the last is put in place. The slot of a book that does not exist yet stays empty.
  std::vector<dos::File> cerrojos(puestas.size());
  std::vector<bool> existe(puestas.size());
  for (size_t i = 0; i < puestas.size(); ++i) {
    const std::string& libro = puestas[i].libro;
    struct stat st;
    existe[i] = ::stat(libro.c_str(), &st) == 0;
    if (!existe[i]) {
      // No file of that name: a new book, with nothing to replay, lock or copy. Any other stat
      // error stops the command.
      if (errno == ENOENT) continue;
      Queja(idioma::Txt(_("%s: %s; nothing changed"), libro.c_str(), std::strerror(errno)));
      return kUso;
    }
    // The replay opens and closes the book itself, so it comes before this function takes its own
    // lock.
    if (const int r = RepiteDiario(libro); r != kBien) return r;
    if (const int r = BloqueaLibro(libro, &cerrojos[i]); r != kBien) return r;
  }
  // All the copies come before the first replacement: if the copy of the third book fails, the
  // first two still have their old contents.
  for (size_t i = 0; i < puestas.size(); ++i)
    if (existe[i] && !GuardaCopia(puestas[i].libro, true)) return kUso;
  // From here on books change one by one. A failure at the second leaves the first already
  // replaced, which is why these messages no longer say that nothing changed.
  for (size_t i = 0; i < puestas.size(); ++i) {
    const Puesta& p = puestas[i];
    if (existe[i]) {
      struct stat viejo;
      // The new file gets the old book's permissions before it takes the name, so the book never
      // appears under that name with other ones. The mask drops the file type: 0100640 becomes
      // 0640.
      if (::fstat(::fileno(cerrojos[i].get()), &viejo) != 0 ||
          ::chmod(p.fuente.c_str(), viejo.st_mode & 07777) != 0 ||
          dos::take_name(p.fuente.c_str(), p.libro.c_str()) != 0) {
        Queja(idioma::Txt(_("%s: cannot put %s in its place: %s"), p.libro.c_str(),
                          p.fuente.c_str(), std::strerror(errno)));
        return kUso;
      }
      continue;
    }
    // A journal left by a book of this name that is gone belongs to no book.
    const std::string diario = p.libro + ".jrn";
    // Removed before the new book gets its name; otherwise the next opening would find the stale
    // journal beside it. A journal that is not there is the usual case.
    if (dos::calls.unlink(diario.c_str()) != 0 && errno != ENOENT) {
      Queja(idioma::Txt(_("%s: cannot remove: %s"), diario.c_str(), std::strerror(errno)));
      return kUso;
    }
    // A link fails with EEXIST when the name is taken, where a rename would silently replace a
    // file created since the stat above.
    if (dos::calls.link(p.fuente.c_str(), p.libro.c_str()) != 0) {
      const bool otro = errno == EEXIST;
      Queja(otro ? idioma::Txt(_("%s: a file of that name appeared meanwhile"), p.libro.c_str())
                 : idioma::Txt(_("%s: cannot take the book's name: %s"), p.libro.c_str(),
                               std::strerror(errno)));
      return otro ? kDanado : kUso;
    }
    if (dos::calls.unlink(p.fuente.c_str()) != 0 || !dos::sync_dir(p.libro)) {
      Queja(idioma::Txt(_("%s: put in place, but its folder could not be synced: %s"),
                        p.libro.c_str(), std::strerror(errno)));
      return kUso;
    }
  }
  return kBien;
}

// Fields are parted by single spaces and LeeManifiesto splits on blanks, so a name must hold none.
std::string EscribeManifiesto(const std::vector<EntradaManifiesto>& e) {
  std::string s = std::string(kManifiestoCabeza) + "\n";
  for (const EntradaManifiesto& x : e)
    s += x.nombre + " " + std::to_string(x.largo) + " " + std::to_string(x.registros) + " " +
         x.sha256 + "\n";
  return s;
}

// A head with no lines after it is a valid manifest of no books. On false, *e may hold the lines
// read before the bad one, so it must not be used.
bool LeeManifiesto(const std::string& texto, std::vector<EntradaManifiesto>* e) {
  e->clear();
  std::istringstream in(texto);
  std::string linea;
  if (!std::getline(in, linea) || linea != kManifiestoCabeza) return false;
  while (std::getline(in, linea)) {
    std::istringstream l(linea);
    EntradaManifiesto x;
    std::string resto;
    // A blank line, a fifth word or a number too large for its field, such as 2147483648 records,
    // refuses the whole manifest. Of the sum only the length is checked, 64 characters.
    if (!(l >> x.nombre >> x.largo >> x.registros >> x.sha256) || (l >> resto) ||
        x.sha256.size() != 2 * SHA256_DIGEST_SIZE || x.largo < 0 || x.registros < 0)
      return false;
    e->push_back(std::move(x));
  }
  return true;
}

Suma::Suma() { sha256_init(&ctx_); }

void Suma::Anade(const void* p, size_t n) {
  sha256_update(&ctx_, n, static_cast<const uint8_t*>(p));
}

// sha256_digest also resets the context, so a second call would give the sum of no bytes.
std::string Suma::Hex() {
  uint8_t d[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx_, sizeof d, d);
  std::string s;
  // Two digits and the NUL; the byte 10 is written as 0a.
  char b[3];
  for (const uint8_t c : d) {
    std::snprintf(b, sizeof b, "%02x", c);
    s += b;
  }
  return s;
}

int Copias(const Ficheros& ficheros, const Opciones&) {
  const std::string& carpeta = ficheros[0];
  std::vector<dos::Copy> copias;
  std::string error;
  if (!dos::list_copies(carpeta, &copias, &error)) {
    Queja(error);
    return kUso;
  }
  if (copias.empty()) {
    std::printf(_("%s: no copies\n"), dos::copies_folder(carpeta).c_str());
    return Salida(kBien);
  }
  // TRANSLATORS: the heads of the list of copies, each as wide as its column at most.
  std::printf("%-14s %-19s %8s %12s  %s\n", _("book"), _("made"), _("records"), _("bytes"),
              _("copy"));
  int estado = kBien;
  for (const dos::Copy& c : copias) {
    std::tm tm{};
    char cuando[32] = "?";
    // When the time cannot be converted, the column keeps its "?".
    if (localtime_r(&c.when, &tm)) std::strftime(cuando, sizeof cuando, "%Y-%m-%d %H:%M:%S", &tm);
    libro::Fichero f;
    libro::Examen x;
    std::string por_que;
    std::string dice;
    if (!libro::AbreLectura(c.path, &f, &por_que) || !libro::Examina(f, &x, &por_que)) {
      dice = idioma::Txt(_("cannot be read: %s"), por_que.c_str());
      // An unreadable copy sets the final status, but the loop goes on to list the rest. A damaged
      // one is only reported in its row and leaves the status as it was.
      estado = kUso;
    } else if (!x.fallos.empty()) {
      dice = idioma::Txt(_("damaged: %s"), x.fallos[0].texto.c_str());
    } else {
      dice = _("sound");
    }
    // The count comes from the header, so it is shown only when there is one and the examination
    // found no fault; otherwise the column holds a dash.
    const std::string registros =
        f.cabecera && x.fallos.empty() ? std::to_string(f.cab.NRegistros) : "-";
    std::printf("%-14s %-19s %8s %12" PRId64 "  %s: %s\n", c.book.c_str(), cuando,
                registros.c_str(), f.longitud, c.path.c_str(), dice.c_str());
    if (!CierraLectura(&f, c.path)) estado = kUso;
  }
  return Salida(estado);
}

}  // namespace bdatos_cmd
