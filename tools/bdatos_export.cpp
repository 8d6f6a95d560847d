// bdatos export: a book's records as CSV (RFC 4180, UTF-8) on the standard
// output or into a file, in the book's order, or with --compras one row per
// member purchase; expense dates as ISO dates by a ten-year window. A text
// that a spreadsheet would take for a formula is written after a ', unless
// --raw. Or as a workbook (-o FILE.xlsx, or --xlsx): typed cells, the
// members' purchases as the second sheet.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bdatos_comandos.h"
#include "hoja_calculo.h"
#include "idioma.h"
#include "informe_fichero.h"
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
  // Rows go to *destino, or with none to the standard output.
  Csv(bool crudo, std::string* destino) : crudo_(crudo), destino_(destino) {}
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
    bool escrita = true;
    if (destino_)
      *destino_ += fila_;
    else
      escrita = std::fwrite(fila_.data(), 1, fila_.size(), stdout) == fila_.size();
    fila_.clear();
    campos_ = 0;
    return escrita;
  }

 private:
  bool crudo_;
  std::string* destino_;
  std::string fila_;
  int campos_ = 0;
};

// One sheet of a workbook, filled row by row as the CSV is: each cell takes
// the form of its column.
class Tabla {
 public:
  Tabla(std::string nombre, const std::vector<hoja::Columna>& columnas) {
    hoja_.nombre = std::move(nombre);
    hoja_.columnas = columnas;
  }
  Tabla& operator<<(const TextoCsv& t) { return Pon(hoja::Valor::Texto(t.s)); }
  // A date, yyyy-mm-dd, in a date column; a text in another.
  Tabla& operator<<(const std::string& s) {
    if (s.empty()) return Pon(hoja::Valor::Nada());
    double serie = 0;
    int a = 0, m = 0, d = 0;
    if (Formato() == hoja::Formato::kFecha &&
        std::sscanf(s.c_str(), "%4d-%2d-%2d", &a, &m, &d) == 3 && hoja::SerieFecha(a, m, d, &serie))
      return Pon(hoja::Valor::Numero(serie));
    return Pon(hoja::Valor::Texto(s));
  }
  Tabla& operator<<(int64_t v) { return Pon(hoja::Valor::Numero(static_cast<double>(v))); }
  bool Fin() {
    hoja_.filas.push_back(std::move(fila_));
    fila_.clear();
    return true;
  }
  hoja::HojaNueva& hoja() { return hoja_; }

