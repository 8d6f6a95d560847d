// bdatos import: the rows of a CSV file, as export or a spreadsheet writes
// it, or of a workbook's sheet, into a book, all or nothing. Every row is
// checked before anything is written; the new book is written whole under
// <book>.new, checked, and only then takes the book's name; a fault
// anywhere leaves every file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bdatos/bdatos.h"
#include "bdatos_comandos.h"
#include "bdatos_copias.h"
#include "bdatos_import_celdas.h"
#include "bdatos_import_faltas.h"
#include "bdatos_import_nuevo.h"
#include "csv.h"
#include "dialecto.h"
#include "dos/calendario.h"
#include "dos/nombres.h"
#include "dos/propios.h"
#include "hoja_calculo.h"
#include "idioma.h"
#include "libros/lector.h"
#include "libros/libros.h"

namespace bdatos_cmd {

using importa::ACp437;
using importa::Cifras;
using importa::Entero;
using importa::Faltas;
using importa::Muestra;
using libro::Libro;
using libro::NombreLibro;

namespace {

// ------------------------------------------------------------ the rows

// Where a table's rows come from: a CSV file, read with its separator, or
// a sheet of a workbook, each cell as the text a CSV field would hold. Rows
// whose fields are all empty are skipped wherever they are.
class Origen {
 public:
  // The CSV file `texto` from its line `linea` at byte `desde`.
  Origen(std::string nombre, std::string_view texto, char sep, size_t desde, int64_t linea)
      : nombre_(std::move(nombre)), lector_(csv::Lee(texto, sep)) {
    if (desde > 0) {
      lector_.i = desde;
      lector_.linea = linea;
    }
    estimado_ = static_cast<size_t>(std::count(texto.begin(), texto.end(), '\n')) + 1;
  }
  // The sheet `h`, named in messages after the file.
  Origen(std::string nombre, const hoja::Hoja* h)
      : nombre_(std::move(nombre) + ":" + h->nombre), hoja_(h), estimado_(h->filas.size()) {}

  // The file's name in messages: FILE, or FILE:SHEET.
  const std::string& nombre() const { return nombre_; }
  // A leading ' marks a text, as export writes one before a text a
  // spreadsheet would take for a formula; a sheet's text cells need none.
  bool comilla() const { return !hoja_; }
  // About how many rows there are.
  size_t estimado() const { return estimado_; }
  // The rows read, not counting empty ones.
  int64_t leidas() const { return leidas_; }

  // The next row into r; the first fault in its quotes or cells told by
  // the name of its column in `nombres` (by number without it); false at
  // the end.
  bool Siguiente(csv::Registro* r, const std::vector<std::string>* nombres, Faltas* faltas) {
    for (;;) {
      if (!Lee(r)) return false;
      if (!r->falta && dialecto::Vacia(r->campos)) continue;
      // A sheet leaves out the empty cells at the end of a row.
      if (hoja_ && nombres && r->campos.size() < nombres->size()) r->campos.resize(nombres->size());
      ++leidas_;
      if (r->falta) {
        const size_t n = r->falta->campo;
        faltas->Pon(nombre_, r->linea,
                    nombres && n < nombres->size() ? (*nombres)[n] : std::to_string(n + 1),
                    r->falta->que);
      }
      return true;
    }
  }

 private:
  bool Lee(csv::Registro* r) {
    if (!hoja_) return csv::Siguiente(lector_, r);
    if (k_ == hoja_->filas.size()) return false;
    const hoja::Fila& f = hoja_->filas[k_++];
    r->linea = f.numero;
    r->falta.reset();
    // The fields' storage reused, as the CSV reader does.
    r->campos.resize(f.celdas.empty() ? 0 : static_cast<size_t>(f.celdas.back().columna));
    for (std::string& c : r->campos) c.clear();
    for (const hoja::Celda& c : f.celdas) {
      std::string que;
      const size_t j = static_cast<size_t>(c.columna - 1);
      if (!hoja::ComoTexto(c, &r->campos[j], &que) && !r->falta)
        r->falta =
            csv::Falta{j, idioma::Txt(_("cell %s%s: %s"), hoja::LetrasColumna(c.columna).c_str(),
                                      std::to_string(f.numero).c_str(), que.c_str())};
    }
    return true;
  }

  std::string nombre_;
  csv::Lector lector_{};
  const hoja::Hoja* hoja_ = nullptr;
  size_t k_ = 0;
  size_t estimado_ = 0;
  int64_t leidas_ = 0;
};

// The whole of a file; false, told, when it cannot be read.
bool LeeTexto(const std::string& fichero, std::string* t) {
  const dos::Descriptor fd(::open(fichero.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
    Queja(fichero + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    Queja(idioma::Txt(_("%s: is not a regular file"), fichero.c_str()));
    return false;
  }
  t->clear();
  t->reserve(static_cast<size_t>(st.st_size));
  char b[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), b, sizeof b);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Queja(idioma::Txt(_("%s: cannot read: %s"), fichero.c_str(), std::strerror(errno)));
      return false;
    }
    if (n == 0) return true;
    t->append(b, static_cast<size_t>(n));
  }
}

// ----------------------------------------------------------- the columns

// Where each of a book's columns stands in a CSV file, from its header row:
// a head names a column by its key (dialecto::Nombra), in any case, with
// or without accents, spaces and punctuation, or as the screen shows it.
class Columnas {
 public:
  template <size_t N>
  Columnas(const Columna (&cols)[N], const char* libro, dialecto::Tabla tabla)
      : cols_(cols, cols + N), libro_(libro), tabla_(tabla) {}

