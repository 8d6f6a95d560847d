// bdatos with spreadsheets, run as the built binary in a fresh folder: a
// book exported whole into a file, as CSV or as a workbook of typed cells;
// the CSV files a Spanish spreadsheet writes and workbooks imported; every
// book back byte for byte through either.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "dos/texto437.h"
#include "herramienta.h"
#include "hoja_calculo.h"
#include "libros/libros.h"
#include "support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Fills a text field with a string already in code page 437, copied byte for byte, so callers
// write ñ as \xA4. The text must end in NUL; one longer than N - 1 bytes is cut there.
template <size_t N>
void Pon(dos::Texto437<N>& campo, const char* cp437) {
  // The whole field is zeroed first: it clears what the text does not reach and leaves the last
  // byte as the NUL, and the byte for byte comparisons see those trailing bytes too.
  std::memset(campo.Bytes(), 0, N);
  std::memcpy(campo.Bytes(), cp437, std::min(N - 1, std::strlen(cp437)));
}

class Hojas : public InTempDir {};

// The part `nombre` of the zip in `bytes`; empty when it has none.
std::string Parte(const std::string& bytes, const char* nombre) {
  zip_error_t e;
  zip_error_init(&e);
  // The 0 leaves the buffer with the caller: libzip reads straight from `bytes`, which must
  // outlive the archive.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &e);
  zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &e) : nullptr;
  zip_error_fini(&e);
  std::string s;
  if (!z) {
    // A failed open does not take the source over, so it is freed here; after a successful open
    // the archive owns it and zip_discard releases it.
    if (src) zip_source_free(src);
    return s;
  }
  if (zip_file_t* f = zip_fopen(z, nombre, 0)) {
    char b[4096];
    // zip_fread gives 0 at the end of the part and -1 on an error; either ends the loop, and an
    // error leaves what was read so far.
    zip_int64_t n;
    while ((n = zip_fread(f, b, sizeof b)) > 0) s.append(b, static_cast<size_t>(n));
    zip_fclose(f);
  }
  // Closes the archive without writing anything back, which suits one opened only to be read.
  zip_discard(z);
  return s;
}

// Parses a workbook file into its sheets. A failure is recorded without stopping the test, so
// callers assert the number of sheets before they index them.
std::vector<hoja::Hoja> LeeLibro(const std::string& fichero) {
  std::vector<hoja::Hoja> h;
  std::string error;
  EXPECT_TRUE(hoja::Lee(Contenido(fichero), &h, &error)) << fichero << ": " << error;
  return h;
}

// Finds a cell by the row and column numbers it carries, both counted from 1, not by its place in
// the vectors, since an empty cell may have no entry at all. Returns null then; the pointer is
// into `h`, which must stay alive.
const hoja::Celda* En(const hoja::Hoja& h, int32_t fila, int32_t columna) {
  for (const hoja::Fila& f : h.filas)
    if (f.numero == fila)
      for (const hoja::Celda& c : f.celdas)
        if (c.columna == columna) return &c;
  return nullptr;
}

// A register of two members, the first with two purchases.
void Registro(const char* fichero) {
  // `b` is local, so its life ends before a test runs the tool on the file. A failed ASSERT here
  // returns from this helper only; the calling test goes on.
  BDatos b;
  ASSERT_EQ(b.AbrirReg(fichero, sizeof(INFO_SOCIOS)), 0);
  INFO_SOCIOS s{};
  s.NSocio = 12;
  // Digits with leading zeros, a formula sign and a fraction are texts that a spreadsheet would
  // turn into something else; the tests expect them back as they are.
  Pon(s.Nombre, "0012");
  Pon(s.Apellido, "=1+1");
  // The literal is split because a hex escape takes every hex digit that follows: in \xA4ada the
  // letters a, d and a would count as part of the number.
  Pon(s.Direccion,
      "C/ Ca\xA4"
      "ada");
  s.Num = 3;
  Pon(s.Piso, "1/2");
  s.NCompras = 2;
  // Day, month, amount: 1234 on 5 March, then -5 on 6 March, so the member's Total is 1234 - 5 =
  // 1229.
  s.CSocios[0] = {5, 3, 1234};
  s.CSocios[1] = {6, 3, -5};
  ASSERT_EQ(b.InsReg(&s, 0, 1), 0);
  INFO_SOCIOS t{};
  t.NSocio = 13;
  Pon(t.Nombre, "Ana");
  // One purchase counted with its entry left all zero: a blank purchase, which still takes a row
  // of the purchases sheet but has no date.
  t.NCompras = 1;
  ASSERT_EQ(b.InsReg(&t, 1, 1), 0);
}

