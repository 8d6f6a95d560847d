// bdatos: looks into, checks, exports, compacts and imports the record files
// of the program's books, and draws the year's books as a report. This file
// reads the command line: the table of
// subcommands, the usage and --help drawn from it, and the dispatch to the
// subcommand's entry (bdatos_comandos.h), whose status is the exit status.
#include <cstddef>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bdatos_comandos.h"

#ifndef TORVENIA_VERSION
#define TORVENIA_VERSION "unknown"
#endif

namespace bdatos_cmd {
namespace {

// A subcommand: its name on the command line, the options it takes (those
// in `con_valor` followed by a value, named after what it is), how many
// arguments it takes and what they are, the one taken when its single
// argument is left out (none: it must be given), its usage line (after
// "bdatos "), its lines of --help, and its entry.
struct Orden {
  const char* nombre;
  std::set<std::string> opciones;
  std::map<std::string, std::string> con_valor;
  size_t ficheros;
  const char* argumento;
  const char* por_defecto;
  const char* uso;
  const char* ayuda;
  int (*entrada)(const Ficheros& ficheros, const Opciones& opciones);
};

// One row for each subcommand, in the order of the usage and of --help.
const Orden kOrdenes[] = {
    {"info",
     {},
     {},
     1,
     "file",
     nullptr,
     "info FILE",
     "  info FILE      the header: version, record size, live and total slots,\n"
     "                 and which book the file holds\n",
     Info},
    {"check",
     {},
     {},
     1,
     "file",
     nullptr,
     "check FILE",
     "  check FILE     every rule of the format; says what is wrong. Never writes.\n",
     Check},
    {"export",
     {"--compras", "--raw", "--xlsx"},
     {{"-o", "a file"}},
     1,
     "file",
     nullptr,
     "export [--compras] [--raw] [--xlsx] [-o OUT] FILE",
     "  export FILE    the records as CSV (RFC 4180, UTF-8) on the standard output,\n"
     "                 in the book's order; --compras: one row per member purchase;\n"
     "                 a text that a spreadsheet would take for a formula is written\n"
     "                 after a ', unless --raw; -o: whole into OUT, as a workbook\n"
     "                 when its name ends in .xlsx or with --xlsx (texts as texts,\n"
     "                 the members' purchases as a second sheet)\n",
     Export},
    {"compact",
     {},
     {},
     1,
     "file",
     nullptr,
     "compact FILE",
     "  compact FILE   drops the free slots that deletions left; refuses a damaged\n"
     "                 file and a file another program has open\n",
     Compact},
    {"informe",
     {},
     {{"--year", "a year"}, {"-o", "a file"}, {"--moneda", "a sign"}},
     1,
     "folder",
     ".",
     "informe [FOLDER] [--year YY] [--moneda SIGN] [-o FILE]",
     "  informe        the year's books of FOLDER (default: the current folder) as one\n"
     "                 HTML page with charts and tables, in Spanish: members'\n"
     "                 purchases, expenses, their balance, the price list, beside\n"
     "                 last year's where its books are there; on the standard\n"
     "                 output, or whole into FILE with -o; --year: the working\n"
     "                 year's two digits (default: the current year's); --moneda:\n"
     "                 the sign written after amounts (default: none, \"unidades\")\n",
     Informe},
    {"import",
     {"--replace", "--append"},
     {{"--compras", "a file"}, {"--sep", "a separator"}},
     2,
     "file",
     nullptr,
     "import [--replace | --append] [--sep SEP] [--compras PURCHASES] BOOK FILE",
     "  import BOOK FILE\n"
     "                 the rows of a CSV file (as export or a spreadsheet writes it:\n"
     "                 comma, semicolon or tab, UTF-8 or Windows-1252) or of a\n"
     "                 workbook's first sheet (.xlsx) into the book, all or nothing:\n"
     "                 a new book is created; an existing one is replaced with\n"
     "                 --replace or has the rows added at its end with --append;\n"
     "                 --sep: the separator, , ; or tab (default: the header's);\n"
     "                 --compras: the members' purchases, as export --compras writes\n"
     "                 (a members workbook holds them as its second sheet)\n",
     Import},
    {"copias",
     {},
     {},
     1,
     "folder",
     ".",
     "copias [FOLDER]",
     "  copias         the copies kept in FOLDER/copias (default: the current folder)\n"
     "                 before each change of a book: book, date and time, records,\n"
     "                 bytes, and whether check finds the copy sound\n",
     Copias},
    {"restaura",
     {},
     {},
     2,
     "file",
     ".",
     "restaura COPY | restaura ARCHIVE [FOLDER]",
     "  restaura COPY  puts a copy from copias/ back in its book's place, the book as\n"
     "                 it stands kept as a copy first; refuses a damaged copy, a copy\n"
     "                 of another book and a book another program has open\n"
     "  restaura ARCHIVE [FOLDER]\n"
     "                 every book of an archive that copia wrote, into FOLDER (default:\n"
     "                 the current folder); every book is checked (length, SHA-256,\n"
     "                 check) before anything changes\n",
     Restaura},
    {"copia",
     {},
     {{"-o", "a file"}},
     1,
     "folder",
     ".",
     "copia [FOLDER] -o FILE",
     "  copia -o FILE  every book of FOLDER (default: the current folder), of every\n"
     "                 year, into one compressed tar FILE with a manifest of lengths,\n"
     "                 record counts and SHA-256 sums; each book read under its lock\n",
     Copia},
    {"repara",
     {},
     {},
     1,
     "file",
     nullptr,
     "repara BOOK",
     "  repara BOOK    mends a book that check calls damaged: keeps every live record\n"
     "                 that can still be read, in its order, brings back none deleted;\n"
     "                 a copy is kept first; a sound book is left as it is\n",
     Repara},
};

const char kAyudaAntes[] =
    "Looks into the record files of torvenia's books (Socios.NNN, Articulo.dbf,\n"
    "GastosI.NNN) without the program.\n"
    "\n";

const char kAyudaDespues[] =
    "\n"
    "A mistake made today is undone by putting the morning's copy back: bdatos\n"
    "copias lists the copies, bdatos restaura COPY puts one back. Keep the folder\n"
    "safe off the machine with bdatos copia -o FILE (to a USB stick); a damaged\n"
    "book: restore a sound copy, or bdatos repara BOOK.\n"
    "\n"
    "Exit status: 0 done (check: the file is sound), 1 the file is damaged, is not\n"
    "a book, or is in use, 2 wrong arguments or the file cannot be read or written.\n"
    "See bdatos(1).\n";

// The usage: a line for each subcommand, then --help and --version.
std::string LineasUso() {
  std::string s;
  for (const Orden& o : kOrdenes)
    s += std::string(s.empty() ? "usage: " : "       ") + "bdatos " + o.uso + "\n";
  return s + "       bdatos --help | --version\n";
}

// The row of the subcommand called `nombre`, or nullptr.
const Orden* BuscaOrden(const std::string& nombre) {
  for (const Orden& o : kOrdenes)
    if (nombre == o.nombre) return &o;
  return nullptr;
}

}  // namespace

int UsoMal(const std::string& s) {
  Queja(s);
  std::fputs(LineasUso().c_str(), stderr);
  return kUso;
}

}  // namespace bdatos_cmd

