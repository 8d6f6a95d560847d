// bdatos import, run as the built binary in a fresh folder: books created,
// replaced and appended to from CSV files, every fault told with its place
// and the book left untouched, and the round trip through export.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "bdatos_import_nuevo.h"
#include "dos/archivo.h"
#include "fallos_archivo.h"
#include "herramienta.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "support.h"

using namespace testing_support;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

// Writes the text byte for byte, with no conversion of line ends or encoding, so a test decides
// exactly what the import reads.
void Escribe(const std::string& path, const std::string& texto) {
  WriteFile(path, Bytes(texto.begin(), texto.end()));
}

// Ends each line, the last one too, with CR LF as export does. The result can therefore serve both
// as input and as the expected output.
std::string Csv(const std::vector<std::string>& lineas) {
  std::string s;
  for (const std::string& l : lineas) s += l + "\r\n";
  return s;
}

// Takes bytes already in code page 437 and does no conversion. A text of N bytes or more fills the
// field and leaves no terminator; what does not fit is cut.
template <size_t N>
void Pon(dos::Texto437<N>& campo, const char* cp437) {
  // Clearing first makes the bytes after the text zero, which matters where records are compared
  // byte by byte.
  std::memset(campo.Bytes(), 0, N);
  std::memcpy(campo.Bytes(), cp437, std::min(N, std::strlen(cp437)));
}

// The second price is one less than the first, so swapped columns would show: Art("A2", 102)
// exports as A2,102,E-3,101.
INFO_ARTICULOS Art(const char* nombre, int32_t precio) {
  INFO_ARTICULOS a{};
  Pon(a.Articulo, nombre);
  a.Precio = precio;
  Pon(a.Ubicacion, "E-3");
  a.PrecioArt = precio - 1;
  return a;
}

// A price list of `n` articles named A0, A1, ... with `libres` free slots
// left by deletions.
void Lista(const char* fichero, int n, int libres = 0) {
  BDatos b;
  ASSERT_EQ(b.AbrirReg(fichero, sizeof(INFO_ARTICULOS)), 0);
  // Inserts n + libres articles and then deletes from the front. With n = 3 and libres = 2 it
  // writes A0 to A4, and deleting record 0 twice leaves A2, A3 and A4. A failed ASSERT leaves only
  // this helper, not the test that called it.
  for (int i = 0; i < n + libres; ++i) {
    const INFO_ARTICULOS a = Art(("A" + std::to_string(i)).c_str(), 100 + i);
    ASSERT_EQ(b.InsReg(&a, b.Registros(), 1), 0);
  }
  for (int i = 0; i < libres; ++i) ASSERT_EQ(b.DelReg(0), 0);
  // The book has to be released here, because the binary refuses one that another program holds
  // open.
  b.CerrarReg();
}

// The book's bytes and modification time, and no temporary file beside it.
struct Huella {
  Bytes bytes;
  // Catches a book rewritten with the very same bytes, which comparing contents alone would miss.
  fs::file_time_type cuando;
  explicit Huella(const std::string& f) : bytes(ReadFile(f)), cuando(fs::last_write_time(f)) {}
  bool operator==(const Huella&) const = default;
};

class Importa : public InTempDir {};

// The columns in the order export writes them, so they can head an input and the expected output
// alike.
const std::string kCabPrecios = "Articulo,Precio,Ubicacion,PrecioArt";
const std::string kCabSocios = "NSocio,Nombre,Apellido,Direccion,Num,Piso,NCompras,Total";
const std::string kCabCompras = "NSocio,Fecha,Cantidad";
const std::string kCabGastos = "Fecha,Articulo,Proveedor,Precio,Cantidades,Total";

// ----------------------------------------------------------------- modes

