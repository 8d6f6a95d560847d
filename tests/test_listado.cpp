// The print button of the price list and the internal expenses: the listing
// in the print file checked page by page against the book and the screen,
// the message boxes, the screen as it was afterwards, and the failures that
// leave neither a listing nor a temporary file.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dos/archivo.h"
#include "fallos_archivo.h"
#include "gastos.h"
#include "kit/caja.h"
#include "kit/raton.h"
#include "libros/libros.h"
#include "precios.h"
#include "socios.h"
#include "support.h"
#include "test_gastos_fichero.h"
#include "test_precios.h"

using namespace testing_support;
namespace fs = std::filesystem;
namespace k = pc::key;
using gastos_test::PasosBackend;

namespace {

// A relative name, so the listing lands in the current folder, the one that Ficheros lists.
constexpr const char* kPrn = "PrnFile.out";

// ------------------------------------------------ the listing read back

std::string Texto(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The pages of a listing (split at the form feeds), each as its lines; a
// page that does not end with a newline keeps "<no newline>" as its last.
std::vector<std::vector<std::string>> Paginas(const std::string& t) {
  // A text with n form feeds gives n + 1 pages, and an empty text gives one page without lines. A
  // form feed after the last page would therefore add an empty page and upset the page count in
  // CompruebaPaginas.
  std::vector<std::vector<std::string>> out;
  std::size_t p = 0;
  for (;;) {
    const std::size_t ff = t.find('\f', p);
    const std::string pagina = t.substr(p, ff == std::string::npos ? std::string::npos : ff - p);
    std::vector<std::string> lineas;
    std::size_t q = 0;
    while (q < pagina.size()) {
      const std::size_t nl = pagina.find('\n', q);
      if (nl == std::string::npos) {
        // The marker makes an unfinished last line differ from a finished one, which would
        // otherwise compare equal.
        lineas.push_back(pagina.substr(q));
        lineas.push_back("<no newline>");
        break;
      }
      lineas.push_back(pagina.substr(q, nl - q));
      q = nl + 1;
    }
    out.push_back(lineas);
    if (ff == std::string::npos) break;
    p = ff + 1;
  }
  return out;
}

// Columns of a UTF-8 text: its code points.
std::size_t Columnas(const std::string& s) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "Página" has 7 bytes and 6
  // columns.
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Pads on the left to `ancho` columns. The text must not be wider than that: the subtraction is
// unsigned and would wrap to a huge length.
std::string Derecha(const std::string& s, std::size_t ancho) {
  return std::string(ancho - Columnas(s), ' ') + s;
}

// An amount as the program shows it: a sign, then groups of three digits.
std::string Puntos(int64_t v) {
  // A dot goes before a digit when the number of digits from it to the end is a multiple of three.
  // For 1234567 that is at i = 1 (6 left) and i = 4 (3 left), giving 1.234.567. The sign is added
  // last, so it does not count as a digit.
  const std::string d = std::to_string(v < 0 ? -v : v);
  std::string out;
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0) out += '.';
    out += d[i];
  }
  return (v < 0 ? "-" : "") + out;
}

// A field may fill its whole array without a terminating zero, so the search for the end stops at
// n.
std::string Campo(const char* s, std::size_t n) { return Utf8(std::string(s, strnlen(s, n))); }

std::string Dos(int v) {
  char s[16];
  std::snprintf(s, sizeof s, "%02d", v);
  return s;
}

// The title line expected: the title, then the date and the page number
// flush right in 80 columns.
std::string Titulo(const std::string& titulo, pc::Date d, int pagina, int paginas) {
  // For page 1 of 3 on 7 March 2026 the right part is "07-03-2026   Página 1 de 3", 26 columns.
  // After "Listado de Precios", 18 columns, 36 blanks make up the 80. Counting bytes would leave
  // the line a column short because of the á.
  const std::string der = Dos(d.day) + "-" + Dos(d.month) + "-" + std::to_string(d.year) +
                          "   Página " + std::to_string(pagina) + " de " + std::to_string(paginas);
  return titulo + std::string(80 - Columnas(titulo) - Columnas(der), ' ') + der;
}

// Cells of 42, 11, 11 and 11 columns and five borders make exactly 80.
std::string FilaArticulo(const INFO_ARTICULOS& a) {
  return "│" + Derecha(Campo(a.Articulo.Bytes(), sizeof a.Articulo), 42) + "│" +
         Derecha(Puntos(a.Precio), 11) + "│" + Derecha(Puntos(a.PrecioArt), 11) + "│" +
         Derecha(Campo(a.Ubicacion.Bytes(), sizeof a.Ubicacion), 11) + "│";
}

// One factor is widened before the multiplication, so the product is computed in 64 bits.
int64_t Total(const INFO_PRECIOS& g) { return int64_t{g.Precio} * g.Cantidades; }

