// bdatos export: a book's records as CSV (RFC 4180, UTF-8) on the standard
// output, in the book's order, or with --compras one row per member
// purchase; expense dates as ISO dates by a ten-year window. A text that a
// spreadsheet would take for a formula is written after a ', unless --raw.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bdatos_comandos.h"
#include "idioma.h"
#include "libros/lector.h"
#include "libros/libros.h"

namespace bdatos_cmd {

using libro::Fichero;
using libro::LeeRegistro;
using libro::Libro;
using libro::NombreLibro;

namespace {

// A text of a record, as a cell: guarded unless the export is raw.
struct TextoCsv {
  std::string s;
};

template <size_t N>
TextoCsv Celda(const dos::Texto437<N>& campo) {
  return {Texto(campo)};
}

// One CSV row, RFC 4180: fields quoted when they hold a comma, a quote or a
// line break, quotes doubled, lines ended by CR LF. Unless `crudo`, a text
// that begins with =, +, -, @, a tab or a carriage return, which a
// spreadsheet takes for a formula, or with the ' that marks a text, is
// written after a '.
class Csv {
 public:
  explicit Csv(bool crudo) : crudo_(crudo) {}
  Csv& operator<<(const TextoCsv& t) {
    if (!crudo_ && !t.s.empty() && std::string_view("=+-@\t\r'").find(t.s[0]) != std::string::npos)
      return *this << ("'" + t.s);
    return *this << t.s;
  }
  Csv& operator<<(const std::string& s) {
    if (campos_++) fila_ += ',';
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
      fila_ += s;
    } else {
      fila_ += '"';
      for (char c : s) fila_ += c == '"' ? std::string("\"\"") : std::string(1, c);
      fila_ += '"';
    }
    return *this;
  }
  Csv& operator<<(int64_t v) { return *this << std::to_string(v); }
  // False when the row cannot be written.
  bool Fin() {
    fila_ += "\r\n";
    const bool escrita = std::fwrite(fila_.data(), 1, fila_.size(), stdout) == fila_.size();
    fila_.clear();
    campos_ = 0;
    return escrita;
  }

 private:
  bool crudo_;
  std::string fila_;
  int campos_ = 0;
};

bool DiaMesValidos(int dia, int mes) { return dia >= 1 && dia <= 31 && mes >= 1 && mes <= 12; }

// An expense date, ISO 8601; empty when the day, month or year is not one.
std::string FechaGasto(const date& d, int ahora) {
  if (!DiaMesValidos(d.da_day, d.da_mon) || d.da_year < 0 || d.da_year > 99) return "";
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", AnoCompleto(d.da_year, ahora), d.da_mon, d.da_day);
  return b;
}

// A purchase date: day-month, as the members screen shows it without the
// year; empty for a blank entry.
std::string FechaCompra(const ComprasSocios& c) {
  if (!DiaMesValidos(c.dia, c.mes)) return "";
  char b[8];
  std::snprintf(b, sizeof b, "%02d-%02d", c.dia, c.mes);
  return b;
}

// The header row: the columns of the book's records, or with `compras` of
// the members' purchases. False when it cannot be written.
bool Columnas(Csv& csv, Libro libro, bool compras) {
  auto escribe = [&](const auto& columnas) {
    for (const Columna& c : columnas) csv << c.nombre;
  };
  if (libro == Libro::kSocios && compras)
    escribe(kColumnasCompras);
  else if (libro == Libro::kSocios)
    escribe(kColumnasSocios);
  else if (libro == Libro::kPrecios)
    escribe(kColumnasPrecios);
  else
    escribe(kColumnasGastos);
  return csv.Fin();
}

// A member's row with the count and total of their purchases, or with
// `compras` a row for each purchase entry in use. False when one cannot be
// written.
bool FilasSocio(Csv& csv, const INFO_SOCIOS& s, bool compras) {
  const int n = ComprasEnUso(s);
  if (compras) {
    for (int i = 0; i < n; ++i) {
      csv << s.NSocio << FechaCompra(s.CSocios[i]) << s.CSocios[i].Cantidad;
      if (!csv.Fin()) return false;
    }
    return true;
  }
  int64_t total = 0;
  for (int i = 0; i < n; ++i) total += s.CSocios[i].Cantidad;
  csv << s.NSocio << Celda(s.Nombre) << Celda(s.Apellido) << Celda(s.Direccion) << s.Num
      << Celda(s.Piso) << n << total;
  return csv.Fin();
}

bool FilaArticulo(Csv& csv, const INFO_ARTICULOS& a) {
  csv << Celda(a.Articulo) << a.Precio << Celda(a.Ubicacion) << a.PrecioArt;
  return csv.Fin();
}

bool FilaGasto(Csv& csv, const INFO_PRECIOS& g, int ahora) {
  csv << FechaGasto(g.Fecha, ahora) << Celda(g.Articulo) << g.Proveedor << g.Precio << g.Cantidades
      << int64_t{g.Precio} * g.Cantidades;
  return csv.Fin();
}

// The rows of one record of the book, its bytes in `registro`. False when
// they cannot be written.
bool Filas(Csv& csv, Libro libro, bool compras, const char* registro, int ahora) {
  if (libro == Libro::kSocios) {
    INFO_SOCIOS s;
    std::memcpy(&s, registro, sizeof s);
    return FilasSocio(csv, s, compras);
  }
  if (libro == Libro::kPrecios) {
    INFO_ARTICULOS a;
    std::memcpy(&a, registro, sizeof a);
    return FilaArticulo(csv, a);
  }
  INFO_PRECIOS g;
  std::memcpy(&g, registro, sizeof g);
  return FilaGasto(csv, g, ahora);
}

}  // namespace

int Export(const Ficheros& ficheros, const Opciones& opciones) {
  const std::string& fichero = ficheros[0];
  const bool compras = opciones.contains("--compras");
  Fichero f;
  Libro libro = Libro::kDesconocido;
  if (const int r = AbreLibroSano(fichero, &f, &libro); r != kBien) return r;
  if (compras && libro != Libro::kSocios) {
    return UsoMal(idioma::Txt(_("%s: --compras needs a members register, this is the %s"),
                              fichero.c_str(), NombreLibro(libro)));
  }
  int ahora = 0;
  if (libro == Libro::kGastos && !AnoActual(&ahora)) return kUso;

  Csv csv(opciones.contains("--raw"));
  if (!Columnas(csv, libro, compras)) return Salida(kUso);
  std::vector<char> buf(static_cast<size_t>(f.cab.SizeReg));
  for (int32_t k = 0; k < f.cab.NRegistros; ++k) {
    if (!LeeRegistro(f, k, buf.data())) {
      Queja(idioma::Txt(_("%s: cannot read record %s: %s"), fichero.c_str(),
                        idioma::Miles(k).c_str(), std::strerror(errno)));
      return kUso;
    }
    if (!Filas(csv, libro, compras, buf.data(), ahora)) return Salida(kUso);
  }
  const bool cerrado = CierraLectura(&f, fichero);
  return Salida(cerrado ? kBien : kUso);
}

}  // namespace bdatos_cmd
