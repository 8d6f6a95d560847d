// The bdatos command, run as the built binary against small books in a
// fresh folder: info, check, export, compact, import and informe, with their exit
// statuses.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "herramienta.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "support.h"

using namespace testing_support;
using Bytes = std::vector<uint8_t>;

namespace {

// Clears the whole field first, so the bytes after a short text are 0. A text of N bytes or more
// is cut to N and then has no NUL. The text must already be in code page 437, as nothing is
// converted.
template <size_t N>
void Pon(dos::Texto437<N>& campo, const char* cp437) {
  std::memset(campo.Bytes(), 0, N);
  std::memcpy(campo.Bytes(), cp437, std::min(N, std::strlen(cp437)));
}

// The last argument goes into PrecioArt, the last column of the export.
INFO_ARTICULOS Art(const char* nombre, int32_t precio, const char* ubicacion, int32_t socio) {
  INFO_ARTICULOS a{};
  Pon(a.Articulo, nombre);
  a.Precio = precio;
  Pon(a.Ubicacion, ubicacion);
  a.PrecioArt = socio;
  return a;
}

// Sets only the count of purchases; the entries stay zero until ConCompras or the test fills them.
INFO_SOCIOS Socio(int32_t n, const char* nombre, const char* apellido, int16_t ncompras) {
  INFO_SOCIOS s{};
  s.NSocio = n;
  Pon(s.Nombre, nombre);
  Pon(s.Apellido, apellido);
  Pon(s.Direccion, "Calle Mayor");
  s.Num = 7;
  // The literal is split because B is a hexadecimal digit: written together, \xA7B would be read
  // as one escape. Other texts here are split for the same reason.
  Pon(s.Piso,
      "2\xA7"
      "B");  // 2ºB
  s.NCompras = ncompras;
  return s;
}

// The year is stored as given. The tests pass two digits, and 100 where they want a year outside
// that range.
INFO_PRECIOS Gasto(int dia, int mes, int ano, const char* articulo, int16_t prov, int32_t precio,
                   int16_t cant) {
  INFO_PRECIOS g{};
  g.Fecha.da_day = static_cast<signed char>(dia);
  g.Fecha.da_mon = static_cast<signed char>(mes);
  g.Fecha.da_year = static_cast<int16_t>(ano);
  Pon(g.Articulo, articulo);
  g.Proveedor = prov;
  g.Precio = precio;
  g.Cantidades = cant;
  return g;
}

// Writes the records through BDatos, each appended at the end.
template <typename R>
void Libro(const char* fichero, const std::vector<R>& v) {
  // AbrirReg makes a missing file but keeps the records of one that exists, so calling this twice
  // with the same name adds to the book.
  BDatos b;
  // An ASSERT in a helper leaves only the helper; the test that called it goes on, with the
  // failure recorded.
  ASSERT_EQ(b.AbrirReg(fichero, sizeof(R)), 0);
  for (const R& r : v) ASSERT_EQ(b.InsReg(&r, b.Registros(), 1), 0);
  b.CerrarReg();
}

// A price list whose logical order is not the order of its record areas:
// C is inserted first, A before it, B between them, then a fourth article
// is deleted, leaving a free slot.
void ListaDesordenada() {
  BDatos b;
  ASSERT_EQ(b.AbrirReg("Articulo.dbf", sizeof(INFO_ARTICULOS)), 0);
  const INFO_ARTICULOS c = Art("Caf\x82 molido", 350, "E-3", 300);  // Café
  const INFO_ARTICULOS a = Art("Aceite \"virgen\", 1 l", 1200, "Almac\x82n", 1000);
  const INFO_ARTICULOS x = Art("Borrado", 1, "", 1);
  const INFO_ARTICULOS m =
      Art("Ma\xA4"
          "ana",
          -50, "", 0);  // Mañana, a negative price
  // The last argument of InsReg puts the record after (1) or before (0) the one named. Areas are
  // given in order of insertion: C gets 0, the oil 1, Mañana 2 and Borrado 3. The index then reads
  // oil, Mañana, C, Borrado, which is areas 1, 2, 0, 3.
  ASSERT_EQ(b.InsReg(&c, 0, 1), 0);
  ASSERT_EQ(b.InsReg(&a, 0, 0), 0);
  ASSERT_EQ(b.InsReg(&m, 0, 1), 0);
  ASSERT_EQ(b.InsReg(&x, 2, 1), 0);
  // Deletes Borrado, the last in logical order. Its slot stays in the file as free, so three
  // records are left in four slots.
  ASSERT_EQ(b.DelReg(3), 0);
  ASSERT_EQ(b.Registros(), 3);
  ASSERT_EQ(b.NRegTotal(), 4);
  b.CerrarReg();
}

// What export must print for ListaDesordenada: index order, not area order. A text with a comma or
// a quote is quoted and its quotes are doubled, an empty place is an empty cell, and lines end in
// CR LF.
constexpr const char* kListaCsv =
    "Articulo,Precio,Ubicacion,PrecioArt\r\n"
    "\"Aceite \"\"virgen\"\", 1 l\",1200,Almacén,1000\r\n"
    "Mañana,-50,,0\r\n"
    "Café molido,350,E-3,300\r\n";

// Each test starts in an empty folder, so the fixed book names below never meet a book of another
// test.
class Herramienta : public InTempDir {};

// ------------------------------------------------------------------ usage

TEST_F(Herramienta, WrongArgumentsGiveTheUsageAndStatus2) {
  // The book exists, so a refusal comes from the arguments and not from a missing file.
  ListaDesordenada();
  const std::vector<std::vector<std::string>> casos = {
      {},
      {"borra", "Articulo.dbf"},
      {"check"},
      {"check", "Articulo.dbf", "Otro.dbf"},
      {"check", "--compras", "Articulo.dbf"},
      {"export", "--todo", "Articulo.dbf"},
      {"--help", "info"},
      {"informe", "a", "b"},
      {"informe", "--year"},
      {"informe", "--year", "2026"},
      {"informe", "--year", "x"},
      {"informe", "-o"},
      {"informe", "-o", ""},
  };
  // The year takes one or two digits: 2026 and x are refused here, while 3 and 03 are accepted in
  // the informe tests.
  for (const auto& args : casos) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    const Salida s = Bdatos(args);
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.out, "");
    EXPECT_NE(s.err.find("usage: bdatos info FILE"), std::string::npos) << s.err;
  }
}