// Checks the type of the cells as well as their value: numbers must be numeric cells and texts
// must stay texts, so that 0012 keeps its zeros and =1+1 is no formula.
TEST_F(Hojas, ExportWritesAMembersWorkbookOfTypedCellsWithItsPurchasesSheet) {
  Registro("Socios.026");
  // The ending alone chooses the workbook, in capitals too; --xlsx is not given.
  const Salida s = Bdatos({"export", "-o", "socios.XLSX", "Socios.026"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, "");
  const auto h = LeeLibro("socios.XLSX");
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].nombre, "Socios");
  EXPECT_EQ(h[1].nombre, "Compras");
  const char* cabeza[] = {"NSocio", "Nombre", "Apellido", "Direccion",
                          "Num",    "Piso",   "NCompras", "Total"};
  for (int j = 0; j < 8; ++j) {
    ASSERT_NE(En(h[0], 1, j + 1), nullptr);
    EXPECT_EQ(En(h[0], 1, j + 1)->texto, cabeza[j]);
  }
  // Sheet, row and column of a cell and what it must hold. The member not in use by the type is
  // expected empty: a number has texto "", a text has numero 0.
  struct Caso {
    int sheet, fila, col;
    hoja::Tipo tipo;
    std::string texto;
    double numero;
  } const casos[] = {
      {0, 2, 1, hoja::Tipo::kNumero, "", 12},    {0, 2, 2, hoja::Tipo::kTexto, "0012", 0},
      {0, 2, 3, hoja::Tipo::kTexto, "=1+1", 0},  {0, 2, 4, hoja::Tipo::kTexto, "C/ Cañada", 0},
      {0, 2, 5, hoja::Tipo::kNumero, "", 3},     {0, 2, 6, hoja::Tipo::kTexto, "1/2", 0},
      {0, 2, 7, hoja::Tipo::kNumero, "", 2},     {0, 2, 8, hoja::Tipo::kNumero, "", 1229},
      {0, 3, 1, hoja::Tipo::kNumero, "", 13},    {1, 2, 1, hoja::Tipo::kNumero, "", 12},
      {1, 2, 2, hoja::Tipo::kTexto, "05-03", 0}, {1, 2, 3, hoja::Tipo::kNumero, "", 1234},
      {1, 3, 3, hoja::Tipo::kNumero, "", -5},    {1, 4, 1, hoja::Tipo::kNumero, "", 13},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(h[c.sheet].nombre + " " + hoja::LetrasColumna(c.col) + std::to_string(c.fila));
    const hoja::Celda* x = En(h[c.sheet], c.fila, c.col);
    // Stops the test at a cell that is not there, before the lines below follow the pointer.
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->tipo, c.tipo);
    EXPECT_EQ(x->texto, c.texto);
    EXPECT_EQ(x->numero, c.numero);
  }
  // The blank purchase of the second member has no date.
  EXPECT_EQ(En(h[1], 4, 2), nullptr);
  // The header, the two purchases of member 12 and the blank one of member 13.
  EXPECT_EQ(h[1].filas.size(), 4u);
}