  // Reads the header row; its faults go to `faltas`. False when the file
  // has none: the rows are then not read. With faults in the header, the
  // rows are still checked for the columns that were found.
  bool Lee(Origen& origen, Faltas* faltas) {
    csv::Registro r;
    if (!origen.Siguiente(&r, nullptr, faltas)) {
      for (const Columna& c : cols_)
        if (!c.calculada)
          faltas->Pon(origen.nombre(), 1, c.nombre, _("missing: the file is empty"));
      return false;
    }
    nombres_ = r.campos;
    pos_.assign(cols_.size(), -1);
    std::string lista;
    for (const Columna& c : cols_) lista += (lista.empty() ? "" : ", ") + std::string(c.nombre);
    for (size_t k = 0; k < nombres_.size(); ++k) {
      size_t j = 0;
      while (j < cols_.size() && !dialecto::Nombra(nombres_[k], cols_[j].nombre, tabla_)) ++j;
      if (j == cols_.size()) {
        const bool otro = nombres_[k].find_first_of(",;\t") != std::string::npos;
        faltas->Pon(origen.nombre(), r.linea,
                    nombres_[k].empty() ? std::to_string(k + 1) : nombres_[k],
                    otro ? idioma::Txt(_("not a column of the %s (%s); if the fields are "
                                         "separated by another character, --sep gives it"),
                                       _(libro_), lista.c_str())
                         : idioma::Txt(_("not a column of the %s (%s)"), _(libro_), lista.c_str()));
      } else if (pos_[j] >= 0) {
        faltas->Pon(origen.nombre(), r.linea, nombres_[k], _("given twice"));
      } else {
        pos_[j] = static_cast<int>(k);
      }
    }
    for (size_t j = 0; j < cols_.size(); ++j)
      if (pos_[j] < 0 && !cols_[j].calculada)
        faltas->Pon(
            origen.nombre(), r.linea, cols_[j].nombre,
            idioma::Txt(_("missing (the columns of the %s: %s)"), _(libro_), lista.c_str()));
    return true;
  }

  const std::vector<std::string>& nombres() const { return nombres_; }
  // The field of column j (the book's j-th), or -1 when the file has none.
  int Pos(size_t j) const { return pos_[j]; }

 private:
  std::vector<Columna> cols_;
  const char* libro_;
  dialecto::Tabla tabla_;
  std::vector<std::string> nombres_;
  std::vector<int> pos_;
};

// One record of a CSV file read into a book's fields: each cell converted
// or its fault told. A row whose quotes are wrong, or whose fields are not
// the header's, is told once and not looked at further.
class Fila {
 public:
  Fila(const Origen& origen, const csv::Registro& r, const Columnas& c, Faltas* faltas)
      : fichero_(origen.nombre()),
        comilla_(origen.comilla()),
        r_(r),
        c_(c),
        faltas_(faltas),
        roto_(r.falta.has_value()),
        bien_(!r.falta.has_value()) {
    const size_t n = r.campos.size(), h = c.nombres().size();
    if (!roto_ && n != h) {
      FaltaCampo(std::min(n, h),
                 n < h ? idioma::Txt(_("missing: the row has %zu fields, the header %zu"), n, h)
                       : idioma::Txt(_("a field beyond the header's %zu columns"), h));
      roto_ = true;
    }
  }
  // No fault in the row.
  bool bien() const { return bien_; }
  // The row can be read (its faults, if any, are in its cells).
  bool legible() const { return !roto_; }
  bool Hay(size_t j) const { return c_.Pos(j) >= 0; }
  int64_t linea() const { return r_.linea; }

  // Column j's text into a field of N bytes, in code page 437, the rest of
  // the field zero: up to N - 1 characters, as the screens take them, so
  // that the text ends with its NUL. In a CSV file, one leading ' is not
  // part of the text: export writes it before a text a spreadsheet would
  // take for a formula.
  template <size_t N>
  void Texto(size_t j, dos::Texto437<N>& campo) {
    std::memset(campo.Bytes(), 0, N);
    if (!Hay(j)) return;
    std::string_view s = Celda(j);
    if (comilla_ && s.starts_with('\'')) s.remove_prefix(1);
    std::string que;
    if (!ACp437(s, &cp_, &que)) return Falta(j, que);
    if (cp_.size() >= N)
      return Falta(j, idioma::Txt(_("%zu characters; the field holds %zu"), cp_.size(), N - 1));
    std::memcpy(campo.Bytes(), cp_.data(), cp_.size());  // converted by ACp437
  }

