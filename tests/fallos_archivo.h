// One step of a whole-file write (dos::write_whole) made to fail, through
// the file layer's call table: for the tests of its callers and its own.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "dos/archivo.h"

namespace fallos_archivo {

inline int g_error = 0;  // what the failing call reports

inline bool EsCarpeta(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

inline int CreaFalla(const char* path, int flags, mode_t mode) {
  if (flags & O_CREAT) {
    errno = g_error;
    return -1;
  }
  return dos::kSystemCalls.open(path, flags, mode);
}
inline ssize_t EscribeFalla(int, const void*, size_t, off_t) {
  errno = g_error;
  return -1;
}
inline ssize_t NadaEscrito(int, const void*, size_t, off_t) { return 0; }
inline int SyncFicheroFalla(int fd) {
  if (EsCarpeta(fd)) return dos::kSystemCalls.fsync(fd);
  errno = g_error;
  return -1;
}
inline int SyncCarpetaFalla(int fd) {
  if (!EsCarpeta(fd)) return dos::kSystemCalls.fsync(fd);
  errno = g_error;
  return -1;
}
inline int RenombraFalla(const char*, const char*) {
  errno = g_error;
  return -1;
}

// Makes `paso` fail with `error` (kWrite: a write that takes nothing when
// `error` is 0); dos::calls = dos::kSystemCalls undoes it.
inline void Falla(dos::Step paso, int error) {
  g_error = error;
  switch (paso) {
    case dos::Step::kCreate:
      dos::calls.open = CreaFalla;
      break;
    case dos::Step::kWrite:
      dos::calls.pwrite = error == 0 ? NadaEscrito : EscribeFalla;
      break;
    case dos::Step::kSync:
      dos::calls.fsync = SyncFicheroFalla;
      break;
    case dos::Step::kName:
      dos::calls.rename = RenombraFalla;
      break;
    case dos::Step::kSyncDir:
      dos::calls.fsync = SyncCarpetaFalla;
      break;
    case dos::Step::kNone:
    case dos::Step::kMode:
    case dos::Step::kClose:
      break;
  }
}

}  // namespace fallos_archivo