TEST_F(Herramienta, HelpAndVersionPrintOnStandardOutput) {
  Salida s = Bdatos({"--help"});
  EXPECT_EQ(s.status, 0);
  EXPECT_NE(s.out.find("bdatos export [--compras] [--raw] FILE"), std::string::npos);
  EXPECT_NE(s.out.find("bdatos import [--replace | --append] [--compras PURCHASES.csv] BOOK "
                       "FILE.csv"),
            std::string::npos);
  EXPECT_EQ(s.err, "");
  s = Bdatos({"--version"});
  EXPECT_EQ(s.status, 0);
  // A search backwards from position 0 can match only at the start of the text, so this tests a
  // prefix.
  EXPECT_EQ(s.out.rfind("bdatos (torvenia) ", 0), 0u) << s.out;
}

// A missing file and a folder both count as not openable. Status 1 is kept for files that were
// read and refused.
TEST_F(Herramienta, FileThatCannotBeOpenedIsStatus2ForEveryCommand) {
  std::filesystem::create_directory("carpeta");
  for (const char* orden : {"info", "check", "export", "compact"}) {
    for (const char* fichero : {"Falta.dbf", "carpeta"}) {
      SCOPED_TRACE(std::string(orden) + " " + fichero);
      const Salida s = Bdatos({orden, fichero});
      EXPECT_EQ(s.status, 2);
      EXPECT_NE(s.err.find(fichero), std::string::npos) << s.err;
      EXPECT_EQ(s.out, "");
    }
  }
  EXPECT_FALSE(std::filesystem::exists("Falta.dbf"));  // nothing was created
}

// ------------------------------------------------------------------- info

TEST_F(Herramienta, InfoTellsTheBookByItsRecordSizeAndTheYearByItsName) {
  // The year comes from the last two digits of the extension: .095 gives 95 and .007 gives 07.
  // This book is asked for as socios.095 below, to show that case does not matter.
  Libro<INFO_SOCIOS>("Socios.095", {Socio(1, "Ana", "Ruiz", 1)});
  Libro<INFO_PRECIOS>("GastosI.007", {Gasto(1, 2, 7, "Harina", 3, 10, 2)});
  ListaDesordenada();
  // Records of 4 bytes match none of the books, yet info still reports the counts.
  Libro<int32_t>("otro.bin", {42});
  struct Caso {
    const char* fichero;
    const char* libro;
    const char* tamano;
    const char* cuentas;
  };
  // The line break after "price list" is part of the match: no working year may follow, as the
  // extension .dbf holds none.
  const Caso casos[] = {
      {"socios.095", "members register, working year 95", "1516 bytes", "1 live, 0 free, 1 slots"},
      {"GastosI.007", "internal expenses, working year 07", "38 bytes", "1 live, 0 free, 1 slots"},
      {"Articulo.dbf", "price list\n", "69 bytes", "3 live, 1 free, 4 slots"},
      {"otro.bin", "not one of the program's books", "4 bytes", "1 live, 0 free, 1 slots"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fichero);
    const Salida s = Bdatos({"info", c.fichero});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.out.find(std::string("book          ") + c.libro), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(std::string("record size   ") + c.tamano), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(std::string("records       ") + c.cuentas), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("version       1.0"), std::string::npos) << s.out;
  }
  // The name found without regard to case is the one on disk.
  EXPECT_NE(Bdatos({"info", "socios.095"}).out.find("file          Socios.095"), std::string::npos);
}

TEST_F(Herramienta, InfoOfAFileShorterThanAHeaderIsStatus2) {
  WriteFile("corto.dbf", Bytes(100, 0));
  const Salida s = Bdatos({"info", "corto.dbf"});
  EXPECT_EQ(s.status, 2);
  EXPECT_NE(s.err.find("100 bytes"), std::string::npos) << s.err;
}

// ------------------------------------------------------------------ check

TEST_F(Herramienta, CheckFindsSoundBooksSound) {
  ListaDesordenada();
  Libro<INFO_SOCIOS>("Socios.095", {Socio(1, "Ana", "Ruiz", 1), Socio(2, "Luis", "Gil", 1)});
  {
    BDatos b;  // a new, empty file: the header alone
    // The block ends here and b closes the file with it, before the command reads it.
    ASSERT_EQ(b.AbrirReg("GastosI.095", sizeof(INFO_PRECIOS)), 0);
  }
  for (const char* f : {"Articulo.dbf", "Socios.095", "GastosI.095"}) {
    SCOPED_TRACE(f);
    const Salida s = Bdatos({"check", f});
    EXPECT_EQ(s.status, 0) << s.out;
    EXPECT_EQ(s.out.rfind(std::string(f) + ": sound: ", 0), 0u) << s.out;
  }
  EXPECT_NE(Bdatos({"check", "Articulo.dbf"}).out.find("3 records in 4 slots (price list)"),
            std::string::npos);
}

// Each damage, made on the price list of ListaDesordenada (3 live records,
// 4 slots of 74 bytes), and what check says of it.
struct Dano {
  // One way to damage the price list. hace changes the bytes in place, and each text of dice must
  // appear somewhere in the output of check; further complaints are allowed.
  const char* nombre;
  void (*hace)(Bytes&);
  std::vector<std::string> dice;
};

// Where the price list's slot k starts (its entry's code), and the area's
// number in that entry.
constexpr size_t Slot(int k) {
  // A slot is the 5-byte index entry (a code and a 32-bit area number) and the 69-byte record: 74
  // bytes, after a header of 245. Slot(3) is 245 + 3 x 74 = 467 and the end of the fourth slot is
  // 541.
  return static_cast<size_t>(libro::PosSlot(sizeof(INFO_ARTICULOS), k));
}
constexpr size_t Numero(int k) { return Slot(k) + libro::kPosNumeroArea; }

