// The expenses screen's supplier tracking (" Gast.Prov.") and its sort
// (" Ordenar"): the boxes, the month totals, the orders of the file.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "gastos.h"
#include "kit/texto.h"
#include "libros/libros.h"
#include "support.h"
#include "test_gastos_fichero.h"

using namespace testing_support;
using namespace gastos_test;
namespace script = pc::script;
namespace k = pc::key;

namespace {

// Fixture for tests that script a whole session. Keys and checks are queued in pasos_ and nothing
// happens until GastosInternos() runs, so a Mira block sees the screen as it is between the key
// before it and the key after it. Values a Mira block fills are ready only after that call.
class Rastreo : public Pantalla {
 protected:
  void SetUp() override {
    Pantalla::SetUp();
    // Done after the base set-up, so that this is the backend in force when the test starts.
    pc::set_backend(&pasos_);
  }
  // The box's rows 5 to 17 as text, columns 21 to 63.
  static std::vector<std::string> Caja() {
    // Row takes the row, the first column and the width: 43 columns from 21 end at 63, both
    // borders of the box included.
    std::vector<std::string> v;
    for (int y = 5; y <= 17; ++y) v.push_back(Row(y, 21, 43));
    return v;
  }
  // set_backend keeps a pointer to it, so it is a member and lives as long as the test does.
  PasosBackend pasos_;
};

// The six lines when every month is 0.
std::vector<std::string> Ceros() {
  return {"Enero:           0 Julio:               0", "Febrero:         0 Agosto:              0",
          "Marzo:           0 Septiembre:          0", "Abril:           0 Octubre:             0",
          "Mayo:            0 Noviembre:           0", "Junio:           0 Diciembre:           0"};
}
std::vector<std::string> Con(std::vector<std::string> v, int i, const char* linea) {
  v[static_cast<size_t>(i)] = linea;
  return v;
}

// One tracking run: the file's records, the supplier typed and the lines the box must show. The
// test reads lineas[0] to lineas[5], so a case must give six lines.
struct RastreoCase {
  const char* name;
  std::vector<INFO_PRECIOS> gastos;
  std::string proveedor;  // typed into the field, then Enter
  std::vector<std::string> lineas;
};
// GoogleTest finds this by its name and prints the case's name in a failure instead of the bytes
// of the struct.
void PrintTo(const RastreoCase& c, std::ostream* os) { *os << c.name; }

// Pantalla already brings the test base class, so the parameter comes through WithParamInterface;
// TestWithParam would add a second one.
class Totales : public Rastreo, public ::testing::WithParamInterface<RastreoCase> {};

// Tracks one supplier and checks the result box cell by cell, then that closing it restores the
// table and that the file was only read.
TEST_P(Totales, MonthLinesInsideTheBox) {
  const RastreoCase& c = GetParam();
  Escribe(c.gastos);
  const std::vector<uint8_t> antes = ReadFile(kNombre);
  // Everything outside the box's columns 21 to 63, before the tracking.
  auto fuera = [] {
    std::vector<std::string> v;
    // Columns 1 to 20 and 64 to 80 of all 25 rows: what the box must leave as it was.
    for (int y = 1; y <= 25; ++y) v.push_back(Row(y, 1, 20) + Row(y, 64, 17));
    return v;
  };
  std::vector<std::string> antesFuera;
  // Taken as a queued step because the table is not drawn yet while the test is still queueing.
  pasos_.Mira([&] { antesFuera = fuera(); });
  pasos_.Alt('G');
  pasos_.Texto(c.proveedor + "\r");
  pasos_.Mira([&] {
    EXPECT_EQ(fuera(), antesFuera);
    EXPECT_EQ(Row(6, 21, 43), "│            Rastreo concluido            │");
    EXPECT_EQ(Row(8, 22, 41), std::string(41, ' '));
    // The six month lines stand on rows 9 to 14; row 8 above and rows 15 and 16 below must be
    // blank.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Row(9 + i, 22, 41), c.lineas[static_cast<size_t>(i)]);
    for (int y = 15; y <= 16; ++y) EXPECT_EQ(Row(y, 22, 41), std::string(41, ' '));
    for (int y = 8; y <= 16; ++y) {
      EXPECT_EQ(Row(y, 21, 1), "│");
      EXPECT_EQ(Row(y, 63, 1), "│");
    }
  });
  pasos_.Tecla('x');  // closes the box, then is dropped
  pasos_.Mira([] {
    // No case has more than three records, so row 12 is an empty table row. Seeing its grid again
    // shows that the box is gone and that the x was not typed into the table.
    EXPECT_EQ(Row(12),
              "│          │                        │       │          │             │         │");
    EXPECT_EQ(FilaCursor(2), 6);
  });
  pasos_.Alt('M');
  GastosInternos();
  EXPECT_EQ(ReadFile(kNombre), antes);
  EXPECT_EQ(pasos_.beeps, 1);  // the Enter of the field
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Totales,
    ::testing::Values(
        RastreoCase{"Supplier7InMarchAndMay",
                    {Gasto("a", 1, 3, 26, 7, 1500, 2), Gasto("b", 10, 5, 26, 7, 800, 1),
                     Gasto("c", 2, 3, 26, 8, 999, 1)},
                    "7",
                    Con(Con(Ceros(), 2, "Marzo:       3.000 Septiembre:          0"), 4,
                        "Mayo:          800 Noviembre:           0")},
        RastreoCase{"BlankDateLeftOut",
                    {Gasto("a", 0, 0, 26, 7, 999, 1), Gasto("b", 3, 12, 25, 7, 100, 1)},
                    "0007",
                    Con(Ceros(), 5, "Junio:           0 Diciembre:         100")},
        RastreoCase{
            "EmptyFieldIsSupplier0",
            {Gasto("", 0, 0, 26), Gasto("a", 1, 1, 26, 0, 5, 1), Gasto("b", 1, 1, 26, 7, 9, 1)},
            "",
            Con(Ceros(), 0, "Enero:           5 Julio:               0")},
        RastreoCase{"NegativeTotalWithItsSign",
                    {Gasto("a", 1, 2, 26, 7, 1500, -1), Gasto("b", 1, 8, 26, 7, -20, 1)},
                    "7",
                    Con(Ceros(), 1, "Febrero:    -1.500 Agosto:            -20")},
        RastreoCase{"WideTotalsSwitchToShortNames",
                    {Gasto("a", 1, 4, 26, 7, 123456789, 1), Gasto("b", 1, 12, 26, 7, -123456789, 1),
                     Gasto("c", 1, 1, 26, 7, 1, 1)},
                    "7",
                    {"Ene:              1   Jul:              0",
                     "Feb:              0   Ago:              0",
                     "Mar:              0   Sep:              0",
                     "Abr:    123.456.789   Oct:              0",
                     "May:              0   Nov:              0",
                     "Jun:              0   Dic:   -123.456.789"}},
        RastreoCase{"WidestTotalsStayInTheBox",
                    {Gasto("a", 1, 6, 26, 7, INT32_MIN, 1), Gasto("b", 1, 7, 26, 7, INT32_MAX, 1)},
                    "7",
                    {"Ene:              0   Jul:  2.147.483.647",
                     "Feb:              0   Ago:              0",
                     "Mar:              0   Sep:              0",
                     "Abr:              0   Oct:              0",
                     "May:              0   Nov:              0",
                     "Jun: -2.147.483.648   Dic:              0"}},
        RastreoCase{"ProductsAndSumsAre32Bit",
                    {Gasto("a", 1, 9, 26, 7, 999999, 9999), Gasto("b", 2, 9, 26, 7, 1, 1)},
                    "7",
                    {"Ene:              0   Jul:              0",
                     "Feb:              0   Ago:              0",
                     "Mar:              0   Sep:  1.409.055.410",
                     "Abr:              0   Oct:              0",
                     "May:              0   Nov:              0",
                     "Jun:              0   Dic:              0"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Looks at the form while it waits for input, then leaves it with Escape.
TEST_F(Rastreo, FormAsksForTheSupplierInAFourDigitField) {
  Escribe({Gasto("a", 1, 3, 26, 7, 1500, 2)});
  pasos_.Alt('G');
  pasos_.Tecla('1');
  pasos_.Mira([] {
    EXPECT_EQ(Row(6, 21, 43), "│            Rastreo de gastos            │");
    EXPECT_EQ(Row(9, 22, 41), "           Introduzca el nº de           ");
    EXPECT_EQ(Row(10, 22, 41), "          proveedor, a rastrear.         ");
    EXPECT_EQ(Row(12, 30, 16), "Nº Proveedor:   ");
    EXPECT_EQ(Row(12, 46, 4), "1   ");
    // All four cells carry the field's colours, the three still empty ones included.
    for (int x = 46; x <= 49; ++x) {
      EXPECT_EQ(Fg(x, 12), 0);
      EXPECT_EQ(Bg(x, 12), 7);
    }
  });
  // After the 1, the a is refused, 2, 3 and 4 fill the field, and the 5 finds no room: 1234.
  pasos_.Texto("a2345");  // a letter and a fifth digit are refused
  pasos_.Mira([] { EXPECT_EQ(Row(12, 46, 4), "1234"); });
  pasos_.Tecla(k::kEsc);
  pasos_.Alt('M');
  GastosInternos();
  // One beep for each refused key; the Escape adds none.
  EXPECT_EQ(pasos_.beeps, 2);
}

// Leaves the form by Escape with a digit already typed: no scan may run, and the cursor must stay
// on the record where it was.
TEST_F(Rastreo, EscapeInTheFieldEndsWithoutWorkingBoxOrResult) {
  Escribe(Numerados(5));
  const std::vector<uint8_t> antes = ReadFile(kNombre);
  std::vector<std::string> tabla;
  pasos_.Ext(k::kDown);
  // Taken after the Down and before the box opens, so it is the table text that the box will
  // cover.
  pasos_.Mira([&] { tabla = Caja(); });
  pasos_.Alt('G');
  pasos_.Tecla('7');
  pasos_.Tecla(k::kEsc);
  pasos_.Mira([&] {
    EXPECT_EQ(Caja(), tabla);  // the box is gone, no other came
    // Record 0 is on row 6, so record 1 is on row 7.
    EXPECT_EQ(FilaCursor(2), 7);
    EXPECT_EQ(BCompras.RegActual(), 1);
  });
  pasos_.Alt('M');
  GastosInternos();
  EXPECT_EQ(ReadFile(kNombre), antes);
}

// The scan goes through the file, whose last record is "c", while the cursor stands on "b". If the
// working record were not read again afterwards, the next edit would write another record over
// "b".
TEST_F(Rastreo, CursorRecordIsReadBackAfterTheScan) {
  Escribe({Gasto("a", 1, 3, 26, 7, 1500, 2), Gasto("b", 1, 5, 26, 7, 800, 1),
           Gasto("c", 2, 3, 26, 8, 999, 1)});
  const std::vector<uint8_t> antes = ReadFile(kNombre);
  pasos_.Ext(k::kDown);
  pasos_.Ext(k::kRight);
  pasos_.Alt('G');
  pasos_.Texto("7\r");
  pasos_.Tecla(k::kEnter);  // closes the result
  pasos_.Mira([] {
    EXPECT_EQ(BCompras.RegActual(), 1);
    EXPECT_EQ(std::string(SCompras.Articulo.Bytes()), "b");
    // Column 13 is the first cell of the article column, where the Right key took the cursor.
    EXPECT_EQ(FilaCursor(13), 7);
  });
  // An edit now writes the working record back onto record 1.
  pasos_.Tecla(k::kEnter);
  // The first Enter opens the cell and this one accepts it unchanged, so the file can stay the
  // same only if the working record was "b".
  pasos_.Tecla(k::kEnter);
  pasos_.Alt('M');
  GastosInternos();
  EXPECT_EQ(ReadFile(kNombre), antes);
}

// A record that cannot be read ends the scan with the read error report; it
// is never counted as the record read before it.
TEST_F(Rastreo, UnreadableRecordEndsTheScanWithErrorLeyendo) {
  Escribe({Gasto("a", 1, 3, 26, 7, 1500, 2), Gasto("b", 1, 5, 26, 7, 800, 1),
           Gasto("c", 2, 3, 26, 8, 999, 1)});
  std::vector<uint8_t> f = ReadFile(kNombre);
  // Makes slot 1 name area 999 in a file of three records. Record 0 can still be read, so the scan
  // fails midway and not at its start.
  libro::Pon32(&f[libro::PosSlot(sizeof(INFO_PRECIOS), 1) + libro::kPosNumeroArea], 999);
  WriteFile(kNombre, f);
  pasos_.Alt('G');
  pasos_.Texto("7\r");
  pasos_.Tecla(k::kEnter);
  pasos_.Alt('M');
  // The run ends the process with status 3, so GoogleTest runs it in a child process and the other
  // tests go on.
  EXPECT_EXIT(GastosInternos(), ::testing::ExitedWithCode(3), "");
}

// ------------------------------------------------------------------- sort

const std::vector<INFO_PRECIOS> kParaOrdenar = {
    Gasto("pan", 5, 3, 26, 3),    Gasto("leche", 1, 2, 26, 1),   Gasto("", 0, 0, 26, 0),
    Gasto("PAN", 1, 3, 26, 2),    Gasto("azucar", 20, 1, 26, 5), Gasto("\xA4oqui", 2, 2, 26, 4),
    Gasto("zumo", 31, 12, 25, 6),
};

using Accion = std::function<void(PasosBackend&)>;
// Queues one key. The code is captured by value because the action is used long after T has
// returned.
Accion T(int c) {
  return [c](PasosBackend& p) { p.Tecla(c); };
}
// Queues a press and then a release on the same cell. Columns and rows count from 1 here, as in
// Row, and from 0 in push_mouse: Clic(35, 13) sends 34 and 12.
Accion Clic(int col, int row) {
  return [col, row](PasosBackend& p) {
    p.pasos.push_back([col, row] { pc::push_mouse(1, col - 1, row - 1); });
    p.pasos.push_back([col, row] { pc::push_mouse(0, col - 1, row - 1); });
  };
}

struct OrdenCase {
  const char* name;
  std::vector<Accion> eleccion;
  std::vector<std::string> orden;  // articles in file order afterwards; empty: unchanged
  // The value the global of the same name must hold after the run; a cancelled sort leaves it at
  // 0.
  int OrdenGestionInterna;
};
void PrintTo(const OrdenCase& c, std::ostream* os) { *os << c.name; }

// Article texts compared as the sort does: a..z folded onto A..Z.
std::vector<std::string> Plegados(std::vector<std::string> v) {
  // Makes "pan" and "PAN" the same text, so the tests accept either order of two articles that the
  // sort holds equal. The unsigned cast keeps codes above 127, such as \xA4, from turning
  // negative.
  for (auto& s : v)
    for (char& ch : s) ch = static_cast<char>(Mayuscula(static_cast<unsigned char>(ch)));
  return v;
}

class Ordenes : public Rastreo, public ::testing::WithParamInterface<OrdenCase> {};

// Opens the order menu from record 2, picks an entry and checks the order twice: on the redrawn
// page and in the file.
TEST_P(Ordenes, FileOrderAndScreenAtRecord0) {
  const OrdenCase& c = GetParam();
  Escribe(kParaOrdenar);
  const std::vector<uint8_t> antes = ReadFile(kNombre);
  const std::vector<std::string> esperado = c.orden.empty() ? Articulos(kParaOrdenar) : c.orden;
  // The global outlives each test, so it is reset here; otherwise a cancel case would see the
  // order of the test before it.
  OrdenGestionInterna = 0;
  // Moves off record 0 and column 0, so that the return to them can be seen. A cancel has to
  // return there too.
  pasos_.Ext(k::kDown);
  pasos_.Ext(k::kDown);
  pasos_.Ext(k::kRight);
  pasos_.Alt('O');
  pasos_.Mira([] {
    EXPECT_EQ(Row(6, 21, 43), "│           Elija orden a seguir          │");
    EXPECT_EQ(Row(9, 32, 20), " Fecha de compra    ");
    EXPECT_EQ(Row(11, 32, 20), " Nombre de Articulo ");
    EXPECT_EQ(Row(13, 32, 20), " Proveedor del Art  ");
    EXPECT_EQ(Row(15, 32, 20), " Cancelar operacion ");
  });
  for (const Accion& e : c.eleccion) e(pasos_);
  pasos_.Mira([&] {
    // Back at record 0, column 0, the page redrawn in the file's new order.
    EXPECT_EQ(FilaCursor(2), 6);
    EXPECT_EQ(ColumnaCursor(), 0);
    EXPECT_EQ(BCompras.RegActual(), 0);
    std::vector<std::string> filas;
    // Seven records fill rows 6 to 12, so row 13 must show the empty grid.
    for (int y = 6; y < 6 + 7; ++y) filas.push_back(ArticuloEnFila(y));
    EXPECT_EQ(Plegados(filas), Plegados(esperado));
    EXPECT_EQ(Row(13),
              "│          │                        │       │          │             │         │");
  });
  pasos_.Alt('M');
  GastosInternos();
  EXPECT_EQ(Plegados(Articulos(Registros())), Plegados(esperado));
  // A cancel must leave every byte alone, not just the order of the articles.
  if (c.orden.empty()) {
    EXPECT_EQ(ReadFile(kNombre), antes);
  }
  EXPECT_EQ(OrdenGestionInterna, c.OrdenGestionInterna);
}

// By year, month and day: zumo is from 31-12-25, and the blank record with month 0 of 26 comes
// before every dated one of that year.
const std::vector<std::string> kPorFecha = {"zumo",     "",    "azucar", "leche",
                                            "\xA4oqui", "PAN", "pan"};
// Without regard to case, but by character code: ñ is 164, so it comes after z.
const std::vector<std::string> kPorArticulo = {"",    "azucar", "leche",   "pan",
                                               "PAN", "zumo",   "\xA4oqui"};
// The suppliers of these seven run from 0 to 6.
const std::vector<std::string> kPorProveedor = {"",         "leche",  "PAN", "pan",
                                                "\xA4oqui", "azucar", "zumo"};

// Each entry can be chosen by digit, by its red letter in either case, or by a click inside its
// row. Enter chooses nothing here, so the menu waits until the 3 arrives.
INSTANTIATE_TEST_SUITE_P(
    Casos, Ordenes,
    ::testing::Values(
        OrdenCase{"DateByDigit", {T('1')}, kPorFecha, 1},
        OrdenCase{"DateByRedLetter", {T('f')}, kPorFecha, 1},
        OrdenCase{"ArticleIgnoringCaseByDigit", {T('2')}, kPorArticulo, 2},
        OrdenCase{"ArticleIgnoringCaseByRedLetter", {T('N')}, kPorArticulo, 2},
        OrdenCase{"SupplierByDigit", {T('3')}, kPorProveedor, 3},
        OrdenCase{"SupplierByMouse", {Clic(35, 13)}, kPorProveedor, 3},
        OrdenCase{"OtherKeysAreDropped", {T('x'), T(k::kEnter), T('9'), T('3')}, kPorProveedor, 3},
        OrdenCase{"CancelByDigit", {T('4')}, {}, 0},
        OrdenCase{"CancelByEscape", {T(k::kEsc)}, {}, 0},
        OrdenCase{"CancelByRedLetter", {T('c')}, {}, 0},
        OrdenCase{"CancelByMouse", {Clic(40, 15)}, {}, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct CompCase {
  const char* name;
  int orden;
  INFO_PRECIOS a, b;
  int signo;  // -1, 0 or 1
};
void PrintTo(const CompCase& c, std::ostream* os) { *os << c.name; }

class Comparacion : public ::testing::TestWithParam<CompCase> {};

TEST_P(Comparacion, Sign) {
  const CompCase& c = GetParam();
  // ComparaRegistros takes only the two records; the order to compare by reaches it through this
  // global.
  OrdenGestionInterna = c.orden;
  const int r = ComparaRegistros(&c.a, &c.b);
  // Reduces any result to its sign, so -7 counts as -1: only the sign matters to a sort.
  EXPECT_EQ((r > 0) - (r < 0), c.signo);
}

// The first case puts 31-12-25 before 1-1-26, though its day and month are greater. With an order
// outside 1 to 3 the answer is -1 whatever the records hold, even for two equal ones.
INSTANTIATE_TEST_SUITE_P(
    Casos, Comparacion,
    ::testing::Values(
        CompCase{"YearBeforeMonth", 1, Gasto("", 31, 12, 25), Gasto("", 1, 1, 26), -1},
        CompCase{"MonthBeforeDay", 1, Gasto("", 31, 1, 26), Gasto("", 1, 2, 26), -1},
        CompCase{"Day", 1, Gasto("", 2, 1, 26), Gasto("", 1, 1, 26), 1},
        CompCase{"SameDate", 1, Gasto("x", 2, 1, 26, 1), Gasto("y", 2, 1, 26, 2), 0},
        CompCase{"PanEqualsPAN", 2, Gasto("pan"), Gasto("PAN"), 0},
        CompCase{"PrefixFirst", 2, Gasto("pan"), Gasto("pana"), -1},
        CompCase{"AccentedByItsCode", 2, Gasto("\xA4"), Gasto("z"), 1},     // ñ is 164
        CompCase{"NoFoldingBeyondZ", 2, Gasto("\xA4"), Gasto("\xA5"), -1},  // ñ, Ñ
        CompCase{"BracketAfterLetters", 2, Gasto("["), Gasto("a"), 1},      // 91 > 'A'
        CompCase{"SupplierSigned", 3, Gasto("", 0, 0, 26, -1), Gasto("", 0, 0, 26, 1), -1},
        CompCase{"SameSupplier", 3, Gasto("a", 0, 0, 26, 4), Gasto("b", 0, 0, 26, 4), 0},
        CompCase{"OtherOrderIsAlwaysBefore", 0, Gasto("b"), Gasto("a"), -1},
        CompCase{"Order4IsAlwaysBefore", 4, Gasto("a"), Gasto("a"), -1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Articles without their NUL compare within their fields.
TEST(ComparacionDanada, ArticlesWithoutNulCompareWithinTheField) {
  INFO_PRECIOS a = Gasto(""), b = Gasto("");
  // Fills both fields to their last byte, so no NUL stops the comparison. Folded, they are equal;
  // reading on into Proveedor would meet 1 against 2 and give a difference.
  std::memset(a.Articulo.Bytes(), 'a', sizeof a.Articulo);
  std::memset(b.Articulo.Bytes(), 'A', sizeof b.Articulo);
  a.Proveedor = 1;  // the bytes after the field differ
  b.Proveedor = 2;
  OrdenGestionInterna = 2;
  EXPECT_EQ(ComparaRegistros(&a, &b), 0);
}

}  // namespace
