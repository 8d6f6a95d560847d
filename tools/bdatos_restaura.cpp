// bdatos restaura: puts back one copy of a book (from copias/), or every
// book of an archive that bdatos copia wrote. Everything is checked before
// anything changes: the copy sound and of the same book; every book of
// the archive whole, of its length and sum, and sound. Each book is then
// put in place under its lock, a copy of it kept first.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bdatos_comandos.h"
#include "bdatos_copias.h"
#include "dos/archivo.h"
#include "dos/copias.h"
#include "dos/nombres.h"
#include "idioma.h"
#include "libros/lector.h"

namespace bdatos_cmd {

using libro::Libro;

namespace {

// The new files written beside the books, removed when this goes unless
// they were put in place.
struct Nuevos {
  // Paths are added only after their file has been created, so the destructor removes files this
  // run made.
  std::vector<std::string> rutas;
  // Set once PonLibros has succeeded; until then every early return removes the new files through
  // the destructor.
  bool puestos = false;
  ~Nuevos() {
    if (!puestos)
      for (const std::string& r : rutas) dos::calls.unlink(r.c_str());  // never named: nobody's
  }
};

// A file Examina finds sound, holding the book its name stands for, and
// of `registros` records when that is not negative: "" or what is wrong.
std::string Revisa(const std::string& ruta, const std::string& nombre, int32_t registros) {
  libro::Fichero f;
  libro::Examen x;
  std::string error;
  // Either call may fail and leaves its reason in error; the second runs only when the first
  // succeeded.
  if (!libro::AbreLectura(ruta, &f, &error) || !libro::Examina(f, &x, &error)) return error;
  // Only the first fault is told: one is enough to refuse the file.
  if (!x.fallos.empty()) return idioma::Txt(_("damaged: %s"), x.fallos[0].texto.c_str());
  const Libro cual = LibroPorNombre(nombre);
  // The record size tells which book the contents are, the name which one they should be. A sound
  // file under another book's name is refused here.
  if (libro::QueLibro(f.cab.SizeReg) != cual)
    return idioma::Txt(_("holds the %s, not the %s its name stands for"),
                       libro::NombreLibro(libro::QueLibro(f.cab.SizeReg)),
                       libro::NombreLibro(cual));
  // A copy from copias/ has no manifest, so its callers pass -1 and skip this test; for an archive
  // the count comes from the manifest.
  if (registros >= 0 && f.cab.NRegistros != registros)
    return idioma::Txt(_("holds %s records, the manifest says %s"),
                       idioma::Miles(f.cab.NRegistros).c_str(), idioma::Miles(registros).c_str());
  if (!libro::Cierra(&f)) return std::strerror(errno);
  return "";
}

}  // namespace

// The copy's name gives the book and its path gives the folder. The copy is checked, duplicated
// beside the book as <book>.restaura, checked again there, and only then handed to PonLibros.
int RestauraCopia(const std::string& copia) {
  dos::Copy c;
  // For datos/copias/X the name is X and the folder datos/copias; a bare name stands for a copy in
  // the current folder.
  const auto barra = copia.rfind('/');
  const std::string nombre = barra == std::string::npos ? copia : copia.substr(barra + 1);
  const std::string carpeta_copias = barra == std::string::npos ? "." : copia.substr(0, barra);
  // c.book is read only after the name has been parsed, which the order of the two tests ensures.
  if (!dos::parse_copy_name(nombre, &c) || LibroPorNombre(c.book) == Libro::kDesconocido) {
    Queja(idioma::Txt(_("%s: not a copy of one of the books"), copia.c_str()));
    return kDanado;
  }
  const std::string libro =
      dos::resolve_filename(dos::folder_of_book(carpeta_copias) + "/" + c.book);
  // Checked before anything is written, so a damaged copy costs no disk space and leaves any
  // earlier .restaura file alone.
  if (const std::string mal = Revisa(copia, c.book, -1); !mal.empty()) {
    Queja(idioma::Txt(_("%s: %s; nothing changed"), copia.c_str(), mal.c_str()));
    return kDanado;
  }
  Nuevos n;
  const std::string nuevo = libro + ".restaura";
  dos::calls.unlink(nuevo.c_str());  // one left by a run cut short: nobody's
  if (dos::copy_new(copia.c_str(), nuevo, nullptr) != 0) {
    Queja(idioma::Txt(_("%s: cannot write: %s; nothing changed"), nuevo.c_str(),
                      std::strerror(errno)));
    return kUso;
  }
  n.rutas.push_back(nuevo);
  // The file that will become the book is checked itself, since the copying may have gone wrong or
  // the source changed after the first check. The status is kUso here because the copy had already
  // passed.
  if (const std::string mal = Revisa(nuevo, c.book, -1); !mal.empty()) {
    Queja(idioma::Txt(_("%s: %s; nothing changed"), nuevo.c_str(), mal.c_str()));
    return kUso;
  }
  // On failure n still owns the new file and removes it on return.
  if (const int r = PonLibros({{nuevo, libro}}); r != kBien) return r;
  n.puestos = true;
  std::printf(_("%s: restored from %s\n"), libro.c_str(), copia.c_str());
  return Salida(kBien);
}

namespace {

// Lets a unique_ptr own a libarchive reader, so that each early return frees it and closes its
// file.
struct LiberaLector {
  void operator()(archive* a) const { archive_read_free(a); }
};

// The whole compressed stream read to its end, where its own sum and
// length are checked: the tar reader stops at the archive's end mark and
// would never reach them. "" or what is wrong.
std::string FlujoEntero(const std::string& archivo) {
  // The raw format hands over the decompressed bytes as the data of a single entry, whatever they
  // hold, so the reading runs to the end of the stream.
  std::unique_ptr<archive, LiberaLector> a(archive_read_new());
  if (!a || archive_read_support_filter_gzip(a.get()) != ARCHIVE_OK ||
      archive_read_support_format_raw(a.get()) != ARCHIVE_OK)
    return _("cannot start reading archives");
  archive_entry* e = nullptr;
  if (archive_read_open_filename(a.get(), archivo.c_str(), size_t{1} << 16) != ARCHIVE_OK ||
      archive_read_next_header(a.get(), &e) != ARCHIVE_OK)
    return archive_error_string(a.get());
  // The raw format also accepts files that are not compressed, so having opened it proves nothing;
  // the filter in use must be gzip.
  if (archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_GZIP)
    return _(
        "neither a copy of a book (copias/<book>.<date>_<time>) nor an archive bdatos copia "
        "wrote");
  std::vector<uint8_t> bloque(size_t{1} << 20);
  uLong crc = crc32(0L, Z_NULL, 0);
  uint32_t largo = 0;  // modulo 2^32, as the trailer holds it
  for (;;) {
    const la_ssize_t k = archive_read_data(a.get(), bloque.data(), bloque.size());
    if (k < 0) return archive_error_string(a.get());
    if (k == 0) break;
    // A block is at most 1 MiB, so k fits zlib's length type.
    crc = crc32(crc, bloque.data(), static_cast<uInt>(k));
    largo += static_cast<uint32_t>(k);
  }
  // The trailer of the one member copia writes: CRC-32 and length, little-endian.
  uint8_t t[8];
  // The library hands over only the decompressed data, so the stored trailer is read straight from
  // the file.
  const int fd = ::open(archivo.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  // The size test keeps the offset from going negative, and a short or failed read differs from
  // the full 8 bytes.
  const bool leido = ::fstat(fd, &st) == 0 && st.st_size >= 8 &&
                     ::pread(fd, t, sizeof t, st.st_size - 8) == sizeof t;
  ::close(fd);  // only read: its close loses nothing
  if (!leido) return _("cannot read its end");
  // The lowest byte comes first: 78 56 34 12 gives 0x12345678. Each byte is widened before its
  // shift, so the top one cannot overflow a signed int.
  const auto u32 = [&](int i) {
    return uint32_t{t[i]} | uint32_t{t[i + 1]} << 8 | uint32_t{t[i + 2]} << 16 |
           uint32_t{t[i + 3]} << 24;
  };
  // Both sides are 32 bits: a stream of 5 GiB, 5368709120 bytes, is compared as 1073741824.
  if (u32(0) != static_cast<uint32_t>(crc) || u32(4) != largo)
    return _("the compressed stream's CRC-32 or length is not what it holds");
  return "";
}

}  // namespace

// Works in two passes over the archive, first the compressed stream and then its entries, each
// book going to <book>.restaura beside its final name. The manifest may come anywhere among the
// entries, so comparison with it waits until all are read. No book is replaced until every file
// has passed.
int RestauraArchivo(const std::string& archivo, const std::string& carpeta) {
  if (const std::string mal = FlujoEntero(archivo); !mal.empty()) {
    Queja(idioma::Txt(_("%s: damaged: %s; nothing changed"), archivo.c_str(), mal.c_str()));
    return kDanado;
  }
  std::unique_ptr<archive, LiberaLector> a(archive_read_new());
  if (!a || archive_read_support_filter_gzip(a.get()) != ARCHIVE_OK ||
      archive_read_support_format_tar(a.get()) != ARCHIVE_OK) {
    Queja(_("cannot start reading archives"));
    return kUso;
  }
  // For faults of the archive itself, which return kDanado; failures to create, write or sync on
  // this side return kUso directly.
  const auto mal = [&](const std::string& s) {
    Queja(idioma::Txt(_("%s: %s; nothing changed"), archivo.c_str(), s.c_str()));
    return kDanado;
  };
  if (archive_read_open_filename(a.get(), archivo.c_str(), size_t{1} << 16) != ARCHIVE_OK)
    return mal(idioma::Txt(_("damaged: %s"), archive_error_string(a.get())));
  // Declared before the loop so that a fault in the third book also removes the new files of the
  // first two.
  Nuevos n;
  std::map<std::string, EntradaManifiesto> leidos;  // by name: length and sum as read
  std::string manifiesto;
  bool hay_manifiesto = false;
  std::vector<uint8_t> bloque(size_t{1} << 20);
  for (;;) {
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return mal(idioma::Txt(_("damaged: %s"), archive_error_string(a.get())));
    // The pathname can be null, from which a std::string must not be built.
    const std::string nombre = archive_entry_pathname(e) ? archive_entry_pathname(e) : "";
    // Only the first manifest is taken; a second entry of that name goes on to the test for book
    // names.
    if (nombre == kManifiesto && !hay_manifiesto) {
      hay_manifiesto = true;
      for (;;) {
        const la_ssize_t k = archive_read_data(a.get(), bloque.data(), bloque.size());
        if (k < 0) return mal(idioma::Txt(_("damaged: %s"), archive_error_string(a.get())));
        if (k == 0) break;
        manifiesto.append(reinterpret_cast<const char*>(bloque.data()), static_cast<size_t>(k));
      }
      continue;
    }
    // Only plain book names: an entry never reaches outside the folder.
    if (nombre.find('/') != std::string::npos || LibroPorNombre(nombre) == Libro::kDesconocido ||
        archive_entry_filetype(e) != AE_IFREG || leidos.contains(nombre))
      return mal(
          idioma::Txt(_("entry \"%s\" is not one of the books a copy holds"), nombre.c_str()));
    const std::string nuevo = carpeta + "/" + nombre + ".restaura";
    // The open below uses O_EXCL and would fail with EEXIST on a leftover file.
    dos::calls.unlink(nuevo.c_str());  // one left by a run cut short: nobody's
    const dos::Descriptor fd(
        dos::calls.open(nuevo.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.valid()) {
      Queja(idioma::Txt(_("%s: cannot create: %s; nothing changed"), nuevo.c_str(),
                        std::strerror(errno)));
      return kUso;
    }
    // Noted as soon as the file exists, so a failure in the writing below removes it too.
    n.rutas.push_back(nuevo);
    Suma suma;
    // Serves both as the offset of the next write and, at the end, as the length to compare with
    // the manifest's.
    int64_t largo = 0;
    for (;;) {
      const la_ssize_t k = archive_read_data(a.get(), bloque.data(), bloque.size());
      if (k < 0)
        return mal(
            idioma::Txt(_("%s: damaged: %s"), nombre.c_str(), archive_error_string(a.get())));
      if (k == 0) break;
      if (!dos::write_at(fd.get(), bloque.data(), static_cast<size_t>(k), largo)) {
        Queja(idioma::Txt(_("%s: cannot write: %s; nothing changed"), nuevo.c_str(),
                          std::strerror(errno)));
        return kUso;
      }
      // The sum is taken from the same block that was written, which saves reading the file again.
      suma.Anade(bloque.data(), static_cast<size_t>(k));
      largo += k;
    }
    // Synced while it still has its temporary name, so that the book's name is not given to data
    // that may not have reached the disk.
    if (!dos::sync_data(fd.get())) {
      Queja(idioma::Txt(_("%s: cannot sync: %s; nothing changed"), nuevo.c_str(),
                        std::strerror(errno)));
      return kUso;
    }
    // The record count is not known yet and stays 0; the manifest's own count is what Revisa tests
    // later.
    leidos[nombre] = EntradaManifiesto{nombre, largo, 0, suma.Hex()};
  }
  std::vector<EntradaManifiesto> lista;
  if (!hay_manifiesto || !LeeManifiesto(manifiesto, &lista))
    return mal(_("holds no manifest: not a copy bdatos copia wrote"));
  // Three books against two manifest lines stop here; a manifest name with no book behind it is
  // caught by the lookup below.
  if (lista.size() != leidos.size()) return mal(_("the manifest and the books do not agree"));
  std::vector<Puesta> puestas;
  for (const EntradaManifiesto& m : lista) {
    const auto it = leidos.find(m.nombre);
    if (it == leidos.end())
      return mal(idioma::Txt(_("%s: named by the manifest but missing"), m.nombre.c_str()));
    // The tests go from cheap to costly: length, then sum, then a full examination of the new
    // file.
    if (it->second.largo != m.largo)
      return mal(idioma::Txt(_("%s: %s bytes, the manifest says %s"), m.nombre.c_str(),
                             idioma::Miles(it->second.largo).c_str(),
                             idioma::Miles(m.largo).c_str()));
    if (it->second.sha256 != m.sha256)
      return mal(idioma::Txt(_("%s: its SHA-256 sum is not the manifest's"), m.nombre.c_str()));
    const std::string nuevo = carpeta + "/" + m.nombre + ".restaura";
    if (const std::string r = Revisa(nuevo, m.nombre, m.registros); !r.empty())
      return mal(m.nombre + ": " + r);
    // Only gathered here, so a fault in a later book still leaves the earlier ones unreplaced.
    puestas.push_back({nuevo, dos::resolve_filename(carpeta + "/" + m.nombre)});
  }
  // All the books go in one call, after the last check; if it fails, n removes the new files that
  // remain.
  if (const int r = PonLibros(puestas); r != kBien) return r;
  n.puestos = true;
  for (const Puesta& p : puestas)
    std::printf(_("%s: restored from %s\n"), p.libro.c_str(), archivo.c_str());
  return Salida(kBien);
}

// The last part of the path decides: a name that parses as a copy's goes to RestauraCopia, and
// anything else is taken for an archive, whose contents are then tested.
int Restaura(const Ficheros& ficheros, const Opciones&) {
  const std::string& fuente = ficheros[0];
  const auto barra = fuente.rfind('/');
  dos::Copy c;
  if (dos::parse_copy_name(barra == std::string::npos ? fuente : fuente.substr(barra + 1), &c)) {
    // A copy's destination follows from its own path, so a folder other than "." would be ignored;
    // it is refused instead.
    if (ficheros[1] != ".") {
      Queja(_("a copy goes back into the folder of its copias/; FOLDER is for an archive"));
      return kUso;
    }
    return RestauraCopia(fuente);
  }
  struct stat st;
  if (::stat(fuente.c_str(), &st) != 0) {
    Queja(fuente + ": " + std::strerror(errno));
    return kUso;
  }
  // st is filled again for the folder; its mode is read only when stat succeeded. The archive path
  // needs an existing folder, as it creates files there but not the folder itself.
  if (::stat(ficheros[1].c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Queja(idioma::Txt(_("%s: not a folder"), ficheros[1].c_str()));
    return kUso;
  }
  return RestauraArchivo(fuente, ficheros[1]);
}

}  // namespace bdatos_cmd
