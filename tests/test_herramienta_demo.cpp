// The demo books: torvenia-demo, run as the built binary, writes the four
// files of a working year with the contents the README promises, the same
// on every run, every text spelt as its list (demo_tablas.h) writes it.
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bdatos/bdatos.h"
#include "demo_tablas.h"
#include "dos/calendario.h"
#include "dos/cp437.h"
#include "dos/texto437.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "support.h"

using namespace testing_support;

namespace {

std::string Generador() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
          "torvenia-demo")
      .string();
}

int Genera(const std::string& args) {
  const std::string orden = "'" + Generador() + "' " + args + " >/dev/null 2>&1";
  const int st = std::system(orden.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

template <typename R>
std::vector<R> Lee(const std::string& fichero) {
  std::vector<R> v;
  BDatos b;
  EXPECT_EQ(b.AbrirReg(fichero.c_str(), sizeof(R)), 0) << fichero;
  R r;
  for (int32_t i = 0; i < b.Registros(); ++i) {
    EXPECT_EQ(b.LeeReg(&r, i), 0);
    v.push_back(r);
  }
  EXPECT_EQ(b.Registros(), b.NRegTotal());
  b.CerrarReg();
  EXPECT_EQ(std::filesystem::file_size(fichero),
            static_cast<uintmax_t>(libro::PosSlot(sizeof(R), std::ssize(v))));
  return v;
}

// The bytes of a text field, up to its NUL.
template <size_t N>
std::string Bytes(const dos::Texto437<N>& campo) {
  return std::string(campo.Bytes(), campo.Largo());
}

// What a text field or a list's text reads as, in UTF-8.
template <size_t N>
std::string Letras(const dos::Texto437<N>& campo) {
  return dos::Cp437ToUtf8(campo.Bytes(), campo.Largo());
}
std::string Letras(const dos::Cadena437& t) { return dos::Cp437ToUtf8(t.Bytes().data(), t.size()); }

// A text that the screen could have typed: not empty, NUL-terminated within
// `max` characters.
template <size_t N>
void TextoValido(const dos::Texto437<N>& campo, size_t max) {
  const size_t n = campo.Largo();
  EXPECT_LE(n, max) << Letras(campo);
  EXPECT_GT(n, 0u);
}

bool Tiene(const std::string& bytes, unsigned char c) {
  return bytes.find(static_cast<char>(c)) != std::string::npos;
}

// The checks take the records' packed fields as values (+field): a reference
// to one would be misaligned.
class Demo : public InTempDir {};

TEST_F(Demo, WritesTheFourBooksOfTheWorkingYear) {
  ASSERT_EQ(Genera("libros 1995"), 0);
  std::set<std::string> nombres;
  for (const auto& e : std::filesystem::directory_iterator("libros"))
    nombres.insert(e.path().filename().string());
  EXPECT_EQ(nombres,
            (std::set<std::string>{"Socios.095", "Socios.094", "Articulo.dbf", "GastosI.095"}));

  // Year 00 follows year 99; a two-digit year is taken as 20yy.
  ASSERT_EQ(Genera("cero 0"), 0);
  EXPECT_TRUE(std::filesystem::exists("cero/Socios.000"));
  EXPECT_TRUE(std::filesystem::exists("cero/Socios.099"));
  EXPECT_TRUE(std::filesystem::exists("cero/GastosI.000"));
}

TEST_F(Demo, MembersHaveSpanishNamesAndPurchasesAcrossTheYear) {
  ASSERT_EQ(Genera("libros 1996"), 0);
  for (const char* f : {"libros/Socios.096", "libros/Socios.095"}) {
    SCOPED_TRACE(f);
    const auto socios = Lee<INFO_SOCIOS>(f);
    EXPECT_GE(socios.size(), 280u);
    EXPECT_LE(socios.size(), 320u);
    std::set<int> meses;
    std::string textos;
    size_t con_compras = 0, compras = 0;
    int32_t anterior = 0;
    for (const INFO_SOCIOS& s : socios) {
      EXPECT_GT(+s.NSocio, anterior);  // in number order, each number once
      EXPECT_LE(+s.NSocio, 9999);
      anterior = s.NSocio;
      TextoValido(s.Nombre, 15);
      TextoValido(s.Apellido, 20);
      TextoValido(s.Direccion, 25);
      TextoValido(s.Piso, 4);
      EXPECT_GE(+s.Num, 1);
      EXPECT_LE(+s.Num, 99);
      textos += Bytes(s.Nombre) + Bytes(s.Apellido) + Bytes(s.Direccion);
      ASSERT_GE(+s.NCompras, 1);
      ASSERT_LE(+s.NCompras, 240);
      const ComprasSocios& c0 = s.CSocios[0];
      if (s.NCompras == 1 && c0.dia == 0 && c0.mes == 0 && c0.Cantidad == 0) continue;
      ++con_compras;
      for (int i = 0; i < s.NCompras; ++i) {
        const ComprasSocios& c = s.CSocios[i];
        ASSERT_GE(c.mes, 1);
        ASSERT_LE(c.mes, 12);
        EXPECT_GE(c.dia, 1);
        EXPECT_LE(c.dia, dos::DiasDelMes(c.mes, 1996));
        EXPECT_GT(+c.Cantidad, 0);
        if (i > 0) {
          EXPECT_LE(s.CSocios[i - 1].mes * 100 + s.CSocios[i - 1].dia, c.mes * 100 + c.dia);
        }
        meses.insert(c.mes);
        ++compras;
      }
      for (int i = s.NCompras; i < 240; ++i) EXPECT_EQ(s.CSocios[i].mes, 0);
    }
    EXPECT_GT(con_compras, socios.size() * 2 / 3);
    EXPECT_GT(compras, 2000u);
    EXPECT_EQ(meses.size(), 12u);
    for (unsigned char c :
         std::initializer_list<unsigned char>{0xA4, 0x82, 0xA0, 0xA1, 0xA2, 0xA3})  // ñ é á í ó ú
      EXPECT_TRUE(Tiene(textos, c)) << int(c);
  }
  // Last year's register is another year's: not this year's copied.
  EXPECT_NE(ReadFile("libros/Socios.096"), ReadFile("libros/Socios.095"));
}

TEST_F(Demo, ArticlesHaveBothPricesAndAPlace) {
  ASSERT_EQ(Genera("libros 1996"), 0);
  const auto arts = Lee<INFO_ARTICULOS>("libros/Articulo.dbf");
  EXPECT_EQ(arts.size(), 150u);
  std::set<std::string> nombres, sitios;
  for (const INFO_ARTICULOS& a : arts) {
    TextoValido(a.Articulo, 42);
    TextoValido(a.Ubicacion, 11);
    nombres.insert(Bytes(a.Articulo));
    sitios.insert(Bytes(a.Ubicacion));
    EXPECT_GT(+a.PrecioArt, 0) << Letras(a.Articulo);
    EXPECT_LT(+a.PrecioArt, +a.Precio) << Letras(a.Articulo);  // members pay less
  }
  EXPECT_EQ(nombres.size(), arts.size());
  EXPECT_GE(sitios.size(), 8u);
}

TEST_F(Demo, ExpensesSpanTheYearWithTwentySuppliers) {
  ASSERT_EQ(Genera("libros 1996"), 0);
  const auto gastos = Lee<INFO_PRECIOS>("libros/GastosI.096");
  EXPECT_EQ(gastos.size(), 400u);
  std::set<int> proveedores, meses;
  int anterior = 0;
  for (const INFO_PRECIOS& g : gastos) {
    EXPECT_EQ(+g.Fecha.da_year, 96);
    ASSERT_GE(g.Fecha.da_mon, 1);
    ASSERT_LE(g.Fecha.da_mon, 12);
    EXPECT_GE(g.Fecha.da_day, 1);
    EXPECT_LE(g.Fecha.da_day, dos::DiasDelMes(g.Fecha.da_mon, 1996));
    const int fecha = g.Fecha.da_mon * 100 + g.Fecha.da_day;
    EXPECT_LE(anterior, fecha);  // in date order
    anterior = fecha;
    TextoValido(g.Articulo, 24);
    EXPECT_GT(+g.Precio, 0);
    EXPECT_GT(+g.Cantidades, 0);
    proveedores.insert(g.Proveedor);
    meses.insert(g.Fecha.da_mon);
  }
  EXPECT_EQ(proveedores.size(), 20u);
  EXPECT_EQ(meses.size(), 12u);
}

// Every text of every book reads, in code page 437, as letters of Spanish
// and as one of the texts the demo's lists spell: a list entry stored in
// another code (UTF-8 bytes shown as "At├║n") fails both.
TEST_F(Demo, EveryTextReadsAsTheListsSpellIt) {
  ASSERT_EQ(Genera("libros 1996"), 0);
  using Textos = std::set<std::string>;
  Textos nombres, apellidos, calles, pisos{Letras(demo::kBajo)}, articulos, sitios, suministros;
  for (const auto& n : demo::kNombres) nombres.insert(Letras(n));
  for (const auto& a : demo::kApellidos) {
    apellidos.insert(Letras(a));
    for (const auto& b : demo::kApellidos) apellidos.insert(Letras(dos::Cadena437(a) + " "_cp + b));
  }
  for (const auto& c : demo::kCalles) calles.insert(Letras(c));
  for (const auto& p : demo::kPlantas) {
    pisos.insert(Letras(p));
    for (const auto& l : demo::kPuertas) pisos.insert(Letras(dos::Cadena437(p) + l));
  }
  for (const auto& b : demo::kArticulos) {
    sitios.insert(Letras(b.sitio));
    for (const auto& t : b.tamanos) articulos.insert(Letras(dos::Cadena437(b.nombre) + " "_cp + t));
  }
  for (const auto& proveedor : demo::kSuministros)
    for (const auto& g : proveedor) suministros.insert(Letras(g));
  // The lists' own spelling, as this file writes it in UTF-8.
  for (const char* a :
       {"Atún en aceite lata 80 g", "Jamón serrano 1 kg", "Azúcar blanco 1 kg", "Piñones 100 g"})
    EXPECT_TRUE(articulos.count(a)) << a;
  EXPECT_TRUE(sitios.count("Cámara 1"));
  EXPECT_TRUE(pisos.count("3ºB"));

  const std::u32string_view kEspanol =
      U" ,./0123456789ABCDEFGHIJKLMNÑOPQRSTUVWXYZabcdefghijklmnñopqrstuvwxyzÁÉÍÓÚÜáéíóúüº";
  size_t leidos = 0;
  const auto Es = [&](const std::string& bytes, const Textos& lista, const char* campo) {
    ++leidos;
    for (const unsigned char b : bytes)
      EXPECT_NE(kEspanol.find(dos::kCp437ToUnicode[b]), kEspanol.npos)
          << campo << " \"" << dos::Cp437ToUtf8(bytes.data(), bytes.size()) << "\" byte " << +b;
    const std::string letras = dos::Cp437ToUtf8(bytes.data(), bytes.size());
    EXPECT_TRUE(lista.count(letras)) << campo << " \"" << letras << "\" is in no list";
  };
  for (const char* f : {"libros/Socios.096", "libros/Socios.095"}) {
    SCOPED_TRACE(f);
    for (const INFO_SOCIOS& s : Lee<INFO_SOCIOS>(f)) {
      Es(Bytes(s.Nombre), nombres, "Nombre");
      Es(Bytes(s.Apellido), apellidos, "Apellido");
      Es(Bytes(s.Direccion), calles, "Direccion");
      Es(Bytes(s.Piso), pisos, "Piso");
    }
  }
  for (const INFO_ARTICULOS& a : Lee<INFO_ARTICULOS>("libros/Articulo.dbf")) {
    Es(Bytes(a.Articulo), articulos, "Articulo");
    Es(Bytes(a.Ubicacion), sitios, "Ubicacion");
  }
  for (const INFO_PRECIOS& g : Lee<INFO_PRECIOS>("libros/GastosI.096"))
    Es(Bytes(g.Articulo), suministros, "Articulo");
  EXPECT_GT(leidos, 2 * 4 * 280 + 2 * 150 + 400u);

  // bdatos export reads the mended article as it is spelt.
  const std::string bdatos = (std::filesystem::path(Generador()).parent_path() / "bdatos").string();
  ASSERT_EQ(std::system(("'" + bdatos + "' export libros/Articulo.dbf >articulos.csv").c_str()), 0);
  const std::vector<uint8_t> csv = ReadFile("articulos.csv");
  const std::string texto(csv.begin(), csv.end());
  EXPECT_NE(texto.find("\r\nAtún en aceite lata 80 g,"), std::string::npos) << texto;
}

TEST_F(Demo, EveryRunWritesTheSameBytesAndReplacesOldBooks) {
  ASSERT_EQ(Genera("a 2024"), 0);
  // An old file under another spelling of a name is replaced, not kept.
  std::filesystem::create_directory("b");
  WriteFile("b/socios.024", {1, 2, 3});
  WriteFile("b/GASTOSI.024", {1, 2, 3});
  ASSERT_EQ(Genera("b 24"), 0);
  std::set<std::string> en_b;
  for (const auto& e : std::filesystem::directory_iterator("b"))
    en_b.insert(e.path().filename().string());
  EXPECT_EQ(en_b,
            (std::set<std::string>{"Socios.024", "Socios.023", "Articulo.dbf", "GastosI.024"}));
  for (const char* f : {"Socios.024", "Socios.023", "Articulo.dbf", "GastosI.024"})
    EXPECT_EQ(ReadFile(std::string("a/") + f), ReadFile(std::string("b/") + f)) << f;
}

TEST_F(Demo, WrongArgumentsAreStatus2) {
  for (const char* args : {"", "a b c", "--help", "a diez", "a -5"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Genera(args), 2);
  }
  EXPECT_FALSE(std::filesystem::exists("a"));
}

}  // namespace