// Cells of 10, 24, 7, 10, 13 and 9 columns and seven borders make 80. The sign counts in the four
// places of the quantity, so -2 is shown as -002.
std::string FilaGasto(const INFO_PRECIOS& g) {
  char und[16], pdor[16];
  std::snprintf(und, sizeof und, "%04d", g.Cantidades);
  std::snprintf(pdor, sizeof pdor, "%03d", g.Proveedor);
  return "│ " + Dos(g.Fecha.da_day) + "-" + Dos(g.Fecha.da_mon) + "-" + Dos(g.Fecha.da_year) +
         " │" + Derecha(Campo(g.Articulo.Bytes(), sizeof g.Articulo), 24) + "│" + Derecha(und, 7) +
         "│" + Derecha(Puntos(g.Precio), 10) + "│" + Derecha(Puntos(Total(g)), 13) + "│" +
         Derecha(pdor, 9) + "│";
}

// The grid, every cell's character and colour.
std::vector<pc::Cell> Rejilla() {
  std::vector<pc::Cell> v(pc::kCols * pc::kRows);
  pc::save_rect(1, 1, pc::kCols, pc::kRows, v.data());
  return v;
}

// The message box's lines: the title on row 6, the others from row 9.
std::vector<std::string> Caja() {
  // Two opposite corners of the frame decide whether a box stands; without them the result is
  // empty, which TearDown uses as its test. Rows 7 and 8, the separator and a blank, are skipped.
  // Blank lines between texts are kept as empty strings and those at the end dropped.
  std::vector<std::string> v;
  auto limpia = [](std::string s) {
    const auto a = s.find_first_not_of(' ');
    const auto b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  if (Row(5, 21, 1) != "┌" || Row(17, 63, 1) != "┘") return v;
  v.push_back(limpia(Row(6, 22, 41)));
  for (int y = 9; y <= 16; ++y) v.push_back(limpia(Row(y, 22, 41)));
  while (!v.empty() && v.back().empty()) v.pop_back();
  return v;
}

// Takes every name in the folder, so a temporary file left behind makes the comparison with the
// expected set fail.
std::set<std::string> Ficheros() {
  std::set<std::string> s;
  for (const auto& e : fs::directory_iterator(".")) s.insert(e.path().filename().string());
  return s;
}

// How the print button is pressed.
enum class Via { kAltP, kClic };

// Adds steps to the queue; nothing is pressed until the screen runs. The click needs two steps,
// the press and then the release.
void Imprime(PasosBackend& p, Via via) {
  if (via == Via::kAltP) {
    p.Alt('P');
  } else {  // a click on " Im&pr. " (columns 72 to 79 of row 1)
    p.pasos.push_back([] { pc::push_mouse(1, 74, 0); });
    p.pasos.push_back([] { pc::push_mouse(0, 74, 0); });
  }
}

// The screens with their scripted back-end.
class Listado : public gastos_test::Pantalla {
 protected:
  // The base class is set up first, then this fixture's back-end is put in place. The fixed date
  // makes the title line predictable.
  void SetUp() override {
    Pantalla::SetUp();
    pc::set_backend(&pasos_);
    pasos_.hoy = pc::Date{2026, 3, 7};
  }
  void TearDown() override {
    // A test that stops early may leave a failing call installed. The real ones come back first,
    // so that the rest of the cleaning up works.
    dos::calls = dos::kSystemCalls;
    // Optar remembers a standing box from one call to the next. One left here would make the next
    // test's first Optar(3, ...) remove a box instead of drawing one.
    if (!Caja().empty()) Optar(3, nullptr);
    BPrecios.CerrarReg();
    ::chmod(".", 0700);
    // CarpetaSoloLectura takes write permission from the folder. The chmod just above gives it
    // back before the base class does its own cleaning up.
    Pantalla::TearDown();
  }
  // What the screen showed before the button: its grid, and its frame's
  // lines (headings and bottom) as the listing must repeat them.
  void MiraAntes() {
    // The function given to Mira runs when the screen reaches that step, not now. antes_, cabeza_
    // and pie_ are therefore filled during the run and may be used only after it or in later
    // steps.
    pasos_.Mira([this] {
      antes_ = Rejilla();
      cabeza_ = {Row(3), Row(4), Row(5)};
      pie_ = Row(24);
    });
  }
  // The box after the button, closed with a key that the table must not
  // take; then the screen as it was before.
  void MiraCaja() {
    // The order matters: the box is read while it stands, the key closes it, and then the grid is
    // compared. An 'x' passed on to the table would change the grid and be caught there.
    pasos_.Mira([this] { caja_ = Caja(); });
    pasos_.Tecla('x');
    pasos_.Mira([this] { EXPECT_EQ(Rejilla(), antes_) << "the screen after the box"; });
  }
  PasosBackend pasos_;
  std::vector<pc::Cell> antes_;
  std::vector<std::string> cabeza_;
  std::string pie_;
  std::vector<std::string> caja_;
};

// Checks a listing page by page: per page the title line, the screen's
// three heading lines, the rows of the records in the book's order (60 to a
// page), the screen's bottom line, and after the last page the extra lines.
void CompruebaPaginas(const std::string& texto, const std::string& titulo, pc::Date hoy,
                      const std::vector<std::string>& cabeza, const std::string& pie,
                      const std::vector<std::string>& filas,
                      const std::vector<std::string>& finales) {
  // The page count is the row count divided by 60, rounded up: 60 rows give 1 page, 61 give 2, 121
  // give 3. A listing without rows still has one page.
  const auto paginas = Paginas(texto);
  const int n = static_cast<int>(paginas.size());
  ASSERT_EQ(n, filas.empty() ? 1 : (static_cast<int>(filas.size()) + 59) / 60);
  // Runs on from page to page and is not reset, so a row skipped or repeated at a page break
  // shifts the rows after it and fails the comparison.
  std::size_t r = 0;
  for (int p = 0; p < n; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const auto& l = paginas[static_cast<std::size_t>(p)];
    std::vector<std::string> esperado = {Titulo(titulo, hoy, p + 1, n)};
    esperado.insert(esperado.end(), cabeza.begin(), cabeza.end());
    for (int i = 0; i < 60 && r < filas.size(); ++i) esperado.push_back(filas[r++]);
    esperado.push_back(pie);
    if (p == n - 1) esperado.insert(esperado.end(), finales.begin(), finales.end());
    // Whole pages are compared, so a missing final newline also fails, through the marker that
    // Paginas adds.
    EXPECT_EQ(l, esperado);
    for (const auto& linea : l) EXPECT_LE(Columnas(linea), 80u) << linea;
  }
  EXPECT_EQ(r, filas.size());
}

// ------------------------------------------------------------ price list

INFO_ARTICULOS Articulo(int i) {
  // The numbers in the names climb by 37 and wrap at 1000, so the book is not in name order: i =
  // 27 gives 999 and i = 28 gives 036. They stay distinct for the first thousand articles.
  char nombre[24];
  std::snprintf(nombre, sizeof nombre, "%s %03d", "Artículo"_cp.Bytes(), (i * 37) % 1000);
  INFO_ARTICULOS a = precios_test::Art(nombre, 100 * i + 7, "Est. 4", 90 * i);
  if (i == 0) std::memset(a.Articulo.Bytes(), 'N', 42);  // fills its cell
  if (i == 1) a.Precio = 1250;
  // Shown as 999.999.999, which fills the 11 columns of its cell.
  if (i == 2) a.Precio = 999999999;
  // Text with accents, so that padding by bytes instead of columns would misplace the border.
  if (i == 3) std::strcpy(a.Ubicacion.Bytes(), "Cámara Ñ"_cp);
  return a;
}

std::vector<INFO_ARTICULOS> Articulos(int n) {
  std::vector<INFO_ARTICULOS> v;
  for (int i = 0; i < n; ++i) v.push_back(Articulo(i));
  return v;
}

// One run of the price list: how many articles it has, how the button is pressed, and the two
// lines of the box that depend on the count.
struct PreciosCase {
  const char* name;
  int articulos;
  Via via;
  const char* linea1;  // the box's counts
  const char* linea2;
};
// googletest calls this to name the case in its messages; without it the structure would be
// printed as raw bytes.
void PrintTo(const PreciosCase& c, std::ostream* os) { *os << c.name; }

class ListadoPrecios : public Listado, public ::testing::WithParamInterface<PreciosCase> {};

TEST_P(ListadoPrecios, WritesTheWholeListPageByPageAndSaysSo) {
  const PreciosCase& c = GetParam();
  const auto libro = Articulos(c.articulos);
  // The book's bytes are read before the run and compared after it: printing must not change the
  // book.
  precios_test::Crea(libro);
  const auto bytes = ReadFile(precios_test::kFichero);
  MiraAntes();
  // The whole session is queued before ListaPrecios starts, because that call returns only when
  // Alt-M leaves the screen. The queue must be empty afterwards, which shows that no step was
  // passed over.
  Imprime(pasos_, c.via);
  MiraCaja();
  pasos_.Alt('M');
  ListaPrecios();
  EXPECT_TRUE(pasos_.pasos.empty());

  std::vector<std::string> filas;
  for (const auto& a : libro) filas.push_back(FilaArticulo(a));
  CompruebaPaginas(Texto(ReadFile(kPrn)), "Listado de Precios", pasos_.hoy, cabeza_, pie_, filas,
                   {});
  EXPECT_EQ(caja_, (std::vector<std::string>{"Listado escrito", c.linea1, c.linea2, kPrn,
                                             "de la carpeta actual"}));
  EXPECT_EQ(ReadFile(precios_test::kFichero), bytes);
  // Just the book and the listing: the temporary file must be gone.
  EXPECT_EQ(Ficheros(), (std::set<std::string>{precios_test::kFichero, kPrn}));
}

// 120 rows fill two pages exactly and must not start a third; 125 leave five for the last. A
// single record takes the singular wording in the box.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListadoPrecios,
    ::testing::Values(PreciosCase{"one_article", 1, Via::kAltP, "1 registro en 1 página",
                                  "escrito en el fichero"},
                      PreciosCase{"two_full_pages", 120, Via::kClic, "120 registros en 2 páginas",
                                  "escritos en el fichero"},
                      PreciosCase{"three_pages_by_click", 125, Via::kClic,
                                  "125 registros en 3 páginas", "escritos en el fichero"},
                      PreciosCase{"three_pages_by_alt_p", 125, Via::kAltP,
                                  "125 registros en 3 páginas", "escritos en el fichero"}));