TEST_F(Importa, CreatesANewBookOfTheKindItsNameTellsWhichExportGivesBack) {
  // One case for each kind of book. The CSV is already in export's own form, so what comes back
  // must equal what went in, byte for byte.
  struct Caso {
    const char* libro;
    std::string csv;
    std::string compras;  // for the members: --compras
    const char* dice;
  };
  // The name alone tells the kind of book, in either case of letters. The rows hold what could be
  // lost on the way: doubled quotes, commas inside a field, accents, negative numbers, an empty
  // date, and a total of 2000000 x 30000 = 60000000000, which is beyond 32 bits.
  const Caso casos[] = {
      {"Articulo.dbf",
       Csv({kCabPrecios, "\"Aceite \"\"virgen\"\", 1 l\",1200,Almacén,1000", "Mañana,-50,,0"}), "",
       "Articulo.dbf: created: 2 records\n"},
      {"GastosI.096",
       Csv({kCabGastos, "1996-02-29,Azúcar,4,250,3,750", ",Sin fecha,1,1,1,1",
            "1995-12-31,Año pasado,20000,2000000,30000,60000000000"}),
       "", "GastosI.096: created: 3 records\n"},
      {"socios.096",
       Csv({kCabSocios, "12,José,Núñez,\"Calle Mayor, 7\",7,2ºB,3,1300",
            "7,María,Peña,C/ Río,1,Bajo,1,0"}),
       Csv({kCabCompras, "12,05-03,1500", "12,,0", "12,29-02,-200", "7,,0"}),
       "socios.096: created: 2 records; 4 purchases imported\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.libro);
    Escribe("libro.csv", c.csv);
    std::vector<std::string> args{"import", c.libro, "libro.csv"};
    if (!c.compras.empty()) {
      Escribe("compras.csv", c.compras);
      // Inserting at position 1 puts the option and its file right after the command, ahead of the
      // book and the CSV.
      args.insert(args.begin() + 1, {"--compras", "compras.csv"});
    }
    const Salida s = Bdatos(args);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, c.dice);
    EXPECT_EQ(s.err, "");
    EXPECT_EQ(Bdatos({"check", c.libro}).status, 0);
    EXPECT_EQ(Bdatos({"export", c.libro}).out, c.csv);
    if (!c.compras.empty()) {
      EXPECT_EQ(Bdatos({"export", "--compras", c.libro}).out, c.compras);
    }
    // The book is written under this temporary name first; it must be gone after a success.
    EXPECT_FALSE(fs::exists(std::string(c.libro) + ".new"));
  }
  // The program's record file library opens what was written.
  BDatos b;
  ASSERT_EQ(b.AbrirReg("socios.096", sizeof(INFO_SOCIOS)), 0);
  INFO_SOCIOS s;
  ASSERT_EQ(b.LeeReg(&s, 0), 0);
  // The unary plus hands EXPECT_EQ a value instead of a reference to the field itself.
  EXPECT_EQ(+s.NCompras, 3);
  // Purchases keep the order of their rows, so the third row of member 12 is entry 2. Its date,
  // 29-02, is accepted because the extension .096 makes the year 1996, a leap year.
  EXPECT_EQ(+s.CSocios[2].dia, 29);
  EXPECT_EQ(+s.CSocios[2].Cantidad, -200);
  EXPECT_EQ(+s.CSocios[3].mes, 0);
  ASSERT_EQ(b.LeeReg(&s, 1), 0);
  EXPECT_EQ(+s.NCompras, 1);  // no purchase: one blank entry, as the screen makes it
}