// The expected texts follow from the index areas 1, 2, 0, 3 of ListaDesordenada. Copying slot 0's
// number into slot 1 names area 1 twice and leaves area 2 without an entry; putting 9 in slot 0
// leaves area 1 without one.
const Dano kDanos[] = {
    {"area named twice",
     [](Bytes& b) { libro::Pon32(&b[Numero(1)], libro::Lee32(&b[Numero(0)])); },
     {"index is not a permutation: areas named twice: area 1 by slots 0 and 1",
      "index is not a permutation: areas named by no entry: 2"}},
    {"live entry marked free",
     [](Bytes& b) { b[Slot(2)] = libro::kLibre; },
     {"index: live entries (slots 0..2) without the code 0x20: slot 2 has 0x2A"}},
    {"free entry marked live",
     [](Bytes& b) { b[Slot(3)] = libro::kVivo; },
     {"index: free entries (slots 3..3) without the code 0x2A: slot 3 has 0x20"}},
    {"area out of range",
     [](Bytes& b) { libro::Pon32(&b[Numero(0)], 9); },
     {"index: entries naming an area outside 0..3: slot 0 names 9", "areas named by no entry: 1"}},
    {"negative area",
     [](Bytes& b) { libro::Pon32(&b[Numero(3)], -1); },
     {"index: entries naming an area outside 0..3: slot 3 names -1"}},
    {"bytes after the last slot",
     [](Bytes& b) { b.insert(b.end(), 10, 0); },
     {"length: the file is 551 bytes; 4 slots of 74 bytes need 541; the last 10 bytes are part "
      "of a slot"}},
    {"last slot cut off",
     [](Bytes& b) { b.resize(Slot(3)); },
     {"length: the file is 467 bytes; 4 slots of 74 bytes need 541",
      "NRegTotal 4 counts slots beyond the end of the file, which holds 3 whole slots"}},
    {"counts beyond the file",
     [](Bytes& b) {
       // Both counts are raised together, so NRegistros does not exceed NRegTotal and only the end
       // of the file is at fault. Slot 3 now falls among the live entries and is reported for its
       // free code.
       libro::Pon32(&b[libro::kPosRegistros], 6), libro::Pon32(&b[libro::kPosTotal], 6);
     },
     {"NRegTotal 6 counts slots beyond the end of the file, which holds 4 whole slots",
      "NRegistros 6 counts records beyond the end of the file, which holds 4 whole slots",
      "slot 3 has 0x2A"}},
    {"more live records than slots",
     [](Bytes& b) { libro::Pon32(&b[libro::kPosRegistros], 5); },
     {"NRegistros 5 is greater than NRegTotal 4"}},
    {"negative count",
     [](Bytes& b) { libro::Pon32(&b[libro::kPosRegistros], -1); },
     {"NRegistros -1 is negative"}},
    {"format version 2",
     [](Bytes& b) { b[libro::kPosVersion] = 2; },
     {"format version 2.0, not 1.0"}},
    {"signature", [](Bytes& b) { b[0] = 'X'; }, {"signature (bytes 0-12) reads \"XDatos::KW::"}},
    {"end-of-file code", [](Bytes& b) { b[libro::kPosFin] = 0; }, {"byte 13 is 0x00, not 0x1A"}},
    {"record size out of range",
     [](Bytes& b) { libro::Pon32(&b[libro::kPosTamano], 70000); },
     {"record size 70000 is outside 0..65535"}},
    {"shorter than a header",
     [](Bytes& b) { b.resize(200); },
     {"the file is 200 bytes long, too short for the 245-byte header"}},
};

TEST_F(Herramienta, CheckSaysExactlyWhatIsWrongAndNeverWrites) {
  ListaDesordenada();
  const Bytes sano = ReadFile("Articulo.dbf");
  for (const Dano& d : kDanos) {
    SCOPED_TRACE(d.nombre);
    // Every damage starts again from the sound bytes, so none adds to the one before.
    Bytes b = sano;
    d.hace(b);
    WriteFile("Articulo.dbf", b);
    const Salida s = Bdatos({"check", "Articulo.dbf"});
    // For check, a file too short for a header is damage and gives status 1; info gives status 2
    // for such a file.
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out.rfind("Articulo.dbf: damaged:\n", 0), 0u) << s.out;
    for (const std::string& linea : d.dice)
      EXPECT_NE(s.out.find(linea), std::string::npos) << s.out;
    // Compares with the damaged bytes just written: check must not mend anything.
    EXPECT_EQ(ReadFile("Articulo.dbf"), b);
  }
}

TEST_F(Herramienta, CheckListsAtMostEightSlotsOfAKindAndCountsTheRest) {
  std::vector<INFO_ARTICULOS> v(12, Art("x", 1, "", 1));
  Libro<INFO_ARTICULOS>("Articulo.dbf", v);
  Bytes b = ReadFile("Articulo.dbf");
  // '?' is 0x3F, neither live nor free, so all twelve entries are wrong. Slots 0 to 7 are listed
  // and the other 12 - 8 = 4 are only counted.
  for (int k = 0; k < 12; ++k) b[Slot(k)] = '?';
  WriteFile("Articulo.dbf", b);
  const Salida s = Bdatos({"check", "Articulo.dbf"});
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.out.find("slot 6 has 0x3F, slot 7 has 0x3F and 4 more\n"), std::string::npos)
      << s.out;
}

TEST_F(Herramienta, CheckReadsAFileThatTheProgramHasOpen) {
  ListaDesordenada();
  // Holds the book open while the command runs: check and export must read it all the same,
  // whereas compact refuses such a file.
  BDatos abierto;
  ASSERT_EQ(abierto.AbrirReg("Articulo.dbf", sizeof(INFO_ARTICULOS)), 0);
  EXPECT_EQ(Bdatos({"check", "Articulo.dbf"}).status, 0);
  EXPECT_EQ(Bdatos({"export", "Articulo.dbf"}).out, kListaCsv);
}