// Compares the listing with the screen itself, not with FilaArticulo, so a mistake shared by the
// helper and the program would not pass here.
TEST_F(Listado, PriceListRowsAreTheScreensRows) {
  precios_test::Crea(Articulos(30));
  std::vector<std::string> pantalla;
  pasos_.Mira([&] {
    for (int y = 6; y <= 23; ++y) pantalla.push_back(Row(y));
  });
  pasos_.Alt('P');
  pasos_.Tecla(' ');
  pasos_.Alt('M');
  ListaPrecios();
  const auto paginas = Paginas(Texto(ReadFile(kPrn)));
  ASSERT_EQ(paginas.size(), 1u);
  ASSERT_GE(paginas[0].size(), 4u + 18u);
  EXPECT_EQ(std::vector<std::string>(paginas[0].begin() + 4, paginas[0].begin() + 22), pantalla);
}

TEST_F(Listado, ListFollowsTheCurrentOrderAfterASort) {
  precios_test::Crea(Articulos(70));
  pasos_.Alt('O');
  pasos_.Tecla('2');  // by name
  pasos_.Alt('P');
  pasos_.Tecla(' ');
  pasos_.Alt('M');
  ListaPrecios();
  // The expected rows come from the book as the sort left it on disk.
  const auto libro = precios_test::Lee();
  // Guards against a sort that did nothing, with which the rest would pass too. In name order 035
  // (i = 55) and 036 (i = 28) come before 037, so record 1 can no longer be the one that
  // Articulo(1) made.
  ASSERT_NE(Campo(libro[1].Articulo.Bytes(), 46), Campo(Articulo(1).Articulo.Bytes(), 46))
      << "not sorted";
  const auto paginas = Paginas(Texto(ReadFile(kPrn)));
  ASSERT_EQ(paginas.size(), 2u);
  EXPECT_EQ(paginas[0][4], FilaArticulo(libro[0]));
  EXPECT_EQ(paginas[0][63], FilaArticulo(libro[59]));
  EXPECT_EQ(paginas[1][4], FilaArticulo(libro[60]));
  EXPECT_EQ(paginas[1][13], FilaArticulo(libro[69]));
}