  // Column j's whole number in min..max, in any form dialecto::LeeImporte
  // reads; false, told, when it is not one, and untold when the file has no
  // such column.
  bool Numero(size_t j, int64_t min, int64_t max, int64_t* v) {
    if (!Hay(j)) return false;
    const std::string_view s = Celda(j);
    switch (dialecto::LeeImporte(s, v)) {
      case dialecto::Importe::kBien:
        break;
      case dialecto::Importe::kDecimales:
        Falta(j, idioma::Txt(_("%s has a decimal part other than zero; the books keep whole units"),
                             Muestra(s).c_str()));
        return false;
      case dialecto::Importe::kGrande:
        Falta(j, idioma::Txt(_("%s is outside %s..%s"), Muestra(s).c_str(),
                             std::to_string(min).c_str(), std::to_string(max).c_str()));
        return false;
      case dialecto::Importe::kNoEs:
        Falta(j, idioma::Txt(_("%s is not a whole number"), Muestra(s).c_str()));
        return false;
    }
    if (*v < min || *v > max) {
      Falta(j, idioma::Txt(_("%lld is outside %lld..%lld"), static_cast<long long>(*v),
                           static_cast<long long>(min), static_cast<long long>(max)));
      return false;
    }
    return true;
  }
  // Column j's number of the field's type T; 0, told, when it is not one.
  template <class T>
  T Numero(size_t j) {
    int64_t v = 0;
    return Numero(j, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &v)
               ? static_cast<T>(v)
               : T{0};
  }

  // A purchase date, day-month (dd-mm, dd/mm, dd.mm, or with the year of
  // the register `ano`), in year `ano` (-1: not known); empty for a blank
  // entry.
  void FechaCompra(size_t j, int ano, int ahora, ComprasSocios* c) {
    c->dia = c->mes = 0;
    if (!Hay(j)) return;
    const std::string_view s = Celda(j);
    if (s.empty()) return;
    dialecto::Fecha f;
    if (!dialecto::LeeFecha(s, true, &f))
      return Falta(
          j, idioma::Txt(_("%s is not a date of the form dd-mm or dd/mm"), Muestra(s).c_str()));
    if (f.ano >= 0) {
      const int a = f.corto ? AnoCompleto(f.ano, ahora) : f.ano;
      if (ano >= 0 && a != ano)
        return Falta(j, idioma::Txt(_("%s is a date of %d; the register is of %d"),
                                    Muestra(s).c_str(), a, ano));
      if (ano < 0) ano = a;
    }
    if (f.mes < 1 || f.mes > 12 || f.dia < 1 || f.dia > dos::DiasDelMes(f.mes, ano))
      return Falta(
          j, ano >= 0
                 ? idioma::Txt(_("%s is not a date that exists in %d"), Muestra(s).c_str(), ano)
                 : idioma::Txt(_("%s is not a date that exists"), Muestra(s).c_str()));
    c->dia = static_cast<uint8_t>(f.dia);
    c->mes = static_cast<uint8_t>(f.mes);
  }

  // An expense date, yyyy-mm-dd, dd/mm/yyyy, d/m/yy, dd-mm-yyyy or
  // dd.mm.yyyy, of a year that a two-digit year stands for (AnoCompleto, by
  // `ahora`); empty for no date, which keeps the two-digit year `aa`.
  void FechaGasto(size_t j, int aa, int ahora, date* d) {
    d->da_year = static_cast<int16_t>(aa);
    d->da_day = d->da_mon = 0;
    if (!Hay(j)) return;
    const std::string_view s = Celda(j);
    if (s.empty()) return;
    dialecto::Fecha f;
    if (!dialecto::LeeFecha(s, false, &f))
      return Falta(j, idioma::Txt(_("%s is not a date of the form yyyy-mm-dd or dd/mm/yyyy"),
                                  Muestra(s).c_str()));
    const int a = f.corto ? AnoCompleto(f.ano, ahora) : f.ano;
    if (f.mes < 1 || f.mes > 12 || f.dia < 1 || f.dia > dos::DiasDelMes(f.mes, a))
      return Falta(j, idioma::Txt(_("%s is not a date that exists"), Muestra(s).c_str()));
    if (AnoCompleto(a % 100, ahora) != a) {
      const int desde = ahora + 10 >= 99 ? 2000 : 1900 + ahora + 11;
      const int hasta = 2000 + std::min(99, ahora + 10);
      return Falta(j, idioma::Txt(_("%s: the book keeps the year in two digits, which stand for "
                                    "%d..%d"),
                                  Muestra(s).c_str(), desde, hasta));
    }
    d->da_year = static_cast<int16_t>(a % 100);
    d->da_mon = static_cast<signed char>(f.mes);
    d->da_day = static_cast<signed char>(f.dia);
  }

  // A fault in the cell of the book's column j.
  void Falta(size_t j, const std::string& que) {
    if (!roto_ && Hay(j)) FaltaCampo(static_cast<size_t>(c_.Pos(j)), que);
  }