// ----------------------------------------------------------------- export

TEST_F(Herramienta, ExportOfThePriceListFollowsTheIndexInUtf8Csv) {
  ListaDesordenada();
  const Salida s = Bdatos({"export", "Articulo.dbf"});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, kListaCsv);
  EXPECT_EQ(s.err, "");
}

// Each text cell that a spreadsheet would take for a formula, or that
// begins with the ' that marks a text, and how export writes it: after a '
// unless --raw. Numbers are never touched.
TEST_F(Herramienta, ExportWritesTextsThatLookLikeFormulasAfterAQuoteUnlessRaw) {
  struct Caso {
    const char* articulo;  // code page 437
    const char* guardado;  // the row export writes
    const char* crudo;     // with --raw
  };
  // Every row also has the price -5 and the place -E. Both begin with a minus, but only the place
  // is a text and gets the mark. A text that already begins with ' gets a second one, so the mark
  // can be told from the text's own.
  const Caso casos[] = {
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\",-5,'-E,0",
       "\"=HYPERLINK(\"\"x\"\")\",-5,-E,0"},
      {"+34 600", "'+34 600,-5,'-E,0", "+34 600,-5,-E,0"},
      {"-descuento", "'-descuento,-5,'-E,0", "-descuento,-5,-E,0"},
      {"@SUMA", "'@SUMA,-5,'-E,0", "@SUMA,-5,-E,0"},
      {"'citado", "''citado,-5,'-E,0", "'citado,-5,-E,0"},
      {"Pan = 1 \x9B", "Pan = 1 ¢,-5,'-E,0",
       "Pan = 1 ¢,-5,-E,0"},  // only the first character counts
      {"", ",-5,'-E,0", ",-5,-E,0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.articulo);
    // Libro adds to a book that exists, so without this the export would also hold the rows of the
    // cases before.
    std::filesystem::remove("Articulo.dbf");
    Libro<INFO_ARTICULOS>("Articulo.dbf", {Art(c.articulo, -5, "-E", 0)});
    const std::string cabecera = "Articulo,Precio,Ubicacion,PrecioArt\r\n";
    Salida s = Bdatos({"export", "Articulo.dbf"});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, cabecera + c.guardado + "\r\n");
    s = Bdatos({"export", "--raw", "Articulo.dbf"});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, cabecera + c.crudo + "\r\n");
  }
}

TEST_F(Herramienta, ExportGuardsTheTextsOfMembersAndExpensesButNotTheirNumbersOrDates) {
  INFO_SOCIOS s = Socio(-3, "=1+1", "@x", 1);
  Pon(s.Piso, "-1");
  s.Num = -2;
  // An entry is day, month and amount: this one is exported as 01-02 and -40, and being the only
  // one it is also the member's total.
  s.CSocios[0] = {1, 2, -40};
  Libro<INFO_SOCIOS>("Socios.095", {s});
  EXPECT_EQ(Bdatos({"export", "Socios.095"}).out,
            "NSocio,Nombre,Apellido,Direccion,Num,Piso,NCompras,Total\r\n"
            "-3,'=1+1,'@x,Calle Mayor,-2,'-1,1,-40\r\n");
  EXPECT_EQ(Bdatos({"export", "--compras", "Socios.095"}).out,
            "NSocio,Fecha,Cantidad\r\n-3,01-02,-40\r\n");
  // The total is price times quantity, -250 x -3 = 750. Supplier, price and quantity are negative
  // numbers and stay unmarked; only the article, which begins with +, gets the '.
  Libro<INFO_PRECIOS>("GastosI.095", {Gasto(9, 2, 95, "+IVA", -4, -250, -3)});
  EXPECT_EQ(Bdatos({"export", "GastosI.095"}).out,
            "Fecha,Articulo,Proveedor,Precio,Cantidades,Total\r\n"
            "1995-02-09,'+IVA,-4,-250,-3,750\r\n");
}

TEST_F(Herramienta, ExportReadsTextsThatFillTheirFieldWithoutNul) {
  INFO_ARTICULOS a{};
  // Fills the fields to the last byte, 46 and 15, so the reader must stop at the field's size and
  // not run into the price that follows.
  std::memset(a.Articulo.Bytes(), 'N', sizeof a.Articulo);
  std::memset(a.Ubicacion.Bytes(), '\xA5', sizeof a.Ubicacion);  // Ñ
  Libro<INFO_ARTICULOS>("Articulo.dbf", {a});
  std::string enie;
  // Ñ is one byte in the book and two in UTF-8, so 15 bytes of the field become 30 in the export.
  for (int i = 0; i < 15; ++i) enie += "Ñ";
  EXPECT_EQ(
      Bdatos({"export", "Articulo.dbf"}).out,
      "Articulo,Precio,Ubicacion,PrecioArt\r\n" + std::string(46, 'N') + ",0," + enie + ",0\r\n");
}

// ncompras is stored as given and need not match the number of entries passed, which is how a
// count of 0 or 300 gets into a book. The entries are copied without a check, so there must be no
// more than CSocios holds.
INFO_SOCIOS ConCompras(int32_t n, const char* nombre, int16_t ncompras,
                       std::vector<ComprasSocios> compras) {
  INFO_SOCIOS s = Socio(n, nombre,
                        "N\xA3\xA4"
                        "ez",
                        ncompras);  // Núñez
  for (size_t i = 0; i < compras.size(); ++i) s.CSocios[i] = compras[i];
  return s;
}

void Socios() {
  std::vector<ComprasSocios> llenas(240);
  // Days run from 1 to 28 over and over, all in June and all of amount 1, so the total equals the
  // number of entries counted.
  for (int i = 0; i < 240; ++i) llenas[i] = {static_cast<uint8_t>(1 + i % 28), 6, 1};
  Libro<INFO_SOCIOS>("Socios.095",
                     {
                         ConCompras(12, "Jos\x82", 3, {{5, 3, 1500}, {0, 0, 0}, {31, 12, -200}}),
                         ConCompras(7,
                                    "Mar\xA1"
                                    "a",
                                    0, {{9, 9, 99}}),  // no entry in use: one is shown
                         ConCompras(3,
                                    "Pe\xA4"
                                    "a",
                                    300, llenas),  // more than 240: all 240
                     });
}