// The page, the cursor cell, the working record and the book's position are
// as before, and the key that closes the box is not taken as an edit.
TEST_F(Listado, PriceListScreenGoesOnWhereItWas) {
  precios_test::Crea(Articulos(50));
  const auto bytes = ReadFile(precios_test::kFichero);
  // Moves away from the first record and column, so that a return to the start after printing
  // would be noticed. A page of 18 rows and two steps down lead to record 20.
  pasos_.Ext(k::kPgDn);
  pasos_.Ext(k::kDown);
  pasos_.Ext(k::kDown);
  pasos_.Ext(k::kRight);
  INFO_ARTICULOS registro{};
  int32_t posicion = -1;
  // The record and position are copied in a step of their own just before the button, and compared
  // after the box has closed.
  pasos_.Mira([&] {
    registro = SPrecios;
    posicion = BPrecios.RegActual();
  });
  MiraAntes();
  pasos_.Alt('P');
  MiraCaja();
  pasos_.Mira([&] {
    EXPECT_EQ(std::memcmp(&SPrecios, &registro, sizeof registro), 0);
    EXPECT_EQ(BPrecios.RegActual(), posicion);
    EXPECT_EQ(posicion, 20);
  });
  pasos_.Ext(k::kDown);
  // The table starts on row 6 and the cursor was two rows below it, so one more Down puts it on
  // row 9.
  pasos_.Mira([] { EXPECT_EQ(Bg(45, 6 + 3), 4) << "the cursor moves on from row 3"; });
  pasos_.Alt('M');
  ListaPrecios();
  EXPECT_EQ(ReadFile(precios_test::kFichero), bytes);
}

// -------------------------------------------------------------- expenses

// Expenses whose line totals reach two thousand million each: their sum
// passes 32 bits. Every seventh has a negative quantity.
INFO_PRECIOS Gasto(int i) {
  // The price falls and the quantity grows with i. Record 0 totals 999999 * 2000 = 1999998000,
  // which still fits in 32 bits, while two such totals together do not. Days stay between 1 and
  // 28, valid in any month.
  char articulo[16];
  std::snprintf(articulo, sizeof articulo, "%s %02d", (i % 2 ? "Café"_cp : "Piña"_cp).Bytes(), i);
  const int cantidad = i % 7 == 3 ? -2 : 2000 + i;
  INFO_PRECIOS g =
      gastos_test::Gasto(articulo, 1 + i % 28, 1 + i % 12, 26, i % 20, 999999 - i, cantidad);
  // Fills the 24 columns of the article's cell.
  if (i == 0) std::memset(g.Articulo.Bytes(), 'A', 24);
  return g;
}

struct GastosCase {
  const char* name;
  std::vector<INFO_PRECIOS> libro;
  Via via;
  const char* linea1;
};
void PrintTo(const GastosCase& c, std::ostream* os) { *os << c.name; }

// Same numbering from 0 on, so Gastos(61) begins with the same 60 records as Gastos(60).
std::vector<INFO_PRECIOS> Gastos(int n) {
  std::vector<INFO_PRECIOS> v;
  for (int i = 0; i < n; ++i) v.push_back(Gasto(i));
  return v;
}

class ListadoGastos : public Listado, public ::testing::WithParamInterface<GastosCase> {};

