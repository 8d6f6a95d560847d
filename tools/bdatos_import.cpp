// bdatos import: the rows of a CSV file, as export writes it, into a book,
// all or nothing. Every row is checked before anything is written; the new
// book is written whole under <book>.new, checked, and only then takes the
// book's name; a fault anywhere leaves every file as it was.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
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
#include "dos/archivo.h"
#include "dos/cp437.h"
#include "dos/nombres.h"
#include "libros/lector.h"
#include "libros/libros.h"

namespace bdatos_cmd {

using libro::Libro;
using libro::NombreLibro;

namespace {

// ------------------------------------------------------------ the faults

constexpr size_t kListadas = 20;  // faults listed; the rest are counted

// The faults found in the CSV files, each as FILE:LINE: column NAME: what.
class Faltas {
 public:
  void Pon(const std::string& fichero, int64_t linea, const std::string& columna,
           const std::string& que) {
    if (lista_.size() < kListadas)
      lista_.push_back(fichero + ":" + std::to_string(linea) + ": column " + columna + ": " + que);
    ++total_;
  }
  int64_t total() const { return total_; }
  void Dice() const {
    for (const std::string& s : lista_) std::fprintf(stderr, "%s\n", s.c_str());
    if (total_ > std::ssize(lista_))
      std::fprintf(stderr, "... and %" PRId64 " more\n", total_ - std::ssize(lista_));
  }

 private:
  std::vector<std::string> lista_;
  int64_t total_ = 0;
};

// A cell's text in a message, in quotes: its first 24 characters, control
// characters as ?.
std::string Muestra(std::string_view s) {
  std::string m = "\"";
  size_t i = 0;
  for (size_t n = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80 && n++ == 24) break;
    m += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  return m + (i < s.size() ? "...\"" : "\"");
}

// --------------------------------------------------------------- the CSV

// One record of a CSV file: the line it starts on and its fields.
struct Registro {
  int64_t linea = 0;
  std::vector<std::string> campos;
  bool roto = false;  // a fault in its quotes, told: not looked at further
};

// Reads the records of a CSV file (RFC 4180): fields separated by commas,
// records ended by CR LF or LF; a field in quotes may hold commas, line
// breaks and quotes doubled. A UTF-8 byte order mark at the start is
// skipped, and so are empty lines. A record's line is the one it starts on:
// a field in quotes may run over several.
class LectorCsv {
 public:
  LectorCsv(const std::string& fichero, const std::string& texto, Faltas* faltas)
      : fichero_(fichero), t_(texto), faltas_(faltas) {
    if (t_.starts_with("\xEF\xBB\xBF")) i_ = 3;
  }

  // The next record into r, the faults in its quotes told by the name of
  // their column in `nombres` (by number without it); false at the end.
  bool Siguiente(Registro* r, const std::vector<std::string>* nombres) {
    while (i_ < t_.size() && Fin(i_)) {
      i_ += t_[i_] == '\n' ? 1 : 2;
      ++linea_;
    }
    if (i_ >= t_.size()) return false;
    r->linea = linea_;
    r->roto = false;
    size_t n = 0;
    for (bool sigue = true; sigue; ++n) {
      if (r->campos.size() <= n) r->campos.emplace_back();
      std::string& c = r->campos[n];
      c.clear();
      auto falta = [&](const std::string& que) {
        if (!r->roto) {
          const std::string columna =
              nombres && n < nombres->size() ? (*nombres)[n] : std::to_string(n + 1);
          faltas_->Pon(fichero_, r->linea, columna, que);
        }
        r->roto = true;
      };
      if (i_ < t_.size() && t_[i_] == '"') {
        const int64_t abre = linea_;
        for (++i_;; ++i_) {
          if (i_ >= t_.size()) {
            falta("the quote opened on line " + std::to_string(abre) + " is never closed");
            r->campos.resize(n + 1);
            return true;
          }
          if (t_[i_] == '"') {
            if (i_ + 1 < t_.size() && t_[i_ + 1] == '"') {
              c += '"';
              ++i_;
              continue;
            }
            ++i_;
            break;
          }
          if (t_[i_] == '\n') ++linea_;
          c += t_[i_];
        }
        if (i_ < t_.size() && !Fin(i_) && t_[i_] != ',') {
          falta("text after the closing quote");
          while (i_ < t_.size() && !Fin(i_)) ++i_;
        }
      } else {
        const size_t desde = i_;
        for (i_ = std::min(t_.find_first_of(",\r\n", i_), t_.size());
             i_ < t_.size() && t_[i_] == '\r' && !Fin(i_);)
          i_ = std::min(t_.find_first_of(",\r\n", i_ + 1), t_.size());
        c.assign(t_, desde, i_ - desde);
        if (c.find('"') != std::string::npos)
          falta("a quote inside a field that does not start with one");
      }
      if (i_ < t_.size() && t_[i_] == ',') {
        ++i_;
      } else {
        if (i_ < t_.size()) i_ += t_[i_] == '\n' ? 1 : 2;
        ++linea_;
        sigue = false;
      }
    }
    r->campos.resize(n);
    return true;
  }

