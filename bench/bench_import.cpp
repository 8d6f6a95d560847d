// bdatos import of a large CSV file, run as the built command: the rows of
// a price list, of the internal expenses and of the members (with one
// purchase each, from a second file) replacing a book of as many records;
// as export writes them, as a Spanish spreadsheet writes them (semicolons,
// dd/mm/yyyy, thousands points, the screens' heads), and as a workbook.
// Each sample is the whole command: its start, the reading and checking of
// every row, the book written, synced and checked, the rename and the
// folder's sync.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common.h"
#include "ejecuta.h"

namespace bench {
namespace {

// The built bdatos' status: 0 when it ran and succeeded.
int Run(const std::vector<std::string>& args) { return bench::Run(BDATOS_BIN, args); }

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  f.close();
  Must(static_cast<bool>(f), "write " + path);
}

int ThisYear() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  Must(localtime_r(&t, &tm) != nullptr, "the clock");
  return tm.tm_year + 1900;
}

// A file in the run's folder under its own name, as a book must be named.
std::string InDir(const std::string& name) { return options().dir + "/" + name; }

// The book `base` (Socios, GastosI) of `year` in the run's folder.
std::string YearsBook(const char* base, int year) {
  char name[32];
  std::snprintf(name, sizeof name, "%s.%03d", base, year % 100);
  return InDir(name);
}

// The CSV files of `count` rows of one book, as export writes them, and
// the book's name.
struct Input {
  std::string book, csv, purchases;
};

Input PriceList(int32_t count) {
  Input in{InDir("Articulo.dbf"), InDir("precios.csv"), ""};
  std::string t = "Articulo,Precio,Ubicacion,PrecioArt\r\n";
  char row[128];
  for (int32_t i = 0; i < count; ++i) {
    std::snprintf(row, sizeof row, "Artículo de prueba nº %d,%d,Almacén %d,%d\r\n", i,
                  100 + i % 5000, i % 40, 90 + i % 5000);
    t += row;
  }
  WriteText(in.csv, t);
  return in;
}

Input Expenses(int32_t count) {
  const int year = ThisYear();
  Input in{YearsBook("GastosI", year), InDir("gastos.csv"), ""};
  std::string t = "Fecha,Articulo,Proveedor,Precio,Cantidades,Total\r\n";
  char row[128];
  for (int32_t i = 0; i < count; ++i) {
    const int price = 10 + i % 900, quantity = 1 + i % 50;
    std::snprintf(row, sizeof row, "%04d-%02d-%02d,Harina de trigo %d,%d,%d,%d,%d\r\n", year,
                  1 + i % 12, 1 + i % 28, i, 1 + i % 20, price, quantity, price * quantity);
    t += row;
  }
  WriteText(in.csv, t);
  return in;
}

Input Members(int32_t count) {
  Input in{YearsBook("Socios", ThisYear()), InDir("socios.csv"), InDir("compras.csv")};
  std::string t = "NSocio,Nombre,Apellido,Direccion,Num,Piso,NCompras,Total\r\n";
  std::string p = "NSocio,Fecha,Cantidad\r\n";
  char row[160];
  for (int32_t i = 0; i < count; ++i) {
    const int amount = 5 + i % 300;
    std::snprintf(row, sizeof row, "%d,María José,Núñez Peña %d,C/ Cañada Real,%d,%dºB,1,%d\r\n",
                  i + 1, i, 1 + i % 99, i % 9, amount);
    t += row;
    std::snprintf(row, sizeof row, "%d,%02d-%02d,%d\r\n", i + 1, 1 + i % 28, 1 + i % 12, amount);
    p += row;
  }
  WriteText(in.csv, t);
  WriteText(in.purchases, p);
  return in;
}

// An amount as a Spanish spreadsheet shows it: 1.234, -5.
std::string Puntos(int64_t v) {
  const std::string d = std::to_string(v < 0 ? -v : v);
  std::string r = v < 0 ? "-" : "";
  for (size_t k = 0; k < d.size(); ++k) {
    if (k > 0 && (d.size() - k) % 3 == 0) r.push_back('.');
    r.push_back(d[k]);
  }
  return r;
}

Input PriceListSpanish(int32_t count) {
  Input in{InDir("Articulo.dbf"), InDir("precios-es.csv"), ""};
  std::string t = "Artículo;P no Soc;Ubicación;P. Soc\r\n";
  char row[160];
  for (int32_t i = 0; i < count; ++i) {
    std::snprintf(row, sizeof row, "Artículo de prueba nº %d;%s;Almacén %d;%s\r\n", i,
                  Puntos(100 + i % 5000).c_str(), i % 40, Puntos(90 + i % 5000).c_str());
    t += row;
  }
  WriteText(in.csv, t + ";;;\r\n;;;\r\n");
  return in;
}