TEST_P(ListadoGastos, WritesTheWholeBookPageByPageWithItsTotal) {
  const GastosCase& c = GetParam();
  // The book is written before the screen opens it, and its bytes are kept to show that printing
  // left them alone.
  gastos_test::Escribe(c.libro);
  const auto bytes = ReadFile(gastos_test::kNombre);
  MiraAntes();
  Imprime(pasos_, c.via);
  MiraCaja();
  pasos_.Alt('M');
  GastosInternos();
  EXPECT_TRUE(pasos_.pasos.empty());

  std::vector<std::string> filas;
  int64_t suma = 0;
  for (const auto& g : c.libro) {
    // Checks the test's own data: a line total past 32 bits would make the expected rows
    // meaningless. Only the sum is meant to be that large.
    ASSERT_EQ(Total(g), static_cast<int32_t>(Total(g))) << "a line total within 32 bits";
    filas.push_back(FilaGasto(g));
    suma += Total(g);
  }
  const std::string total = "Total: " + Puntos(suma);
  // The total is set to end at column 69, the last column of the line totals' cell. Its text is
  // plain ASCII, so bytes and columns agree.
  CompruebaPaginas(Texto(ReadFile(kPrn)), "Gastos internos, año 26", pasos_.hoy, cabeza_, pie_,
                   filas, {std::string(69 - total.size(), ' ') + total});
  const int paginas = (static_cast<int>(c.libro.size()) + 59) / 60;
  EXPECT_EQ(caja_, (std::vector<std::string>{
                       "Listado escrito", c.linea1,
                       c.libro.size() == 1 ? "escrito en el fichero" : "escritos en el fichero",
                       kPrn, "de la carpeta actual"}))
      << paginas;
  EXPECT_EQ(ReadFile(gastos_test::kNombre), bytes);
  EXPECT_EQ(Ficheros(), (std::set<std::string>{gastos_test::kNombre, kPrn}));
}

// 60 and 61 lines stand on either side of a page break. In negative_total, -3750 and 1000 add up
// to -2750, shown as -2.750.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListadoGastos,
    ::testing::Values(
        GastosCase{"sixty_one_lines_by_alt_p", Gastos(61), Via::kAltP, "61 registros en 2 páginas"},
        GastosCase{"sixty_one_lines_by_click", Gastos(61), Via::kClic, "61 registros en 2 páginas"},
        GastosCase{"exactly_one_page", Gastos(60), Via::kAltP, "60 registros en 1 página"},
        GastosCase{"three_pages", Gastos(121), Via::kAltP, "121 registros en 3 páginas"},
        GastosCase{"negative_total",
                   {gastos_test::Gasto("Abono", 3, 4, 26, 7, 1250, -3),
                    gastos_test::Gasto("Vale", 31, 12, 26, 1, 500, 2)},
                   Via::kClic,
                   "2 registros en 1 página"},
        GastosCase{"blank_line", {gastos_test::Gasto("")}, Via::kAltP, "1 registro en 1 página"}));

TEST_F(Listado, ExpensesRowsAreTheScreensRowsAndTheDateIsTheClocks) {
  // 18 expenses fill the screen's rows exactly, so every row of the listing can be compared with
  // one on the screen.
  gastos_test::Escribe(Gastos(18));
  pasos_.hoy = pc::Date{2027, 11, 30};
  std::vector<std::string> pantalla;
  pasos_.Mira([&] {
    for (int y = 6; y <= 23; ++y) pantalla.push_back(Row(y));
  });
  pasos_.Alt('P');
  pasos_.Tecla(' ');
  pasos_.Alt('M');
  GastosInternos();
  const auto paginas = Paginas(Texto(ReadFile(kPrn)));
  ASSERT_EQ(paginas.size(), 1u);
  // Title, three headings, 18 rows, the bottom line and the total: 24 lines.
  ASSERT_EQ(paginas[0].size(), 1u + 3u + 18u + 1u + 1u);
  EXPECT_EQ(std::vector<std::string>(paginas[0].begin() + 4, paginas[0].begin() + 22), pantalla);
  // The ending has 26 columns but 27 bytes, because the á takes two. The date must be the one set
  // in this test, not the one from SetUp.
  EXPECT_EQ(paginas[0][0].substr(paginas[0][0].size() - 27), "30-11-2027   Página 1 de 1");
}

TEST_F(Listado, ExpensesScreenGoesOnWhereItWas) {
  gastos_test::Escribe(Gastos(40));
  const auto bytes = ReadFile(gastos_test::kNombre);
  // One page of 18 and one step down lead to record 19, on the second row of the table.
  pasos_.Ext(k::kPgDn);
  pasos_.Ext(k::kDown);
  pasos_.Ext(k::kLeft);  // the supplier column
  INFO_PRECIOS registro{};
  int32_t posicion = -1;
  pasos_.Mira([&] {
    registro = SCompras;
    posicion = BCompras.RegActual();
  });
  MiraAntes();
  pasos_.Alt('P');
  MiraCaja();
  pasos_.Mira([&] {
    EXPECT_EQ(std::memcmp(&SCompras, &registro, sizeof registro), 0);
    EXPECT_EQ(BCompras.RegActual(), posicion);
    EXPECT_EQ(posicion, 19);
  });
  pasos_.Ext(k::kDown);
  pasos_.Mira([] {
    // Column 71 is inside the supplier cell, so this also shows that the cursor kept its column.
    // Row 8 is the third row of the page: record 18 + 2 = 20, whose even number makes it a "Piña".
    EXPECT_EQ(gastos_test::FilaCursor(71), 8);
    EXPECT_EQ(Utf8(gastos_test::ArticuloEnFila(8)), "Piña 20");
  });
  pasos_.Alt('M');
  GastosInternos();
  EXPECT_EQ(ReadFile(gastos_test::kNombre), bytes);
}

