// Why a file could not be written, in Spanish.
#include "kit/motivo.h"

#include <cerrno>
#include <cstdio>

#include "dos/cp437.h"

// Turns an errno value into a short Spanish reason, cut to fit the caller's n bytes; texts with
// accents go through _cp so that they too reach the box in code page 437.
void Motivo(int error, char* s, std::size_t n) {
  switch (error) {
    case EACCES:
    case EPERM:
      std::snprintf(s, n, "sin permiso de escritura en la carpeta");
      break;
    case EROFS:
      std::snprintf(s, n, "el disco es de solo lectura");
      break;
    case ENOSPC:
    case EDQUOT:
      std::snprintf(s, n, "%s", "el disco está lleno"_cp.Bytes());
      break;
    case EFBIG:
      std::snprintf(s, n, "el fichero es demasiado grande");
      break;
    case EISDIR:
      std::snprintf(s, n, "hay una carpeta con ese nombre");
      break;
    case EIO:
      std::snprintf(s, n, "error de lectura o escritura del disco");
      break;
    case ENOTDIR:
      std::snprintf(s, n, "un fichero ocupa el nombre de la carpeta");
      break;
    case ENAMETOOLONG:
      std::snprintf(s, n, "el nombre es demasiado largo");
      break;
    default:
      // Any other number is shown as it is, so that the user can still report it: 24 gives "error
      // del sistema nº 24".
      std::snprintf(s, n, "error del sistema %s %d", "nº"_cp.Bytes(), error);
      break;
  }
}
