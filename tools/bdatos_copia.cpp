// bdatos copia: every book of a folder, of every year, into one compressed
// tar (libarchive) with a manifest of their names, lengths, record counts
// and SHA-256 sums. Each book is read under its lock; the archive is
// written whole beside its name, synced, and only then takes it.
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "bdatos_comandos.h"
#include "bdatos_copias.h"
#include "dos/archivo.h"
#include "idioma.h"
#include "libros/lector.h"

namespace bdatos_cmd {

namespace {

// Lets unique_ptr free the archive on every way out of the writing step. libarchive closes an
// archive that is still open when it is freed, which can call EscribeBloque once more, so the
// Appender must outlive it.
struct CierraArchivo {
  void operator()(archive* a) const { archive_write_free(a); }
};

// libarchive's output, handed to the file written whole.
la_ssize_t EscribeBloque(archive*, void* dato, const void* p, size_t n) {
  // The answer is all or nothing: -1 makes libarchive's write fail, and n says that the whole
  // block was taken.
  if (!static_cast<dos::Appender*>(dato)->put(p, n)) return -1;
  return static_cast<la_ssize_t>(n);
}

// The books of `carpeta`, by name.
bool Libros(const std::string& carpeta, std::vector<std::string>* out) {
  DIR* d = ::opendir(carpeta.c_str());
  if (!d) {
    Queja(carpeta + ": " + std::strerror(errno));
    return false;
  }
  while (const dirent* e = ::readdir(d))
    if (LibroPorNombre(e->d_name) != libro::Libro::kDesconocido) out->push_back(e->d_name);
  ::closedir(d);  // only read: its close loses nothing
  // readdir promises no order. Sorting gives the archive's entries, the manifest and the printed
  // lines the same order on each run.
  std::sort(out->begin(), out->end());
  return true;
}

// Starts an entry. The size goes into the tar header ahead of the data, so `largo` must be exactly
// the number of bytes written after it. Anything but ARCHIVE_OK counts as failure, a warning too.
bool Cabeza(archive* a, const std::string& nombre, int64_t largo, std::time_t cuando) {
  std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(),
                                                                  archive_entry_free);
  archive_entry_set_pathname(e.get(), nombre.c_str());
  archive_entry_set_size(e.get(), largo);
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_perm(e.get(), 0600);
  archive_entry_set_mtime(e.get(), cuando, 0);
  return archive_write_header(a, e.get()) == ARCHIVE_OK;
}

}  // namespace