 private:
  // A fault in field k: named by its column in the header, or by its number
  // beyond them.
  void FaltaCampo(size_t k, const std::string& que) {
    const std::vector<std::string>& h = c_.nombres();
    faltas_->Pon(fichero_, r_.linea, k < h.size() ? h[k] : std::to_string(k + 1), que);
    bien_ = false;
  }
  std::string_view Celda(size_t j) const {
    const int k = c_.Pos(j);
    if (roto_ || k < 0) return {};
    return r_.campos[static_cast<size_t>(k)];
  }

  const std::string& fichero_;
  bool comilla_;
  const csv::Registro& r_;
  const Columnas& c_;
  Faltas* faltas_;
  bool roto_, bien_;
  std::string cp_;
};

// ------------------------------------------------------------ the books

constexpr int64_t kGrande = 999999999999999999;  // the largest total a cell can hold

// What the rows are read against: the book's working year as its name
// gives it (two digits; -1 when it carries none) and the current year's
// last two digits, which fix the years a two-digit year stands for.
struct Anos {
  int aa;
  int ahora;
};

// Each row of `origen` after its header, which holds the book's columns
// `cols`, handed to `fila`; the faults go to `faltas`.
template <class F>
void Filas(Origen& origen, Columnas& cols, Faltas* faltas, F&& fila) {
  if (!cols.Lee(origen, faltas)) return;
  csv::Registro r;
  while (origen.Siguiente(&r, &cols.nombres(), faltas)) {
    Fila f(origen, r, cols, faltas);
    if (f.legible()) fila(f);
  }
}

std::vector<INFO_ARTICULOS> LeePrecios(Origen& origen, Faltas* faltas) {
  enum { kArticulo, kPrecio, kUbicacion, kPrecioArt };
  Columnas cols(kColumnasPrecios, NombreLibro(Libro::kPrecios), dialecto::Tabla::kPrecios);
  std::vector<INFO_ARTICULOS> v;
  v.reserve(origen.estimado());
  Filas(origen, cols, faltas, [&](Fila& f) {
    INFO_ARTICULOS a{};
    f.Texto(kArticulo, a.Articulo);
    a.Precio = f.Numero<int32_t>(kPrecio);
    f.Texto(kUbicacion, a.Ubicacion);
    a.PrecioArt = f.Numero<int32_t>(kPrecioArt);
    v.push_back(a);
  });
  return v;
}

// An expense dated in another year than the book's: its line and year.
struct OtroAno {
  int64_t linea;
  int ano;
};

std::vector<INFO_PRECIOS> LeeGastos(Origen& origen, const Anos& anos, Faltas* faltas,
                                    std::vector<OtroAno>* otros) {
  enum { kFecha, kArticulo, kProveedor, kPrecio, kCantidades, kTotal };
  Columnas cols(kColumnasGastos, NombreLibro(Libro::kGastos), dialecto::Tabla::kGastos);
  std::vector<INFO_PRECIOS> v;
  v.reserve(origen.estimado());
  Filas(origen, cols, faltas, [&](Fila& f) {
    INFO_PRECIOS g{};
    f.FechaGasto(kFecha, anos.aa >= 0 ? anos.aa : anos.ahora, anos.ahora, &g.Fecha);
    if (anos.aa >= 0 && g.Fecha.da_mon != 0 && g.Fecha.da_year != anos.aa)
      otros->push_back({f.linea(), AnoCompleto(g.Fecha.da_year, anos.ahora)});
    f.Texto(kArticulo, g.Articulo);
    g.Proveedor = f.Numero<int16_t>(kProveedor);
    g.Precio = f.Numero<int32_t>(kPrecio);
    g.Cantidades = f.Numero<int16_t>(kCantidades);
    int64_t total = 0;
    const bool bien = f.bien() && f.Hay(kPrecio) && f.Hay(kCantidades);
    if (f.Hay(kTotal) && f.Numero(kTotal, -kGrande, kGrande, &total) && bien &&
        total != int64_t{g.Precio} * g.Cantidades)
      f.Falta(kTotal, idioma::Txt(_("%lld is not Precio times Cantidades, %lld"),
                                  static_cast<long long>(total),
                                  static_cast<long long>(int64_t{g.Precio} * g.Cantidades)));
    v.push_back(g);
  });
  return v;
}

// A member as read, with what its computed columns say, to be checked
// once its purchases are known.
struct Socio {
  int64_t linea;
  int64_t ncompras;  // the NCompras cell, or -1 when there is none (or it is wrong)
  int64_t total;     // the Total cell
  bool con_total;    // there is one, and it is a number
  int compras;       // purchase entries read
};

// The members of a number, and the one whose purchases come next when
// several share it.
struct Numero {
  std::vector<size_t> socios;
  size_t actual = 0;
  bool dicho = false;  // the fault of a shared number without NCompras is told
};

class LeeSocios {
 public:
  LeeSocios(const Anos& anos, Faltas* faltas) : anos_(anos), faltas_(faltas) {}

