// bdatos import: the rows of a CSV file, as export writes it, into a book,
// all or nothing. Every row is checked before anything is written; the new
// book is written whole under <book>.new, checked, and only then takes the
// book's name; a fault anywhere leaves every file as it was.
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
#include "bdatos_import_celdas.h"
#include "bdatos_import_faltas.h"
#include "bdatos_import_nuevo.h"
#include "csv.h"
#include "dos/calendario.h"
#include "dos/nombres.h"
#include "dos/propios.h"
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

// ------------------------------------------------------------ the CSV

// The next record into r, the first fault in its quotes told by the name
// of its column in `nombres` (by number without it); false at the end.
bool Siguiente(csv::Lector& lector, const std::string& fichero, csv::Registro* r,
               const std::vector<std::string>* nombres, Faltas* faltas) {
  if (!csv::Siguiente(lector, r)) return false;
  if (r->falta) {
    const size_t n = r->falta->campo;
    faltas->Pon(fichero, r->linea,
                nombres && n < nombres->size() ? (*nombres)[n] : std::to_string(n + 1),
                r->falta->que);
  }
  return true;
}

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

// Where each of a book's columns stands in a CSV file, from its header row.
class Columnas {
 public:
  template <size_t N>
  Columnas(const Columna (&cols)[N], const char* libro) : cols_(cols, cols + N), libro_(libro) {}

  // Reads the header row; its faults go to `faltas`. False when the file
  // has none or it is wrong: the rows are then not read.
  bool Lee(csv::Lector& lector, const std::string& fichero, Faltas* faltas) {
    const int64_t antes = faltas->total();
    csv::Registro r;
    if (!Siguiente(lector, fichero, &r, nullptr, faltas)) {
      for (const Columna& c : cols_)
        if (!c.calculada) faltas->Pon(fichero, 1, c.nombre, _("missing: the file is empty"));
      return false;
    }
    nombres_ = r.campos;
    pos_.assign(cols_.size(), -1);
    for (size_t k = 0; k < nombres_.size(); ++k) {
      size_t j = 0;
      while (j < cols_.size() && nombres_[k] != cols_[j].nombre) ++j;
      if (j == cols_.size()) {
        std::string lista;
        for (const Columna& c : cols_) lista += (lista.empty() ? "" : ", ") + std::string(c.nombre);
        faltas->Pon(fichero, r.linea, nombres_[k].empty() ? std::to_string(k + 1) : nombres_[k],
                    idioma::Txt(_("not a column of the %s (%s)"), _(libro_), lista.c_str()));
      } else if (pos_[j] >= 0) {
        faltas->Pon(fichero, r.linea, nombres_[k], _("given twice"));
      } else {
        pos_[j] = static_cast<int>(k);
      }
    }
    for (size_t j = 0; j < cols_.size(); ++j)
      if (pos_[j] < 0 && !cols_[j].calculada)
        faltas->Pon(fichero, r.linea, cols_[j].nombre, _("missing"));
    return faltas->total() == antes;
  }

  const std::vector<std::string>& nombres() const { return nombres_; }
  // The field of column j (the book's j-th), or -1 when the file has none.
  int Pos(size_t j) const { return pos_[j]; }

 private:
  std::vector<Columna> cols_;
  const char* libro_;
  std::vector<std::string> nombres_;
  std::vector<int> pos_;
};

// One record of a CSV file read into a book's fields: each cell converted
// or its fault told. A row whose quotes are wrong, or whose fields are not
// the header's, is told once and not looked at further.
class Fila {
 public:
  Fila(const std::string& fichero, const csv::Registro& r, const Columnas& c, Faltas* faltas)
      : fichero_(fichero),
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
  // the field zero. One leading ' is not part of the text: export writes it
  // before a text a spreadsheet would take for a formula.
  template <size_t N>
  void Texto(size_t j, dos::Texto437<N>& campo) {
    std::memset(campo.Bytes(), 0, N);
    std::string_view s = Celda(j);
    if (s.starts_with('\'')) s.remove_prefix(1);
    std::string que;
    if (!ACp437(s, &cp_, &que)) return Falta(j, que);
    if (cp_.size() > N)
      return Falta(j, idioma::Txt(_("%zu characters; the field holds %zu"), cp_.size(), N));
    std::memcpy(campo.Bytes(), cp_.data(), cp_.size());  // converted by ACp437
  }