TEST_F(Hojas, ExpenseDatesAreDateCellsAndTheHeaderIsFrozen) {
  {
    // The block ends the life of `b` before the tool opens the same file.
    BDatos b;
    ASSERT_EQ(b.AbrirReg("GastosI.026", sizeof(INFO_PRECIOS)), 0);
    INFO_PRECIOS g{};
    // The order is year, day, month, with the year in two digits: {26, 5, 3} is 5 March 2026, as
    // the ISO text below confirms.
    g.Fecha = {26, 5, 3};
    Pon(g.Articulo, "Harina");
    g.Proveedor = 7;
    g.Precio = 1500;
    g.Cantidades = 3;
    ASSERT_EQ(b.InsReg(&g, 0, 1), 0);
  }
  // The file name has no ending to go by, so --xlsx asks for the workbook.
  ASSERT_EQ(Bdatos({"export", "--xlsx", "-o", "gastos", "GastosI.026"}).status, 0);
  const auto h = LeeLibro("gastos");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].nombre, "Gastos");
  const hoja::Celda* f = En(h[0], 2, 1);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->tipo, hoja::Tipo::kFecha);
  std::string iso;
  // A date cell holds a number, not a text; FechaIso turns it into yyyy-mm-dd so that the day can
  // be compared.
  ASSERT_TRUE(hoja::FechaIso(f->numero, &iso));
  EXPECT_EQ(iso, "2026-03-05");
  ASSERT_NE(En(h[0], 2, 6), nullptr);
  // Total is not a field of the record: it is worked out on export as Precio by Cantidades, 1500 *
  // 3 = 4500.
  EXPECT_EQ(En(h[0], 2, 6)->numero, 4500);
  // The sheet's XML: the pane frozen below the header.
  const std::string xml = Parte(Contenido("gastos"), "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("state=\"frozen\""), std::string::npos) << xml.substr(0, 600);
  EXPECT_NE(xml.find("ySplit=\"1\""), std::string::npos);
  EXPECT_NE(xml.find("<col "), std::string::npos);  // the columns' widths
}

