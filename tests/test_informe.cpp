// The sums of bdatos informe over small books built byte by byte: months,
// members, suppliers and places, with the entries that are left out; the
// page's numbers and escaped texts; and the page's file when a step of its
// writing fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "fallos_archivo.h"
#include "informe_fichero.h"
#include "informe_html.h"
#include "informe_sumas.h"
#include "libros/construye.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "support.h"

namespace {

using informe::Meses;

// The field is zeroed first and at most N - 1 bytes are copied, so it stays zero-terminated and a
// longer text is cut. The text is CP437 bytes, so accented letters are given as escapes such as
// \x82.
template <size_t N>
void Pon(dos::Texto437<N>& campo, const char* cp437) {
  std::memset(campo.Bytes(), 0, N);
  std::strncpy(campo.Bytes(), cp437, N - 1);
}

// Day and month are plain ints, so a test can give a month that does not exist, such as 0 or 13.
struct Compra {
  int dia, mes;
  int32_t cantidad;
};

// The list is not checked against the length of CSocios; callers keep it to 240 entries at most.
// Entries past the list stay zero from the initialisation.
INFO_SOCIOS Socio(int32_t n, const char* nombre, const char* apellido,
                  const std::vector<Compra>& compras) {
  INFO_SOCIOS s{};
  s.NSocio = n;
  Pon(s.Nombre, nombre);
  Pon(s.Apellido, apellido);
  for (size_t i = 0; i < compras.size(); ++i)
    s.CSocios[i] = {static_cast<uint8_t>(compras[i].dia), static_cast<uint8_t>(compras[i].mes),
                    compras[i].cantidad};
  // An empty list still gives a count of 1, so the record then holds one all-zero entry, which the
  // sums must not take for a purchase.
  s.NCompras = static_cast<int16_t>(compras.empty() ? 1 : compras.size());
  return s;
}

// The year is given in two digits, as it is compared with aa. The line's amount is precio times
// cant: 500 and -2 make -1000.
INFO_PRECIOS Gasto(int dia, int mes, int ano, int16_t prov, int32_t precio, int16_t cant) {
  INFO_PRECIOS g{};
  g.Fecha.da_day = static_cast<signed char>(dia);
  g.Fecha.da_mon = static_cast<signed char>(mes);
  g.Fecha.da_year = static_cast<int16_t>(ano);
  Pon(g.Articulo, "Harina");
  g.Proveedor = prov;
  g.Precio = precio;
  g.Cantidades = cant;
  return g;
}

// The last parameter is the price for members, not a member's number; the sums give it back as
// precio_socio.
INFO_ARTICULOS Art(const char* nombre, int32_t precio, const char* lugar, int32_t socio) {
  INFO_ARTICULOS a{};
  Pon(a.Articulo, nombre);
  a.Precio = precio;
  Pon(a.Ubicacion, lugar);
  a.PrecioArt = socio;
  return a;
}

// The records as a sound book holds them, and read back from its bytes.
template <class R>
std::vector<R> EnLibro(const std::vector<R>& v) {
  // Records are copied as raw bytes into the book and read back through the reader, so the sums
  // get what a real book would yield. R must therefore be a plain, trivially copyable record.
  const std::vector<uint8_t> f = libro::Construye(
      sizeof(R), static_cast<int32_t>(v.size()), 1,
      [&](int32_t k, uint8_t* p) { std::memcpy(p, &v[static_cast<size_t>(k)], sizeof(R)); });
  return libro::Vivos<R>(f);
}

// Each record is added in turn and Cierra runs once after the last one; the tests look at the
// ranking and totals only after that.
informe::Compras SumaCompras(const std::vector<INFO_SOCIOS>& v) {
  informe::Compras c;
  for (const INFO_SOCIOS& s : EnLibro(v)) informe::Anade(&c, s);
  informe::Cierra(&c);
  return c;
}

informe::Gastos SumaGastos(const std::vector<INFO_PRECIOS>& v, int aa = 26) {
  informe::Gastos g;
  // The year is set before the first line is added; lines dated in another year are counted in
  // otro_ano against it.
  g.aa = aa;
  for (const INFO_PRECIOS& p : EnLibro(v)) informe::Anade(&g, p);
  informe::Cierra(&g);
  return g;
}

informe::Precios SumaPrecios(const std::vector<INFO_ARTICULOS>& v) {
  informe::Precios p;
  for (const INFO_ARTICULOS& a : EnLibro(v)) informe::Anade(&p, a);
  informe::Cierra(&p);
  return p;
}

// Months are given as 1 to 12 and stored at 0 to 11, so {3, 700} sets m[2]. Months not named stay
// zero, so comparing with the result also checks that nothing fell in them.
Meses Mes(std::initializer_list<std::pair<int, int64_t>> v) {
  Meses m{};
  for (const auto& [mes, importe] : v) m[static_cast<size_t>(mes - 1)] = importe;
  return m;
}

TEST(InformeSumas, MonthWithANegativeAmountTakesItFromItsMonthAndTheTotal) {
  const informe::Compras c = SumaCompras({
      Socio(1, "Ana", "Abad", {{2, 3, 1000}, {9, 3, -300}, {1, 7, 40}}),
      Socio(2, "Luis", "Sanz", {{5, 5, -80}}),
  });
  // March is 1000 - 300 = 700; the total below is 700 - 80 + 40 = 660.
  EXPECT_EQ(c.meses, Mes({{3, 700}, {5, -80}, {7, 40}}));
  EXPECT_EQ(c.total, 660);
  EXPECT_EQ(c.compras, 4);
  // Index 2 is March. The negative entry lowers the amount but still counts as a purchase.
  EXPECT_EQ(c.compras_mes[2], 2);
  ASSERT_EQ(c.mejores.size(), 2u);
  EXPECT_EQ(c.mejores[0].total, 740);
  // A member whose total is negative keeps a place in the ranking, after the positive ones.
  EXPECT_EQ(c.mejores[1].total, -80);

  // A negative quantity makes a negative line, and its supplier goes last.
  const informe::Gastos g = SumaGastos(
      {Gasto(3, 5, 26, 7, 500, -2), Gasto(4, 5, 26, 8, 100, 3), Gasto(1, 6, 26, 9, 10, 1)});
  // May is 500 * -2 + 100 * 3 = -700. By supplier that is 300 for 8, 10 for 9 and -1000 for 7,
  // which gives the order checked below.
  EXPECT_EQ(g.meses, Mes({{5, -700}, {6, 10}}));
  EXPECT_EQ(g.total, -690);
  ASSERT_EQ(g.proveedores.size(), 3u);
  EXPECT_EQ(g.proveedores[0].numero, 8);
  EXPECT_EQ(g.proveedores[1].numero, 9);
  EXPECT_EQ(g.proveedores[2].numero, 7);
  EXPECT_EQ(g.proveedores[2].total, -1000);
}

TEST(InformeSumas, MemberWithEvery240PurchaseEntryHasEachCounted) {
  // NCompras above 240 is taken as 240, as export takes it.
  for (const int16_t ncompras : {int16_t{240}, int16_t{300}}) {
    SCOPED_TRACE(ncompras);
    std::vector<Compra> v;
    Meses esperado{};
    for (int i = 0; i < 240; ++i) {
      // The amounts run 10, 20, ..., 2400, each different, so an entry skipped or read twice
      // changes the total. Months cycle, giving each one 20 entries.
      v.push_back({1 + i % 28, 1 + i % 12, 10 * (i + 1)});
      esperado[static_cast<size_t>(i % 12)] += 10 * (i + 1);
    }
    INFO_SOCIOS s = Socio(42, "Pilar", "Vega", v);
    // This replaces the count set by Socio. With 300 the record claims 60 entries more than were
    // filled, and the results must be the same as with 240.
    s.NCompras = ncompras;
    const informe::Compras c = SumaCompras({s, Socio(43, "Juan", "Gil", {{1, 1, 5}})});
    EXPECT_EQ(c.compras, 241);
    EXPECT_EQ(c.meses[0], esperado[0] + 5);
    EXPECT_EQ(c.meses[11], esperado[11]);
    // 10 * (1 + ... + 240) is 289200, and the second member's 5 makes 289205.
    EXPECT_EQ(c.total, 10 * 240 * 241 / 2 + 5);
    ASSERT_EQ(c.mejores.size(), 2u);
    EXPECT_EQ(c.mejores[0].NSocio, 42);
    EXPECT_EQ(c.mejores[0].compras, 240);
    EXPECT_EQ(c.mejores[0].nombre, "Pilar Vega");
  }
}

TEST(InformeSumas, EmptyBookAndBookOfOneBlankRecordGiveNothing) {
  // Its year is not zero, so a blank line cannot be recognised by all its bytes being zero.
  INFO_PRECIOS gasto_blanco{};
  gasto_blanco.Fecha.da_year = 26;  // the program's blank line carries the year
  for (const bool blanco : {false, true}) {
    SCOPED_TRACE(blanco ? "one blank record" : "no record");
    const informe::Compras c =
        SumaCompras(blanco ? std::vector<INFO_SOCIOS>{INFO_SOCIOS{}} : std::vector<INFO_SOCIOS>{});
    EXPECT_EQ(c.socios, 0);
    EXPECT_EQ(c.compras, 0);
    // A blank entry is neither a purchase nor one left out; fuera is for entries that hold
    // something but have no valid month.
    EXPECT_EQ(c.fuera, 0);
    EXPECT_EQ(c.total, 0);
    EXPECT_EQ(c.meses, Meses{});
    EXPECT_TRUE(c.mejores.empty());

    const informe::Gastos g =
        SumaGastos(blanco ? std::vector<INFO_PRECIOS>{gasto_blanco} : std::vector<INFO_PRECIOS>{});
    EXPECT_EQ(g.lineas, 0);
    EXPECT_EQ(g.fuera, 0);
    EXPECT_EQ(g.total, 0);
    EXPECT_TRUE(g.proveedores.empty());

    const informe::Precios p = SumaPrecios(blanco ? std::vector<INFO_ARTICULOS>{INFO_ARTICULOS{}}
                                                  : std::vector<INFO_ARTICULOS>{});
    EXPECT_EQ(p.articulos, 0);
    EXPECT_TRUE(p.lugares.empty());
  }
}

TEST(InformeSumas, PurchasesOfMonth0Or13AreLeftOutAndCounted) {
  const informe::Compras c = SumaCompras({
      Socio(1, "Ana", "Abad", {{3, 0, 500}, {0, 0, 0}, {1, 13, 70}, {31, 12, 10}}),
      Socio(2, "Luis", "Sanz", {{4, 13, 2}}),  // a member with no purchase counted
  });
  EXPECT_EQ(c.socios, 2);
  EXPECT_EQ(c.compras, 1);
  EXPECT_EQ(c.meses, Mes({{12, 10}}));
  EXPECT_EQ(c.total, 10);
  EXPECT_EQ(c.fuera, 3);  // the blank entry is no purchase
  // 500 + 70 from the first member and 2 from the second.
  EXPECT_EQ(c.fuera_importe, 572);
  // Luis counts in socios, but with no purchase in a valid month he does not enter the ranking.
  ASSERT_EQ(c.mejores.size(), 1u);
  EXPECT_EQ(c.mejores[0].NSocio, 1);
  EXPECT_EQ(c.mejores[0].compras, 1);

  // Expense lines alike; the year is not looked at, only counted.
  const informe::Gastos g = SumaGastos(
      {Gasto(0, 0, 26, 3, 100, 2), Gasto(5, 13, 26, 3, 7, 1), Gasto(5, 2, 25, 3, 50, 1)}, 26);
  // The line of year 25 is the one counted: it goes into February and also into otro_ano. The line
  // of day 0 and month 0 has an amount, so it is left out, not blank.
  EXPECT_EQ(g.lineas, 1);
  EXPECT_EQ(g.meses, Mes({{2, 50}}));
  EXPECT_EQ(g.fuera, 2);
  // 100 * 2 + 7 * 1 = 207.
  EXPECT_EQ(g.fuera_importe, 207);
  EXPECT_EQ(g.otro_ano, 1);
  ASSERT_EQ(g.proveedores.size(), 1u);
  EXPECT_EQ(g.proveedores[0].lineas, 1);
}

TEST(InformeSumas, TheTenWhoBoughtMostComeMostFirstEqualTotalsByNumber) {
  std::vector<INFO_SOCIOS> v;
  // Totals 10, 20, ..., 120 by member numbers 12, 11, ..., 1, with member
  // 50 equal to member 8's 50.
  for (int32_t n = 1; n <= 12; ++n) v.push_back(Socio(n, "S", "", {{1, 1, 10 * (13 - n)}}));
  // The 50 is split over two months, so the tie with member 8 shows only once a member's purchases
  // are summed.
  v.push_back(Socio(50, "T", "", {{1, 2, 30}, {1, 3, 20}}));
  v.push_back(Socio(0, "", "", {}));  // blank: not a member
  const informe::Compras c = SumaCompras(v);
  EXPECT_EQ(c.socios, 13);
  ASSERT_EQ(c.mejores.size(), 10u);
  // Members 1 to 7 hold 120 down to 60, 8 and 50 tie at 50, and 9 takes the tenth place with 40.
  // Members 10 to 12 drop out.
  const std::vector<int32_t> orden = {1, 2, 3, 4, 5, 6, 7, 8, 50, 9};
  for (size_t k = 0; k < orden.size(); ++k) EXPECT_EQ(c.mejores[k].NSocio, orden[k]) << k;
  EXPECT_EQ(c.mejores[0].total, 120);
  EXPECT_EQ(c.mejores[9].total, 40);
  // With an empty surname the name carries no trailing space.
  EXPECT_EQ(c.mejores[8].nombre, "T");
}

TEST(InformeSumas, SuppliersLargestFirstWithTheirLines) {
  const informe::Gastos g = SumaGastos({
      Gasto(1, 1, 26, 16, 85, 40),    // 3.400
      Gasto(2, 1, 26, 3, 1000, 2),    // 2.000
      Gasto(9, 4, 26, 16, 85, 20),    // 1.700
      Gasto(3, 4, 26, 3, 500, 3),     // 1.500
      Gasto(4, 11, 26, 9, 5100, 1),   // 5.100
      Gasto(5, 11, 26, 12, 2550, 2),  // 5.100, as supplier 9's
  });
  // Supplier 16 reaches 3400 + 1700 = 5100, so three suppliers tie and go by number, although 16
  // comes first in the book. Supplier 3 has 2000 + 1500 = 3500.
  const std::vector<std::tuple<int, int, int64_t>> esperado = {
      {9, 1, 5100}, {12, 1, 5100}, {16, 2, 5100}, {3, 2, 3500}};
  ASSERT_EQ(g.proveedores.size(), esperado.size());
  for (size_t k = 0; k < esperado.size(); ++k) {
    EXPECT_EQ(g.proveedores[k].numero, std::get<0>(esperado[k])) << k;
    EXPECT_EQ(g.proveedores[k].lineas, std::get<1>(esperado[k])) << k;
    EXPECT_EQ(g.proveedores[k].total, std::get<2>(esperado[k])) << k;
  }
  EXPECT_EQ(g.meses, Mes({{1, 5400}, {4, 3200}, {11, 10200}}));
  // Index 3 is April, with one line each from suppliers 16 and 3.
  EXPECT_EQ(g.lineas_mes[3], 2);
  EXPECT_EQ(g.total, 18800);
}

TEST(InformeSumas, TotalsBeyond32BitsAreKept) {
  const int32_t mucho = std::numeric_limits<int32_t>::max();
  const informe::Compras c =
      SumaCompras({Socio(1, "A", "B", std::vector<Compra>(240, {1, 6, mucho}))});
  // The factor is int64_t so that the expected value itself is computed in 64 bits; as a 32-bit
  // product it would overflow.
  EXPECT_EQ(c.meses[5], int64_t{240} * mucho);
  EXPECT_EQ(c.total, int64_t{240} * mucho);
  const informe::Gastos g =
      SumaGastos({Gasto(1, 1, 26, 1, mucho, 32767), Gasto(2, 1, 26, 1, mucho, 32767)});
  // A single line, 2147483647 * 32767, is already beyond 32 bits, so price times quantity must be
  // widened before multiplying, not just when added.
  EXPECT_EQ(g.meses[0], int64_t{2} * mucho * 32767);
  EXPECT_EQ(g.proveedores[0].total, int64_t{2} * mucho * 32767);
}

TEST(InformeSumas, PriceListByPlaceInTheProgramsOrderArticlesInTheBooks) {
  const informe::Precios p = SumaPrecios({
      Art("Vino", 480, "bodega", 430), Art("Sal", 45, "Almac\x82n", 35),  // Almacén
      Art("Pan", 90, "", 80), Art("Cava", 560, "bodega", 490),
      Art("Miel", 390, "Bodega", 350),  // another place: case tells it apart
      Art("Azucar", 125, "Almac\x82n", 110),
      Art("Leche", 98, "\x90stante", 90),  // Éstante: É sorts after every letter
  });
  EXPECT_EQ(p.articulos, 7);
  // Capitals go before small letters, accented É after both, and the articles with no place last.
  // Within a place the book's order holds, so Sal precedes Azucar. Names come back in UTF-8.
  const std::vector<std::pair<std::string, std::vector<std::string>>> esperado = {
      {"Almacén", {"Sal", "Azucar"}}, {"Bodega", {"Miel"}}, {"bodega", {"Vino", "Cava"}},
      {"Éstante", {"Leche"}},         {"", {"Pan"}},
  };
  ASSERT_EQ(p.lugares.size(), esperado.size());
  for (size_t k = 0; k < esperado.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(p.lugares[k].nombre, esperado[k].first);
    std::vector<std::string> nombres;
    for (const informe::Articulo& a : p.lugares[k].articulos) nombres.push_back(a.nombre);
    EXPECT_EQ(nombres, esperado[k].second);
  }
  EXPECT_EQ(p.lugares[2].articulos[1].precio, 560);
  EXPECT_EQ(p.lugares[2].articulos[1].precio_socio, 490);
}

TEST(InformePagina, AmountsHavePointsBetweenGroupsOfThreeAndTheirSign) {
  // The cases include both sides of the first point, 999 and 1000, and the lowest int64_t, which
  // has no positive counterpart, so simply negating it would overflow.
  const std::pair<int64_t, const char*> casos[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1.000"},
      {-1250, "-1.250"},
      {int64_t{240} * std::numeric_limits<int32_t>::max(), "515.396.075.280"},
      {std::numeric_limits<int64_t>::min(), "-9.223.372.036.854.775.808"},
  };
  for (const auto& [v, texto] : casos) EXPECT_EQ(informe::Puntos(v), texto) << v;
}

TEST(InformePagina, TextsFromTheBooksAreEscapedWherePlaced) {
  EXPECT_EQ(informe::Escapa("<a href='x'>P&B \"1\"</a>"),
            "&lt;a href=&#39;x&#39;&gt;P&amp;B &quot;1&quot;&lt;/a&gt;");
  informe::Informe i;
  i.ano = 2026;
  i.carpeta = "<carpeta>";
  i.libro_socios = {"Socios.026", true, false};
  // The first flag is false for this book alone, and the page must then say that it is absent.
  i.libro_gastos = {"GastosI.026", false, false};
  i.libro_precios = {"Articulo.dbf", true, false};
  // The records are added directly here, without passing through a book.
  informe::Anade(&i.compras, Socio(5, "<i>Ana", "&amp;", {{1, 4, 30}}));
  informe::Cierra(&i.compras);
  informe::Anade(&i.precios, Art("Pan </td>", 90, "<h3>", 80));
  informe::Cierra(&i.precios);
  const std::string p = informe::Pagina(i);
  // The surname is literally &amp; in the record, so it must appear as &amp;amp; text that already
  // looks escaped is escaped again.
  for (const char* t : {"&lt;carpeta&gt;", "&lt;i&gt;Ana &amp;amp;", "Pan &lt;/td&gt;",
                        "<h3>&lt;h3&gt;</h3>", "data-mes=\"4\" data-valor=\"30\""})
    EXPECT_NE(p.find(t), std::string::npos) << t;
  // The doubled <h3> is searched because the page has <h3> headings of its own; a single one would
  // be found in a correct page.
  for (const char* t : {"<carpeta>", "<i>", "Pan </td>", "<h3><h3>"})
    EXPECT_EQ(p.find(t), std::string::npos) << t;
  // The missing book is told in its section and in the balance.
  EXPECT_NE(p.find("No hay libro de gastos internos del año en la carpeta (GastosI.026)"),
            std::string::npos);
  EXPECT_NE(p.find("falta GastosI.026"), std::string::npos);
}

// ------------------------------------------------------- the page's file

struct FicheroCase {
  const char* name;
  dos::Step paso;
  // The errno the step fails with; 0 in the write case stands for a write that takes no bytes and
  // sets no error, told as a full device.
  int error;
  // The complaint; {t} stands for the temporary's name.
  const char* queja;
};
// GoogleTest finds this by its name and shows the case's name instead of the struct's bytes.
void PrintTo(const FicheroCase& c, std::ostream* os) { *os << c.name; }

class InformeFichero : public testing_support::InTempDir,
                       public ::testing::WithParamInterface<FicheroCase> {
 protected:
  // dos::calls is shared by the whole program, so the real calls are put back even when a test
  // ends early, and before the base class cleans up.
  void TearDown() override {
    dos::calls = dos::kSystemCalls;
    InTempDir::TearDown();
  }
};

TEST_P(InformeFichero, FailedStepIsToldAndTheEarlierPageStays) {
  const FicheroCase& c = GetParam();
  const std::vector<uint8_t> viejo = {'v', 'i', 'e', 'j', 'o'};
  testing_support::WriteFile("p.html", viejo);
  // The fault is set after the old page is written, so that it strikes the new page's writing.
  fallos_archivo::Falla(c.paso, c.error);
  const std::string queja = informe::EscribeFichero("p.html", "<html>nueva</html>");
  dos::calls = dos::kSystemCalls;
  // The temporary's name ends in six characters not known beforehand, so {t} becomes a pattern for
  // them. The rest of the complaint is used as a pattern too, its dots matching any character.
  const std::regex esperada(
      std::regex_replace(std::string(c.queja), std::regex("\\{t\\}"), "p\\.html\\.[A-Za-z0-9]{6}"));
  EXPECT_TRUE(std::regex_match(queja, esperada)) << queja;
  const std::vector<uint8_t> ahora = testing_support::ReadFile("p.html");
  // The folder is synced after the rename, so in this case the new page is already in place and
  // the complaint says it was written.
  if (c.paso == dos::Step::kSyncDir)
    EXPECT_EQ(std::string(ahora.begin(), ahora.end()), "<html>nueva</html>");
  else
    EXPECT_EQ(ahora, viejo);
  std::vector<std::string> hay;
  for (const auto& e : std::filesystem::directory_iterator("."))
    hay.push_back(e.path().filename().string());
  EXPECT_EQ(hay, std::vector<std::string>{"p.html"});  // no temporary left
}

// One case for each step that can fail, with write twice: once with an error and once with nothing
// taken. The system's messages are part of the expected text.
INSTANTIATE_TEST_SUITE_P(
    Steps, InformeFichero,
    ::testing::Values(
        FicheroCase{"create", dos::Step::kCreate, EACCES,
                    "p.html: cannot create a temporary file beside it: Permission denied"},
        FicheroCase{"write", dos::Step::kWrite, EIO, "{t}: cannot write: Input/output error"},
        FicheroCase{"nothing_taken", dos::Step::kWrite, 0,
                    "{t}: cannot write: No space left on device"},
        FicheroCase{"sync", dos::Step::kSync, EIO, "{t}: Input/output error"},
        FicheroCase{"rename", dos::Step::kName, EXDEV,
                    "p.html: cannot rename {t} to it: Invalid cross-device link"},
        FicheroCase{"folder_sync", dos::Step::kSyncDir, EIO,
                    "p.html: written, but its folder could not be synced: Input/output error"}));

}  // namespace