int Copia(const Ficheros& ficheros, const Opciones& opciones) {
  const std::string& carpeta = ficheros[0];
  const auto o = opciones.find("-o");
  // The table in bdatos.cpp lets -o be left out, so its presence is checked here, before any book
  // is opened.
  if (o == opciones.end()) {
    Queja(_("copia needs -o FILE, the archive to write"));
    return kUso;
  }
  const std::string destino = o->second;
  std::vector<std::string> libros;
  if (!Libros(carpeta, &libros)) return kUso;
  if (libros.empty()) {
    Queja(idioma::Txt(_("%s: holds no books; nothing written"), carpeta.c_str()));
    return kDanado;
  }

  // One time for all the entries, the manifest included: an entry's date tells when the archive
  // was made, not when the book last changed.
  const std::time_t ahora = std::time(nullptr);
  std::vector<EntradaManifiesto> manifiesto;
  // Carries the exit status out of the lambda, which can only return true or false. It stays kBien
  // if the failure is in write_whole itself, and the code after the call tells the two cases apart
  // by it.
  int estado = kBien;  // of a step that failed, told
  const auto escribe = [&](dos::Appender& out) {
    // The gzip filter is added before its option is set, since the option is addressed to that
    // filter by name. A last block of 1 byte keeps libarchive from padding the end of the output
    // to a full block.
    std::unique_ptr<archive, CierraArchivo> a(archive_write_new());
    // The fastest level: the demo books' archive is 12 % larger than at the
    // default level, and written several times as fast.
    if (!a || archive_write_add_filter_gzip(a.get()) != ARCHIVE_OK ||
        archive_write_set_filter_option(a.get(), "gzip", "compression-level", "1") != ARCHIVE_OK ||
        archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK ||
        archive_write_open(a.get(), &out, nullptr, EscribeBloque, nullptr) != ARCHIVE_OK) {
      Queja(idioma::Txt(_("%s: cannot start the archive: %s"), destino.c_str(),
                        a ? archive_error_string(a.get()) : ""));
      estado = kUso;
      return false;
    }
    std::vector<uint8_t> bloque(size_t{1} << 20);
    for (const std::string& nombre : libros) {
      const std::string ruta = carpeta + "/" + nombre;
      libro::Fichero f;
      // This first opening only gets the record size that AbrirReg needs. Its length is not used:
      // replaying a journal may still change the file.
      if (!AbreFichero(ruta, &f) || !CierraLectura(&f, ruta)) {
        estado = kUso;
        return false;
      }
      // Under its lock, a journal beside it replayed: the book as a whole.
      BDatos b;
      if (b.AbrirReg(ruta.c_str(), f.cab.SizeReg) != 0) {
        if (b.AbiertoEnOtro())
          Queja(idioma::Txt(
              _("%s: another program has the file open; close it there first; nothing written"),
              ruta.c_str()));
        else
          Queja(
              idioma::Txt(_("%s: cannot be opened: %s; bdatos check %s tells why; nothing written"),
                          ruta.c_str(), ErrorUtf8(b).c_str(), ruta.c_str()));
        estado = kDanado;
        return false;
      }
      // Once b is open, failures leave through here so that the book is closed and its lock
      // released. If that close fails too, estado becomes kUso instead of s.
      const auto falla = [&](int s) {
        estado = CierraLibro(b, ruta, s);
        return false;
      };
      // Checked after the lock is taken and any journal replayed, so that the state examined is
      // the one copied below.
      if (const int r = Sano(ruta); r != kBien) {
        Queja(idioma::Txt(_("%s: bdatos repara mends it; nothing written"), ruta.c_str()));
        return falla(r);
      }
      // Opened anew under the lock, so that l.longitud is the length after any replay. The tar
      // header, the manifest and the loop all use this one length.
      libro::Fichero l;
      if (!AbreFichero(ruta, &l)) return falla(kUso);
      EntradaManifiesto e{nombre, l.longitud, b.Registros(), {}};
      if (!Cabeza(a.get(), nombre, e.largo, ahora)) {
        Queja(destino + ": " + archive_error_string(a.get()));
        return falla(kUso);
      }
      Suma suma;
      // Reads at most 1 MiB at a time: a book of 2,500,000 bytes goes in blocks of 1,048,576,
      // 1,048,576 and 402,848. A short write counts as failure, as the entry would not match its
      // announced size.
      for (int64_t off = 0; off < e.largo;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(e.largo - off, std::ssize(bloque)));
        if (!libro::LeeEn(l, bloque.data(), n, off)) {
          Queja(idioma::Txt(_("%s: cannot read: %s"), ruta.c_str(), std::strerror(errno)));
          return falla(kUso);
        }
        if (archive_write_data(a.get(), bloque.data(), n) != static_cast<la_ssize_t>(n)) {
          Queja(destino + ": " + archive_error_string(a.get()));
          return falla(kUso);
        }
        // The sum is taken from the very buffer that was archived, not from a second reading of
        // the book.
        suma.Anade(bloque.data(), n);
        off += static_cast<int64_t>(n);
      }
      e.sha256 = suma.Hex();
      if (!CierraLectura(&l, ruta)) return falla(kUso);
      if (const int r = CierraLibro(b, ruta, kBien); r != kBien) {
        estado = r;
        return false;
      }
      // Added only once both the reader and the book have closed without error.
      manifiesto.push_back(std::move(e));
    }
    const std::string m = EscribeManifiesto(manifiesto);
    // The manifest goes last because the sums are known only after every book has been read. The
    // archive is closed explicitly to see the result of writing its final bytes; the deleter would
    // drop that status.
    if (!Cabeza(a.get(), kManifiesto, std::ssize(m), ahora) ||
        archive_write_data(a.get(), m.data(), m.size()) != std::ssize(m) ||
        archive_write_close(a.get()) != ARCHIVE_OK) {
      Queja(destino + ": " + archive_error_string(a.get()));
      estado = kUso;
      return false;
    }
    return true;
  };
  dos::WholeFile como;
  // For -o libros.tgz this is libros.tgz.part, in the same folder, so the finished file can take
  // its name without crossing file systems.
  como.temporary = destino + ".part";
  const dos::Written w = dos::write_whole(destino, escribe, como);
  if (!w) {
    // The reason has already been told inside the lambda, so no second message is given.
    if (estado != kBien) return estado;
    Queja(idioma::Txt(_("%s: cannot write: %s"), destino.c_str(), std::strerror(w.error)));
    return kUso;
  }
  // Printed only after the archive has taken its name, so a failed run lists no book as saved.
  for (const EntradaManifiesto& e : manifiesto)
    std::printf(_("%s: %s records, %s bytes, sha256 %s\n"), e.nombre.c_str(),
                idioma::Miles(e.registros).c_str(), idioma::Miles(e.largo).c_str(),
                e.sha256.c_str());
  std::printf(_("%s: %s books\n"), destino.c_str(), idioma::Miles(std::ssize(manifiesto)).c_str());
  return Salida(kBien);
}

}  // namespace bdatos_cmd
