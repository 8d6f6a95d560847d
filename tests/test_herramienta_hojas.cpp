// bdatos with spreadsheets, run as the built binary in a fresh folder: a
// book exported whole into a file, as CSV or as a workbook of typed cells.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "herramienta.h"
#include "hoja_calculo.h"
#include "libros/libros.h"
#include "support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

template <size_t N>
void Pon(char (&campo)[N], const char* cp437) {
  std::memset(campo, 0, N);
  std::memcpy(campo, cp437, std::min(N, std::strlen(cp437)));
}

class Hojas : public InTempDir {};

// The part `nombre` of the zip in `bytes`; empty when it has none.
std::string Parte(const std::string& bytes, const char* nombre) {
  zip_error_t e;
  zip_error_init(&e);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &e);
  zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &e) : nullptr;
  zip_error_fini(&e);
  std::string s;
  if (!z) {
    if (src) zip_source_free(src);
    return s;
  }
  if (zip_file_t* f = zip_fopen(z, nombre, 0)) {
    char b[4096];
    zip_int64_t n;
    while ((n = zip_fread(f, b, sizeof b)) > 0) s.append(b, static_cast<size_t>(n));
    zip_fclose(f);
  }
  zip_discard(z);
  return s;
}

std::vector<hoja::Hoja> LeeLibro(const std::string& fichero) {
  std::vector<hoja::Hoja> h;
  std::string error;
  EXPECT_TRUE(hoja::Lee(Contenido(fichero), &h, &error)) << fichero << ": " << error;
  return h;
}

const hoja::Celda* En(const hoja::Hoja& h, int32_t fila, int32_t columna) {
  for (const hoja::Fila& f : h.filas)
    if (f.numero == fila)
      for (const hoja::Celda& c : f.celdas)
        if (c.columna == columna) return &c;
  return nullptr;
}

// A register of two members, the first with two purchases.
void Registro(const char* fichero) {
  BDatos b;
  ASSERT_EQ(b.AbrirReg(fichero, sizeof(INFO_SOCIOS)), 0);
  INFO_SOCIOS s{};
  s.NSocio = 12;
  Pon(s.Nombre, "0012");
  Pon(s.Apellido, "=1+1");
  Pon(s.Direccion,
      "C/ Ca\xA4"
      "ada");
  s.Num = 3;
  Pon(s.Piso, "1/2");
  s.NCompras = 2;
  s.CSocios[0] = {5, 3, 1234};
  s.CSocios[1] = {6, 3, -5};
  ASSERT_EQ(b.InsReg(&s, 0, 1), 0);
  INFO_SOCIOS t{};
  t.NSocio = 13;
  Pon(t.Nombre, "Ana");
  t.NCompras = 1;
  ASSERT_EQ(b.InsReg(&t, 1, 1), 0);
}

TEST_F(Hojas, ExportWritesAMembersWorkbookOfTypedCellsWithItsPurchasesSheet) {
  Registro("Socios.026");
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
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->tipo, c.tipo);
    EXPECT_EQ(x->texto, c.texto);
    EXPECT_EQ(x->numero, c.numero);
  }
  // The blank purchase of the second member has no date.
  EXPECT_EQ(En(h[1], 4, 2), nullptr);
  EXPECT_EQ(h[1].filas.size(), 4u);
}

TEST_F(Hojas, ExpenseDatesAreDateCellsAndTheHeaderIsFrozen) {
  {
    BDatos b;
    ASSERT_EQ(b.AbrirReg("GastosI.026", sizeof(INFO_PRECIOS)), 0);
    INFO_PRECIOS g{};
    g.Fecha = {26, 5, 3};
    Pon(g.Articulo, "Harina");
    g.Proveedor = 7;
    g.Precio = 1500;
    g.Cantidades = 3;
    ASSERT_EQ(b.InsReg(&g, 0, 1), 0);
  }
  ASSERT_EQ(Bdatos({"export", "--xlsx", "-o", "gastos", "GastosI.026"}).status, 0);
  const auto h = LeeLibro("gastos");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].nombre, "Gastos");
  const hoja::Celda* f = En(h[0], 2, 1);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->tipo, hoja::Tipo::kFecha);
  std::string iso;
  ASSERT_TRUE(hoja::FechaIso(f->numero, &iso));
  EXPECT_EQ(iso, "2026-03-05");
  ASSERT_NE(En(h[0], 2, 6), nullptr);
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
  EXPECT_EQ(Contenido("s.csv"), fuera.out);
  ASSERT_EQ(Bdatos({"export", "--compras", "-o", "c.csv", "Socios.026"}).status, 0);
  EXPECT_EQ(Contenido("c.csv"), Bdatos({"export", "--compras", "Socios.026"}).out);
  EXPECT_EQ(Contenido("c.csv").substr(0, 23), "NSocio,Fecha,Cantidad\r\n");
}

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
  std::vector<std::string> quedan;
  for (const auto& e : fs::directory_iterator(".")) quedan.push_back(e.path().filename());
  EXPECT_EQ(quedan, std::vector<std::string>{"Socios.026"});
}

}  // namespace