  // Column j's whole number in min..max; false, told, when it is not one.
  bool Numero(size_t j, int64_t min, int64_t max, int64_t* v) {
    const std::string_view s = Celda(j);
    if (!Entero(s, v)) {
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

  // A purchase date, day-month, in year `ano` (-1: not known); empty for a
  // blank entry.
  void FechaCompra(size_t j, int ano, ComprasSocios* c) {
    const std::string_view s = Celda(j);
    c->dia = c->mes = 0;
    if (s.empty()) return;
    const size_t g = s.find('-');
    int dia = 0, mes = 0;
    if (g == std::string_view::npos || g > 2 || s.size() - g - 1 > 2 ||
        !Cifras(s.substr(0, g), &dia) || !Cifras(s.substr(g + 1), &mes))
      return Falta(j, idioma::Txt(_("%s is not a date of the form dd-mm"), Muestra(s).c_str()));
    if (mes < 1 || mes > 12 || dia < 1 || dia > dos::DiasDelMes(mes, ano))
      return Falta(
          j, ano >= 0
                 ? idioma::Txt(_("%s is not a date that exists in %d"), Muestra(s).c_str(), ano)
                 : idioma::Txt(_("%s is not a date that exists"), Muestra(s).c_str()));
    c->dia = static_cast<uint8_t>(dia);
    c->mes = static_cast<uint8_t>(mes);
  }

  // An expense date, yyyy-mm-dd, of a year that a two-digit year stands
  // for (AnoCompleto, by `ahora`); empty for no date, which keeps the
  // two-digit year `aa`.
  void FechaGasto(size_t j, int aa, int ahora, date* d) {
    const std::string_view s = Celda(j);
    d->da_year = static_cast<int16_t>(aa);
    d->da_day = d->da_mon = 0;
    if (s.empty()) return;
    int a = 0, m = 0, dia = 0;
    const size_t g1 = s.find('-'), g2 = g1 == s.npos ? s.npos : s.find('-', g1 + 1);
    if (g1 != 4 || g2 == s.npos || g2 - g1 - 1 > 2 || s.size() - g2 - 1 > 2 ||
        !Cifras(s.substr(0, 4), &a) || !Cifras(s.substr(g1 + 1, g2 - g1 - 1), &m) ||
        !Cifras(s.substr(g2 + 1), &dia))
      return Falta(j,
                   idioma::Txt(_("%s is not a date of the form yyyy-mm-dd"), Muestra(s).c_str()));
    if (m < 1 || m > 12 || dia < 1 || dia > dos::DiasDelMes(m, a))
      return Falta(j, idioma::Txt(_("%s is not a date that exists"), Muestra(s).c_str()));
    if (AnoCompleto(a % 100, ahora) != a) {
      const int desde = ahora + 10 >= 99 ? 2000 : 1900 + ahora + 11;
      const int hasta = 2000 + std::min(99, ahora + 10);
      return Falta(j, idioma::Txt(_("%s: the book keeps the year in two digits, which stand for "
                                    "%d..%d"),
                                  Muestra(s).c_str(), desde, hasta));
    }
    d->da_year = static_cast<int16_t>(a % 100);
    d->da_mon = static_cast<signed char>(m);
    d->da_day = static_cast<signed char>(dia);
  }

  // A fault in the cell of the book's column j.
  void Falta(size_t j, const std::string& que) {
    if (!roto_) FaltaCampo(static_cast<size_t>(c_.Pos(j)), que);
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

// About how many records the CSV file `texto` holds: its lines.
size_t Lineas(const std::string& texto) {
  return static_cast<size_t>(std::count(texto.begin(), texto.end(), '\n')) + 1;
}

// Each record of the CSV file `texto` whose header holds the book's columns
// `cols`, handed to `fila`; the faults go to `faltas`.
template <class F>
void Filas(const std::string& fichero, const std::string& texto, Columnas& cols, Faltas* faltas,
           F&& fila) {
  csv::Lector lector = csv::Lee(texto);
  if (!cols.Lee(lector, fichero, faltas)) return;
  csv::Registro r;
  while (Siguiente(lector, fichero, &r, &cols.nombres(), faltas)) {
    Fila f(fichero, r, cols, faltas);
    if (f.legible()) fila(f);
  }
}

std::vector<INFO_ARTICULOS> LeePrecios(const std::string& fichero, const std::string& texto,
                                       Faltas* faltas) {
  enum { kArticulo, kPrecio, kUbicacion, kPrecioArt };
  Columnas cols(kColumnasPrecios, NombreLibro(Libro::kPrecios));
  std::vector<INFO_ARTICULOS> v;
  v.reserve(Lineas(texto));
  Filas(fichero, texto, cols, faltas, [&](Fila& f) {
    INFO_ARTICULOS a{};
    f.Texto(kArticulo, a.Articulo);
    a.Precio = f.Numero<int32_t>(kPrecio);
    f.Texto(kUbicacion, a.Ubicacion);
    a.PrecioArt = f.Numero<int32_t>(kPrecioArt);
    v.push_back(a);
  });
  return v;
}

std::vector<INFO_PRECIOS> LeeGastos(const std::string& fichero, const std::string& texto,
                                    const Anos& anos, Faltas* faltas) {
  enum { kFecha, kArticulo, kProveedor, kPrecio, kCantidades, kTotal };
  Columnas cols(kColumnasGastos, NombreLibro(Libro::kGastos));
  std::vector<INFO_PRECIOS> v;
  v.reserve(Lineas(texto));
  Filas(fichero, texto, cols, faltas, [&](Fila& f) {
    INFO_PRECIOS g{};
    f.FechaGasto(kFecha, anos.aa >= 0 ? anos.aa : anos.ahora, anos.ahora, &g.Fecha);
    f.Texto(kArticulo, g.Articulo);
    g.Proveedor = f.Numero<int16_t>(kProveedor);
    g.Precio = f.Numero<int32_t>(kPrecio);
    g.Cantidades = f.Numero<int16_t>(kCantidades);
    int64_t total = 0;
    const bool bien = f.bien();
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
  void Miembros(const std::string& fichero, const std::string& texto) {
    enum { kNSocio, kNombre, kApellido, kDireccion, kNum, kPiso, kNCompras, kTotal };
    fichero_ = fichero;
    Columnas cols(kColumnasSocios, NombreLibro(Libro::kSocios));
    const size_t lineas = Lineas(texto);
    socios_.reserve(lineas);
    leidos_.reserve(lineas);
    Filas(fichero, texto, cols, faltas_, [&](Fila& f) {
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
  void Compras(const std::string& fichero, const std::string& texto) {
    enum { kNSocio, kFecha, kCantidad };
    compras_ = fichero;
    const int ano = anos_.aa >= 0 ? AnoCompleto(anos_.aa, anos_.ahora) : -1;
    Columnas cols(kColumnasCompras, N_("members' purchases"));
    Filas(fichero, texto, cols, faltas_, [&](Fila& f) {
      int64_t n = 0;
      ComprasSocios c{};
      const bool numero = f.Numero(kNSocio, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max(), &n);
      f.FechaCompra(kFecha, ano, &c);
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

// The book a name stands for when no file has it yet: Socios.NNN,
// GastosI.NNN or Articulo.dbf, in any case.
Libro LibroDelNombre(const std::string& fichero) {
  const auto barra = fichero.rfind('/');
  const std::string base = barra == std::string::npos ? fichero : fichero.substr(barra + 1);
  if (strcasecmp(base.c_str(), "Articulo.dbf") == 0) return Libro::kPrecios;
  if (libro::AnoDelNombre(base) < 0) return Libro::kDesconocido;
  return strncasecmp(base.c_str(), "socios.", 7) == 0 ? Libro::kSocios : Libro::kGastos;
}

// Everything one import works with.
struct Importacion {
  std::string libro;  // the book's name, as found on disk when it exists
  bool existe = false;
  bool anade = false;  // --append
  Libro cual = Libro::kDesconocido;
  int32_t tamano = 0;
  int64_t compras = -1;  // purchases imported, for the members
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
    if (im.anade) {
      viejos.resize(static_cast<size_t>(b.Registros()));
      for (int32_t k = 0; k < b.Registros(); ++k) {
        if (b.LeeReg(&viejos[static_cast<size_t>(k)], k) != 0) {
          Queja(idioma::Txt(_("%s: cannot read record %s: %s"), im.libro.c_str(),
                            idioma::Miles(k).c_str(), b.cError));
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
  std::printf("%s\n", dice.c_str());
  return Salida(kBien);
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
    im.cual = LibroDelNombre(im.libro);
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

  std::string texto, compras;
  if (!LeeTexto(csv, &texto)) return kUso;
  if (con_compras != opciones.end() && !LeeTexto(con_compras->second, &compras)) return kUso;

  Faltas faltas;
  auto mal = [&] {
    faltas.Dice();
    Queja(idioma::Txt(ngettext("%s: nothing imported: %s fault in the CSV",
                               "%s: nothing imported: %s faults in the CSV",
                               static_cast<unsigned long>(faltas.total())),
                      im.libro.c_str(), idioma::Miles(faltas.total()).c_str()));
    return kDanado;
  };
  if (im.cual == Libro::kPrecios) {
    const auto v = LeePrecios(csv, texto, &faltas);
    return faltas.total() ? mal() : Coloca(im, v);
  }
  if (im.cual == Libro::kGastos) {
    const auto v = LeeGastos(csv, texto, anos, &faltas);
    return faltas.total() ? mal() : Coloca(im, v);
  }
  LeeSocios socios(anos, &faltas);
  socios.Miembros(csv, texto);
  if (con_compras != opciones.end()) socios.Compras(con_compras->second, compras);
  const auto v = socios.Termina();
  im.compras = socios.compras();
  return faltas.total() ? mal() : Coloca(im, v);
}

}  // namespace bdatos_cmd