TEST_F(Listado, ReplacesAnEarlierListingWhole) {
  // Much longer than the new listing, so writing over it without replacing it whole would leave
  // some 'v' at the end.
  WriteFile(kPrn, std::vector<uint8_t>(100000, 'v'));
  gastos_test::Escribe(Gastos(2));
  pasos_.Alt('P');
  pasos_.Tecla(' ');
  pasos_.Alt('M');
  GastosInternos();
  const std::string t = Texto(ReadFile(kPrn));
  EXPECT_EQ(t.find('v'), std::string::npos);
  EXPECT_EQ(Paginas(t).size(), 1u);
  EXPECT_EQ(Ficheros(), (std::set<std::string>{gastos_test::kNombre, kPrn}));
}

// Alt-P must do nothing here: no listing appears and the top row shows no such button.
TEST_F(Listado, MembersScreenHasNoPrintButton) {
  pasos_.Alt('P');
  pasos_.Alt('M');
  GestionSocios();
  BSocios.CerrarReg();
  EXPECT_FALSE(fs::exists(kPrn));
  EXPECT_EQ(Row(1, 72, 9).find("Impr"), std::string::npos);
}

// -------------------------------------------------------------- failures

int g_escrituras = 0;  // writes of the listing before the fault
// Lets the first g_escrituras writes through to the system, then fails with a full disk. With 1,
// the first write succeeds and the second fails. The counter goes on below zero, so later writes
// fail as well.
ssize_t SinSitioTras(int fd, const void* b, size_t n, off_t off) {
  if (g_escrituras-- > 0) return ::pwrite(fd, b, n, off);
  errno = ENOSPC;
  return -1;
}
// Reports no error but takes no bytes. The program has to treat that as a full disk and not try
// again for ever.
ssize_t NadaEscrito(int, const void*, size_t, off_t) { return 0; }
int SyncFallido(int) {
  errno = EIO;
  return -1;
}
// Replaces every open made through dos::calls, which is why the cases install it after the screen
// has opened its book.
int SoloLectura(const char*, int, mode_t) {
  errno = EROFS;
  return -1;
}

// `quedan` lists the names expected in the folder afterwards. `previo` also decides whether an old
// listing is written first.
struct FalloCase {
  const char* name;
  std::function<void()> falla;  // installed just before the button
  const char* motivo;           // the box's line that tells why
  bool previo;                  // an earlier listing stands, and stays
  std::set<std::string> quedan;
};
void PrintTo(const FalloCase& c, std::ostream* os) { *os << c.name; }

class Fallo : public Listado, public ::testing::WithParamInterface<FalloCase> {};

TEST_P(Fallo, SaysWhyLeavesNoHalfListingAndTheScreenGoesOn) {
  const FalloCase& c = GetParam();
  // 130 lines make three pages, so a failure can come with part of the listing already written.
  gastos_test::Escribe(Gastos(130));
  const auto bytes = ReadFile(gastos_test::kNombre);
  const std::vector<uint8_t> viejo = {'v', 'i', 'e', 'j', 'o', '\n'};
  if (c.previo) WriteFile(kPrn, viejo);
  // Puts the cursor on row 7. The Down after the box must take it to row 8, which shows that it
  // stayed where it was.
  pasos_.Ext(k::kDown);
  MiraAntes();
  // Installed in a step of its own, after the screen has opened and before Alt-P, so that the
  // fault meets the printing and not the opening of the book.
  pasos_.Mira([&] { c.falla(); });
  pasos_.Alt('P');
  pasos_.Mira([&] {
    // The real calls return while the box is still up, so that the fault does not reach the rest
    // of the session or the checks after it.
    dos::calls = dos::kSystemCalls;
    caja_ = Caja();
  });
  pasos_.Tecla('x');
  pasos_.Mira([&] { EXPECT_EQ(Rejilla(), antes_); });
  pasos_.Ext(k::kDown);
  pasos_.Mira([] { EXPECT_EQ(gastos_test::FilaCursor(2), 8); });
  pasos_.Alt('M');
  GastosInternos();
  EXPECT_TRUE(pasos_.pasos.empty());

  // The empty string is the blank row between the reason and the last line; Caja keeps it because
  // text follows.
  EXPECT_EQ(caja_,
            (std::vector<std::string>{"ATENCION", "No se pudo escribir el listado", "en el fichero",
                                      kPrn, c.motivo, "", "El fichero no ha cambiado."}));
  if (c.previo) {
    // The old listing must survive byte for byte, which holds only if the new one is written
    // elsewhere and takes the name at the end.
    EXPECT_EQ(ReadFile(kPrn), viejo);
  }
  EXPECT_EQ(Ficheros(), c.quedan);
  EXPECT_EQ(ReadFile(gastos_test::kNombre), bytes);
}

