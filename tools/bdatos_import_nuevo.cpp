#include "bdatos_import_nuevo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "dos/archivo.h"
#include "libros/escritor.h"

namespace bdatos_cmd::importa {

Temporal::~Temporal() {
  if (fd_.valid() && !colocado_) ::unlink(ruta_.c_str());
}

bool Temporal::Abre() {
  dos::Descriptor fd(::open(ruta_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.valid()) return Mal("cannot create");
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    Queja(ruta_ + ": another program is writing it; nothing imported");
    estado_ = kDanado;
    return false;
  }
  // Locked, but perhaps after another creator gave the file the book's
  // name: then the name no longer leads to it.
  struct stat tomado, ahora;
  if (::fstat(fd.get(), &tomado) != 0) return Mal("cannot stat");
  if (::stat(ruta_.c_str(), &ahora) != 0 || ahora.st_dev != tomado.st_dev ||
      ahora.st_ino != tomado.st_ino) {
    Queja(ruta_ + ": another program is writing it; nothing imported");
    estado_ = kDanado;
    return false;
  }
  fd_ = std::move(fd);
  if (::ftruncate(fd_.get(), 0) != 0) return Mal("cannot empty");
  return true;
}

bool Temporal::Escribe(const libro::YourHeader& suyo, int32_t tamano,
                       const std::vector<Tramo>& tramos) {
  int32_t n = 0;
  for (const Tramo& t : tramos) n += static_cast<int32_t>(t.n);
  constexpr size_t kBloque = size_t{1} << 20;
  std::vector<uint8_t> b;
  b.reserve(kBloque + static_cast<size_t>(libro::TamanoSlot(tamano)));
  libro::AnadeCabecera(&b, n, tamano, suyo);
  int64_t off = 0;
  int32_t k = 0;
  for (const Tramo& t : tramos) {
    const auto* r = static_cast<const uint8_t*>(t.p);
    for (size_t i = 0; i < t.n; ++i, ++k, r += tamano) {
      libro::AnadeSlot(&b, k, r, tamano);
      if (b.size() >= kBloque) {
        if (!dos::write_at(fd_.get(), b.data(), b.size(), off)) return Mal("cannot write");
        off += std::ssize(b);
        b.clear();
      }
    }
  }
  if (!b.empty() && !dos::write_at(fd_.get(), b.data(), b.size(), off)) return Mal("cannot write");
  if (!dos::sync(fd_.get())) return Mal("cannot sync");
  struct stat st;
  if (::fstat(fd_.get(), &st) != 0) return Mal("cannot stat");
  if (st.st_size != libro::PosSlot(tamano, n)) {
    Queja(ruta_ + ": " + std::to_string(st.st_size) + " bytes written of " +
          std::to_string(libro::PosSlot(tamano, n)));
    return false;
  }
  return true;
}

bool Temporal::Coloca(const std::string& libro, bool encima) {
  if (encima) {
    // The book keeps who may read it (a members' register may be private).
    struct stat viejo;
    if (::stat(libro.c_str(), &viejo) == 0 && ::fchmod(fd_.get(), viejo.st_mode & 07777) != 0)
      return Mal("cannot give it the book's permissions");
    if (::rename(ruta_.c_str(), libro.c_str()) != 0) return Mal("cannot take the book's name");
  } else {
    // A journal left by a book of this name that is gone belongs to no book.
    const std::string diario = libro + ".jrn";
    if (::unlink(diario.c_str()) != 0 && errno != ENOENT) {
      Queja(diario + ": cannot remove: " + std::strerror(errno));
      return false;
    }
    if (::link(ruta_.c_str(), libro.c_str()) == 0) {
      if (::unlink(ruta_.c_str()) != 0) return Mal("cannot remove");
    } else if (errno == EEXIST) {
      Queja(libro + ": a file of that name appeared meanwhile; nothing imported");
      estado_ = kDanado;
      return false;
    } else {
      // A file system without links: only a file made meanwhile by another
      // program could be replaced.
      if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return Mal("cannot take the book's name");
      struct stat st;
      if (::stat(libro.c_str(), &st) == 0) {
        Queja(libro + ": a file of that name appeared meanwhile; nothing imported");
        estado_ = kDanado;
        return false;
      }
      if (::rename(ruta_.c_str(), libro.c_str()) != 0) return Mal("cannot take the book's name");
    }
  }
  colocado_ = true;
  if (::close(fd_.release()) != 0) {
    Queja(libro + ": cannot close: " + std::strerror(errno));
    return false;
  }
  if (!dos::sync_dir(libro)) {
    Queja(libro + ": imported, but its folder could not be synced: " + std::strerror(errno));
    return false;
  }
  return true;
}

bool Temporal::Mal(const char* que) {
  Queja(ruta_ + ": " + que + ": " + std::strerror(errno));
  return false;
}

}  // namespace bdatos_cmd::importa
