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
#include "idioma.h"

#ifndef TORVENIA_VERSION
#define TORVENIA_VERSION "unknown"
#endif

namespace bdatos_cmd {
namespace {

// A subcommand: its name on the command line, the options it takes (those
// in `con_valor` followed by a value, with the message for a value left
// out), how many arguments it takes and the message for another number of
// them, the one taken when its single argument is left out (none: it must
// be given), its usage line (after "bdatos "), its lines of --help, and its
// entry. The messages are translated where they are used.
struct Orden {
  const char* nombre;
  std::set<std::string> opciones;
  std::map<std::string, std::string> con_valor;
  size_t ficheros;
  const char* cuantos;  // a format: %s is the subcommand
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
     N_("%s takes one file"),
     nullptr,
     N_("info FILE"),
     N_("  info FILE      the header: version, record size, live and total slots,\n"
        "                 and which book the file holds\n"),
     Info},
    {"check",
     {},
     {},
     1,
     N_("%s takes one file"),
     nullptr,
     N_("check FILE"),
     N_("  check FILE     every rule of the format; says what is wrong. Never writes.\n"),
     Check},
    {"export",
     {"--compras", "--raw", "--xlsx"},
     {{"-o", N_("option -o needs a file")}},
     1,
     N_("%s takes one file"),
     nullptr,
     N_("export [--compras] [--raw] [--xlsx] [-o OUT] FILE"),
     N_("  export FILE    the records as CSV (RFC 4180, UTF-8) on the standard output,\n"
        "                 in the book's order; --compras: one row per member purchase;\n"
        "                 a text that a spreadsheet would take for a formula is written\n"
        "                 after a ', unless --raw; -o: whole into OUT, as a workbook\n"
        "                 when its name ends in .xlsx or with --xlsx (texts as texts,\n"
        "                 the members' purchases as a second sheet)\n"),
     Export},
    {"compact",
     {},
     {},
     1,
     N_("%s takes one file"),
     nullptr,
     N_("compact FILE"),
     N_("  compact FILE   drops the free slots that deletions left; refuses a damaged\n"
        "                 file and a file another program has open\n"),
     Compact},
    {"informe",
     {},
     {{"--year", N_("option --year needs a year")},
      {"-o", N_("option -o needs a file")},
      {"--moneda", N_("option --moneda needs a sign")}},
     1,
     N_("%s takes at most one folder"),
     ".",
     N_("informe [FOLDER] [--year YY] [--moneda SIGN] [-o FILE]"),
     N_("  informe        the year's books of FOLDER (default: the current folder) as one\n"
        "                 HTML page with charts and tables, in Spanish: members'\n"
        "                 purchases, expenses, their balance, the price list, beside\n"
        "                 last year's where its books are there; on the standard\n"
        "                 output, or whole into FILE with -o; --year: the working\n"
        "                 year's two digits (default: the current year's); --moneda:\n"
        "                 the sign written after amounts (default: none, \"unidades\")\n"),
     Informe},
    {"import",
     {"--replace", "--append"},
     {{"--compras", N_("option --compras needs a file")},
      {"--sep", N_("option --sep needs a separator")}},
     2,
     N_("%s takes 2 files"),
     nullptr,
     N_("import [--replace | --append] [--sep SEP] [--compras PURCHASES] BOOK FILE"),
     N_("  import BOOK FILE\n"
        "                 the rows of a CSV file (as export or a spreadsheet writes it:\n"
        "                 comma, semicolon or tab, UTF-8 or Windows-1252) or of a\n"
        "                 workbook's first sheet (.xlsx) into the book, all or nothing:\n"
        "                 a new book is created; an existing one is replaced with\n"
        "                 --replace or has the rows added at its end with --append;\n"
        "                 --sep: the separator, , ; or tab (default: the header's);\n"
        "                 --compras: the members' purchases, as export --compras writes\n"
        "                 (a members workbook holds them as its second sheet)\n"),
     Import},
    {"copias",
     {},
     {},
     1,
     N_("%s takes at most one folder"),
     ".",
     N_("copias [FOLDER]"),
     N_("  copias         the copies kept in FOLDER/copias (default: the current folder)\n"
        "                 before each change of a book: book, date and time, records,\n"
        "                 bytes, and whether check finds the copy sound\n"),
     Copias},
    {"restaura",
     {},
     {},
     2,
     N_("%s takes 2 files"),
     ".",
     N_("restaura COPY | restaura ARCHIVE [FOLDER]"),
     N_("  restaura COPY  puts a copy from copias/ back in its book's place, the book as\n"
        "                 it stands kept as a copy first; refuses a damaged copy, a copy\n"
        "                 of another book and a book another program has open\n"
        "  restaura ARCHIVE [FOLDER]\n"
        "                 every book of an archive that copia wrote, into FOLDER (default:\n"
        "                 the current folder); every book is checked (length, SHA-256,\n"
        "                 check) before anything changes\n"),
     Restaura},
    {"copia",
     {},
     {{"-o", N_("option -o needs a file")}},
     1,
     N_("%s takes at most one folder"),
     ".",
     N_("copia [FOLDER] -o FILE"),
     N_("  copia -o FILE  every book of FOLDER (default: the current folder), of every\n"
        "                 year, into one compressed tar FILE with a manifest of lengths,\n"
        "                 record counts and SHA-256 sums; each book read under its lock\n"),
     Copia},
    {"repara",
     {},
     {},
     1,
     N_("%s takes one file"),
     nullptr,
     N_("repara BOOK"),
     N_("  repara BOOK    mends a book that check calls damaged: keeps every live record\n"
        "                 that can still be read, in its order, brings back none deleted;\n"
        "                 a copy is kept first; a sound book is left as it is\n"),
     Repara},
};

const char kAyudaAntes[] =
    N_("Looks into the record files of torvenia's books (Socios.NNN, Articulo.dbf,\n"
       "GastosI.NNN) without the program.\n");

const char kAyudaDespues[] =
    N_("A mistake made today is undone by putting the morning's copy back: bdatos\n"
       "copias lists the copies, bdatos restaura COPY puts one back. Keep the folder\n"
       "safe off the machine with bdatos copia -o FILE (to a USB stick); a damaged\n"
       "book: restore a sound copy, or bdatos repara BOOK.\n"
       "\n"
       "Exit status: 0 done (check: the file is sound), 1 the file is damaged, is not\n"
       "a book, or is in use, 2 wrong arguments or the file cannot be read or written.\n"
       "See bdatos(1).\n");

// The usage: a line for each subcommand, then --help and --version, the
// lines after the first under it.
std::string LineasUso() {
  // TRANSLATORS: the start of the usage; the next lines are indented to its width.
  const std::string uso = _("usage: ");
  size_t ancho = 0;  // in characters: the bytes that do not continue one in UTF-8
  for (unsigned char c : uso) ancho += (c & 0xC0) != 0x80;
  const std::string sangria(ancho, ' ');
  std::string s;
  for (const Orden& o : kOrdenes) s += (s.empty() ? uso : sangria) + "bdatos " + _(o.uso) + "\n";
  return s + sangria + "bdatos --help | --version\n";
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
  idioma::Inicia();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(LineasUso().c_str(), stdout);
    std::fputs("\n", stdout);
    std::fputs(_(kAyudaAntes), stdout);
    std::fputs("\n", stdout);
    for (const Orden& o : kOrdenes) std::fputs(_(o.ayuda), stdout);
    std::fputs("\n", stdout);
    std::fputs(_(kAyudaDespues), stdout);
    return Salida(kBien);
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("bdatos (torvenia) %s\n", TORVENIA_VERSION);
    return Salida(kBien);
  }
  if (args.empty()) return UsoMal(_("no command given"));