TEST_F(Herramienta, ExportOfMembersGivesOneRowPerMemberWithTheirTotal) {
  Socios();
  const Salida s = Bdatos({"export", "Socios.095"});
  EXPECT_EQ(s.status, 0) << s.err;
  // Totals add the entries in use: 1500 + 0 - 200 = 1300. NCompras is shown as corrected and not
  // as stored: 0 becomes 1 and 300 becomes 240.
  EXPECT_EQ(s.out,
            "NSocio,Nombre,Apellido,Direccion,Num,Piso,NCompras,Total\r\n"
            "12,José,Núñez,Calle Mayor,7,2ºB,3,1300\r\n"
            "7,María,Núñez,Calle Mayor,7,2ºB,1,99\r\n"
            "3,Peña,Núñez,Calle Mayor,7,2ºB,240,240\r\n");
}

TEST_F(Herramienta, ExportOfPurchasesGivesOneRowPerEntryInUse) {
  Socios();
  const Salida s = Bdatos({"export", "--compras", "Socios.095"});
  EXPECT_EQ(s.status, 0) << s.err;
  const std::string primeras =
      "NSocio,Fecha,Cantidad\r\n"
      "12,05-03,1500\r\n"
      "12,,0\r\n"
      "12,31-12,-200\r\n"
      "7,09-09,99\r\n"
      "3,01-06,1\r\n";
  // Only the first rows are compared as text; the long run of member 3 is checked by its count.
  // The blank entry still has a row, with an empty date and 0.
  EXPECT_EQ(s.out.substr(0, primeras.size()), primeras);
  size_t filas = 0;
  // Counts the line ends: one for the header, three for member 12, one for member 7 and 240 for
  // member 3.
  for (size_t p = 0; (p = s.out.find("\r\n", p)) != std::string::npos; p += 2) ++filas;
  EXPECT_EQ(filas, 1u + 3 + 1 + 240);
  EXPECT_EQ(Bdatos({"export", "Socios.095", "--compras"}).out, s.out);  // option after the file
}

TEST_F(Herramienta, ExportOfExpensesGivesIsoDatesByTheTenYearWindow) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_year counts from 1900, so 126 gives 2026 and then 26.
  const int ahora = (tm.tm_year + 1900) % 100;
  // With 26 as the present year this is 36: a 36 is read as 2036 and a 37 as 1937. The expected
  // dates are worked out from today's date, as the window moves with it.
  const int limite = ahora + 10;  // the last two-digit year read as 20yy
  std::vector<INFO_PRECIOS> v = {
      Gasto(9, 2, 95,
            "Az\xA3"
            "car",
            4, 250, 3),                          // Azúcar
      Gasto(28, 11, ahora, "Sal", 12, -30, -2),  // a refund: negative amounts
      Gasto(0, 5, ahora,
            "Sin d\xA1"
            "a",
            1, 1, 1),                           // day 0: no date
      Gasto(4, 0, ahora, "Sin mes", 1, 1, 1),   // month 0: no date
      Gasto(1, 1, 100, "A\xA4o 100", 1, 1, 1),  // not a two-digit year
      Gasto(1, 1, limite > 99 ? 99 : limite, "L\xA1mite", 1, 1, 1),
      Gasto(2, 2, 0, "Cero", 20000, 2000000, 30000),
  };
  // Past 98 no two-digit year is left beyond the window, so the row is dropped here and from the
  // expected text alike.
  if (limite < 99) v.push_back(Gasto(3, 3, limite + 1, "Tras", 1, 1, 1));
  Libro<INFO_PRECIOS>("GastosI.095", v);
  const Salida s = Bdatos({"export", "GastosI.095"});
  EXPECT_EQ(s.status, 0) << s.err;
  char fecha[3][16];
  std::snprintf(fecha[0], sizeof fecha[0], "20%02d-11-28", ahora);
  // From 99 on the row was written with year 99, hence the fixed 2099.
  std::snprintf(fecha[1], sizeof fecha[1], "%d-01-01", limite > 99 ? 2099 : 2000 + limite);
  std::snprintf(fecha[2], sizeof fecha[2], "19%02d-03-03", limite + 1);
  // The last total, 2000000 x 30000, is 60000000000 and does not fit in 32 bits: the export
  // multiplies in a wider type. A date with day or month 0, or a year of 100, becomes an empty
  // cell, but the row is kept.
  std::string esperado =
      "Fecha,Articulo,Proveedor,Precio,Cantidades,Total\r\n"
      "1995-02-09,Azúcar,4,250,3,750\r\n" +
      std::string(fecha[0]) +
      ",Sal,12,-30,-2,60\r\n"
      ",Sin día,1,1,1,1\r\n"
      ",Sin mes,1,1,1,1\r\n"
      ",Año 100,1,1,1,1\r\n" +
      fecha[1] +
      ",Límite,1,1,1,1\r\n"
      "2000-02-02,Cero,20000,2000000,30000,60000000000\r\n";
  if (limite < 99) esperado += std::string(fecha[2]) + ",Tras,1,1,1,1\r\n";
  EXPECT_EQ(s.out, esperado);
}

TEST_F(Herramienta, ExportRefusesADamagedFileAndAnUnknownRecordSize) {
  ListaDesordenada();
  Bytes b = ReadFile("Articulo.dbf");
  // Slot 1 is one of the three live entries, so the free code contradicts the count in the header.
  b[Slot(1)] = libro::kLibre;
  WriteFile("Danado.dbf", b);
  Salida s = Bdatos({"export", "Danado.dbf"});
  EXPECT_EQ(s.status, 1);
  // The refusal comes before the first row: not even the header line is printed.
  EXPECT_EQ(s.out, "");
  EXPECT_NE(s.err.find("damaged"), std::string::npos) << s.err;

  Libro<int32_t>("otro.bin", {1});
  s = Bdatos({"export", "otro.bin"});
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.out, "");
  EXPECT_NE(s.err.find("record size 4"), std::string::npos) << s.err;

  // The price list has no purchases, so the option does not fit the book. That is status 2, as for
  // wrong arguments, and not the 1 of a refused file.
  s = Bdatos({"export", "--compras", "Articulo.dbf"});
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.out, "");
}