 private:
  bool Fin(size_t i) const {
    return t_[i] == '\n' || (t_[i] == '\r' && i + 1 < t_.size() && t_[i + 1] == '\n');
  }

  const std::string& fichero_;
  const std::string& t_;
  Faltas* faltas_;
  size_t i_ = 0;
  int64_t linea_ = 1;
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
    Queja(fichero + ": is not a regular file");
    return false;
  }
  t->clear();
  t->reserve(static_cast<size_t>(st.st_size));
  char b[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), b, sizeof b);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Queja(fichero + ": cannot read: " + std::strerror(errno));
      return false;
    }
    if (n == 0) return true;
    t->append(b, static_cast<size_t>(n));
  }
}

// ------------------------------------------------------------ the cells

// Code page 437 byte of each character the export writes: the inverse of
// the table that export reads the texts by (byte 0 ends a text).
int ByteCp437(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  static const std::unordered_map<char32_t, int> inversa = [] {
    std::unordered_map<char32_t, int> m;
    for (int b = 1; b < 256; ++b) m.emplace(dos::kCp437ToUnicode[b], b);
    return m;
  }();
  const auto it = inversa.find(cp);
  return it == inversa.end() ? -1 : it->second;
}

// The UTF-8 text s in code page 437 into out; false, with what is wrong in
// `que`, on bytes that are not UTF-8 or a character outside the code page.
bool ACp437(std::string_view s, std::string* out, std::string* que) {
  out->clear();
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7F) {
      *out += static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t cp = b;
    size_t largo = 1;
    char32_t minimo = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F, largo = 2, minimo = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F, largo = 3, minimo = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07, largo = 4, minimo = 0x10000;
    } else if (b >= 0x80) {
      largo = 0;
    }
    for (size_t k = 1; largo && k < largo; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
        largo = 0;
      else
        cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (!largo || cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      char h[64];
      std::snprintf(h, sizeof h, "not UTF-8 (byte 0x%02X at byte %zu of the cell)", b, i + 1);
      *que = h;
      return false;
    }
    const int c = ByteCp437(cp);
    if (c < 0) {
      char h[48];
      std::snprintf(h, sizeof h, "U+%04X", static_cast<unsigned>(cp));
      const char* nombre = cp == '\t'   ? " (tab)"
                           : cp == '\n' ? " (line feed)"
                           : cp == '\r' ? " (carriage return)"
                                        : "";
      *que = std::string("the character ") + h + nombre +
             (cp >= 0xA0 ? " \"" + std::string(s.substr(i, largo)) + "\"" : "") +
             " is not in code page 437";
      return false;
    }
    *out += static_cast<char>(c);
    i += largo;
  }
  return true;
}

// A whole number in decimal, an optional sign before its digits.
bool Entero(std::string_view s, int64_t* v) {
  size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size() || s.size() - i > 18) return false;
  int64_t x = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    x = x * 10 + (s[i] - '0');
  }
  *v = s[0] == '-' ? -x : x;
  return true;
}

bool Bisiesto(int ano) { return (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0; }

// Days of month `mes` (1..12) of year `ano`; of a leap year when the year
// is not known (-1).
int DiasDelMes(int mes, int ano) {
  static const int kDias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return mes == 2 && (ano < 0 || Bisiesto(ano)) ? 29 : kDias[mes - 1];
}

// The number that the one to four digits of s write; false when s is not one.
bool Cifras(std::string_view s, int* v) {
  if (s.empty() || s.size() > 4) return false;
  int x = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    x = x * 10 + (c - '0');
  }
  *v = x;
  return true;
}

// ----------------------------------------------------------- the columns

