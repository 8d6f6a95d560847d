// The fatal report of a failed record file operation.
#include "error.h"

#include <cstdlib>

#include "pc.h"

// Reports a failed record file operation where the cursor stands and ends
// the program with the code as its status. The normal exit path runs the
// global objects' destructors, which close every record file still open.
void Error(int code) {
  static const char* const kSegunda[] = {
      "\n Error incocumentado ", "\n Error abriendo ",    "\n Error insertando ",
      "\n Error leyendo ",       "\n Error escribiendo ", "\n Error borrando ",
  };
  pc::cprintf("\nSe produjo un codigo de error %d, subcodigo no disponible \n\r", code);
  if (code >= 0 && code <= 5) pc::cputs(kSegunda[code]);
  std::exit(code);
}