TEST_F(Hojas, ExportIntoAFileWritesTheSameCsvAsOnTheStandardOutput) {
  Registro("Socios.026");
  const Salida fuera = Bdatos({"export", "Socios.026"});
  ASSERT_EQ(fuera.status, 0);
  const Salida s = Bdatos({"export", "-o", "s.csv", "Socios.026"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, "");
  // Compares the whole output, so the file may differ in no byte from the standard output, line
  // ends included.
  EXPECT_EQ(Contenido("s.csv"), fuera.out);
  ASSERT_EQ(Bdatos({"export", "--compras", "-o", "c.csv", "Socios.026"}).status, 0);
  EXPECT_EQ(Contenido("c.csv"), Bdatos({"export", "--compras", "Socios.026"}).out);
  // 23 is the length of the header line with its CR and LF: 21 characters and 2 more.
  EXPECT_EQ(Contenido("c.csv").substr(0, 23), "NSocio,Fecha,Cantidad\r\n");
}

// Each case is a command refused with status 2 and a message that holds `dice`. The purchases need
// no workbook of their own, since a register's workbook already has them as its second sheet.
TEST_F(Hojas, ExportRefusesWhatAWorkbookCannotBeAndLeavesNoFile) {
  Registro("Socios.026");
  struct Caso {
    std::vector<std::string> args;
    int status;
    const char* dice;
  } const casos[] = {
      {{"export", "--xlsx", "Socios.026"}, 2, "--xlsx needs -o FILE"},
      {{"export", "--compras", "-o", "x.xlsx", "Socios.026"}, 2, "second sheet"},
      {{"export", "-o", "", "Socios.026"}, 2, "-o needs a file name"},
      {{"export", "-o", "no/such/x.xlsx", "Socios.026"}, 2, "no/such/x.xlsx"},
      {{"export", "-o", "x.xlsx", "Nada.026"}, 2, "Nada.026"},
  };
  for (const Caso& c : casos) {
    const Salida s = Bdatos(c.args);
    EXPECT_EQ(s.status, c.status) << c.args[1];
    EXPECT_NE(s.err.find(c.dice), std::string::npos) << s.err;
    EXPECT_FALSE(fs::exists("x.xlsx"));
  }
  // Lists the folder instead of asking for x.xlsx alone, so a half-written or temporary file under
  // any other name fails the test too.
  std::vector<std::string> quedan;
  for (const auto& e : fs::directory_iterator(".")) quedan.push_back(e.path().filename());
  EXPECT_EQ(quedan, std::vector<std::string>{"Socios.026"});
}

// ------------------------------------------------------------- import

void Escribe(const std::string& path, const std::string& texto) {
  WriteFile(path, std::vector<uint8_t>(texto.begin(), texto.end()));
}

// Each case imports a CSV into a book that does not exist yet, then exports it: whatever the
// separator, encoding, heads or date form read, the export is comma separated UTF-8 with the
// books' own column names.
TEST_F(Hojas, ImportReadsTheCsvFilesASpanishSpreadsheetWrites) {
  // `compras` is empty when the case has no purchases file. In the expected texts a dot groups
  // thousands and a zero decimal part is dropped, so 1.234,00 gives 1234; 5/3/96 gives 1996-03-05;
  // empty rows are not counted; and the purchases 1500, -2 and 0 make 3 entries with a Total of
  // 1498.
  struct Caso {
    const char* libro;
    std::string csv, compras;
    const char* dice;
    std::string exporta, exporta_compras;
  } const casos[] = {
      // Windows-1252, semicolons, heads in other case, with accents and
      // spaces, thousands points, euros, a zero decimal part, empty rows.
      {"Articulo.dbf",
       "Art\xED"
       "culo;PRECIO;ubicaci\xF3n ;P. Soc\r\n"
       "Caf\xE9;1.234;Almac\xE9n;1.234,00\r\n"
       ";;;\r\n"
       "\"T\xE9 \"\"verde; fr\xEDo\"\"\";-5;;\x80 1.000\r\n"
       ";;;\r\n;;;\r\n",
       "", "Articulo.dbf: created: 2 records; 2 rows read from p.csv (semicolon, Windows-1252)\n",
       "Articulo,Precio,Ubicacion,PrecioArt\r\nCafé,1234,Almacén,1234\r\n\"Té \"\"verde; "
       "frío\"\"\",-5,,1000\r\n",
       ""},
      // A byte order mark, tabs, the screen's heads, each date form.
      {"GastosI.096",
       "\xEF\xBB\xBF"
       "fecha \tArt\xC3\xAD"
       "culo\tN\xC2\xBA Pdor\tPrecio\tUnd\tTotal\r\n"
       "05/03/1996\tHarina\t4\t1.250\t3\t3.750\r\n"
       "5/3/96\tSal\t1\t1\t1\t1\r\n"
       "05-03-1996\tAz\xC3\xBA"
       "car\t1\t1\t1\t1\r\n"
       "05.03.1996\tMiel\t1\t1\t1\t1\r\n"
       "1996-03-05\tLeche\t1\t1\t1\t1\r\n"
       "\t\t\t\t\t\r\n",
       "", "GastosI.096: created: 5 records; 5 rows read from p.csv (tab, UTF-8)\n",
       "Fecha,Articulo,Proveedor,Precio,Cantidades,Total\r\n"
       "1996-03-05,Harina,4,1250,3,3750\r\n1996-03-05,Sal,1,1,1,1\r\n"
       "1996-03-05,Azúcar,1,1,1,1\r\n1996-03-05,Miel,1,1,1,1\r\n1996-03-05,Leche,1,1,1,1\r\n",
       ""},
      // A first line sep=; and the members' screen heads; purchases dated
      // dd/mm, dd-mm and with the register's year.
      {"Socios.096",
       "sep=;\r\nN\xC2\xBA Soc;Nombre;Apellidos;Direcci\xC3\xB3n;N\xC2\xBA;Piso\r\n"
       "12;Jos\xC3\xA9;N\xC3\xBA\xC3\xB1"
       "ez;C/ Mayor, 7;7;2\xC2\xBA"
       "B\r\n;;;;;\r\n",
       "N\xC2\xBA Soc;Fecha;Importe\r\n12;05/03;1.500\r\n12;6-3;-2\r\n12;07/03/1996;0\r\n",
       "Socios.096: created: 1 records; 3 purchases imported; 1 row read from p.csv (semicolon, "
       "UTF-8) and 3 rows read from c.csv (semicolon, UTF-8)\n",
       "NSocio,Nombre,Apellido,Direccion,Num,Piso,NCompras,Total\r\n12,José,Núñez,\"C/ Mayor, "
       "7\",7,2ºB,3,1498\r\n",
       "NSocio,Fecha,Cantidad\r\n12,05-03,1500\r\n12,06-03,-2\r\n12,07-03,0\r\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.libro);
    Escribe("p.csv", c.csv);
    std::vector<std::string> args{"import", c.libro, "p.csv"};
    if (!c.compras.empty()) {
      Escribe("c.csv", c.compras);
      // Goes in after the subcommand: import --compras c.csv BOOK p.csv.
      args.insert(args.begin() + 1, {"--compras", "c.csv"});
    }
    const Salida s = Bdatos(args);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.err, "");
    EXPECT_EQ(s.out, c.dice);
    EXPECT_EQ(Bdatos({"export", c.libro}).out, c.exporta);
    if (!c.compras.empty()) {
      EXPECT_EQ(Bdatos({"export", "--compras", c.libro}).out, c.exporta_compras);
    }
  }
}

TEST_F(Hojas, ImportTellsEveryFaultOfTheHeaderAndTheRowsInOneRun) {
  Escribe("p.csv",
          "Fecha;Art\xC3\xAD"
          "culo;Nota;Precio;Und\r\n"  // an unknown column, Proveedor missing
          "31/02/2026;Harina;x;1.234,5;1\r\n"
          "01/01/2026;" +
              std::string(26, 'x') +
              ";;12 34;99999\r\n"
              "2026;Sal;;1;1\r\n");
  const Salida s = Bdatos({"import", "GastosI.026", "p.csv"});
  // Faults in the data give status 1; wrong arguments give 2 in the other tests.
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.out, "");
  // Faults in a row name the column as the file heads it, Artículo or Und, while the list of known
  // columns uses the books' names. The order is by line, then by column within a row.
  EXPECT_EQ(s.err,
            "p.csv:1: column Nota: not a column of the internal expenses (Fecha, Articulo, "
            "Proveedor, Precio, Cantidades, Total)\n"
            "p.csv:1: column Proveedor: missing (the columns of the internal expenses: Fecha, "
            "Articulo, Proveedor, Precio, Cantidades, Total)\n"
            "p.csv:2: column Fecha: \"31/02/2026\" is not a date that exists\n"
            "p.csv:2: column Precio: \"1.234,5\" has a decimal part other than zero; the books "
            "keep whole units\n"
            "p.csv:3: column Artículo: 26 characters; the field holds 25\n"
            "p.csv:3: column Precio: \"12 34\" is not a whole number\n"
            "p.csv:3: column Und: 99999 is outside -32768..32767\n"
            "p.csv:4: column Fecha: \"2026\" is not a date of the form yyyy-mm-dd or dd/mm/yyyy\n"
            "bdatos: GastosI.026: nothing imported: 8 faults in the CSV\n");
  // The good values of the file are not kept either: a single fault is enough for no book to be
  // created.
  EXPECT_FALSE(fs::exists("GastosI.026"));
}