// Where each of a book's columns stands in a CSV file, from its header row.
class Columnas {
 public:
  template <size_t N>
  Columnas(const Columna (&cols)[N], const char* libro) : cols_(cols, cols + N), libro_(libro) {}

  // Reads the header row; its faults go to `faltas`. False when the file
  // has none or it is wrong: the rows are then not read.
  bool Lee(LectorCsv& csv, const std::string& fichero, Faltas* faltas) {
    const int64_t antes = faltas->total();
    Registro r;
    if (!csv.Siguiente(&r, nullptr)) {
      for (const Columna& c : cols_)
        if (!c.calculada) faltas->Pon(fichero, 1, c.nombre, "missing: the file is empty");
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
                    std::string("not a column of the ") + libro_ + " (" + lista + ")");
      } else if (pos_[j] >= 0) {
        faltas->Pon(fichero, r.linea, nombres_[k], "given twice");
      } else {
        pos_[j] = static_cast<int>(k);
      }
    }
    for (size_t j = 0; j < cols_.size(); ++j)
      if (pos_[j] < 0 && !cols_[j].calculada)
        faltas->Pon(fichero, r.linea, cols_[j].nombre, "missing");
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
  Fila(const std::string& fichero, const Registro& r, const Columnas& c, Faltas* faltas)
      : fichero_(fichero), r_(r), c_(c), faltas_(faltas), roto_(r.roto), bien_(!r.roto) {
    const size_t n = r.campos.size(), h = c.nombres().size();
    if (!roto_ && n != h) {
      FaltaCampo(std::min(n, h),
                 n < h ? "missing: the row has " + std::to_string(n) + " fields, the header " +
                             std::to_string(h)
                       : "a field beyond the header's " + std::to_string(h) + " columns");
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
  void Texto(size_t j, char (&campo)[N]) {
    std::memset(campo, 0, N);
    std::string_view s = Celda(j);
    if (s.starts_with('\'')) s.remove_prefix(1);
    std::string que;
    if (!ACp437(s, &cp_, &que)) return Falta(j, que);
    if (cp_.size() > N)
      return Falta(
          j, std::to_string(cp_.size()) + " characters; the field holds " + std::to_string(N));
    std::memcpy(campo, cp_.data(), cp_.size());
  }

  // Column j's whole number in min..max; false, told, when it is not one.
  bool Numero(size_t j, int64_t min, int64_t max, int64_t* v) {
    const std::string_view s = Celda(j);
    if (!Entero(s, v)) {
      Falta(j, Muestra(s) + " is not a whole number");
      return false;
    }
    if (*v < min || *v > max) {
      Falta(j,
            std::to_string(*v) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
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
      return Falta(j, Muestra(s) + " is not a date of the form dd-mm");
    if (mes < 1 || mes > 12 || dia < 1 || dia > DiasDelMes(mes, ano))
      return Falta(j, Muestra(s) + " is not a date that exists" +
                          (ano >= 0 ? " in " + std::to_string(ano) : ""));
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
      return Falta(j, Muestra(s) + " is not a date of the form yyyy-mm-dd");
    if (m < 1 || m > 12 || dia < 1 || dia > DiasDelMes(m, a))
      return Falta(j, Muestra(s) + " is not a date that exists");
    if (AnoCompleto(a % 100, ahora) != a) {
      const int desde = ahora + 10 >= 99 ? 2000 : 1900 + ahora + 11;
      const int hasta = 2000 + std::min(99, ahora + 10);
      return Falta(j, Muestra(s) + ": the book keeps the year in two digits, which stand for " +
                          std::to_string(desde) + ".." + std::to_string(hasta));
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
  const Registro& r_;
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
  LectorCsv csv(fichero, texto, faltas);
  if (!cols.Lee(csv, fichero, faltas)) return;
  Registro r;
  while (csv.Siguiente(&r, &cols.nombres())) {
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
      f.Falta(kTotal, std::to_string(total) + " is not Precio times Cantidades, " +
                          std::to_string(int64_t{g.Precio} * g.Cantidades));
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
    Columnas cols(kColumnasCompras, "members' purchases");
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
        return f.Falta(kNSocio,
                       "no member has the number " + std::to_string(n) + " in " + fichero_);
      Numero& g = it->second;
      size_t m = g.socios[0];
      if (g.socios.size() > 1) {
        if (!con_ncompras_) {
          if (!g.dicho)
            f.Falta(kNSocio, std::to_string(g.socios.size()) + " members have the number " +
                                 std::to_string(n) + ": without their NCompras column, " +
                                 fichero_ + " cannot tell their purchases apart");
          g.dicho = true;
          return;
        }
        auto lleno = [&](size_t k) {
          const Socio& d = leidos_[g.socios[k]];
          return d.compras >= std::max<int64_t>(d.ncompras, 1);
        };
        while (g.actual < g.socios.size() && lleno(g.actual)) ++g.actual;
        if (g.actual == g.socios.size())
          return f.Falta(kNSocio, "a purchase beyond the NCompras of the " +
                                      std::to_string(g.socios.size()) + " members numbered " +
                                      std::to_string(n));
        m = g.socios[g.actual];
      }
      Socio& d = leidos_[m];
      if (d.compras == 240)
        return f.Falta(kNSocio,
                       "a 241st purchase for member " + std::to_string(n) + "; a member holds 240");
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
                     std::to_string(d.ncompras) + ", but " +
                         (compras_.empty() ? "without --compras the member has no purchases"
                                           : compras_ + " gives the member " +
                                                 std::to_string(d.compras) + " purchases"));
      int64_t total = 0;
      for (int k = 0; k < s.NCompras; ++k) total += s.CSocios[k].Cantidad;
      if (d.con_total && d.total != total)
        faltas_->Pon(fichero_, d.linea, "Total",
                     std::to_string(d.total) + ", but the member's purchases add up to " +
                         std::to_string(total));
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

// Records to write: n of the book's size at p.
struct Tramo {
  const void* p;
  size_t n;
};

// <book>.new, the book as it is being built: taken under its lock, so that
// no other creator writes it at the same time, and removed when this goes
// unless it took the book's name.
class Temporal {
 public:
  explicit Temporal(std::string ruta) : ruta_(std::move(ruta)) {}
  ~Temporal() {
    if (fd_.valid() && !colocado_) ::unlink(ruta_.c_str());
  }
  Temporal(const Temporal&) = delete;
  Temporal& operator=(const Temporal&) = delete;

  // The exit status of a step that failed: kDanado when another program
  // was in the way, else kUso.
  int estado() const { return estado_; }

  // Creates it or takes it over empty; false, told, when it cannot be, or
  // another program is writing it.
  bool Abre() {
    dos::Descriptor fd(::open(ruta_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.valid()) return Mal("cannot create");
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      Queja(ruta_ + ": another program is writing it; nothing imported");
      estado_ = kDanado;
      return false;
    }
    // Locked, but perhaps after another creator gave the file the book's
    // name: then the name no longer leads to it.
    struct stat tomado, ahora;
    if (::fstat(fd.get(), &tomado) != 0) return Mal("cannot stat");
    if (::stat(ruta_.c_str(), &ahora) != 0 || ahora.st_dev != tomado.st_dev ||
        ahora.st_ino != tomado.st_ino) {
      Queja(ruta_ + ": another program is writing it; nothing imported");
      estado_ = kDanado;
      return false;
    }
    fd_ = std::move(fd);
    if (::ftruncate(fd_.get(), 0) != 0) return Mal("cannot empty");
    return true;
  }

  // The book's header, the program's part of it `suyo`, then a live slot
  // for each record, area k holding record k; synced.
  bool Escribe(const uint8_t* suyo, int32_t tamano, const std::vector<Tramo>& tramos) {
    std::vector<uint8_t> b(static_cast<size_t>(libro::kCabecera), 0);
    int32_t n = 0;
    for (const Tramo& t : tramos) n += static_cast<int32_t>(t.n);
    std::memcpy(b.data(), libro::kFirma, libro::kLargoFirma);
    b[libro::kPosFin] = libro::kFin;
    b[libro::kPosVersion] = 1;
    b[libro::kPosRevision] = 0;
    std::memcpy(&b[libro::kPosPrograma], suyo, libro::kPosRegistros - libro::kPosPrograma);
    libro::Pon32(&b[libro::kPosRegistros], n);
    libro::Pon32(&b[libro::kPosTotal], n);
    libro::Pon32(&b[libro::kPosTamano], tamano);
    constexpr size_t kBloque = size_t{1} << 20;
    const auto slot = static_cast<size_t>(libro::TamanoSlot(tamano));
    b.reserve(kBloque + slot);
    int64_t off = 0;
    int32_t k = 0;
    for (const Tramo& t : tramos) {
      const auto* r = static_cast<const uint8_t*>(t.p);
      for (size_t i = 0; i < t.n; ++i, ++k, r += tamano) {
        const size_t e = b.size();
        b.resize(e + slot);
        b[e] = libro::kVivo;
        libro::Pon32(&b[e + libro::kPosNumeroArea], k);
        std::memcpy(&b[e + libro::kEntrada], r, static_cast<size_t>(tamano));
        if (b.size() >= kBloque) {
          if (!dos::write_at(fd_.get(), b.data(), b.size(), off)) return Mal("cannot write");
          off += std::ssize(b);
          b.clear();
        }
      }
    }
    if (!b.empty() && !dos::write_at(fd_.get(), b.data(), b.size(), off))
      return Mal("cannot write");
    if (!dos::sync(fd_.get())) return Mal("cannot sync");
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) return Mal("cannot stat");
    if (st.st_size != libro::PosSlot(tamano, n)) {
      Queja(ruta_ + ": " + std::to_string(st.st_size) + " bytes written of " +
            std::to_string(libro::PosSlot(tamano, n)));
      return false;
    }
    return true;
  }

  // Gives it the name `libro`: over the book there (`encima`), with that
  // book's permissions, or as a name no file has, which one that appeared
  // meanwhile keeps. Then the folder is synced.
  bool Coloca(const std::string& libro, bool encima) {
    if (encima) {
      // The book keeps who may read it (a members' register may be private).
      struct stat viejo;
      if (::stat(libro.c_str(), &viejo) == 0 && ::fchmod(fd_.get(), viejo.st_mode & 07777) != 0)
        return Mal("cannot give it the book's permissions");
      if (::rename(ruta_.c_str(), libro.c_str()) != 0) return Mal("cannot take the book's name");
    } else {
      // A journal left by a book of this name that is gone belongs to no book.
      const std::string diario = libro + ".jrn";
      if (::unlink(diario.c_str()) != 0 && errno != ENOENT) {
        Queja(diario + ": cannot remove: " + std::strerror(errno));
        return false;
      }
      if (::link(ruta_.c_str(), libro.c_str()) == 0) {
        if (::unlink(ruta_.c_str()) != 0) return Mal("cannot remove");
      } else if (errno == EEXIST) {
        Queja(libro + ": a file of that name appeared meanwhile; nothing imported");
        estado_ = kDanado;
        return false;
      } else {
        // A file system without links: only a file made meanwhile by another
        // program could be replaced.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
          return Mal("cannot take the book's name");
        struct stat st;
        if (::stat(libro.c_str(), &st) == 0) {
          Queja(libro + ": a file of that name appeared meanwhile; nothing imported");
          estado_ = kDanado;
          return false;
        }
        if (::rename(ruta_.c_str(), libro.c_str()) != 0) return Mal("cannot take the book's name");
      }
    }
    colocado_ = true;
    if (::close(fd_.release()) != 0) {
      Queja(libro + ": cannot close: " + std::strerror(errno));
      return false;
    }
    if (!dos::sync_dir(libro)) {
      Queja(libro + ": imported, but its folder could not be synced: " + std::strerror(errno));
      return false;
    }
    return true;
  }

 private:
  bool Mal(const char* que) {
    Queja(ruta_ + ": " + que + ": " + std::strerror(errno));
    return false;
  }

  std::string ruta_;
  dos::Descriptor fd_;
  bool colocado_ = false;
  int estado_ = kUso;
};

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
  uint8_t suyo[libro::kPosRegistros - libro::kPosPrograma] = {};
  std::vector<R> viejos;
  BDatos b;
  if (im.existe) {
    if (b.AbrirReg(im.libro.c_str(), im.tamano) != 0) return PorQueNoAbre(im.libro, b);
    if (const int r = Sano(im.libro); r != kBien) {
      const int s = CierraLibro(b, im.libro, r);
      if (r == kDanado) Queja("nothing imported");
      return s;
    }
    libro::Fichero f;
    if (!AbreFichero(im.libro, &f)) return CierraLibro(b, im.libro, kUso);
    const bool leido = libro::LeeEn(f, suyo, sizeof suyo, libro::kPosPrograma);
    if (!leido) Queja(im.libro + ": cannot read the header: " + std::strerror(errno));
    if (!CierraLectura(&f, im.libro) || !leido) return CierraLibro(b, im.libro, kUso);
    // The book as it stands, kept before it changes.
    if (!GuardaCopia(im.libro)) return CierraLibro(b, im.libro, kUso);
    if (im.anade) {
      viejos.resize(static_cast<size_t>(b.Registros()));
      for (int32_t k = 0; k < b.Registros(); ++k) {
        if (b.LeeReg(&viejos[static_cast<size_t>(k)], k) != 0) {
          Queja(im.libro + ": cannot read record " + std::to_string(k) + ": " + b.cError);
          return CierraLibro(b, im.libro, kUso);
        }
      }
    }
  }
  const int64_t n = std::ssize(viejos) + std::ssize(nuevos);
  if (libro::PosSlot(im.tamano, n) > std::numeric_limits<int32_t>::max()) {
    Queja(im.libro + ": " + std::to_string(n) +
          " records would make the book longer than 2147483647 bytes; nothing imported");
    return CierraLibro(b, im.libro, kDanado);
  }
  const int32_t antes = im.existe ? b.Registros() : 0;
  {
    Temporal t(im.libro + ".new");
    if (!t.Abre() ||
        !t.Escribe(suyo, im.tamano,
                   {{viejos.data(), viejos.size()}, {nuevos.data(), nuevos.size()}}) ||
        !t.Coloca(im.libro, im.existe))
      return CierraLibro(b, im.libro, t.estado());
  }
  if (const int r = CierraLibro(b, im.libro, kBien); r != kBien) return r;
  std::string dice = im.libro + ": ";
  if (!im.existe)
    dice += "created: " + std::to_string(n) + " records";
  else if (im.anade)
    dice += std::to_string(nuevos.size()) + " records appended after its " + std::to_string(antes) +
            ": " + std::to_string(n) + " in all";
  else
    dice += "replaced: " + std::to_string(n) + " records (it held " + std::to_string(antes) + ")";
  if (im.compras >= 0) dice += "; " + std::to_string(im.compras) + " purchases imported";
  std::printf("%s\n", dice.c_str());
  return Salida(kBien);
}

}  // namespace

int Import(const Ficheros& ficheros, const Opciones& opciones) {
  const bool reemplaza = opciones.contains("--replace"), anade = opciones.contains("--append");
  const auto con_compras = opciones.find("--compras");
  if (reemplaza && anade) return UsoMal("--replace and --append cannot go together");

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
    return UsoMal(im.libro + " exists: --replace replaces it, --append adds the rows at its end");
  if (im.existe) {
    // The book by its record size, as export tells it; it is checked whole
    // under its lock, once the rows are.
    libro::Fichero f;
    if (!AbreFichero(im.libro, &f) || !CierraLectura(&f, im.libro)) return kUso;
    im.tamano = f.cab.SizeReg;
    im.cual = f.cabecera ? libro::QueLibro(im.tamano) : Libro::kDesconocido;
    if (im.cual == Libro::kDesconocido) {
      Queja(im.libro + ": holds none of the books; bdatos info " + im.libro +
            " tells what it is; nothing imported");
      return kDanado;
    }
  } else {
    im.cual = LibroDelNombre(im.libro);
    if (im.cual == Libro::kDesconocido)
      return UsoMal(im.libro +
                    ": a new book's name tells which it is: Socios.NNN, Articulo.dbf or "
                    "GastosI.NNN");
    im.tamano = im.cual == Libro::kSocios    ? int32_t{sizeof(INFO_SOCIOS)}
                : im.cual == Libro::kPrecios ? int32_t{sizeof(INFO_ARTICULOS)}
                                             : int32_t{sizeof(INFO_PRECIOS)};
  }
  if (con_compras != opciones.end() && im.cual != Libro::kSocios)
    return UsoMal(im.libro + ": --compras needs a members register, this is the " +
                  NombreLibro(im.cual));
  Anos anos{libro::AnoDelNombre(im.libro), 0};
  if (!AnoActual(&anos.ahora)) return kUso;

  std::string texto, compras;
  if (!LeeTexto(csv, &texto)) return kUso;
  if (con_compras != opciones.end() && !LeeTexto(con_compras->second, &compras)) return kUso;

  Faltas faltas;
  auto mal = [&] {
    faltas.Dice();
    Queja(im.libro + ": nothing imported: " + std::to_string(faltas.total()) +
          (faltas.total() == 1 ? " fault" : " faults") + " in the CSV");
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