  // The members' file.
  void Miembros(Origen& origen) {
    enum { kNSocio, kNombre, kApellido, kDireccion, kNum, kPiso, kNCompras, kTotal };
    fichero_ = origen.nombre();
    Columnas cols(kColumnasSocios, NombreLibro(Libro::kSocios), dialecto::Tabla::kSocios);
    socios_.reserve(origen.estimado());
    leidos_.reserve(origen.estimado());
    Filas(origen, cols, faltas_, [&](Fila& f) {
      INFO_SOCIOS& s = socios_.emplace_back();
      s.NSocio = f.Numero<int32_t>(kNSocio);
      f.Texto(kNombre, s.Nombre);
      f.Texto(kApellido, s.Apellido);
      f.Texto(kDireccion, s.Direccion);
      s.Num = f.Numero<int16_t>(kNum);
      f.Texto(kPiso, s.Piso);
      Socio d{f.linea(), -1, 0, false, 0};
      if (f.Hay(kNCompras) && !f.Numero(kNCompras, 1, 240, &d.ncompras)) d.ncompras = -1;
      d.con_total = f.Hay(kTotal) && f.Numero(kTotal, -kGrande, kGrande, &d.total);
      con_ncompras_ = f.Hay(kNCompras);
      numeros_[s.NSocio].socios.push_back(leidos_.size());
      leidos_.push_back(d);
    });
  }

  // The purchases' file: each row goes to the member of its number, in the
  // order of the file. Members that share a number take their NCompras
  // rows each, in the order of the members' file.
  void Compras(Origen& origen) {
    enum { kNSocio, kFecha, kCantidad };
    compras_ = origen.nombre();
    const int ano = anos_.aa >= 0 ? AnoCompleto(anos_.aa, anos_.ahora) : -1;
    Columnas cols(kColumnasCompras, N_("members' purchases"), dialecto::Tabla::kCompras);
    Filas(origen, cols, faltas_, [&](Fila& f) {
      int64_t n = 0;
      ComprasSocios c{};
      const bool numero = f.Numero(kNSocio, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max(), &n);
      f.FechaCompra(kFecha, ano, anos_.ahora, &c);
      c.Cantidad = f.Numero<int32_t>(kCantidad);
      if (!numero) return;
      const auto it = numeros_.find(static_cast<int32_t>(n));
      if (it == numeros_.end())
        return f.Falta(kNSocio, idioma::Txt(_("no member has the number %lld in %s"),
                                            static_cast<long long>(n), fichero_.c_str()));
      Numero& g = it->second;
      size_t m = g.socios[0];
      if (g.socios.size() > 1) {
        if (!con_ncompras_) {
          if (!g.dicho)
            f.Falta(kNSocio,
                    idioma::Txt(_("%zu members have the number %lld: without their "
                                  "NCompras column, %s cannot tell their purchases "
                                  "apart"),
                                g.socios.size(), static_cast<long long>(n), fichero_.c_str()));
          g.dicho = true;
          return;
        }
        auto lleno = [&](size_t k) {
          const Socio& d = leidos_[g.socios[k]];
          return d.compras >= std::max<int64_t>(d.ncompras, 1);
        };
        while (g.actual < g.socios.size() && lleno(g.actual)) ++g.actual;
        if (g.actual == g.socios.size())
          return f.Falta(kNSocio, idioma::Txt(_("a purchase beyond the NCompras of the %zu members "
                                                "numbered %lld"),
                                              g.socios.size(), static_cast<long long>(n)));
        m = g.socios[g.actual];
      }
      Socio& d = leidos_[m];
      if (d.compras == 240)
        return f.Falta(kNSocio,
                       idioma::Txt(_("a 241st purchase for member %lld; a member holds 240"),
                                   static_cast<long long>(n)));
      socios_[m].CSocios[d.compras++] = c;
    });
  }

  // The members, each with its purchases, their computed columns checked.
  std::vector<INFO_SOCIOS> Termina() {
    for (size_t i = 0; i < socios_.size(); ++i) {
      INFO_SOCIOS& s = socios_[i];
      const Socio& d = leidos_[i];
      s.NCompras = static_cast<int16_t>(std::max(d.compras, 1));
      if (d.ncompras >= 0 && d.ncompras != s.NCompras)
        faltas_->Pon(fichero_, d.linea, "NCompras",
                     compras_.empty()
                         ? idioma::Txt(_("%lld, but without --compras the member has no purchases"),
                                       static_cast<long long>(d.ncompras))
                         : idioma::Txt(_("%lld, but %s gives the member %lld purchases"),
                                       static_cast<long long>(d.ncompras), compras_.c_str(),
                                       static_cast<long long>(d.compras)));
      int64_t total = 0;
      for (int k = 0; k < s.NCompras; ++k) total += s.CSocios[k].Cantidad;
      if (d.con_total && d.total != total)
        faltas_->Pon(fichero_, d.linea, "Total",
                     idioma::Txt(_("%lld, but the member's purchases add up to %lld"),
                                 static_cast<long long>(d.total), static_cast<long long>(total)));
    }
    return std::move(socios_);
  }