TEST_F(Importa, ReadsColumnsInAnyOrderLfLinesAByteOrderMarkAndNoComputedColumns) {
  // Columns are found by name, not by place. The empty line is skipped, "+7" is read as 7, and the
  // last row counts although no line break ends it. Export then gives the rows back in its own
  // form.
  Escribe("p.csv",
          "\xEF\xBB\xBFPrecioArt,Ubicacion,Articulo,Precio\n9,E-3,Pan,10\n\n8,,\"Sal, gorda\",+7");
  const Salida s = Bdatos({"import", "Articulo.dbf", "p.csv"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(Bdatos({"export", "Articulo.dbf"}).out,
            Csv({kCabPrecios, "Pan,10,E-3,9", "\"Sal, gorda\",7,,8"}));
  // NCompras and Total are computed columns and may be left out. With no purchases given, the
  // member gets one blank entry, hence 1 and 0 in the export.
  Escribe("s.csv", "NSocio,Nombre,Apellido,Direccion,Num,Piso\n3,Ana,,,0,\n");
  ASSERT_EQ(Bdatos({"import", "Socios.095", "s.csv"}).status, 0);
  EXPECT_EQ(Bdatos({"export", "Socios.095"}).out, Csv({kCabSocios, "3,Ana,,,0,,1,0"}));
}

TEST_F(Importa, AnExistingBookIsReplacedOrAppendedToOnlyWhenAsked) {
  // Kept to show that the two calls refused with status 2 touch neither the contents nor the time
  // of the book.
  Lista("Articulo.dbf", 3, 2);  // A2, A3, A4 live, two free slots
  const Huella antes("Articulo.dbf");
  Escribe("p.csv", Csv({kCabPrecios, "Nuevo,5,,4", "Otro,6,,5"}));

  Salida s = Bdatos({"import", "Articulo.dbf", "p.csv"});
  EXPECT_EQ(s.status, 2);
  EXPECT_NE(s.err.find("Articulo.dbf exists: --replace replaces it, --append adds"),
            std::string::npos)
      << s.err;
  s = Bdatos({"import", "--replace", "--append", "Articulo.dbf", "p.csv"});
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(Huella("Articulo.dbf"), antes);

  // The name is matched without regard to case: the existing Articulo.dbf is extended, and the
  // message uses the name it has on disk.
  s = Bdatos({"import", "--append", "articulo.DBF", "p.csv"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, "Articulo.dbf: 2 records appended after its 3: 5 in all\n");
  EXPECT_EQ(Bdatos({"export", "Articulo.dbf"}).out,
            Csv({kCabPrecios, "A2,102,E-3,101", "A3,103,E-3,102", "A4,104,E-3,103", "Nuevo,5,,4",
                 "Otro,6,,5"}));
  // Appending also drops the free slots: 3 live records and 2 new ones end up in exactly 5 slots.
  EXPECT_EQ(Bdatos({"check", "Articulo.dbf"}).out,
            "Articulo.dbf: sound: 5 records in 5 slots (price list)\n");

  s = Bdatos({"import", "--replace", "Articulo.dbf", "p.csv"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, "Articulo.dbf: replaced: 2 records (it held 5)\n");
  EXPECT_EQ(Bdatos({"export", "Articulo.dbf"}).out, Contenido("p.csv"));
  // The file ends where slot 2 would begin, so nothing of the five older records is left behind
  // the two new ones.
  EXPECT_EQ(fs::file_size("Articulo.dbf"), uintmax_t(libro::PosSlot(sizeof(INFO_ARTICULOS), 2)));
}

TEST_F(Importa, AReplacedOrAppendedBookKeepsItsPermissions) {
  Lista("Articulo.dbf", 3, 0);
  Escribe("p.csv", Csv({kCabPrecios, "Nuevo,5,,4"}));
  for (const char* modo : {"--replace", "--append"}) {
    // Set again in each round, because the second mode works on the file the first one produced. A
    // new file made under a usual umask would be readable by others, so the narrow mode shows that
    // the old permissions were carried over.
    ASSERT_EQ(::chmod("Articulo.dbf", 0600), 0);
    const Salida s = Bdatos({"import", modo, "Articulo.dbf", "p.csv"});
    ASSERT_EQ(s.status, 0) << modo << ": " << s.err;
    EXPECT_EQ(fs::status("Articulo.dbf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write)
        << modo;
  }
}

TEST_F(Importa, MembersAppendedKeepTheRegisterAndTheirOwnPurchases) {
  // The register states 2 purchases adding up to 30, and the purchases' file has to agree: 10 +
  // 20.
  Escribe("s.csv", Csv({kCabSocios, "1,Ana,Gil,,0,,2,30"}));
  Escribe("c.csv", Csv({kCabCompras, "1,01-01,10", "1,02-01,20"}));
  ASSERT_EQ(Bdatos({"import", "--compras", "c.csv", "Socios.096", "s.csv"}).status, 0);
  // A second member 1: the rows of the purchases' file are the new member's.
  Escribe("s2.csv", Csv({kCabSocios, "1,Luis,Ruiz,,0,,1,5", "2,Eva,Sanz,,0,,1,0"}));
  // Eva has no row here although her NCompras is 1: that stands for the single blank entry. The
  // message therefore counts 1 imported purchase, while the export also shows the blank one as
  // "2,,0".
  Escribe("c2.csv", Csv({kCabCompras, "1,03-03,5"}));
  const Salida s = Bdatos({"import", "--append", "--compras", "c2.csv", "Socios.096", "s2.csv"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, "Socios.096: 2 records appended after its 1: 3 in all; 1 purchases imported\n");
  EXPECT_EQ(Bdatos({"export", "Socios.096"}).out,
            Csv({kCabSocios, "1,Ana,Gil,,0,,2,30", "1,Luis,Ruiz,,0,,1,5", "2,Eva,Sanz,,0,,1,0"}));
  EXPECT_EQ(Bdatos({"export", "--compras", "Socios.096"}).out,
            Csv({kCabCompras, "1,01-01,10", "1,02-01,20", "1,03-03,5", "2,,0"}));
}

TEST_F(Importa, WrongArgumentsAreStatus2AndCreateNothing) {
  Escribe("p.csv", Csv({kCabPrecios, "Pan,1,,1"}));
  Lista("Articulo.dbf", 1);
  struct Caso {
    std::vector<std::string> args;
    const char* dice;
  };
  // Covers names that tell no kind of book (Socios.95 lacks the three-digit extension), missing
  // files or values, --compras given for a book without members, and inputs that cannot be read as
  // files.
  const Caso casos[] = {
      {{"import", "Precios.dbf", "p.csv"}, "a new book's name tells which it is"},
      {{"import", "Socios.95", "p.csv"}, "a new book's name tells which it is"},
      {{"import", "Articulo.dbf"}, "import takes 2 files"},
      {{"import", "--compras"}, "option --compras needs a file"},
      {{"import", "--replace", "--compras", "p.csv", "Articulo.dbf", "p.csv"},
       "--compras needs a members register, this is the price list"},
      {{"import", "Socios.095", "falta.csv"}, "falta.csv: No such file or directory"},
      {{"import", "--replace", "Articulo.dbf", "."}, ".: is not a regular file"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.args.back());
    const Salida s = Bdatos(c.args);
    EXPECT_EQ(s.status, 2);
    EXPECT_NE(s.err.find(c.dice), std::string::npos) << s.err;
    EXPECT_EQ(s.out, "");
  }
  // Socios.095 is a valid name whose CSV is missing, so this also shows that no book is started
  // before its input can be read.
  EXPECT_FALSE(fs::exists("Precios.dbf"));
  EXPECT_FALSE(fs::exists("Socios.95"));
  EXPECT_FALSE(fs::exists("Socios.095"));
}

// ---------------------------------------------------------------- faults

// A bad input: the book it goes to (which exists), its CSV and purchases
// files, and the lines expected on stderr.
struct Mal {
  const char* nombre;
  const char* libro;
  std::string csv;
  // Left empty when the case runs without --compras.
  std::string compras;
  // Must list each fault of the case, because the test takes the expected total from the number of
  // lines here.
  std::vector<std::string> dice;
};

// The years a two-digit year stands for this year, as export reads them.
std::string Ventana() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // In 2026 this is 26: the window starts at 1900 + 26 + 11 = 1937 and ends at 2036, a hundred
  // years in all.
  const int ahora = (tm.tm_year + 1900) % 100;
  // Once the window would reach year 99 of this century, no two-digit year is left for the last
  // one. With 88 it is 1999..2098; from 89 on it is 2000..2099.
  const int desde = ahora + 10 >= 99 ? 2000 : 1900 + ahora + 11;
  return std::to_string(desde) + ".." + std::to_string(2000 + std::min(99, ahora + 10));
}

// Used to fill a field to its limit or one past it: 46 characters are accepted for Articulo, while
// 16 are one too many for Ubicacion.
std::string Largo(size_t n) { return std::string(n, 'x'); }

std::string Compras241() {
  std::string s = kCabCompras + "\r\n";
  for (int i = 0; i < 241; ++i) s += "1,01-01,1\r\n";
  return s;
}

// Built at start-up from the header strings and helpers above, so it has to stay below those
// strings: objects of one source file are initialised in the order they are defined. Several cases
// hold more than one fault to show that reading goes on after the first.
const Mal kMales[] = {
    {"outside code page 437",
     "Articulo.dbf",
     Csv({kCabPrecios, "Pan,1,,1", "Café €,1,,1"}),
     "",
     {"p.csv:3: column Articulo: the character U+20AC \"€\" is not in code page 437"}},
    {"a tab",
     "Articulo.dbf",
     Csv({kCabPrecios, "Pan,1,a\tb,1"}),
     "",
     {"p.csv:2: column Ubicacion: the character U+0009 (tab) is not in code page 437"}},
    {"not UTF-8",
     "Articulo.dbf",
     Csv({kCabPrecios, "Caf\xE9,1,,1"}),
     "",
     {"p.csv:2: column Articulo: not UTF-8 (byte 0xE9 at byte 4 of the cell)"}},
    {"too long for its field",
     "Articulo.dbf",
     Csv({kCabPrecios, Largo(46) + ",1," + Largo(16) + ",1"}),
     "",
     {"p.csv:2: column Ubicacion: 16 characters; the field holds 15"}},
    {"a number out of range",
     "Articulo.dbf",
     Csv({kCabPrecios, "Pan,2147483648,,1"}),
     "",
     {"p.csv:2: column Precio: 2147483648 is outside -2147483648..2147483647"}},
    {"not a number",
     "Articulo.dbf",
     Csv({kCabPrecios, "Pan,\"12,50\",,1", "Sal,7,, 1"}),
     "",
     {"p.csv:2: column Precio: \"12,50\" is not a whole number",
      "p.csv:3: column PrecioArt: \" 1\" is not a whole number"}},
    {"a 16-bit number out of range",
     "GastosI.095",
     Csv({kCabGastos, "1995-01-02,Harina,32768,1,1,1"}),
     "",
     {"p.csv:2: column Proveedor: 32768 is outside -32768..32767"}},
    {"a date that does not exist",
     "GastosI.095",
     Csv({kCabGastos, "1995-02-29,Harina,1,1,1,1", "1995-13-01,Sal,1,1,1,1", "2.3.95,Sal,1,1,1,1"}),
     "",
     {"p.csv:2: column Fecha: \"1995-02-29\" is not a date that exists",
      "p.csv:3: column Fecha: \"1995-13-01\" is not a date that exists",
      "p.csv:4: column Fecha: \"2.3.95\" is not a date of the form yyyy-mm-dd"}},
    {"a year two digits cannot hold",
     "GastosI.095",
     Csv({kCabGastos, "1850-01-01,Sal,1,1,1,1"}),
     "",
     {"p.csv:2: column Fecha: \"1850-01-01\": the book keeps the year in two digits, which "
      "stand for " +
      Ventana()}},
    {"a computed total that is wrong",
     "GastosI.095",
     Csv({kCabGastos, "1995-01-02,Sal,1,3,4,13"}),
     "",
     {"p.csv:2: column Total: 13 is not Precio times Cantidades, 12"}},
    {"a purchase date that does not exist in the book's year",
     "Socios.095",
     Csv({kCabSocios, "1,Ana,,,0,,1,1"}),
     Csv({kCabCompras, "1,29-02,1"}),
     {"c.csv:2: column Fecha: \"29-02\" is not a date that exists in 1995"}},
    {"a purchase for an unknown member",
     "Socios.095",
     Csv({kCabSocios, "1,Ana,,,0,,1,1"}),
     Csv({kCabCompras, "1,01-01,1", "8,02-01,1"}),
     {"c.csv:3: column NSocio: no member has the number 8 in p.csv"}},
    {"a 241st purchase for one member",
     "Socios.095",
     Csv({"NSocio,Nombre,Apellido,Direccion,Num,Piso", "1,Ana,,,0,"}),
     Compras241(),
     {"c.csv:242: column NSocio: a 241st purchase for member 1; a member holds 240"}},
    {"computed columns that do not match the purchases",
     "Socios.095",
     Csv({kCabSocios, "1,Ana,,,0,,2,5", "2,Luis,,,0,,1,0"}),
     Csv({kCabCompras, "1,01-01,2", "1,02-01,2"}),
     {"p.csv:2: column Total: 5, but the member's purchases add up to 4"}},
    {"purchases in the register but no --compras",
     "Socios.095",
     Csv({kCabSocios, "1,Ana,,,0,,2,5"}),
     "",
     {"p.csv:2: column NCompras: 2, but without --compras the member has no purchases",
      "p.csv:2: column Total: 5, but the member's purchases add up to 0"}},
    {"a shared number without NCompras",
     "Socios.095",
     Csv({"NSocio,Nombre,Apellido,Direccion,Num,Piso", "0,,,,0,", "0,,,,0,"}),
     Csv({kCabCompras, "0,01-01,1", "0,02-01,1"}),
     {"c.csv:2: column NSocio: 2 members have the number 0: without their NCompras column, p.csv "
      "cannot tell their purchases apart"}},
    {"a missing column",
     "Articulo.dbf",
     Csv({"Articulo,Ubicacion,PrecioArt", "Pan,,1"}),
     "",
     {"p.csv:1: column Precio: missing"}},
    {"an unknown column and one given twice",
     "Articulo.dbf",
     Csv({kCabPrecios + ",Nota,Precio", "Pan,1,,1,x,2"}),
     "",
     {"p.csv:1: column Nota: not a column of the price list (Articulo, Precio, Ubicacion, "
      "PrecioArt)",
      "p.csv:1: column Precio: given twice"}},
    {"an empty file",
     "Articulo.dbf",
     "",
     "",
     {"p.csv:1: column Articulo: missing: the file is empty",
      "p.csv:1: column Precio: missing: the file is empty",
      "p.csv:1: column Ubicacion: missing: the file is empty",
      "p.csv:1: column PrecioArt: missing: the file is empty"}},
    {"rows of too few and too many fields",
     "Articulo.dbf",
     Csv({kCabPrecios, "Pan,1", "Sal,1,,1,9"}),
     "",
     {"p.csv:2: column Ubicacion: missing: the row has 2 fields, the header 4",
      "p.csv:3: column 5: a field beyond the header's 4 columns"}},
    // The line told is the one the record starts on: the quoted line break
    // of line 2, which no text can hold, makes the next record start on
    // line 4.
    {"malformed quotes",
     "Articulo.dbf",
     Csv({kCabPrecios, "\"Dos", "lineas\",1,,1", "Pan\"o,1,,1", "\"Sal\" gorda,1,,1",
          "Miel,1,\"sin cerrar,1", "Leche,1,,1"}),
     "",
     {"p.csv:2: column Articulo: the character U+000D (carriage return) is not in code page 437",
      "p.csv:4: column Articulo: a quote inside a field that does not start with one",
      "p.csv:5: column Articulo: text after the closing quote",
      "p.csv:6: column Ubicacion: the quote opened on line 6 is never closed"}},
};

// Runs each case with --replace against a book that exists, so that a fault let through would show
// as a changed file.
TEST_F(Importa, EachBadInputIsToldWithItsPlaceAndLeavesTheBookUntouched) {
  Lista("Articulo.dbf", 2);
  {
    BDatos b;
    ASSERT_EQ(b.AbrirReg("Socios.095", sizeof(INFO_SOCIOS)), 0);
    INFO_SOCIOS s{};
    // A member without purchases is stored with one blank entry, so the count is 1 and the entry
    // stays zero.
    s.NCompras = 1;
    ASSERT_EQ(b.InsReg(&s, 0, 1), 0);
    // Opening a second name on the same object makes an empty expenses book. The block then ends
    // the object's life, which releases the books before the binary needs them.
    ASSERT_EQ(b.AbrirReg("GastosI.095", sizeof(INFO_PRECIOS)), 0);
  }
  for (const Mal& m : kMales) {
    SCOPED_TRACE(m.nombre);
    // Taken afresh for each case, since the cases work on three different books.
    const Huella antes(m.libro);
    Escribe("p.csv", m.csv);
    std::vector<std::string> args{"import", "--replace", m.libro, "p.csv"};
    if (!m.compras.empty()) {
      Escribe("c.csv", m.compras);
      args.insert(args.begin() + 1, {"--compras", "c.csv"});
    }
    const Salida s = Bdatos(args);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out, "");
    // The line break is part of what is looked for, so text added at the end of a message would
    // fail. The order of the lines is not checked.
    for (const std::string& linea : m.dice)
      EXPECT_NE(s.err.find(linea + "\n"), std::string::npos) << linea << "\nin\n" << s.err;
    // The total closes the gap left by searching for single lines: an extra fault that no line
    // expects would change this number.
    const std::string fin = std::string(m.libro) +
                            ": nothing imported: " + std::to_string(m.dice.size()) +
                            (m.dice.size() == 1 ? " fault" : " faults") + " in the CSV\n";
    EXPECT_NE(s.err.find(fin), std::string::npos) << s.err;
    EXPECT_EQ(Huella(m.libro), antes);
    EXPECT_FALSE(fs::exists(std::string(m.libro) + ".new"));
  }
}

TEST_F(Importa, AtMostTwentyFaultsAreListedThenHowManyMore) {
  std::string csv = kCabPrecios + "\r\n";
  for (int i = 0; i < 25; ++i) csv += "Pan,uno,,1\r\n";
  Escribe("p.csv", csv);
  const Salida s = Bdatos({"import", "Articulo.dbf", "p.csv"});
  EXPECT_EQ(s.status, 1);
  std::string esperado;
  for (int i = 0; i < 20; ++i)
    esperado +=
        "p.csv:" + std::to_string(i + 2) + ": column Precio: \"uno\" is not a whole number\n";
  esperado += "... and 5 more\nbdatos: Articulo.dbf: nothing imported: 25 faults in the CSV\n";
  // Compared whole, so that neither a 21st fault nor any other line can slip in.
  EXPECT_EQ(s.err, esperado);
  EXPECT_FALSE(fs::exists("Articulo.dbf"));
  EXPECT_FALSE(fs::exists("Articulo.dbf.new"));
}

TEST_F(Importa, ABookAnotherProgramHasOpenIsRefused) {
  Lista("Articulo.dbf", 2);
  const Huella antes("Articulo.dbf");
  Escribe("p.csv", Csv({kCabPrecios, "Pan,1,,1"}));
  {
    // Holds the book while the binary runs. When the block ends it is released, and the same
    // command then succeeds, which shows that the open book was the only obstacle.
    BDatos abierto;
    ASSERT_EQ(abierto.AbrirReg("Articulo.dbf", sizeof(INFO_ARTICULOS)), 0);
    const Salida s = Bdatos({"import", "--replace", "Articulo.dbf", "p.csv"});
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.err.find("Articulo.dbf: another program has the file open"), std::string::npos)
        << s.err;
    EXPECT_EQ(Huella("Articulo.dbf"), antes);
    EXPECT_FALSE(fs::exists("Articulo.dbf.new"));
  }
  EXPECT_EQ(Bdatos({"import", "--replace", "Articulo.dbf", "p.csv"}).status, 0);
}

// Another program writing <book>.new (a creation under way) keeps it.
TEST_F(Importa, ABookAnotherProgramIsWritingUnderItsTemporaryNameIsRefused) {
  Escribe("p.csv", Csv({kCabPrecios, "Pan,1,,1"}));
  Escribe("Articulo.dbf.new", "a creation under way");
  // O_CLOEXEC closes the descriptor in programs started from here, so the lock is held by the test
  // alone.
  const int fd = ::open("Articulo.dbf.new", O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // LOCK_NB makes the test fail at once, instead of hanging, if something else has the lock.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const Salida s = Bdatos({"import", "Articulo.dbf", "p.csv"});
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("Articulo.dbf.new: another program is writing it"), std::string::npos)
      << s.err;
  EXPECT_FALSE(fs::exists("Articulo.dbf"));
  // The contents must survive too: opening the temporary file must not empty it before the lock is
  // known to be free.
  EXPECT_EQ(Contenido("Articulo.dbf.new"), "a creation under way");
  // Closing the descriptor gives up the lock but leaves the file in the folder, as a program that
  // died would.
  ASSERT_EQ(::close(fd), 0);
  // Left behind by a program that is gone: taken over.
  EXPECT_EQ(Bdatos({"import", "Articulo.dbf", "p.csv"}).status, 0);
  EXPECT_FALSE(fs::exists("Articulo.dbf.new"));
  EXPECT_EQ(Bdatos({"export", "Articulo.dbf"}).out, Contenido("p.csv"));
}

TEST_F(Importa, ADamagedBookIsNotReplaced) {
  Lista("Articulo.dbf", 2);
  Bytes b = ReadFile("Articulo.dbf");
  // Only the first byte of slot 1 is changed to the mark of a free slot. The rest of the file
  // still counts it as a live record, and that contradiction is the damage.
  b[static_cast<size_t>(libro::PosSlot(sizeof(INFO_ARTICULOS), 1))] = libro::kLibre;
  WriteFile("Articulo.dbf", b);
  Escribe("p.csv", Csv({kCabPrecios, "Pan,1,,1"}));
  const Salida s = Bdatos({"import", "--replace", "Articulo.dbf", "p.csv"});
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("damaged"), std::string::npos) << s.err;
  // --replace would discard the old contents anyway, yet a damaged book is refused and left as it
  // is, so what it still holds is not lost.
  EXPECT_EQ(ReadFile("Articulo.dbf"), b);
}

// ------------------------------------------------------------ round trip

// export, import --replace and export again: the same CSV.
void IdaYVuelta(const std::string& libro, bool socios) {
  SCOPED_TRACE(libro);
  // The first export is both the input of the import and the text that the second export has to
  // match.
  const Salida ida = Bdatos({"export", libro});
  ASSERT_EQ(ida.status, 0) << ida.err;
  Escribe("ida.csv", ida.out);
  std::vector<std::string> args{"import", "--replace", libro, "ida.csv"};
  std::string compras;
  if (socios) {
    // The purchases must be read before the import replaces the book. They have to go in with the
    // register, because its NCompras and Total are checked against them.
    compras = Bdatos({"export", "--compras", libro}).out;
    Escribe("compras.csv", compras);
    args.insert(args.begin() + 1, {"--compras", "compras.csv"});
  }
  const Salida s = Bdatos(args);
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(Bdatos({"export", libro}).out, ida.out);
  if (socios) {
    EXPECT_EQ(Bdatos({"export", "--compras", libro}).out, compras);
  }
  EXPECT_EQ(Bdatos({"check", libro}).status, 0);
}

// Returns the live records of a book as raw bytes. Comparing these is stricter than comparing
// CSVs: it also shows differences the export does not print, such as bytes after the end of a
// text.
template <class R>
std::vector<Bytes> Registros(const std::string& f) {
  std::vector<Bytes> v;
  for (const R& r : libro::Vivos<R>(ReadFile(f))) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    v.emplace_back(p, p + sizeof r);
  }
  return v;
}

// The books `make demo` writes, of the current working year.
TEST_F(Importa, RoundTripOfEveryDemoBookGivesTheSameCsvAndTheSameRecords) {
  const std::string orden = "'" + Herramienta("torvenia-demo") + "' demo >/dev/null 2>&1";
  const int st = std::system(orden.c_str());
  // The status from system is encoded, so it has to be checked for a normal exit before the exit
  // code is taken from it.
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  fs::current_path("demo");
  std::vector<std::string> libros;
  // The names are gathered before any round trip, because IdaYVuelta writes its CSV files into
  // this same folder and they would otherwise be taken for books.
  for (const auto& e : fs::directory_iterator(".")) libros.push_back(e.path().filename().string());
  ASSERT_EQ(libros.size(), 4u);
  for (const std::string& f : libros) {
    const Bytes b = ReadFile(f);
    // The record size is read from the header next, so the file must at least hold a whole one.
    ASSERT_GE(b.size(), size_t{libro::kCabecera}) << f;
    // The kind comes from the record size stored in the book, not from its name; it decides the
    // record type to compare and whether purchases go along.
    switch (libro::QueLibro(libro::Lee32(&b[libro::kPosTamano]))) {
      case libro::Libro::kSocios: {
        const auto antes = Registros<INFO_SOCIOS>(f);
        ASSERT_GT(antes.size(), 200u) << f;
        IdaYVuelta(f, true);
        EXPECT_EQ(Registros<INFO_SOCIOS>(f), antes) << f;
        break;
      }
      case libro::Libro::kPrecios: {
        const auto antes = Registros<INFO_ARTICULOS>(f);
        ASSERT_EQ(antes.size(), 150u);
        IdaYVuelta(f, false);
        EXPECT_EQ(Registros<INFO_ARTICULOS>(f), antes);
        break;
      }
      case libro::Libro::kGastos: {
        const auto antes = Registros<INFO_PRECIOS>(f);
        ASSERT_EQ(antes.size(), 400u);
        IdaYVuelta(f, false);
        EXPECT_EQ(Registros<INFO_PRECIOS>(f), antes);
        break;
      }
      default:
        ADD_FAILURE() << f << " is none of the books";
    }
  }
}

// Texts the export guards, fields filled to their last byte, members that
// share a number, and a book with free slots: the CSV still comes back.
TEST_F(Importa, RoundTripHoldsForGuardedTextsFullFieldsAndSharedNumbers) {
  {
    BDatos b;
    ASSERT_EQ(b.AbrirReg("Socios.096", sizeof(INFO_SOCIOS)), 0);
    // The first five begin with characters that the export guards or uses as its guard. The last
    // one holds bytes from the ends of code page 437 that plain text seldom has.
    const char* nombres[] = {"=1+2", "'citado", "-guion", "@arroba", "+34", "\x01\x7F\xFF"};
    for (const char* n : nombres) {
      INFO_SOCIOS s{};
      Pon(s.Nombre, n);
      std::memset(s.Direccion.Bytes(), '\xA4', sizeof s.Direccion);  // ñ to the last byte, no NUL
      // The members share the number 0, so the number cannot tell whose purchase a row is. The
      // rows are dealt out by NCompras instead: two to the first member, two to the next, and so
      // on.
      s.NCompras = 2;
      // Day, month and amount. 29 February exists here because the book is of 1996.
      s.CSocios[0] = {29, 2, 10};
      s.CSocios[1] = {1, 12, -3};
      ASSERT_EQ(b.InsReg(&s, b.Registros(), 1), 0);  // every member numbered 0
    }
    // Takes out "-guion", the third member, and leaves five members with ten purchases in a book
    // with a gap.
    ASSERT_EQ(b.DelReg(2), 0);  // a free slot
  }
  IdaYVuelta("Socios.096", true);
  // A text that already begins with the guard gets a second one, so that the import can take one
  // off and give back 'citado as it was.
  EXPECT_NE(Bdatos({"export", "Socios.096"}).out.find("0,''citado,"), std::string::npos);
}

// ------------------------------------------------------ the book's file

using bdatos_cmd::importa::EscribeLibro;
using bdatos_cmd::importa::Hecho;

const INFO_ARTICULOS kNuevos[] = {Art("Pan", 120), Art("Sal", 45)};

// Calls the writer inside the test's own process rather than through the binary, because the
// replaced system calls in dos::calls have effect only here.
Hecho EscribeNuevos(const std::string& libro, bool encima) {
  return EscribeLibro(libro, encima, libro::YourHeader{}, sizeof(INFO_ARTICULOS),
                      {{kNuevos, std::size(kNuevos)}});
}

// The names in the current folder.
std::vector<std::string> Nombres() {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(".")) v.push_back(e.path().filename().string());
  // A directory iterator promises no order, so the names are sorted to be comparable with a fixed
  // list.
  std::sort(v.begin(), v.end());
  return v;
}

struct PasoCase {
  const char* name;
  bool encima;  // over an existing book
  dos::Step paso;
  // The errno the step fails with. The value 0 goes with a write that takes no bytes and reports
  // no error.
  int error;
  int estado;
  const char* queja;
};
// GoogleTest calls this to show a parameter, so a failure names the case instead of dumping its
// bytes.
void PrintTo(const PasoCase& c, std::ostream* os) { *os << c.name; }

class EscribeLibroFalla : public InTempDir, public ::testing::WithParamInterface<PasoCase> {
 protected:
  void TearDown() override {
    // The table of calls is global, so it is restored here as well: a failed ASSERT can leave the
    // body before its own reset and would spoil the tests that follow.
    dos::calls = dos::kSystemCalls;
    InTempDir::TearDown();
  }
};

TEST_P(EscribeLibroFalla, FailedStepIsToldAndTheBookStaysAsItWas) {
  const PasoCase& c = GetParam();
  ASSERT_TRUE(fs::create_directory("ref"));
  // A run without failures, made in a folder of its own, gives the bytes a complete book should
  // have.
  ASSERT_TRUE(EscribeNuevos("ref/Articulo.dbf", false));
  const Bytes nuevo = ReadFile("ref/Articulo.dbf");
  ASSERT_EQ(std::ssize(nuevo), libro::PosSlot(sizeof(INFO_ARTICULOS), 2));
  // Removed so that the final listing shows only what the failing run leaves behind.
  fs::remove_all("ref");
  if (c.encima) Lista("Articulo.dbf", 3);
  const Bytes viejo = c.encima ? ReadFile("Articulo.dbf") : Bytes{};

  fallos_archivo::Falla(c.paso, c.error);
  const Hecho h = EscribeNuevos("Articulo.dbf", c.encima);
  // Restored before the checks, so that they do not run into the failing step themselves.
  dos::calls = dos::kSystemCalls;

  EXPECT_EQ(h.queja, c.queja);
  EXPECT_EQ(h.estado, c.estado);
  // Syncing the folder comes after the book has taken its name. The new book is therefore in place
  // although the result is an error, and the message says that it was imported.
  if (c.paso == dos::Step::kSyncDir) {
    EXPECT_EQ(ReadFile("Articulo.dbf"), nuevo);
  } else if (c.encima) {
    EXPECT_EQ(ReadFile("Articulo.dbf"), viejo);
  } else {
    EXPECT_FALSE(fs::exists("Articulo.dbf"));
  }
  // The book remains if it existed before or if the failure came after the naming; otherwise the
  // folder must be empty.
  const std::vector<std::string> queda = c.encima || c.paso == dos::Step::kSyncDir
                                             ? std::vector<std::string>{"Articulo.dbf"}
                                             : std::vector<std::string>{};
  EXPECT_EQ(Nombres(), queda);  // no temporary left
}

// One case for each step of the writing, in the order they happen, some on a new book and some
// over an existing one. A write that takes nothing is told as a full disk, having no errno of its
// own. The last argument turns the case's name into the test's name, hence the underscores in
// place of spaces.
INSTANTIATE_TEST_SUITE_P(
    Steps, EscribeLibroFalla,
    ::testing::Values(
        PasoCase{"create", false, dos::Step::kCreate, EACCES, bdatos_cmd::kUso,
                 "Articulo.dbf.new: cannot create: Permission denied"},
        PasoCase{"write", true, dos::Step::kWrite, EIO, bdatos_cmd::kUso,
                 "Articulo.dbf.new: cannot write: Input/output error"},
        PasoCase{"nothing_taken", false, dos::Step::kWrite, 0, bdatos_cmd::kUso,
                 "Articulo.dbf.new: cannot write: No space left on device"},
        PasoCase{"sync", true, dos::Step::kSync, EIO, bdatos_cmd::kUso,
                 "Articulo.dbf.new: cannot sync: Input/output error"},
        PasoCase{"rename", true, dos::Step::kName, EXDEV, bdatos_cmd::kUso,
                 "Articulo.dbf.new: cannot take the book's name: Invalid cross-device link"},
        PasoCase{"folder_sync", false, dos::Step::kSyncDir, EIO, bdatos_cmd::kUso,
                 "Articulo.dbf: imported, but its folder could not be synced: Input/output "
                 "error"}),
    [](const ::testing::TestParamInfo<PasoCase>& i) { return std::string(i.param.name); });

// Restores the system calls after each test, since one of them replaces link.
class EscribeLibroNuevo : public InTempDir {
 protected:
  void TearDown() override {
    dos::calls = dos::kSystemCalls;
    InTempDir::TearDown();
  }
};

// Another program creates the book while the import writes it: its file stays.
int EnlazaTrasOtro(const char* from, const char* to) {
  // The rival file is put under the book's name just before the real link is called. link fails
  // when the target exists, where a rename would silently replace it, so this is the last moment
  // at which a clash can be noticed.
  WriteFile(to, Bytes{'o', 't', 'r', 'o'});
  return dos::kSystemCalls.link(from, to);
}

TEST_F(EscribeLibroNuevo, ABookThatAppearedMeanwhileIsKept) {
  dos::calls.link = EnlazaTrasOtro;
  const Hecho h = EscribeNuevos("Articulo.dbf", false);
  dos::calls = dos::kSystemCalls;
  EXPECT_EQ(h.estado, bdatos_cmd::kDanado);
  EXPECT_EQ(h.queja, "Articulo.dbf: a file of that name appeared meanwhile; nothing imported");
  EXPECT_EQ(Contenido("Articulo.dbf"), "otro");
  // The temporary file must be gone as well, although the final step failed.
  EXPECT_EQ(Nombres(), std::vector<std::string>{"Articulo.dbf"});
}

TEST_F(EscribeLibroNuevo, AJournalLeftUnderItsNameIsRemovedAndAReplacedBooksJournalKept) {
  Escribe("Articulo.dbf.jrn", "de un libro que ya no está");
  // A journal under this name cannot belong to a book that is only now being created, so it has to
  // go before someone opens the new book with it.
  ASSERT_TRUE(EscribeNuevos("Articulo.dbf", false));
  EXPECT_EQ(Nombres(), std::vector<std::string>{"Articulo.dbf"});
  // Over a book, its journal is the record file library's to deal with.
  Escribe("Articulo.dbf.jrn", "del libro");
  // The same call over an existing book must leave the journal's contents alone.
  ASSERT_TRUE(EscribeNuevos("Articulo.dbf", true));
  EXPECT_EQ(Contenido("Articulo.dbf.jrn"), "del libro");
}

}  // namespace
