// bdatos: looks into, checks, exports and compacts the record files of the
// program's books.
#include "bdatos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bdatos_comandos.h"
#include "lector.h"
#include "libros.h"

#ifndef TORVENIA_VERSION
#define TORVENIA_VERSION "unknown"
#endif

namespace bdatos_cmd {
namespace {

using libro::AbreLectura;
using libro::AnoDelNombre;
using libro::Examen;
using libro::Examina;
using libro::Fallo;
using libro::Fichero;
using libro::LeeRegistro;
using libro::Libro;
using libro::NombreLibro;
using libro::QueLibro;

const char kLineasUso[] =
    "usage: bdatos info FILE\n"
    "       bdatos check FILE\n"
    "       bdatos export [--compras] FILE\n"
    "       bdatos compact FILE\n"
    "       bdatos --help | --version\n";

const char kAyuda[] =
    "Looks into the record files of torvenia's books (Socios.NNN, Articulo.dbf,\n"
    "GastosI.NNN) without the program.\n"
    "\n"
    "  info FILE      the header: version, record size, live and total slots,\n"
    "                 and which book the file holds\n"
    "  check FILE     every rule of the format; says what is wrong. Never writes.\n"
    "  export FILE    the records as CSV (RFC 4180, UTF-8) on the standard output,\n"
    "                 in the book's order; --compras: one row per member purchase\n"
    "  compact FILE   drops the free slots that deletions left; refuses a damaged\n"
    "                 file and a file another program has open\n"
    "\n"
    "Exit status: 0 done (check: the file is sound), 1 the file is damaged, is not\n"
    "a book, or is in use, 2 wrong arguments or the file cannot be read or written.\n"
    "See bdatos(1).\n";

}  // namespace

int UsoMal(const std::string& s) {
  Queja(s);
  std::fputs(kLineasUso, stderr);
  return kUso;
}

}  // namespace bdatos_cmd

int main(int argc, char** argv) {
  using namespace bdatos_cmd;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(kLineasUso, stdout);
    std::fputs("\n", stdout);
    std::fputs(kAyuda, stdout);
    return Salida(kBien);
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("bdatos (torvenia) %s\n", TORVENIA_VERSION);
    return Salida(kBien);
  }
  if (args.empty()) return UsoMal("no command given");

  const std::string orden = args[0];
  bool compras = false;
  std::vector<std::string> ficheros;
  bool opciones = true;
  for (size_t i = 1; i < args.size(); ++i) {
    if (opciones && args[i] == "--") {
      opciones = false;
    } else if (opciones && orden == "export" && args[i] == "--compras") {
      compras = true;
    } else if (opciones && args[i].size() > 1 && args[i][0] == '-') {
      return UsoMal("unknown option " + args[i]);
    } else {
      ficheros.push_back(args[i]);
    }
  }
  if (orden != "info" && orden != "check" && orden != "export" && orden != "compact")
    return UsoMal("unknown command " + orden);
  if (ficheros.size() != 1) return UsoMal(orden + " takes one file");

  const std::string& fichero = ficheros[0];
  if (orden == "info") return Info(fichero);
  if (orden == "check") return Check(fichero);
  if (orden == "export") return Export(fichero, compras);
  return Compact(fichero);
}