  int64_t compras() const {
    int64_t n = 0;
    for (const Socio& d : leidos_) n += d.compras;
    return n;
  }

 private:
  Anos anos_;
  Faltas* faltas_;
  std::string fichero_, compras_;
  bool con_ncompras_ = false;
  std::vector<INFO_SOCIOS> socios_;
  std::vector<Socio> leidos_;
  std::unordered_map<int32_t, Numero> numeros_;
};

// ------------------------------------------------------- the new book

// Everything one import works with.
struct Importacion {
  std::string libro;  // the book's name, as found on disk when it exists
  bool existe = false;
  bool anade = false;  // --append
  Libro cual = Libro::kDesconocido;
  int32_t tamano = 0;
  int64_t compras = -1;  // purchases imported, for the members
  std::string leido;     // what was read, for the summary
};

// The new records `nuevos` put in place: after the book's own with
// --append, instead of them otherwise. Under the book's lock when it
// exists, which another program holding the book refuses.
template <class R>
int Coloca(Importacion& im, const std::vector<R>& nuevos) {
  libro::YourHeader suyo{};
  std::vector<R> viejos;
  BDatos b;
  if (im.existe) {
    if (b.AbrirReg(im.libro.c_str(), im.tamano) != 0) return PorQueNoAbre(im.libro, b);
    if (const int r = Sano(im.libro); r != kBien) {
      const int s = CierraLibro(b, im.libro, r);
      if (r == kDanado) Queja(_("nothing imported"));
      return s;
    }
    libro::Fichero f;
    if (!AbreFichero(im.libro, &f)) return CierraLibro(b, im.libro, kUso);
    const bool leido = libro::LeeEn(f, &suyo, sizeof suyo, libro::kPosPrograma);
    if (!leido)
      Queja(
          idioma::Txt(_("%s: cannot read the header: %s"), im.libro.c_str(), std::strerror(errno)));
    if (!CierraLectura(&f, im.libro) || !leido) return CierraLibro(b, im.libro, kUso);
    // The book as it stands, kept before it changes.
    if (!GuardaCopia(im.libro)) return CierraLibro(b, im.libro, kUso);
    if (im.anade) {
      viejos.resize(static_cast<size_t>(b.Registros()));
      for (int32_t k = 0; k < b.Registros(); ++k) {
        if (b.LeeReg(&viejos[static_cast<size_t>(k)], k) != 0) {
          Queja(idioma::Txt(_("%s: cannot read record %s: %s"), im.libro.c_str(),
                            idioma::Miles(k).c_str(), ErrorUtf8(b).c_str()));
          return CierraLibro(b, im.libro, kUso);
        }
      }
    }
  }
  const int64_t n = std::ssize(viejos) + std::ssize(nuevos);
  if (libro::PosSlot(im.tamano, n) > std::numeric_limits<int32_t>::max()) {
    Queja(idioma::Txt(_("%s: %s records would make the book longer than 2147483647 bytes; "
                        "nothing imported"),
                      im.libro.c_str(), idioma::Miles(n).c_str()));
    return CierraLibro(b, im.libro, kDanado);
  }
  const int32_t antes = im.existe ? b.Registros() : 0;
  if (const importa::Hecho h =
          importa::EscribeLibro(im.libro, im.existe, suyo, im.tamano,
                                {{viejos.data(), viejos.size()}, {nuevos.data(), nuevos.size()}});
      !h) {
    Queja(h.queja);
    return CierraLibro(b, im.libro, h.estado);
  }
  if (const int r = CierraLibro(b, im.libro, kBien); r != kBien) return r;
  const std::string todos = idioma::Miles(n), tenia = idioma::Miles(antes);
  std::string dice =
      !im.existe ? idioma::Txt(_("%s: created: %s records"), im.libro.c_str(), todos.c_str())
      : im.anade
          ? idioma::Txt(_("%s: %s records appended after its %s: %s in all"), im.libro.c_str(),
                        idioma::Miles(std::ssize(nuevos)).c_str(), tenia.c_str(), todos.c_str())
          : idioma::Txt(_("%s: replaced: %s records (it held %s)"), im.libro.c_str(), todos.c_str(),
                        tenia.c_str());
  if (im.compras >= 0)
    dice += idioma::Txt(_("; %s purchases imported"), idioma::Miles(im.compras).c_str());
  dice += im.leido;
  std::printf("%s\n", dice.c_str());
  return Salida(kBien);
}

// ---------------------------------------------------------- the input

// An input file as read: a CSV file's text, in UTF-8, with its separator
// and encoding, or a workbook's sheets.
struct Entrada {
  std::string nombre;
  std::string texto;
  char sep = ',';
  const char* codificacion = "UTF-8";
  size_t desde = 0;   // the first byte after a sep= line
  int64_t linea = 1;  // the line it starts
  std::vector<hoja::Hoja> hojas;