const std::set<std::string> kLibroSolo = {gastos_test::kNombre};
const std::set<std::string> kConListado = {gastos_test::kNombre, kPrn};

// EXDEV, 18 on Linux, stands for an error without a wording of its own, so the box shows its
// number. In the last case `previo` is false and yet the listing's name remains, because it
// belongs to the folder made there.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fallo,
    ::testing::Values(
        FalloCase{"disk_full_on_the_second_page",
                  [] {
                    // Set together with the hook, because an earlier case leaves the counter below
                    // zero.
                    g_escrituras = 1;
                    dos::calls.pwrite = SinSitioTras;
                  },
                  "el disco está lleno", false, kLibroSolo},
        FalloCase{"disk_full_with_an_earlier_listing",
                  [] {
                    g_escrituras = 2;
                    dos::calls.pwrite = SinSitioTras;
                  },
                  "el disco está lleno", true, kConListado},
        FalloCase{"nothing_taken", [] { dos::calls.pwrite = NadaEscrito; }, "el disco está lleno",
                  false, kLibroSolo},
        FalloCase{"failed_sync", [] { dos::calls.fsync = SyncFallido; },
                  "error de lectura o escritura del disco", true, kConListado},
        FalloCase{"read_only_disk", [] { dos::calls.open = SoloLectura; },
                  "el disco es de solo lectura", false, kLibroSolo},
        FalloCase{"create_refused", [] { fallos_archivo::Falla(dos::Step::kCreate, EACCES); },
                  "sin permiso de escritura en la carpeta", true, kConListado},
        FalloCase{"write_failed", [] { fallos_archivo::Falla(dos::Step::kWrite, EIO); },
                  "error de lectura o escritura del disco", true, kConListado},
        FalloCase{"sync_of_the_file_failed", [] { fallos_archivo::Falla(dos::Step::kSync, EIO); },
                  "error de lectura o escritura del disco", true, kConListado},
        FalloCase{"rename_refused", [] { fallos_archivo::Falla(dos::Step::kName, EXDEV); },
                  "error del sistema nº 18", true, kConListado},
        FalloCase{"a_folder_under_the_name", [] { ASSERT_EQ(::mkdir(kPrn, 0700), 0); },
                  "hay una carpeta con ese nombre", false, kConListado}));

// The listing has its name, but the folder could not be synced: the box
// says so, and the screen goes on.
TEST_F(Listado, FolderThatCannotBeSyncedIsAWarningWithTheListingInPlace) {
  gastos_test::Escribe(Gastos(3));
  WriteFile(kPrn, {'v', 'i', 'e', 'j', 'o', '\n'});
  MiraAntes();
  // This step fails after the listing has taken its name, so unlike the cases of Fallo the old
  // listing is already replaced and the box gives a warning.
  pasos_.Mira([] { fallos_archivo::Falla(dos::Step::kSyncDir, EIO); });
  pasos_.Alt('P');
  pasos_.Mira([this] {
    dos::calls = dos::kSystemCalls;
    caja_ = Caja();
  });
  pasos_.Tecla('x');
  pasos_.Mira([this] { EXPECT_EQ(Rejilla(), antes_); });
  pasos_.Alt('M');
  GastosInternos();
  EXPECT_TRUE(pasos_.pasos.empty());
  EXPECT_EQ(caja_, (std::vector<std::string>{"ATENCION", "El listado está escrito en el fichero",
                                             kPrn, "pero un corte de luz puede perderlo:",
                                             "error de lectura o escritura del disco"}));
  EXPECT_EQ(Paginas(Texto(ReadFile(kPrn))).size(), 1u);
  EXPECT_EQ(Ficheros(), kConListado);
}

// Moving the temporary file into the folder, or leaving it there, would also be wrong; the folder
// must stay empty.
TEST_F(Listado, AFolderUnderTheNameStaysEmpty) {
  gastos_test::Escribe(Gastos(3));
  ASSERT_EQ(::mkdir(kPrn, 0700), 0);
  pasos_.Alt('P');
  pasos_.Tecla(' ');
  pasos_.Alt('M');
  GastosInternos();
  EXPECT_TRUE(fs::is_directory(kPrn));
  EXPECT_TRUE(fs::is_empty(kPrn));
}

// A book whose header counts one record more than it holds: the record past
// the last cannot be read. Nothing is written; the screen goes on.
TEST_F(Listado, UnreadableRecordIsAMessageAndNothingIsWritten) {
  std::vector<uint8_t> b = gastos_test::Fichero(Gastos(65));
  // Slots count from 0, so slot 64 is the 65th record, the number that the box shows. Marking it
  // free leaves the header's count at 65.
  b[static_cast<std::size_t>(libro::PosSlot(gastos_test::kTam, 64))] = libro::kLibre;
  WriteFile(gastos_test::kNombre, b);
  MiraAntes();
  pasos_.Alt('P');
  MiraCaja();
  pasos_.Ext(k::kDown);
  // The cursor starts on row 6, so one Down gives row 7.
  pasos_.Mira([] { EXPECT_EQ(gastos_test::FilaCursor(2), 7); });
  pasos_.Alt('M');
  GastosInternos();
  EXPECT_TRUE(pasos_.pasos.empty());
  EXPECT_EQ(caja_, (std::vector<std::string>{"ATENCION", "No se pudo leer el registro nº 65",
                                             "del libro: el listado no se ha",
                                             "escrito y el fichero", kPrn, "no ha cambiado."}));
  EXPECT_EQ(Ficheros(), kLibroSolo);
  EXPECT_EQ(ReadFile(gastos_test::kNombre), b);
}