 private:
  hoja::Formato Formato() const {
    return fila_.size() < hoja_.columnas.size() ? hoja_.columnas[fila_.size()].formato
                                                : hoja::Formato::kTexto;
  }
  Tabla& Pon(hoja::Valor v) {
    fila_.push_back(std::move(v));
    return *this;
  }
  hoja::HojaNueva hoja_;
  std::vector<hoja::Valor> fila_;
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
template <class Salida>
bool FilasSocio(Salida& csv, const INFO_SOCIOS& s, bool compras) {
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

template <class Salida>
bool FilaArticulo(Salida& csv, const INFO_ARTICULOS& a) {
  csv << Celda(a.Articulo) << a.Precio << Celda(a.Ubicacion) << a.PrecioArt;
  return csv.Fin();
}

template <class Salida>
bool FilaGasto(Salida& csv, const INFO_PRECIOS& g, int ahora) {
  csv << FechaGasto(g.Fecha, ahora) << Celda(g.Articulo) << g.Proveedor << g.Precio << g.Cantidades
      << int64_t{g.Precio} * g.Cantidades;
  return csv.Fin();
}

// The rows of one record of the book, its bytes in `registro`. False when
// they cannot be written.
template <class Salida>
bool Filas(Salida& csv, Libro libro, bool compras, const char* registro, int ahora) {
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

// The workbook's sheets and the form of each column, in the order of the
// book's columns.
constexpr hoja::Formato kFormatosSocios[] = {
    hoja::Formato::kNumero, hoja::Formato::kTexto, hoja::Formato::kTexto,  hoja::Formato::kTexto,
    hoja::Formato::kNumero, hoja::Formato::kTexto, hoja::Formato::kNumero, hoja::Formato::kEntero};
constexpr hoja::Formato kFormatosCompras[] = {hoja::Formato::kNumero, hoja::Formato::kTexto,
                                              hoja::Formato::kEntero};
constexpr hoja::Formato kFormatosPrecios[] = {hoja::Formato::kTexto, hoja::Formato::kEntero,
                                              hoja::Formato::kTexto, hoja::Formato::kEntero};
constexpr hoja::Formato kFormatosGastos[] = {hoja::Formato::kFecha,  hoja::Formato::kTexto,
                                             hoja::Formato::kNumero, hoja::Formato::kEntero,
                                             hoja::Formato::kEntero, hoja::Formato::kEntero};
static_assert(std::size(kFormatosSocios) == std::size(kColumnasSocios) &&
              std::size(kFormatosCompras) == std::size(kColumnasCompras) &&
              std::size(kFormatosPrecios) == std::size(kColumnasPrecios) &&
              std::size(kFormatosGastos) == std::size(kColumnasGastos));

template <size_t N>
Tabla Hoja(const char* nombre, const Columna (&columnas)[N], const hoja::Formato (&formatos)[N]) {
  std::vector<hoja::Columna> c;
  for (size_t j = 0; j < N; ++j) c.push_back({columnas[j].nombre, formatos[j]});
  return Tabla(nombre, c);
}

// The book as the sheets of a workbook: the members and their purchases,
// the price list, or the expenses. False, told, when a record cannot be
// read.
bool Hojas(libro::Fichero& f, const std::string& fichero, Libro libro, int ahora,
           std::vector<hoja::HojaNueva>* hojas) {
  std::vector<Tabla> tablas;
  if (libro == Libro::kSocios) {
    tablas.push_back(Hoja("Socios", kColumnasSocios, kFormatosSocios));
    tablas.push_back(Hoja("Compras", kColumnasCompras, kFormatosCompras));
  } else if (libro == Libro::kPrecios) {
    tablas.push_back(Hoja("Articulos", kColumnasPrecios, kFormatosPrecios));
  } else {
    tablas.push_back(Hoja("Gastos", kColumnasGastos, kFormatosGastos));
  }
  std::vector<char> buf(static_cast<size_t>(f.cab.SizeReg));
  for (int32_t k = 0; k < f.cab.NRegistros; ++k) {
    if (!LeeRegistro(f, k, buf.data())) {
      Queja(idioma::Txt(_("%s: cannot read record %s: %s"), fichero.c_str(),
                        idioma::Miles(k).c_str(), std::strerror(errno)));
      return false;
    }
    for (size_t t = 0; t < tablas.size(); ++t) Filas(tablas[t], libro, t == 1, buf.data(), ahora);
  }
  for (Tabla& t : tablas) hojas->push_back(std::move(t.hoja()));
  return true;
}

// Whether `nombre` ends in .xlsx, in any case.
bool EsLibroXlsx(const std::string& nombre) {
  constexpr std::string_view kFin = ".xlsx";
  if (nombre.size() <= kFin.size()) return false;
  for (size_t i = 0; i < kFin.size(); ++i) {
    const char c = nombre[nombre.size() - kFin.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kFin[i]) return false;
  }
  return true;
}

// The folder for the workbook writer's temporary file.
std::string CarpetaTemporal() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

}  // namespace

int Export(const Ficheros& ficheros, const Opciones& opciones) {
  const std::string& fichero = ficheros[0];
  const bool compras = opciones.contains("--compras");
  const auto o = opciones.find("-o");
  const std::string destino = o != opciones.end() ? o->second : "";
  if (o != opciones.end() && destino.empty()) return UsoMal(_("-o needs a file name"));
  const bool xlsx = opciones.contains("--xlsx") || EsLibroXlsx(destino);
  if (xlsx && destino.empty()) return UsoMal(_("--xlsx needs -o FILE"));
  if (xlsx && compras)
    return UsoMal(
        _("--compras is for CSV: a members workbook holds the purchases as its second sheet"));
  Fichero f;
  Libro libro = Libro::kDesconocido;
  if (const int r = AbreLibroSano(fichero, &f, &libro); r != kBien) return r;
  if (compras && libro != Libro::kSocios) {
    return UsoMal(idioma::Txt(_("%s: --compras needs a members register, this is the %s"),
                              fichero.c_str(), NombreLibro(libro)));
  }
  int ahora = 0;
  if (libro == Libro::kGastos && !AnoActual(&ahora)) return kUso;

  std::string bytes;
  if (xlsx) {
    std::vector<hoja::HojaNueva> hojas;
    if (!Hojas(f, fichero, libro, ahora, &hojas)) return kUso;
    std::string error;
    if (!hoja::Escribe(hojas, CarpetaTemporal(), &bytes, &error)) {
      Queja(destino + ": " + error);
      return kUso;
    }
  } else {
    Csv csv(opciones.contains("--raw"), destino.empty() ? nullptr : &bytes);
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
  }
  if (!CierraLectura(&f, fichero)) return destino.empty() ? Salida(kUso) : kUso;
  if (destino.empty()) return Salida(kBien);
  if (const std::string mal = informe::EscribeFichero(destino, bytes); !mal.empty()) {
    Queja(mal);
    return kUso;
  }
  return kBien;
}

}  // namespace bdatos_cmd