  // Sheet k's rows, or for a CSV file (k 0) its rows.
  Origen De(size_t k) const {
    if (!hojas.empty()) {
      static const hoja::Hoja kVacia;
      return Origen(nombre, k < hojas.size() ? &hojas[k] : &kVacia);
    }
    return Origen(nombre, texto, sep, desde, linea);
  }
};

// Whether `nombre` ends in .xlsx, in any case, or `bytes` begin as a zip.
bool EsLibroXlsx(const std::string& nombre, std::string_view bytes) {
  if (bytes.starts_with("PK\x03\x04")) return true;
  return nombre.size() > 5 && strcasecmp(nombre.c_str() + nombre.size() - 5, ".xlsx") == 0;
}

// Reads `fichero` into *e: a workbook (the first `hojas` sheets), or a CSV
// file in UTF-8 or, when it is not UTF-8, Windows-1252, its separator
// `sep`, or the one a first line sep=X names, or the header's. kBien, or
// the status, told.
int Abre(const std::string& fichero, char sep, size_t hojas, Entrada* e) {
  e->nombre = fichero;
  // A workbook larger than the reader takes is not read at all.
  struct stat st;
  constexpr size_t kMayor = hoja::Limites{}.fichero;
  if (EsLibroXlsx(fichero, {}) && ::stat(fichero.c_str(), &st) == 0 &&
      static_cast<uint64_t>(st.st_size) > kMayor) {
    Queja(idioma::Txt(_("%s: is larger than the %s MiB a workbook may be; nothing imported"),
                      fichero.c_str(), std::to_string(kMayor >> 20).c_str()));
    return kDanado;
  }
  if (!LeeTexto(fichero, &e->texto)) return kUso;
  if (EsLibroXlsx(fichero, e->texto)) {
    std::string error;
    const std::string bytes = std::move(e->texto);
    e->texto.clear();
    if (!hoja::Lee(bytes, &e->hojas, &error, {}, hojas)) {
      Queja(idioma::Txt(_("%s: %s; nothing imported"), fichero.c_str(), error.c_str()));
      return kDanado;
    }
    return kBien;
  }
  size_t i = e->texto.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (!dialecto::EsUtf8(std::string_view(e->texto).substr(i))) {
    std::string utf8;
    if (!dialecto::DeWindows1252(e->texto, &utf8)) {
      Queja(idioma::Txt(_("%s: is neither UTF-8 nor Windows-1252 text; nothing imported"),
                        fichero.c_str()));
      return kDanado;
    }
    e->texto = std::move(utf8);
    e->codificacion = "Windows-1252";
    i = 0;
  }
  const std::string_view t(e->texto);
  const size_t fin = std::min(t.find('\n', i), t.size());
  const std::string_view primera = t.substr(i, fin - i);
  if (const char dicho = dialecto::SeparadorDicho(primera)) {
    e->sep = dicho;
    e->desde = std::min(fin + 1, t.size());
    e->linea = 2;
  } else {
    e->sep = dialecto::SeparadorDe(primera);
  }
  if (sep) e->sep = sep;
  return kBien;
}

// What was read from `origen`, for the summary: its rows, and its form.
std::string Leido(const Origen& origen, const Entrada& e, const std::string& fichero) {
  const int64_t n = std::max<int64_t>(origen.leidas() - 1, 0);
  const std::string filas = idioma::Miles(n);
  if (!e.hojas.empty())
    return idioma::Txt(
        ngettext("%s row read from %s (workbook, sheet %s)",
                 "%s rows read from %s (workbook, sheet %s)", static_cast<unsigned long>(n)),
        filas.c_str(), fichero.c_str(), origen.nombre().substr(fichero.size() + 1).c_str());
  return idioma::Txt(ngettext("%s row read from %s (%s, %s)", "%s rows read from %s (%s, %s)",
                              static_cast<unsigned long>(n)),
                     filas.c_str(), fichero.c_str(), _(dialecto::NombreSeparador(e.sep)),
                     e.codificacion);
}

// The warning of the expenses dated in another year than the book's.
std::string Otros(const std::vector<OtroAno>& otros, const Anos& anos) {
  if (otros.empty()) return "";
  std::string lineas;
  for (size_t k = 0; k < otros.size() && k < 20; ++k)
    lineas += (k ? ", " : "") + std::to_string(otros[k].linea) + " (" +
              std::to_string(otros[k].ano) + ")";
  if (otros.size() > 20)
    lineas = idioma::Txt(_("%s and %s more"), lineas.c_str(),
                         idioma::Miles(std::ssize(otros) - 20).c_str());
  return idioma::Txt(
      ngettext("; warning: %s expense is dated in another year than the book's %d: line %s",
               "; warning: %s expenses are dated in another year than the book's %d: lines %s",
               static_cast<unsigned long>(otros.size())),
      idioma::Miles(std::ssize(otros)).c_str(), AnoCompleto(anos.aa, anos.ahora), lineas.c_str());
}

}  // namespace