TEST_F(Herramienta, ExportThatCannotWriteItsOutputIsStatus2) {
  ListaDesordenada();
  // /dev/full accepts the open and fails the writes as a full disk does. Systems without it skip
  // the test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Goes through the shell because the output must be redirected; the quotes keep a path with
  // spaces in one piece.
  const std::string orden = "'" + Binario() + "' export Articulo.dbf >/dev/full 2>/dev/null";
  const int st = std::system(orden.c_str());
  // std::system returns a wait status, and the exit code can be taken from it only if the process
  // ended by itself.
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 2);
}

// ---------------------------------------------------------------- compact

TEST_F(Herramienta, CompactDropsTheFreeSlotsAndKeepsTheRecords) {
  ListaDesordenada();
  const Salida s = Bdatos({"compact", "Articulo.dbf"});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out,
            "Articulo.dbf: compacted: 3 records; 4 slots down to 3; 541 bytes down to 467\n");
  const Bytes b = ReadFile("Articulo.dbf");
  // The length must be exactly the header and three slots, 245 + 3 x 74 = 467, with no bytes left
  // behind.
  EXPECT_EQ(std::ssize(b), libro::PosSlot(sizeof(INFO_ARTICULOS), 3));
  EXPECT_EQ(libro::Lee32(&b[libro::kPosRegistros]), 3);
  EXPECT_EQ(libro::Lee32(&b[libro::kPosTotal]), 3);
  EXPECT_EQ(Bdatos({"check", "Articulo.dbf"}).status, 0);
  // The export is the same as before: compacting may move records, but the logical order stays.
  EXPECT_EQ(Bdatos({"export", "Articulo.dbf"}).out, kListaCsv);
}

TEST_F(Herramienta, JournalLeftBesideABookIsToldByCheckAndReplayedByCompact) {
  ListaDesordenada();
  {
    // A copy taken while the program holds the book after a change: the
    // book and the journal of that change, as a killed program leaves them.
    BDatos abierto;
    ASSERT_EQ(abierto.AbrirReg("Articulo.dbf", sizeof(INFO_ARTICULOS)), 0);
    // The deletion is what leaves a journal beside the open book; the copies must be taken before
    // the block ends and the book is closed.
    ASSERT_EQ(abierto.DelReg(0), 0);
    ASSERT_TRUE(std::filesystem::exists("Articulo.dbf.jrn"));
    std::filesystem::copy_file("Articulo.dbf", "Copia.dbf");
    std::filesystem::copy_file("Articulo.dbf.jrn", "Copia.dbf.jrn");
  }
  // A journal beside a book is told but is not damage, so the status stays 0.
  const Salida c = Bdatos({"check", "Copia.dbf"});
  EXPECT_EQ(c.status, 0) << c.out;
  EXPECT_NE(c.out.find("a journal (Copia.dbf.jrn) stands beside it"), std::string::npos) << c.out;
  // Works on the copies, which no other program holds. Three records less the deleted one are two,
  // and both free slots go.
  const Salida k = Bdatos({"compact", "Copia.dbf"});
  EXPECT_EQ(k.status, 0) << k.err;
  EXPECT_FALSE(std::filesystem::exists("Copia.dbf.jrn"));
  const Salida d = Bdatos({"check", "Copia.dbf"});
  EXPECT_EQ(d.status, 0) << d.out;
  EXPECT_EQ(d.out.find("journal"), std::string::npos) << d.out;
  EXPECT_NE(d.out.find("2 records in 2 slots"), std::string::npos) << d.out;
}

// A book's name one byte short of the longest a name may be: its journal's
// name would be too long, so no journal can stand beside it.
TEST_F(Herramienta, BookWhoseJournalNameIsTooLongIsCheckedSoundAndCompactRefusesIt) {
  ListaDesordenada();
  const long maximo = ::pathconf(".", _PC_NAME_MAX);
  ASSERT_GT(maximo, 4);
  // With a limit of 255 this is a name of 252 bytes. The book can still be made, but with the four
  // of ".jrn" its journal would need 256.
  const std::string largo(static_cast<size_t>(maximo) - 3, 'L');
  std::filesystem::rename("Articulo.dbf", largo);
  const Bytes antes = ReadFile(largo);
  const Salida c = Bdatos({"check", largo});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out, largo + ": sound: 3 records in 4 slots (price list)\n");
  // The record file library cannot keep a journal for it.
  const Salida k = Bdatos({"compact", largo});
  // Status 2, as for a file that cannot be opened, and the book is left byte for byte as it was.
  EXPECT_EQ(k.status, 2) << k.err;
  EXPECT_NE(k.err.find(largo + ": "), std::string::npos) << k.err;
  EXPECT_EQ(ReadFile(largo), antes);
}

TEST_F(Herramienta, CompactOfAFileWithoutFreeSlotsChangesNothing) {
  Libro<INFO_ARTICULOS>("Articulo.dbf", {Art("Pan", 1, "", 1)});
  const Bytes antes = ReadFile("Articulo.dbf");
  const Salida s = Bdatos({"compact", "Articulo.dbf"});
  EXPECT_EQ(s.status, 0) << s.err;
  // The file has one slot for its one record, so compact reports that there is nothing to do, with
  // status 0.
  EXPECT_EQ(s.out, "Articulo.dbf: nothing to compact: 1 records, no free slots\n");
  EXPECT_EQ(ReadFile("Articulo.dbf"), antes);
}