TEST_F(Hojas, AnExpenseOfAnotherYearIsTakenAsWrittenAndTheSummaryWarns) {
  Escribe("p.csv",
          "Fecha,Articulo,Proveedor,Precio,Cantidades\r\n2026-01-02,Sal,1,1,1\r\n"
          "2025-12-30,Sal,1,1,1\r\n31/12/24,Sal,1,1,1\r\n,Sal,1,1,1\r\n");
  const Salida s = Bdatos({"import", "GastosI.026", "p.csv"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out,
            "GastosI.026: created: 4 records; 4 rows read from p.csv (comma, UTF-8); warning: 2 "
            "expenses are dated in another year than the book's 2026: lines 3 (2025), 4 (2024)\n");
  EXPECT_NE(Bdatos({"export", "GastosI.026"}).out.find("\r\n2025-12-30,Sal,"), std::string::npos);
}

// A register whose texts a spreadsheet would change, as long as the screens
// allow, with negative amounts and a member of 240 purchases; a price list
// and expenses alike.
void LibrosDeBorde() {
  // Leading zeros, a formula, a fraction, a percentage, an exponent, a quote, a sign, outer spaces
  // and an at sign: each must survive as text.
  const char* textos[] = {"0012", "=1+1", "1/2", "50%", "3e5", "'x", "-5", " espacio ", "@a"};
  {
    BDatos b;
    ASSERT_EQ(b.AbrirReg("Socios.026", sizeof(INFO_SOCIOS)), 0);
    for (int i = 0; i < 9; ++i) {
      INFO_SOCIOS s{};
      // One negative member number among 100 to 108, out of number order, so the round trip must
      // keep the order of the records and not sort them.
      s.NSocio = i == 3 ? -7 : 100 + i;
      Pon(s.Nombre, textos[i]);
      // The shift by one here, and by two for Piso, puts different texts in the fields of one
      // record, so two columns swapped on the way would show.
      Pon(s.Apellido, textos[(i + 1) % 9]);
      // Fills the field with ñ up to its last byte, which stays the NUL from s{}. Each ñ is one
      // byte here but two in UTF-8, so a length taken in UTF-8 bytes would be too long for the
      // field.
      std::memset(s.Direccion.Bytes(), '\xA4', sizeof s.Direccion - 1);
      s.Num = static_cast<int16_t>(-i);
      Pon(s.Piso, textos[(i + 2) % 9]);
      // The first member fills all 240 entries; the others have 2 to 9.
      s.NCompras = static_cast<int16_t>(i == 0 ? 240 : 1 + i);
      // Days stay within 1 to 28, so they exist in every month. Every third amount is negative: k
      // = 3 gives -3000, k = 4 gives 4000, and k = 0 a dated purchase of 0.
      for (int k = 0; k < s.NCompras; ++k)
        s.CSocios[k] = {static_cast<uint8_t>(1 + k % 28), static_cast<uint8_t>(1 + k % 12),
                        (k % 3 ? 1 : -1) * 1000 * k};
      // This member has 5 purchases and the blank one is the second, so it must come back in its
      // place between dated ones, not be dropped or moved to the end.
      if (i == 4) s.CSocios[1] = {0, 0, 0};  // a blank entry
      ASSERT_EQ(b.InsReg(&s, b.Registros(), 1), 0);
    }
    ASSERT_EQ(b.AbrirReg("Articulo.dbf", sizeof(INFO_ARTICULOS)), 0);
    for (int i = 0; i < 9; ++i) {
      INFO_ARTICULOS a{};
      Pon(a.Articulo, textos[i]);
      // The first article is as long as the field allows, in place of its text from the list.
      if (i == 0) std::memset(a.Articulo.Bytes(), 'M', sizeof a.Articulo - 1);
      Pon(a.Ubicacion, textos[(i + 4) % 9]);
      // Prices close to both ends of a 32-bit integer: -2147483647 upwards here and 2147483647
      // downwards below.
      a.Precio = -2147483647 + i;
      a.PrecioArt = 2147483647 - i;
      ASSERT_EQ(b.InsReg(&a, b.Registros(), 1), 0);
    }
    ASSERT_EQ(b.AbrirReg("GastosI.026", sizeof(INFO_PRECIOS)), 0);
    for (int i = 0; i < 9; ++i) {
      INFO_PRECIOS g{};
      // Year, day, month: record 5 is dated 6 June 2025, another year than the book's, and must
      // keep it.
      g.Fecha = {static_cast<int16_t>(i == 5 ? 25 : 26), static_cast<signed char>(1 + i),
                 static_cast<signed char>(1 + i)};
      // Only day and month are zero; the year 26 is part of the record's bytes and has to come
      // back as well.
      if (i == 6) g.Fecha = {26, 0, 0};  // no date
      Pon(g.Articulo, textos[i]);
      // The supplier starts at the lowest 16-bit value and the quantity below at the highest, both
      // ends of the range that import accepts.
      g.Proveedor = static_cast<int16_t>(-32768 + i);
      g.Precio = -1000 * i;
      g.Cantidades = static_cast<int16_t>(32767 - i);
      ASSERT_EQ(b.InsReg(&g, b.Registros(), 1), 0);
    }
  }
}

// The books of the folder back byte for byte after export and import
// --replace, through CSV or through a workbook.
void IdaYVuelta(const std::vector<std::string>& libros, bool xlsx) {
  for (const std::string& libro : libros) {
    SCOPED_TRACE(libro + (xlsx ? " as a workbook" : " as CSV"));
    // The file as it was, taken before --replace writes over it; the comparison at the end is of
    // every byte, padding after the texts included.
    const std::vector<uint8_t> antes = ReadFile(libro);
    const bool socios = libro.find("Socios") != std::string::npos;
    std::vector<std::string> args{"import", "--replace", libro};
    if (xlsx) {
      ASSERT_EQ(Bdatos({"export", "-o", "ida.xlsx", libro}).status, 0);
      args.push_back("ida.xlsx");
    } else {
      ASSERT_EQ(Bdatos({"export", "-o", "ida.csv", libro}).status, 0);
      args.push_back("ida.csv");
      // A register needs two CSV files, members and purchases, while its workbook carries both as
      // sheets.
      if (socios) {
        ASSERT_EQ(Bdatos({"export", "--compras", "-o", "compras.csv", libro}).status, 0);
        args.insert(args.begin() + 1, {"--compras", "compras.csv"});
      }
    }
    // A failed step returns from this helper, so the books after it in the list are not tried. The
    // intermediate files keep the same names, and each export writes over the last book's.
    const Salida s = Bdatos(args);
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(ReadFile(libro), antes);
  }
}

TEST_F(Hojas, EveryBookComesBackByteForByteThroughCsvAndThroughAWorkbook) {
  LibrosDeBorde();
  const std::string orden = "'" + Herramienta("torvenia-demo") + "' demo >/dev/null 2>&1";
  const int st = std::system(orden.c_str());
  // The exit status has a meaning only when the process ended by itself, so WIFEXITED is asked
  // first.
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  std::vector<std::string> libros{"Socios.026", "Articulo.dbf", "GastosI.026"};
  for (const auto& e : fs::directory_iterator("demo")) libros.push_back(e.path().string());
  ASSERT_EQ(libros.size(), 8u);  // three edge books, the five demo books of both years
  IdaYVuelta(libros, false);
  // Starts from the books the CSV pass has just put back, which that pass requires to be equal to
  // the originals.
  IdaYVuelta(libros, true);
}

// Three bad imports: cells with faults, a workbook cut in half and one above the size limit. Each
// ends with status 1, and a book already there keeps its bytes.
TEST_F(Hojas, AWorkbooksFaultsNameTheSheetTheRowAndTheColumn) {
  // Precio is declared as text so that the sheet can hold "doce" and "1.234" in text cells; the
  // second is no fault, because text in a number column is read as in a CSV.
  hoja::HojaNueva h{"Articulos",
                    {{"Articulo", hoja::Formato::kTexto},
                     {"Precio", hoja::Formato::kTexto},
                     {"Ubicacion", hoja::Formato::kTexto},
                     {"PrecioArt", hoja::Formato::kEntero}},
                    {}};
  h.filas.push_back({hoja::Valor::Texto("Pan"), hoja::Valor::Texto("doce"), hoja::Valor::Nada(),
                     hoja::Valor::Numero(1.5)});
  // An empty row is no fault but keeps its number: the rows pushed here are 2, 3 and 4 of the
  // sheet, below the header, so the long Ubicacion is reported in row 4.
  h.filas.push_back(
      {hoja::Valor::Nada(), hoja::Valor::Nada(), hoja::Valor::Nada(), hoja::Valor::Nada()});
  h.filas.push_back({hoja::Valor::Texto("Sal"), hoja::Valor::Texto("1.234"),
                     hoja::Valor::Texto(std::string(15, 'u')), hoja::Valor::Numero(7)});
  std::string bytes, error;
  ASSERT_TRUE(hoja::Escribe({h}, ".", &bytes, &error)) << error;
  Escribe("p.xlsx", bytes);
  const Salida s = Bdatos({"import", "Articulo.dbf", "p.xlsx"});
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.err,
            "p.xlsx:Articulos:2: column Precio: \"doce\" is not a whole number\n"
            "p.xlsx:Articulos:2: column PrecioArt: \"1.5\" has a decimal part other than zero; "
            "the books keep whole units\n"
            "p.xlsx:Articulos:4: column Ubicacion: 15 characters; the field holds 14\n"
            "bdatos: Articulo.dbf: nothing imported: 3 faults in the workbook\n");
  EXPECT_FALSE(fs::exists("Articulo.dbf"));
  // A workbook cut short, over a book that stays as it was.
  Escribe("p.csv", "Articulo,Precio,Ubicacion,PrecioArt\r\nPan,1,,1\r\n");
  ASSERT_EQ(Bdatos({"import", "Articulo.dbf", "p.csv"}).status, 0);
  const std::vector<uint8_t> antes = ReadFile("Articulo.dbf");
  // A zip keeps its directory at the end, so the first half alone cannot be opened as an archive.
  Escribe("roto.xlsx", bytes.substr(0, bytes.size() / 2));
  const Salida r = Bdatos({"import", "--replace", "Articulo.dbf", "roto.xlsx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "bdatos: roto.xlsx: is not a workbook: its zip container cannot be read (Not a zip "
            "archive); nothing imported\n");
  EXPECT_EQ(ReadFile("Articulo.dbf"), antes);
  // No working copy may stay beside the book after a failed import.
  EXPECT_FALSE(fs::exists("Articulo.dbf.new"));
  // One larger than a workbook may be is not even read.
  {
    // The file is one byte above 64 MiB and holds only zeros, so it is no zip either; the message
    // about its size shows that the limit is checked before the contents.
    std::FILE* f = std::fopen("grande.xlsx", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(f), (int64_t{64} << 20) + 1), 0);  // a hole: no disk taken
    ASSERT_EQ(std::fclose(f), 0);
  }
  const Salida g = Bdatos({"import", "--replace", "Articulo.dbf", "grande.xlsx"});
  EXPECT_EQ(g.status, 1);
  EXPECT_EQ(g.err,
            "bdatos: grande.xlsx: is larger than the 64 MiB a workbook may be; nothing imported\n");
  EXPECT_EQ(ReadFile("Articulo.dbf"), antes);
}

TEST_F(Hojas, TheSeparatorGivenWinsOverTheHeaders) {
  // One column whose name holds semicolons, as --sep , reads it, is a fault
  // that points at --sep; with --sep ; the file reads.
  Escribe("p.csv", "Articulo;Precio;Ubicacion;PrecioArt\r\nPan;1;;1\r\n");
  const Salida coma = Bdatos({"import", "--sep", ",", "Articulo.dbf", "p.csv"});
  EXPECT_EQ(coma.status, 1);
  EXPECT_NE(coma.err.find("p.csv:1: column Articulo;Precio;Ubicacion;PrecioArt: not a column of "
                          "the price list (Articulo, Precio, Ubicacion, PrecioArt); if the fields "
                          "are separated by another character, --sep gives it\n"),
            std::string::npos)
      << coma.err;
  EXPECT_FALSE(fs::exists("Articulo.dbf"));
  // Works without --replace because the refused import above created no book.
  const Salida punto = Bdatos({"import", "--sep", ";", "Articulo.dbf", "p.csv"});
  EXPECT_EQ(punto.status, 0) << punto.err;
  EXPECT_EQ(punto.out,
            "Articulo.dbf: created: 1 records; 1 row read from p.csv (semicolon, UTF-8)\n");
  Escribe("t.csv", "Articulo\tPrecio\tUbicacion\tPrecioArt\r\nSal,fina\t2\t\t1\r\n");
  // The book exists by now, hence --replace. With tab as the separator the comma in Sal,fina is
  // part of the text, and the export has to put quotes around it.
  const Salida tab = Bdatos({"import", "--replace", "--sep", "tab", "Articulo.dbf", "t.csv"});
  EXPECT_EQ(tab.status, 0) << tab.err;
  EXPECT_NE(Bdatos({"export", "Articulo.dbf"}).out.find("\"Sal,fina\",2,,1"), std::string::npos);
  // A separator outside the three accepted is a wrong argument, so the status is 2 and not the 1
  // of a faulty file.
  const Salida mal = Bdatos({"import", "--replace", "--sep", "|", "Articulo.dbf", "t.csv"});
  EXPECT_EQ(mal.status, 2);
  EXPECT_NE(mal.err.find("--sep takes , ; or tab, not |"), std::string::npos) << mal.err;
}

}  // namespace