int Import(const Ficheros& ficheros, const Opciones& opciones) {
  const bool reemplaza = opciones.contains("--replace"), anade = opciones.contains("--append");
  const auto con_compras = opciones.find("--compras");
  if (reemplaza && anade) return UsoMal(_("--replace and --append cannot go together"));

  Importacion im;
  im.libro = dos::resolve_filename(ficheros[0]);
  im.anade = anade;
  const std::string& csv = ficheros[1];
  struct stat st;
  im.existe = ::stat(im.libro.c_str(), &st) == 0;
  if (!im.existe && errno != ENOENT) {
    Queja(im.libro + ": " + std::strerror(errno));
    return kUso;
  }
  if (im.existe && !reemplaza && !anade)
    return UsoMal(
        idioma::Txt(_("%s exists: --replace replaces it, --append adds the rows at its end"),
                    im.libro.c_str()));
  if (im.existe) {
    // The book by its record size, as export tells it; it is checked whole
    // under its lock, once the rows are.
    libro::Fichero f;
    if (!AbreFichero(im.libro, &f) || !CierraLectura(&f, im.libro)) return kUso;
    im.tamano = f.cab.SizeReg;
    im.cual = f.cabecera ? libro::QueLibro(im.tamano) : Libro::kDesconocido;
    if (im.cual == Libro::kDesconocido) {
      Queja(idioma::Txt(_("%s: holds none of the books; bdatos info %s tells what it is; nothing "
                          "imported"),
                        im.libro.c_str(), im.libro.c_str()));
      return kDanado;
    }
  } else {
    im.cual = LibroPorNombre(im.libro);  // no file has it yet
    if (im.cual == Libro::kDesconocido)
      return UsoMal(idioma::Txt(_("%s: a new book's name tells which it is: Socios.NNN, "
                                  "Articulo.dbf or GastosI.NNN"),
                                im.libro.c_str()));
    im.tamano = im.cual == Libro::kSocios    ? int32_t{sizeof(INFO_SOCIOS)}
                : im.cual == Libro::kPrecios ? int32_t{sizeof(INFO_ARTICULOS)}
                                             : int32_t{sizeof(INFO_PRECIOS)};
  }
  if (con_compras != opciones.end() && im.cual != Libro::kSocios)
    return UsoMal(idioma::Txt(_("%s: --compras needs a members register, this is the %s"),
                              im.libro.c_str(), NombreLibro(im.cual)));
  Anos anos{libro::AnoDelNombre(im.libro), 0};
  if (!AnoActual(&anos.ahora)) return kUso;

  Entrada principal, segunda;
  const auto sep = opciones.find("--sep");
  const char separador = sep == opciones.end()  ? 0
                         : sep->second == "tab" ? '\t'
                                                : (sep->second.size() == 1 ? sep->second[0] : 1);
  if (separador != 0 && separador != ',' && separador != ';' && separador != '\t')
    return UsoMal(idioma::Txt(_("--sep takes , ; or tab, not %s"), sep->second.c_str()));
  if (const int r = Abre(csv, separador, im.cual == Libro::kSocios ? 2 : 1, &principal); r != kBien)
    return r;
  const bool compras_aparte = con_compras != opciones.end();
  if (compras_aparte) {
    if (const int r = Abre(con_compras->second, separador, 1, &segunda); r != kBien) return r;
  }

  Faltas faltas;
  auto mal = [&] {
    faltas.Dice();
    const unsigned long total = static_cast<unsigned long>(faltas.total());
    Queja(principal.hojas.empty()
              ? idioma::Txt(ngettext("%s: nothing imported: %s fault in the CSV",
                                     "%s: nothing imported: %s faults in the CSV", total),
                            im.libro.c_str(), idioma::Miles(faltas.total()).c_str())
              : idioma::Txt(ngettext("%s: nothing imported: %s fault in the workbook",
                                     "%s: nothing imported: %s faults in the workbook", total),
                            im.libro.c_str(), idioma::Miles(faltas.total()).c_str()));
    return kDanado;
  };
  Origen uno = principal.De(0);
  if (im.cual == Libro::kPrecios) {
    const auto v = LeePrecios(uno, &faltas);
    im.leido = "; " + Leido(uno, principal, csv);
    return faltas.total() ? mal() : Coloca(im, v);
  }
  if (im.cual == Libro::kGastos) {
    std::vector<OtroAno> otros;
    const auto v = LeeGastos(uno, anos, &faltas, &otros);
    im.leido = "; " + Leido(uno, principal, csv) + Otros(otros, anos);
    return faltas.total() ? mal() : Coloca(im, v);
  }
  LeeSocios socios(anos, &faltas);
  socios.Miembros(uno);
  im.leido = "; " + Leido(uno, principal, csv);
  // The purchases: from --compras, or the workbook's second sheet.
  if (compras_aparte || principal.hojas.size() > 1) {
    Entrada& e = compras_aparte ? segunda : principal;
    Origen dos = e.De(compras_aparte ? 0 : 1);
    socios.Compras(dos);
    im.leido += idioma::Txt(_(" and %s"),
                            Leido(dos, e, compras_aparte ? con_compras->second : csv).c_str());
  }
  const auto v = socios.Termina();
  im.compras = socios.compras();
  return faltas.total() ? mal() : Coloca(im, v);
}

}  // namespace bdatos_cmd