TEST_F(Herramienta, CompactRefusesADamagedFile) {
  ListaDesordenada();
  Bytes b = ReadFile("Articulo.dbf");
  // Slot 0 takes slot 1's area, so area 2 is named twice and area 1 by none. Compacting by such an
  // index would copy one record twice and lose another.
  libro::Pon32(&b[Numero(0)], libro::Lee32(&b[Numero(1)]));  // an area named twice
  WriteFile("Articulo.dbf", b);
  const Salida s = Bdatos({"compact", "Articulo.dbf"});
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("areas named twice"), std::string::npos) << s.err;
  EXPECT_NE(s.err.find("not compacted"), std::string::npos) << s.err;
  EXPECT_EQ(ReadFile("Articulo.dbf"), b);
}

TEST_F(Herramienta, CompactRefusesAFileThatAnotherProgramHasOpen) {
  ListaDesordenada();
  const Bytes antes = ReadFile("Articulo.dbf");
  {
    BDatos abierto;
    ASSERT_EQ(abierto.AbrirReg("Articulo.dbf", sizeof(INFO_ARTICULOS)), 0);
    // The lock belongs to another process, this test, so compact must give way with status 1 and
    // touch nothing.
    const Salida s = Bdatos({"compact", "Articulo.dbf"});
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.err.find("another program has the file open"), std::string::npos) << s.err;
    EXPECT_EQ(ReadFile("Articulo.dbf"), antes);
  }
  EXPECT_EQ(Bdatos({"compact", "Articulo.dbf"}).status, 0);  // closed: now it is done
}

TEST_F(Herramienta, CompactOfAMembersRegisterKeepsEveryPurchase) {
  Socios();
  {
    BDatos b;
    ASSERT_EQ(b.AbrirReg("Socios.095", sizeof(INFO_SOCIOS)), 0);
    // Deletes member 12, the first in the book, which leaves a free slot for compact to drop.
    ASSERT_EQ(b.DelReg(0), 0);
  }
  // Taken after the deletion, so it lists just the purchases that compact has to keep.
  const std::string antes = Bdatos({"export", "--compras", "Socios.095"}).out;
  // Asked for in lower case; the file is found and keeps its own name, under which it is read
  // below.
  ASSERT_EQ(Bdatos({"compact", "socios.095"}).status, 0);
  EXPECT_EQ(std::ssize(ReadFile("Socios.095")), libro::PosSlot(sizeof(INFO_SOCIOS), 2));
  EXPECT_EQ(Bdatos({"export", "--compras", "Socios.095"}).out, antes);
  // The first 35 characters are the header line (23) and member 7's row (12). This shows that the
  // text compared above was a real export, and that member 12 was already out of it.
  EXPECT_EQ(antes.substr(0, 35), "NSocio,Fecha,Cantidad\r\n7,09-09,99\r\n");
}

// ---------------------------------------------------------------- informe

// The books of working year 95 in `carpeta`: members (Socios() and one
// whose name would be markup), expenses, and the price list.
void LibrosDelAno(const std::string& carpeta) {
  // The helpers write their fixed names into the current folder, so the books are made there first
  // and moved at the end when another folder is wanted.
  std::filesystem::create_directories(carpeta);
  Socios();
  // March adds up to 1250 x 2 + 300 = 2800, of which 2500 belong to supplier 4. The last line has
  // month 0 and belongs to no month.
  Libro<INFO_PRECIOS>("GastosI.095",
                      {Gasto(5, 3, 95, "Harina", 4, 1250, 2), Gasto(6, 3, 95, "Sal", 9, 300, 1),
                       Gasto(0, 0, 95, "Sin fecha", 9, 7, 1)});
  {
    BDatos b;
    // Opens the register that Socios() has just made and adds a fourth member at its end.
    ASSERT_EQ(b.AbrirReg("Socios.095", sizeof(INFO_SOCIOS)), 0);
    INFO_SOCIOS s = ConCompras(20, "<b>&\"Ana'", 1, {{1, 2, 5}});
    ASSERT_EQ(b.InsReg(&s, b.Registros(), 1), 0);
  }
  ListaDesordenada();
  if (carpeta != ".")
    for (const char* f : {"Socios.095", "GastosI.095", "Articulo.dbf"})
      std::filesystem::rename(f, carpeta + "/" + f);
}

// The page with the day it was made taken out.
std::string SinFecha(std::string pagina) {
  // "hecho el " is 9 characters and the date after it 10, hence the 19 erased. A page without
  // these words comes back unchanged.
  const size_t k = pagina.find("hecho el ");
  if (k != std::string::npos) pagina.erase(k, 19);
  return pagina;
}

bool Tiene(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

TEST_F(Herramienta, InformeDrawsTheYearsBooksOnOneSelfContainedPage) {
  LibrosDelAno(".");
  BDatos abierto;  // read without a lock, as export reads
  ASSERT_EQ(abierto.AbrirReg("Socios.095", sizeof(INFO_SOCIOS)), 0);
  const Salida s = Bdatos({"informe", "--year", "95"});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.err, "");
  // The yearly total is 1500 + 240 + 99 - 200 + 5 = 1644, over 2 + 240 + 1 + 1 = 244 purchases.
  // Member 12 counts for two, since the blank entry is left out, and member 3 for 240, though the
  // register says 300.
  const std::string& p = s.out;
  EXPECT_EQ(p.rfind("<!DOCTYPE html>\n<html lang=\"es\">", 0), 0u);
  EXPECT_TRUE(p.ends_with("</html>\n"));
  EXPECT_TRUE(Tiene(p, "<title>Informe del año 1995</title>"));  // the ten-year window
  // Purchases: March 1.500, June 240 x 1, September 99, December -200,
  // February 5; the blank entry and the entries beyond 240 are not counted.
  for (const char* t : {"data-mes=\"3\" data-valor=\"1500\"", "data-mes=\"6\" data-valor=\"240\"",
                        "data-mes=\"12\" data-valor=\"-200\"", "data-mes=\"9\" data-valor=\"99\"",
                        "<title>Diciembre: -200</title>",
                        "<b class=\"total\">1.644</b> en 244 compras", "4 socios en el registro"})
    EXPECT_TRUE(Tiene(p, t)) << t;
  // Expenses: March 2.500 + 300; the line without a month in a note.
  for (const char* t :
       {"data-mes=\"3\" data-valor=\"2800\"", "data-proveedor=\"4\" data-valor=\"2500\"",
        "1 línea tiene un mes que no es del 1 al 12 (importe 7)",
        "<td>Mañana</td><td class=\"n\">-50</td><td class=\"n\">0</td>", "<h3>Almacén</h3>",
        "<h3>Sin ubicación</h3>"})
    EXPECT_TRUE(Tiene(p, t)) << t;
  // Texts from the books are escaped; nothing is fetched, nothing runs.
  EXPECT_TRUE(Tiene(p, "&lt;b&gt;&amp;&quot;Ana&#39; Núñez"));
  EXPECT_FALSE(Tiene(p, "<b>&"));
  for (const char* t : {"<script", "src=", "href=", "<link", "url(", "@import"})
    EXPECT_FALSE(Tiene(p, t)) << t;
}