int main(int argc, char** argv) {
  using namespace bdatos_cmd;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(LineasUso().c_str(), stdout);
    std::fputs("\n", stdout);
    std::fputs(kAyudaAntes, stdout);
    for (const Orden& o : kOrdenes) std::fputs(o.ayuda, stdout);
    std::fputs(kAyudaDespues, stdout);
    return Salida(kBien);
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("bdatos (torvenia) %s\n", TORVENIA_VERSION);
    return Salida(kBien);
  }
  if (args.empty()) return UsoMal("no command given");

  const std::string orden = args[0];
  const Orden* fila = BuscaOrden(orden);
  Opciones dadas;
  Ficheros ficheros;
  bool opciones = true;
  for (size_t i = 1; i < args.size(); ++i) {
    if (opciones && args[i] == "--") {
      opciones = false;
    } else if (opciones && fila && fila->con_valor.contains(args[i])) {
      if (i + 1 == args.size())
        return UsoMal("option " + args[i] + " needs " + fila->con_valor.at(args[i]));
      dadas[args[i]] = args[i + 1];
      ++i;
    } else if (opciones && fila && fila->opciones.contains(args[i])) {
      dadas[args[i]] = "";
    } else if (opciones && args[i].size() > 1 && args[i][0] == '-') {
      return UsoMal("unknown option " + args[i]);
    } else {
      ficheros.push_back(args[i]);
    }
  }
  if (!fila) return UsoMal("unknown command " + orden);
  // The default stands for the last argument when it is left out.
  if (ficheros.size() + 1 == fila->ficheros && fila->por_defecto)
    ficheros.push_back(fila->por_defecto);
  if (ficheros.size() != fila->ficheros) {
    return UsoMal(orden +
                  (fila->ficheros == 1
                       ? std::string(" takes ") + (fila->por_defecto ? "at most " : "") + "one " +
                             fila->argumento
                       : " takes " + std::to_string(fila->ficheros) + " " + fila->argumento + "s"));
  }
  return fila->entrada(ficheros, dadas);
}