// ------------------------------------------------------ read-only folder

constexpr uid_t kNadie = 65534;  // nobody

// Runs f in a child process, as nobody when the tests run as root (root
// writes past permissions); returns what f returned, or a note of how the
// child ended otherwise.
std::string ComoNadie(const std::function<std::string()>& f) {
  // The child sends its text back through this pipe, since nothing it changes in memory reaches
  // the parent.
  int p[2];
  if (::pipe(p) != 0) return "no pipe";
  const pid_t pid = ::fork();
  // The child always leaves through _exit, so it neither goes on with the other tests nor runs the
  // fixture's cleaning up on the folder that the parent still uses.
  if (pid == 0) {
    ::close(p[0]);
    // The groups go first and the user last: once the process is no longer root it may not change
    // its groups.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNadie) != 0 || ::setuid(kNadie) != 0))
      ::_exit(120);
    std::string s;
    // An exhausted script becomes a text for the parent. Otherwise the exception would unwind into
    // the child's copy of the test runner.
    try {
      s = f();
    } catch (const pc::script::Ended&) {
      s = "the screen waits on: the script is used up";
    }
    const char* d = s.data();
    // write may take fewer bytes than it is given, so the rest is offered again until none is
    // left.
    for (std::size_t n = s.size(); n > 0;) {
      const ssize_t w = ::write(p[1], d, n);
      if (w <= 0) ::_exit(121);
      d += w, n -= static_cast<std::size_t>(w);
    }
    ::_exit(0);
  }
  ::close(p[1]);
  // The parent's own writing end is closed just above; while it was open, read would never report
  // the end. The pipe is emptied before waitpid, because a child blocked on a full pipe would
  // never finish.
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(p[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(p[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  // A signal or a status other than 0 is added to the text, so the comparison in the test fails
  // and shows it.
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
    out += "\nchild ended with status " + std::to_string(st);
  return out;
}

// `crea` writes the book named by `fichero`, and `corre` runs the screen that opens it.
struct CarpetaCase {
  const char* name;
  const char* fichero;
  void (*crea)();
  void (*corre)();
};
void PrintTo(const CarpetaCase& c, std::ostream* os) { *os << c.name; }

class CarpetaSoloLectura : public Listado, public ::testing::WithParamInterface<CarpetaCase> {};

TEST_P(CarpetaSoloLectura, IsAMessageNoFileIsLeftAndTheScreenGoesOn) {
  const CarpetaCase& c = GetParam();
  c.crea();
  // The book itself stays writable for the other user, and 0555 still lets the folder be entered
  // and listed. What is refused is creating a file in it.
  ASSERT_EQ(::chmod(c.fichero, 0666), 0);
  ASSERT_EQ(::chmod(".", 0555), 0);
  // A failed EXPECT in the child would not reach the parent, so MiraCaja is not used here: each
  // observation is added to a text that the parent compares. The steps are queued in the child's
  // copy of pasos_ only.
  const std::string visto = ComoNadie([&] {
    std::string s;
    std::vector<pc::Cell> antes;
    pasos_.Mira([&] { antes = Rejilla(); });
    pasos_.Alt('P');
    pasos_.Mira([&] {
      for (const auto& l : Caja()) s += l + "\n";
    });
    pasos_.Tecla('x');
    pasos_.Mira([&] { s += Rejilla() == antes ? "as before\n" : "changed\n"; });
    pasos_.Ext(k::kDown);
    // Row 7 is the second row of the table, where one Down from the first must put the cursor.
    pasos_.Mira([&] { s += Bg(2, 7) == 4 ? "moved on\n" : "did not move\n"; });
    pasos_.Alt('M');
    c.corre();
    // Reached only if Alt-M left the screen normally; a script that ran out gives the other text.
    s += "left\n";
    return s;
  });
  EXPECT_EQ(visto,
            "ATENCION\nNo se pudo escribir el listado\nen el fichero\nPrnFile.out\n"
            "sin permiso de escritura en la carpeta\n\nEl fichero no ha cambiado.\n"
            "as before\nmoved on\nleft\n");
  EXPECT_EQ(Ficheros(), std::set<std::string>{c.fichero});
}

// Lambdas without captures convert to the plain function pointers that the structure holds.
INSTANTIATE_TEST_SUITE_P(
    Screens, CarpetaSoloLectura,
    ::testing::Values(CarpetaCase{"price_list", precios_test::kFichero,
                                  [] { precios_test::Crea(Articulos(3)); }, ListaPrecios},
                      CarpetaCase{"expenses", gastos_test::kNombre,
                                  [] { gastos_test::Escribe(Gastos(3)); }, GastosInternos}));

}  // namespace
