// The fatal report of a failed record file operation.
#include "kit/error.h"

#include <cstdio>
#include <cstdlib>

#include "pc/pc.h"

namespace {

// Text as standard output writes it: a new line also returns to column 1.
void Escribe(const char* s) {
  for (; *s != '\0'; ++s) {
    const char c[2] = {*s, '\0'};
    if (*s == '\n') pc::cputs("\r");
    pc::cputs(c);
  }
}

}  // namespace

// Reports a failed record file operation from the cursor's row on and ends
// the program with the code as its status. The normal exit path runs the
// global objects' destructors, which close every record file still open.
void Error(int code) {
  static const char* const kSegunda[] = {
      "\n Error incocumentado ", "\n Error abriendo ",    "\n Error insertando ",
      "\n Error leyendo ",       "\n Error escribiendo ", "\n Error borrando ",
  };
  char primera[80];
  std::snprintf(primera, sizeof primera,
                "\nSe produjo un codigo de error %d, subcodigo no disponible \n\r", code);
  Escribe(primera);
  if (code >= 0 && code <= 5) Escribe(kSegunda[code]);
  std::exit(code);
}