TEST_F(Herramienta, InformeOfAFolderSaysInEachSectionWhichBookIsMissing) {
  std::filesystem::create_directory("libros");
  // Steps into the folder so that the helper writes its book there, and back out before the
  // command is run from the parent.
  std::filesystem::current_path("libros");
  ListaDesordenada();
  // The page only has to say that a journal stands there, so its content does not matter.
  WriteFile("Articulo.dbf.jrn", Bytes(10, 0));
  std::filesystem::current_path("..");
  // A single digit is enough: 3 looks for the extension .003 and is shown as 2003. The price list
  // alone suffices for a page; the two missing books are named in their sections.
  const Salida s = Bdatos({"informe", "libros", "--year", "3"});
  EXPECT_EQ(s.status, 0) << s.err;
  for (const char* t : {"No hay registro de socios del año en la carpeta (Socios.003)",
                        "No hay libro de gastos internos del año en la carpeta (GastosI.003)",
                        "falta uno y otro", "Junto al libro hay un diario (Articulo.dbf.jrn)",
                        "<title>Informe del año 2003</title>", "Libros de la carpeta libros;"})
    EXPECT_TRUE(Tiene(s.out, t)) << t;
  // With no book of the year at all there is no page.
  std::filesystem::create_directory("vacia");
  const Salida v = Bdatos({"informe", "vacia", "--year", "03"});
  EXPECT_EQ(v.status, 2);
  EXPECT_EQ(v.out, "");
  EXPECT_TRUE(Tiene(v.err, "none of the year's books")) << v.err;
  // A folder that does not exist and a path that is a file are both refused with status 2, naming
  // the path.
  for (const char* carpeta : {"no-esta", "libros/Articulo.dbf"}) {
    SCOPED_TRACE(carpeta);
    const Salida n = Bdatos({"informe", carpeta});
    EXPECT_EQ(n.status, 2);
    EXPECT_EQ(n.out, "");
    EXPECT_TRUE(Tiene(n.err, carpeta)) << n.err;
  }
}

TEST_F(Herramienta, InformeRefusesADamagedBookWithWhatCheckSays) {
  LibrosDelAno("libros");
  Bytes b = ReadFile("libros/GastosI.095");
  // Marks the second of three live expenses as free.
  b[static_cast<size_t>(libro::PosSlot(sizeof(INFO_PRECIOS), 1))] = libro::kLibre;
  WriteFile("libros/GastosI.095", b);
  const Salida check = Bdatos({"check", "libros/GastosI.095"});
  ASSERT_EQ(check.status, 1);
  const Salida s = Bdatos({"informe", "libros", "--year", "95", "-o", "p.html"});
  EXPECT_EQ(s.status, 1);
  // The complaint is word for word what check prints, but on the error output, which leaves
  // standard output for the page.
  EXPECT_EQ(s.err, check.out);
  EXPECT_EQ(s.out, "");
  // The books are judged before the output file is made, so a refusal leaves no half page behind.
  EXPECT_FALSE(std::filesystem::exists("p.html"));
  // A sound file of another book under a book's name is refused too.
  std::filesystem::rename("libros/Articulo.dbf", "libros/GastosI.095");
  const Salida otro = Bdatos({"informe", "libros", "--year", "95"});
  EXPECT_EQ(otro.status, 1);
  EXPECT_TRUE(Tiene(otro.err, "libros/GastosI.095: record size 69 is not the internal expenses"))
      << otro.err;
}

TEST_F(Herramienta, InformeWithOutputFileWritesItWholeUnderItsName) {
  LibrosDelAno("libros");
  // The same report on standard output, to compare with the file written below.
  const Salida a = Bdatos({"informe", "libros/", "--year", "95"});
  ASSERT_EQ(a.status, 0) << a.err;
  std::filesystem::create_directory("salida");
  WriteFile("salida/informe.html", Bytes(3, 'x'));  // replaced
  // The options come before the folder here and after it above; both orders must work.
  const Salida s = Bdatos({"informe", "--year", "95", "-o", "salida/informe.html", "libros/"});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, "");
  // The day is taken out of both pages, since midnight may fall between the two runs.
  EXPECT_EQ(SinFecha(Contenido("salida/informe.html")), SinFecha(a.out));
  std::vector<std::string> hay;
  for (const auto& e : std::filesystem::directory_iterator("salida"))
    hay.push_back(e.path().filename().string());
  EXPECT_EQ(hay, std::vector<std::string>{"informe.html"});  // no temporary left
  const auto permisos = std::filesystem::status("salida/informe.html").permissions();
  // The page must be readable by other users too, also when it was first written under a temporary
  // name with narrower permissions.
  EXPECT_NE(permisos & std::filesystem::perms::others_read, std::filesystem::perms::none);
  // A file that cannot be written is status 2, told.
  const Salida n = Bdatos({"informe", "libros", "--year", "95", "-o", "no-esta/i.html"});
  EXPECT_EQ(n.status, 2);
  EXPECT_TRUE(Tiene(n.err, "no-esta/i.html")) << n.err;
  // The output's folder is not created for the user.
  EXPECT_FALSE(std::filesystem::exists("no-esta"));
}

}  // namespace