Input ExpensesSpanish(int32_t count) {
  const int year = ThisYear();
  Input in{YearsBook("GastosI", year), InDir("gastos-es.csv"), ""};
  std::string t = "Fecha;Artículo;Nº Pdor;Precio;Und;Total\r\n";
  char row[160];
  for (int32_t i = 0; i < count; ++i) {
    const int price = 1000 + i % 9000, quantity = 1 + i % 50;
    std::snprintf(row, sizeof row, "%02d/%02d/%04d;Harina de trigo %d;%d;%s;%d;%s\r\n", 1 + i % 28,
                  1 + i % 12, year, i, 1 + i % 20, Puntos(price).c_str(), quantity,
                  Puntos(int64_t{price} * quantity).c_str());
    t += row;
  }
  WriteText(in.csv, t + ";;;;;\r\n");
  return in;
}

Input MembersSpanish(int32_t count) {
  Input in{YearsBook("Socios", ThisYear()), InDir("socios-es.csv"), InDir("compras-es.csv")};
  std::string t = "Nº Soc;Nombre;Apellidos;Dirección;Nº;Piso;NCompras;Total\r\n";
  std::string p = "Nº Soc;Fecha;Importe\r\n";
  char row[160];
  for (int32_t i = 0; i < count; ++i) {
    const int amount = 5 + i % 3000;
    std::snprintf(row, sizeof row, "%d;María José;Núñez Peña %d;C/ Cañada Real;%d;%dºB;1;%s\r\n",
                  i + 1, i, 1 + i % 99, i % 9, Puntos(amount).c_str());
    t += row;
    std::snprintf(row, sizeof row, "%d;%02d/%02d;%s\r\n", i + 1, 1 + i % 28, 1 + i % 12,
                  Puntos(amount).c_str());
    p += row;
  }
  WriteText(in.csv, t);
  WriteText(in.purchases, p);
  return in;
}

// How the rows come: the CSV file as it is, or the book made of it
// exported as a workbook (the members' purchases its second sheet).
enum class Form { kCsv, kWorkbook };

template <Input (*Make)(int32_t), Form form = Form::kCsv>
void Import(benchmark::State& st, int32_t, int32_t count) {
  Input in = Make(count);
  std::vector<std::string> args{"import"};
  if (!in.purchases.empty()) args.insert(args.end(), {"--compras", in.purchases});
  args.insert(args.end(), {in.book, in.csv});
  std::remove(in.book.c_str());
  Must(Run(args) == 0, "bdatos import " + in.book);  // the book to replace, untimed
  if (form == Form::kWorkbook) {
    const std::string xlsx = InDir("libro.xlsx");
    Must(Run({"export", "-o", xlsx, in.book}) == 0, "bdatos export -o " + xlsx);
    args = {"import", in.book, xlsx};
  }
  args.insert(args.begin() + 1, "--replace");
  Samples s(st);
  for (auto _ : st) {
    int r = -1;
    s.Time([&] { r = Run(args); });
    Must(r == 0, "bdatos import --replace " + in.book);
    // The copy each import keeps of the book it replaces, untimed: the
    // folder would otherwise gain a whole book a sample.
    std::error_code ec;
    std::filesystem::remove_all(InDir("copias"), ec);
  }
  s.Finish();
  std::remove(in.book.c_str());
}

}  // namespace

void RegisterImport(int32_t count) {
  Register("bdatos", "import.price-list", 69, count, Import<PriceList>)->Iterations(7);
  Register("bdatos", "import.expenses", 38, count, Import<Expenses>)->Iterations(7);
  Register("bdatos", "import.members", 1516, count, Import<Members>)->Iterations(7);
  Register("bdatos", "import.price-list.semicolon", 69, count, Import<PriceListSpanish>)
      ->Iterations(7);
  Register("bdatos", "import.expenses.semicolon", 38, count, Import<ExpensesSpanish>)
      ->Iterations(7);
  Register("bdatos", "import.members.semicolon", 1516, count, Import<MembersSpanish>)
      ->Iterations(7);
  Register("bdatos", "import.price-list.xlsx", 69, count, Import<PriceList, Form::kWorkbook>)
      ->Iterations(7);
  Register("bdatos", "import.expenses.xlsx", 38, count, Import<Expenses, Form::kWorkbook>)
      ->Iterations(7);
  Register("bdatos", "import.members.xlsx", 1516, count, Import<Members, Form::kWorkbook>)
      ->Iterations(7);
}

}  // namespace bench
