// The program's entry: puts the terminal in place of the PC and runs.
#include <cstdio>
#include <cstring>

#include "pc/terminal.h"
#include "programa.h"

#ifndef TORVENIA_VERSION
// Answers --help and --version on the standard output without starting the terminal, and refuses
// other arguments with the usage on stderr and status 2. With no argument it starts the terminal
// first and then runs Programa, whose result is the exit status. The version text falls back to
// the one here when the build defines none.
#define TORVENIA_VERSION "unknown"
#endif

namespace {

const char kUso[] = "uso: torvenia [--help | --version]\n";

const char kAyuda[] =
    "Lleva el registro de socios con sus compras, el listado de precios y los\n"
    "gastos internos del año de trabajo en una pantalla de texto de 80x25. Los\n"
    "libros son los ficheros Socios.NNN, Articulo.dbf y GastosI.NNN de la carpeta\n"
    "actual (NNN: las dos últimas cifras del año, con ceros a la izquierda).\n"
    "\n"
    "  --help     este texto\n"
    "  --version  la versión del programa\n"
    "\n"
    "Estado de salida: 0 tras \"SALIR al DOS\"; 1 a 5 cuando falla abrir, insertar,\n"
    "leer, escribir o borrar en un libro; 1 sin terminal. Véanse torvenia(1) y\n"
    "bdatos(1).\n";

// Prints a text on the standard output: 0, or 2 when it could not be written.
int Imprime(const char* s) {
  std::fputs(s, stdout);
  // The flush forces buffered text out so that a failed write shows now; ferror also catches an
  // earlier failure, such as that of the usage line main prints before the help.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUso, stdout);
    std::fputs("\n", stdout);
    return Imprime(kAyuda);
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return Imprime("torvenia " TORVENIA_VERSION "\n");
  if (argc > 2) {
    std::fprintf(stderr, "torvenia: demasiados argumentos\n%s", kUso);
    return 2;
  }
  if (argc == 2) {
    std::fprintf(stderr, "torvenia: argumento desconocido: %s\n%s", argv[1], kUso);
    return 2;
  }
  pc::terminal::start();
  return Programa();
}