  const std::string orden = args[0];
  const Orden* fila = BuscaOrden(orden);
  Opciones dadas;
  Ficheros ficheros;
  bool opciones = true;
  for (size_t i = 1; i < args.size(); ++i) {
    if (opciones && args[i] == "--") {
      opciones = false;
    } else if (opciones && fila && fila->con_valor.contains(args[i])) {
      if (i + 1 == args.size()) return UsoMal(_(fila->con_valor.at(args[i]).c_str()));
      dadas[args[i]] = args[i + 1];
      ++i;
    } else if (opciones && fila && fila->opciones.contains(args[i])) {
      dadas[args[i]] = "";
    } else if (opciones && args[i].size() > 1 && args[i][0] == '-') {
      return UsoMal(idioma::Txt(_("unknown option %s"), args[i].c_str()));
    } else {
      ficheros.push_back(args[i]);
    }
  }
  if (!fila) return UsoMal(idioma::Txt(_("unknown command %s"), orden.c_str()));
  // The default stands for the last argument when it is left out.
  if (ficheros.size() + 1 == fila->ficheros && fila->por_defecto)
    ficheros.push_back(fila->por_defecto);
  if (ficheros.size() != fila->ficheros) {
    return UsoMal(idioma::Txt(_(fila->cuantos), orden.c_str()));
  }
  return fila->entrada(ficheros, dadas);
}
