// The workbook reader: the zip container through libzip, opened from the
// bytes in memory, each part inflated in blocks straight into expat, so that
// no part is ever held whole; a document type declaration is refused before
// any entity is declared. Every bound of Limites is counted as the bytes
// come, never taken from what the file says of itself.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "hoja_calculo.h"
#include "idioma.h"

namespace hoja {

std::string LetrasColumna(int32_t columna) {
  std::string s;
  // There is no zero digit, hence the n - 1: for 28, 27 % 26 gives B and 27 / 26 leaves 1, which
  // gives A, so "AB". Zero or a negative number gives an empty text.
  for (int32_t n = columna; n > 0; n = (n - 1) / 26)
    s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
  return s;
}

namespace {

// Days from 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DiasCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the end of the year before, which puts the leap day last and
  // lets one formula serve for every month's start.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the year is 1969, `era` 4 and `doe` 135080; 4 * 146097 + 135080 is 719468, so
  // the result is 0.
  return era * 146097 + doe - 719468;
}

// 1899-12-30, day 0 of the serials (which skips the 29th of February 1900
// that the first spreadsheets counted; 1900-03-01 is 61 either way).
constexpr int64_t kDiaCero = -25569;

bool Bisiesto(int64_t a) { return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0; }

// `m` must be 1 to 12. SerieFecha tests the month before it calls this, and the order of its
// conditions matters for that.
int DiasMes(int64_t a, int m) {
  static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Bisiesto(a) ? 29 : kDias[m - 1];
}

}  // namespace

bool SerieFecha(int ano, int mes, int dia, double* serie) {
  if (ano < 1900 || ano > 9999 || mes < 1 || mes > 12 || dia < 1 || dia > DiasMes(ano, mes))
    return false;
  *serie = static_cast<double>(DiasCivil(ano, mes, dia) - kDiaCero);
  // A real date in January or February 1900 also gives false, although *serie has been written by
  // then.
  return *serie >= 61;  // before March 1900 the serials are ambiguous
}

bool FechaIso(double serie, std::string* iso) {
  // Written as a negation so that a NaN, which fails every comparison, is refused too. The upper
  // bound is the day after 9999-12-31.
  if (!(serie >= 61 && serie < 2958466) || std::floor(serie) != serie) return false;
  // DiasCivil turned round. Serial 45292 gives z = 739191, era 5, doe 8706, yoe 23 and doy 306;
  // then mp is 10, which makes it day 1 of month 1, and the year is 23 + 2000 + 1: 2024-01-01.
  int64_t z = static_cast<int64_t>(serie) + kDiaCero + 719468;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  const int64_t y = yoe + era * 400 + (m <= 2);
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(m),
                static_cast<int>(d));
  *iso = b;
  return true;
}

bool ComoTexto(const Celda& c, std::string* texto, std::string* falta) {
  texto->clear();
  switch (c.tipo) {
    case Tipo::kVacia:
      // A plain empty cell is an empty field, but a formula without a stored result is refused,
      // since an empty field would hide the missing value.
      if (!c.formula) return true;
      *falta =
          _("a formula whose value the workbook does not hold: open it in the spreadsheet program "
            "and save it again");
      return false;
    case Tipo::kTexto:
      *texto = c.texto;
      return true;
    case Tipo::kError:
      *falta = c.formula
                   ? idioma::Txt(_("holds the error %s of a formula"), std::string(c.texto).c_str())
                   : idioma::Txt(_("holds the error %s"), std::string(c.texto).c_str());
      return false;
    case Tipo::kFecha:
      // A serial with a time of day, or one outside FechaIso's range, goes on as a number: 45292.5
      // comes out as "45292.5".
      if (FechaIso(c.numero, texto)) return true;
      [[fallthrough]];
    case Tipo::kNumero: {
      char b[64];
      const double n = c.numero;
      // Below 1e18 a whole number fits a long long and is written digit by digit. Others take
      // to_chars' shortest form that reads back the same, which may have an exponent.
      if (std::floor(n) == n && std::fabs(n) < 1e18) {
        const auto r = std::to_chars(b, b + sizeof b, static_cast<long long>(n));
        texto->assign(b, r.ptr);
      } else {
        const auto r = std::to_chars(b, b + sizeof b, n);
        texto->assign(b, r.ptr);
      }
      return true;
    }
  }
  return true;
}

namespace {

// ------------------------------------------------------------ the XML

// An element's or attribute's name without its namespace prefix, in one
// pass over it.
std::string_view Local(const char* nombre) {
  // The part after the last colon: "x:row" gives "row". The view points into the string passed in,
  // which expat keeps only for the length of the callback.
  const char* desde = nombre;
  const char* fin = nombre;
  for (; *fin; ++fin)
    if (*fin == ':') desde = fin + 1;
  return {desde, static_cast<size_t>(fin - desde)};
}

// An element's local name, compared with a literal at the literal's length.
struct Nombre {
  // N counts the literal's closing zero, so the lengths are compared as N - 1, and memcmp runs
  // only when they agree.
  std::string_view v;
  template <size_t N>
  bool operator==(const char (&s)[N]) const {
    return v.size() == N - 1 && std::memcmp(v.data(), s, N - 1) == 0;
  }
};

// expat hands the attributes over as name and value by turns, ended by a null. The first match
// wins; null means that the attribute is absent.
const char* Atributo(const char** atributos, std::string_view nombre) {
  for (const char** a = atributos; *a; a += 2)
    if (Local(a[0]) == nombre) return a[1];
  return nullptr;
}

// What one part's elements make; Fallo() stops the reading with a reason.
class Lector {
 public:
  virtual ~Lector() = default;
  virtual void Abre(Nombre nombre, const char** atributos) = 0;
  virtual void Cierra(Nombre nombre) = 0;
  virtual void Texto(std::string_view) {}
  void Fallo(std::string que) {
    // Only the first reason is kept: expat may still make a callback or two after it is told to
    // stop, and those must not replace the cause.
    if (error_.empty()) error_ = std::move(que);
  }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

struct Parser {
  XML_Parser p;
  // The encoding given here overrides the one the document declares. The result may be null, which
  // Libro::Lee tests.
  explicit Parser() : p(XML_ParserCreate("UTF-8")) {}
  ~Parser() {
    if (p) XML_ParserFree(p);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
};

// What the callbacks receive as user data. It lives in Libro::Lee's frame and is valid while that
// call parses.
struct Contexto {
  XML_Parser p;
  Lector* lector;
};

void Para(Contexto* c, std::string que) {
  c->lector->Fallo(std::move(que));
  // XML_FALSE makes the stop final: XML_ParseBuffer then returns an error, and Libro::Lee puts the
  // reader's reason in place of expat's.
  XML_StopParser(c->p, XML_FALSE);
}

void XMLCALL AlAbrir(void* datos, const char* nombre, const char** atributos) {
  auto* c = static_cast<Contexto*>(datos);
  c->lector->Abre({Local(nombre)}, atributos);
  if (!c->lector->error().empty()) XML_StopParser(c->p, XML_FALSE);
}

void XMLCALL AlCerrar(void* datos, const char* nombre) {
  auto* c = static_cast<Contexto*>(datos);
  c->lector->Cierra({Local(nombre)});
  if (!c->lector->error().empty()) XML_StopParser(c->p, XML_FALSE);
}

// expat may split one run of text over several calls, and `s` has no closing zero; a reader must
// append and use the length.
void XMLCALL AlTexto(void* datos, const char* s, int n) {
  auto* c = static_cast<Contexto*>(datos);
  c->lector->Texto(std::string_view(s, static_cast<size_t>(n)));
  if (!c->lector->error().empty()) XML_StopParser(c->p, XML_FALSE);
}

// A workbook's parts never have a document type: one is refused before it
// can declare an entity.
void XMLCALL AlDoctype(void* datos, const char*, const char*, const char*, int) {
  Para(static_cast<Contexto*>(datos),
       _("holds a document type declaration, which a workbook never has"));
}

void XMLCALL AlEntidad(void* datos, const char*, int, const char*, int, const char*, const char*,
                       const char*, const char*) {
  Para(static_cast<Contexto*>(datos), _("declares an entity, which a workbook never does"));
}

// ------------------------------------------------------------ the zip

struct Zip {
  zip_t* z = nullptr;
  ~Zip() {
    // Discarding closes the archive without trying to write anything back.
    if (z) zip_discard(z);
  }
};

struct ZipFile {
  zip_file_t* f = nullptr;
  ~ZipFile() {
    if (f) zip_fclose(f);
  }
};

// Abre must succeed before Existe or Lee is used. The object keeps references to the limits and to
// the archive's bytes, so both must outlive it.
class Libro {
 public:
  Libro(const Limites& l) : limites_(l) {}
  // The bytes inflated by `otro` and this one counted together from now on.
  void CuentaCon(Libro& otro) { total_ = otro.total_; }
  // The bytes inflated so far, and a count to go back to.
  size_t Inflados() const { return *total_; }
  void VuelveA(size_t inflados) { *total_ = inflados; }

  bool Abre(std::string_view bytes, std::string* error) {
    if (bytes.size() > limites_.fichero) {
      *error = idioma::Txt(_("is larger than the %s MiB a workbook may be"),
                           std::to_string(limites_.fichero >> 20).c_str());
      return false;
    }
    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 tells libzip not to free the buffer; it works on the caller's bytes, without a copy of
    // its own.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    // On success the archive owns the source. On failure it does not, which is why the source is
    // freed by hand only in the branch below.
    if (src) zip_.z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!zip_.z) {
      *error = idioma::Txt(_("is not a workbook: its zip container cannot be read (%s)"),
                           zip_error_strerror(&ze));
      if (src) zip_source_free(src);
      zip_error_fini(&ze);
      return false;
    }
    zip_error_fini(&ze);
    return true;
  }

  bool Existe(const std::string& parte) {
    return zip_name_locate(zip_.z, parte.c_str(), ZIP_FL_NOCASE) >= 0;
  }

  // Reads `parte` through `lector`; false, with the reason in *error.
  bool Lee(const std::string& parte, Lector& lector, std::string* error) {
    // Part names are matched without regard to case, as in Existe, so a part found there is found
    // here too.
    const zip_int64_t i = zip_name_locate(zip_.z, parte.c_str(), ZIP_FL_NOCASE);
    if (i < 0) {
      *error = idioma::Txt(_("has no part %s"), parte.c_str());
      return false;
    }
    const auto indice = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    // The stated size serves only to refuse early. A part that states less than it holds is caught
    // by `leidos` in the loop.
    if (zip_stat_index(zip_.z, indice, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size > limites_.parte) {
      *error = idioma::Txt(_("%s: inflates to more than the %s MiB a part may hold"), parte.c_str(),
                           std::to_string(limites_.parte >> 20).c_str());
      return false;
    }
    // The part's handle and the parser are held by objects, so each return below releases them.
    ZipFile f{zip_fopen_index(zip_.z, indice, 0)};
    if (!f.f) {
      *error = idioma::Txt(_("%s: cannot be read (%s)"), parte.c_str(), zip_strerror(zip_.z));
      return false;
    }
    Parser x;
    if (!x.p) {
      *error = idioma::Txt(_("%s: out of memory"), parte.c_str());
      return false;
    }
    Contexto c{x.p, &lector};
    XML_SetUserData(x.p, &c);
    XML_SetElementHandler(x.p, AlAbrir, AlCerrar);
    XML_SetCharacterDataHandler(x.p, AlTexto);
    XML_SetStartDoctypeDeclHandler(x.p, AlDoctype);
    XML_SetEntityDeclHandler(x.p, AlEntidad);
    // Inflated straight into expat's own buffer, in blocks.
    constexpr int kBloque = 256 * 1024;
    size_t leidos = 0;
    for (;;) {
      // expat needs a fresh buffer for each XML_ParseBuffer call, so the pointer is asked for
      // again on every turn.
      void* bloque = XML_GetBuffer(x.p, kBloque);
      if (!bloque) {
        *error = parte + ": out of memory";
        return false;
      }
      const zip_int64_t n = zip_fread(f.f, bloque, kBloque);
      if (n < 0) {
        *error =
            idioma::Txt(_("%s: cannot be inflated (%s)"), parte.c_str(), zip_file_strerror(f.f));
        return false;
      }
      leidos += static_cast<size_t>(n);
      // fetch_add returns the count before this block, so adding n gives the total with it, even
      // while other threads add to the same count. The bounds are tested before the block is
      // parsed, so at most one block is inflated past them.
      const size_t total = total_->fetch_add(static_cast<size_t>(n)) + static_cast<size_t>(n);
      if (leidos > limites_.parte) {
        *error = idioma::Txt(_("%s: inflates to more than the %s MiB a part may hold"),
                             parte.c_str(), std::to_string(limites_.parte >> 20).c_str());
        return false;
      }
      if (total > limites_.total) {
        *error = idioma::Txt(_("inflates to more than the %s MiB a workbook may hold"),
                             std::to_string(limites_.total >> 20).c_str());
        return false;
      }
      const bool fin = n == 0;
      // The last call has no bytes and only tells expat that the document is over; a part cut
      // short fails here instead of passing as complete.
      if (XML_ParseBuffer(x.p, static_cast<int>(n), fin) != XML_STATUS_OK) {
        // When a reader stopped the parse, expat says only that it was aborted, so the reader's
        // own reason comes first.
        if (!lector.error().empty()) {
          *error = parte + ": " + lector.error();
        } else {
          *error = idioma::Txt(_("%s: line %s: not well-formed XML (%s)"), parte.c_str(),
                               std::to_string(XML_GetCurrentLineNumber(x.p)).c_str(),
                               XML_ErrorString(XML_GetErrorCode(x.p)));
        }
        return false;
      }
      if (fin) break;
    }
    if (!lector.error().empty()) {
      *error = parte + ": " + lector.error();
      return false;
    }
    return true;
  }

 private:
  const Limites& limites_;
  Zip zip_;
  std::atomic<size_t> propio_{0};
  // Points to this object's own count until CuentaCon redirects it.
  std::atomic<size_t>* total_ = &propio_;
};

// ------------------------------------------------------------ the parts

// A relationship's target as a part name: relative to the folder of the
// part whose relationships they are, or from the root with a leading /.
std::string Destino(const std::string& carpeta, std::string destino) {
  if (!destino.empty() && destino[0] == '/') return destino.substr(1);
  std::string s = carpeta;
  // From "xl/worksheets/", the target "../drawings/a.xml" drops one folder and gives
  // "xl/drawings/a.xml". Going up past the root stays at the root.
  while (destino.starts_with("../")) {
    destino.erase(0, 3);
    const size_t barra = s.find_last_of('/', s.empty() ? 0 : s.size() - 2);
    s = barra == std::string::npos ? "" : s.substr(0, barra + 1);
  }
  return s + destino;
}

std::string Carpeta(const std::string& parte) {
  const size_t barra = parte.rfind('/');
  // The closing slash is kept because Destino joins folder and target without adding one.
  return barra == std::string::npos ? "" : parte.substr(0, barra + 1);
}

// The relationships of "xl/workbook.xml" stand in "xl/_rels/workbook.xml.rels".
std::string Relaciones(const std::string& parte) {
  const size_t barra = parte.rfind('/');
  return barra == std::string::npos
             ? "_rels/" + parte + ".rels"
             : parte.substr(0, barra + 1) + "_rels/" + parte.substr(barra + 1) + ".rels";
}

struct Relacion {
  std::string id, tipo, destino;
};

class LectorRelaciones : public Lector {
 public:
  std::vector<Relacion> lista;
  void Abre(Nombre nombre, const char** a) override {
    if (nombre != "Relationship") return;
    const char* id = Atributo(a, "Id");
    const char* tipo = Atributo(a, "Type");
    const char* destino = Atributo(a, "Target");
    // An entry that lacks one of the three attributes is passed over, and entries past the limit
    // are ignored rather than refused.
    if (id && tipo && destino && lista.size() < 100000) lista.push_back({id, tipo, destino});
  }
  void Cierra(Nombre) override {}
};

bool TipoEs(const std::string& tipo, std::string_view fin) {
  // Only the last segment of the type's URI is compared, so its base may vary; the slash in front
  // stops a longer name with the same ending from matching.
  return tipo.size() > fin.size() && tipo.ends_with(fin) &&
         tipo[tipo.size() - fin.size() - 1] == '/';
}

struct Entrada {
  std::string nombre, id;
};

class LectorLibro : public Lector {
 public:
  std::vector<Entrada> hojas;
  bool fecha1904 = false;
  int32_t maximo;
  explicit LectorLibro(int32_t m) : maximo(m) {}
  void Abre(Nombre nombre, const char** a) override {
    if (nombre == "workbookPr") {
      const char* v = Atributo(a, "date1904");
      fecha1904 = v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
    } else if (nombre == "sheet") {
      const char* n = Atributo(a, "name");
      // Written r:id in the file; Atributo drops the prefix, and the separate attribute sheetId
      // does not match because whole local names are compared.
      const char* id = Atributo(a, "id");
      if (std::ssize(hojas) >= maximo) {
        Fallo(idioma::Txt(_("holds more than the %s sheets a workbook may hold"),
                          std::to_string(maximo).c_str()));
        return;
      }
      // A missing id is kept as an empty text. The fault comes up only if that sheet is to be read
      // and no relationship has such an id.
      hojas.push_back({n ? n : "", id ? id : ""});
    }
  }
  void Cierra(Nombre) override {}
};

// The texts of the shared strings table, each within the bound of a cell.
class LectorTextos : public Lector {
 public:
  std::vector<std::string> textos;
  explicit LectorTextos(size_t celda) : celda_(celda) {}
  void Abre(Nombre nombre, const char**) override {
    if (nombre == "si") {
      // Every entry gets its place, even an empty one, since cells name these texts by position.
      textos.emplace_back();
      en_si_ = true;
    } else if (nombre == "rPh") {
      ++en_fonetica_;
    } else if (nombre == "t") {
      en_t_ = true;
    }
  }
  void Cierra(Nombre nombre) override {
    if (nombre == "si")
      en_si_ = false;
    else if (nombre == "rPh")
      --en_fonetica_;
    else if (nombre == "t")
      en_t_ = false;
  }
  void Texto(std::string_view s) override {
    // Phonetic readings (rPh) hold <t> elements too and are left out. Since en_si_ is set only
    // after an entry is added, textos.back() exists here.
    if (!en_si_ || !en_t_ || en_fonetica_ > 0) return;
    if (textos.back().size() + s.size() > celda_) {
      Fallo(idioma::Txt(_("shared string %s is longer than the %s bytes a cell may hold"),
                        std::to_string(textos.size() - 1).c_str(), std::to_string(celda_).c_str()));
      return;
    }
    // A text with mixed formatting comes as several <t> elements, which are joined here in order.
    textos.back().append(s);
  }

 private:
  size_t celda_;
  bool en_si_ = false, en_t_ = false;
  int en_fonetica_ = 0;
};

// Whether a number format's code shows a date: a day or a year outside
// quoted texts, escapes and [colours].
bool CodigoFecha(std::string_view c) {
  bool comillas = false;
  for (size_t i = 0; i < c.size(); ++i) {
    const char x = c[i];
    if (comillas) {
      comillas = x != '"';
    } else if (x == '"') {
      comillas = true;
    } else if (x == '\\' || x == '_' || x == '*') {
      // These three take the next character as their argument, so a d or y after them is not a
      // date sign.
      ++i;
    } else if (x == '[') {
      const size_t fin = c.find(']', i);
      // A bracket that is never closed makes the whole code count as no date.
      if (fin == std::string_view::npos) return false;
      i = fin;
    } else if (x == 'd' || x == 'D' || x == 'y' || x == 'Y') {
      return true;
    }
  }
  return false;
}

// Whether each cell style shows a date.
class LectorEstilos : public Lector {
 public:
  // Indexed by a cell's `s` attribute, so every <xf> of cellXfs must add an entry, whether it
  // shows a date or not.
  std::vector<bool> fecha;
  void Abre(Nombre nombre, const char** a) override {
    if (nombre == "numFmt") {
      const char* id = Atributo(a, "numFmtId");
      const char* codigo = Atributo(a, "formatCode");
      int n = 0;
      if (id && codigo && Entero(id, &n)) formatos_[n] = CodigoFecha(codigo);
    } else if (nombre == "cellXfs") {
      // <xf> elements also stand in other lists of the styles part; counting those would shift
      // every index.
      en_xfs_ = true;
    } else if (nombre == "xf" && en_xfs_ && fecha.size() < 100000) {
      const char* id = Atributo(a, "numFmtId");
      int n = 0;
      if (id) Entero(id, &n);
      // A format the workbook defines is judged by its code, and any other by its number. This
      // relies on the <numFmt> elements coming before cellXfs.
      const auto f = formatos_.find(n);
      fecha.push_back(f != formatos_.end() ? f->second
                                           : (n >= 14 && n <= 17) || n == 22 ||
                                                 (n >= 27 && n <= 36) || (n >= 50 && n <= 58));
    }
  }
  void Cierra(Nombre nombre) override {
    if (nombre == "cellXfs") en_xfs_ = false;
  }
  static bool Entero(const char* s, int* n) {
    const char* fin = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, fin, *n);
    // The whole text must be the number. "12x" gives false, though *n may already be 12, so a
    // caller that ignores the result may see a changed value.
    return ec == std::errc() && p == fin;
  }

 private:
  std::map<int, bool> formatos_;
  bool en_xfs_ = false;
};

// A cell reference's column and row: "B12" is 2, 12; false when it is not
// one.
bool Referencia(std::string_view r, int32_t* columna, int32_t* fila) {
  size_t i = 0;
  int64_t c = 0;
  // The limit is tested before each step, so `c` cannot overflow however many letters come.
  // Lower-case letters and $ signs end the loop and make the reference fail.
  for (; i < r.size() && r[i] >= 'A' && r[i] <= 'Z' && c <= 1 << 20; ++i)
    c = c * 26 + (r[i] - 'A' + 1);
  if (i == 0 || c > 1 << 20) return false;
  int64_t f = 0;
  const size_t cifras = i;
  for (; i < r.size() && r[i] >= '0' && r[i] <= '9' && f <= 1 << 30; ++i) f = f * 10 + (r[i] - '0');
  // Refuses trailing characters, letters without a row ("B") and row 0. The outputs are written
  // only on success.
  if (i != r.size() || i == cifras || f < 1 || f > 1 << 30) return false;
  *columna = static_cast<int32_t>(c);
  *fila = static_cast<int32_t>(f);
  return true;
}

bool Numero(std::string_view s, double* v) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t'))
    s.remove_suffix(1);
  // from_chars takes neither spaces nor a plus sign, so both are removed beforehand.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
  // from_chars reads "inf" and "nan" as numbers, which isfinite turns away; a value too large for
  // a double already comes back as an error.
  return !s.empty() && ec == std::errc() && p == s.data() + s.size() && std::isfinite(*v);
}

// What sheets read at the same time have counted together.
struct Comun {
  std::atomic<size_t> celdas{0}, textos{0};
};

// What all sheets read share: their bounds, counted together. A sheet read
// beside others counts what it has read since it last added its own to
// `comun` on top of what all had added then, so that it never counts more
// than they hold.
struct Cuenta {
  // With `comun` null these are exact counts. With it they are the shared totals as of this
  // sheet's last Suma, plus what it has read since.
  size_t celdas = 0;
  size_t textos = 0;
  Comun* comun = nullptr;
  size_t celdas_sin_sumar = 0, textos_sin_sumar = 0;

  void Suma() {
    if (!comun) return;
    // fetch_add returns the total before the addition, so adding the same amount again gives the
    // new shared total with this sheet in it.
    celdas = comun->celdas.fetch_add(celdas_sin_sumar) + celdas_sin_sumar;
    textos = comun->textos.fetch_add(textos_sin_sumar) + textos_sin_sumar;
    celdas_sin_sumar = textos_sin_sumar = 0;
  }
  void Anade(size_t texto) {
    ++celdas;
    textos += texto;
    if (!comun) return;
    ++celdas_sin_sumar;
    textos_sin_sumar += texto;
    // Sharing only every 4096 cells keeps the threads from contending for the counters at each
    // cell. A sheet may thus miss what others have not yet added, so LeeJuntas tests the final
    // totals again.
    if (celdas_sin_sumar == 4096) Suma();
  }
};

class LectorHoja : public Lector {
 public:
  LectorHoja(const Limites& l, std::shared_ptr<const std::vector<std::string>> textos,
             const std::vector<bool>& fecha, bool fecha1904, Cuenta* cuenta, Hoja* hoja)
      : l_(l),
        textos_(std::move(textos)),
        fecha_(fecha),
        fecha1904_(fecha1904),
        cuenta_(cuenta),
        hoja_(hoja),
        propios_(std::make_shared<std::deque<std::string>>()) {
    // The sheet shares ownership of both stores, so its cells' views stay valid after this reader
    // is gone. The store of own texts is a deque because push_back there does not move the
    // elements already viewed.
    hoja_->compartidos = textos_;
    hoja_->propios = propios_;
  }

  void Abre(Nombre nombre, const char** a) override {
    if (nombre == "sheetData") {
      // Nothing outside sheetData is looked at, so elements of the same names elsewhere in the
      // part do no harm.
      en_datos_ = true;
    } else if (!en_datos_) {
      return;
    } else if (nombre == "row") {
      AbreFila(a);
    } else if (nombre == "c") {
      AbreCelda(a);
    } else if (en_celda_ && nombre == "v") {
      en_valor_ = true;
      hay_valor_ = true;
    } else if (en_celda_ && nombre == "f") {
      // Only the fact is noted: the formula's own text is dropped by Texto, since neither
      // en_valor_ nor en_t_ is set inside it.
      celda_.formula = true;
    } else if (en_celda_ && nombre == "is") {
      hay_valor_ = true;
    } else if (en_celda_ && nombre == "rPh") {
      ++en_fonetica_;
    } else if (en_celda_ && nombre == "t") {
      en_t_ = true;
    }
  }

  void Cierra(Nombre nombre) override {
    if (nombre == "sheetData") {
      en_datos_ = false;
    } else if (!en_datos_) {
      return;
    } else if (nombre == "c") {
      CierraCelda();
    } else if (nombre == "row") {
      // The width is taken before the row is moved away. A row without any kept cell is not
      // stored, but it still counts for the order of row numbers.
      ancho_ = std::max(ancho_, fila_.celdas.size());
      if (!fila_.celdas.empty()) hoja_->filas.push_back(std::move(fila_));
      fila_ = {};
      en_fila_ = false;
    } else if (nombre == "v") {
      en_valor_ = false;
    } else if (nombre == "rPh") {
      --en_fonetica_;
    } else if (nombre == "t") {
      en_t_ = false;
    }
  }

  void Texto(std::string_view s) override {
    // Text counts inside <v>, or inside a <t> of an inline string that is not a phonetic reading.
    // All other text, such as line breaks between elements, is ignored.
    if (!en_celda_ || !(en_valor_ || (en_t_ && en_fonetica_ == 0 && texto_en_linea_))) return;
    // Tested before the append, so valor_ never grows past the bound.
    if (valor_.size() + s.size() > l_.celda) {
      Fallo(Donde() + idioma::Txt(_("holds more than the %s bytes a cell may hold"),
                                  std::to_string(l_.celda).c_str()));
      return;
    }
    valor_.append(s);
  }

 private:
  std::string Donde() const {
    // TRANSLATORS: a cell's reference, as A1, begins a message about it.
    return idioma::Txt(_("cell %s%s: "), LetrasColumna(columna_).c_str(),
                       std::to_string(fila_.numero).c_str());
  }

  void AbreFila(const char** a) {
    const char* r = Atributo(a, "r");
    // A row without a number follows the last one: after row 7 it is row 8.
    int32_t n = ultima_fila_ + 1;
    if (r) {
      int v = 0;
      if (!LectorEstilos::Entero(r, &v) || v < 1) {
        Fallo(idioma::Txt(_("a row is numbered \"%s\""), r));
        return;
      }
      n = v;
    }
    if (n > l_.filas) {
      Fallo(idioma::Txt(_("row %s is past the %s rows a sheet may have"), std::to_string(n).c_str(),
                        std::to_string(l_.filas).c_str()));
      return;
    }
    // Row numbers must rise strictly, which keeps Hoja::filas sorted and free of duplicates.
    if (n <= ultima_fila_) {
      Fallo(idioma::Txt(_("row %s comes after row %s"), std::to_string(n).c_str(),
                        std::to_string(ultima_fila_).c_str()));
      return;
    }
    ultima_fila_ = n;
    fila_ = {};
    fila_.numero = n;
    fila_.celdas.reserve(ancho_);  // as many as the widest row so far
    en_fila_ = true;
    columna_ = 0;
  }

  void AbreCelda(const char** a) {
    if (!en_fila_) {
      Fallo(_("a cell stands outside any row"));
      return;
    }
    // The attributes in one pass, the first of each name as Atributo finds it.
    const char *r = nullptr, *t = nullptr, *s = nullptr;
    for (const char** x = a; *x; x += 2) {
      const std::string_view n = Local(x[0]);
      // All three attributes sought have one-letter names, so the length alone rules out the rest.
      if (n.size() != 1) continue;
      if (n[0] == 'r' && !r) r = x[1];
      if (n[0] == 't' && !t) t = x[1];
      if (n[0] == 's' && !s) s = x[1];
    }
    // A cell without a reference takes the column after the last one, counting styled empty cells
    // that were not stored.
    int32_t c = columna_ + 1;
    if (r) {
      int32_t f = 0;
      // The row inside the reference must agree with the row being read: B12 within row 11 is
      // refused.
      if (!Referencia(r, &c, &f) || f != fila_.numero) {
        Fallo(idioma::Txt(_("row %s: a cell is named \"%s\""), std::to_string(fila_.numero).c_str(),
                          r));
        return;
      }
    }
    if (c <= columna_) {
      Fallo(idioma::Txt(_("row %s: column %s comes after column %s"),
                        std::to_string(fila_.numero).c_str(), LetrasColumna(c).c_str(),
                        LetrasColumna(columna_).c_str()));
      return;
    }
    columna_ = c;
    // A cell that names no type is a number.
    tipo_ = t ? t : "n";
    texto_en_linea_ = tipo_ == "inlineStr";
    estilo_ = 0;
    if (s) LectorEstilos::Entero(s, &estilo_);
    // Everything left from the previous cell is cleared here, as CierraCelda may have returned
    // without storing it.
    celda_ = {};
    celda_.columna = c;
    valor_.clear();
    hay_valor_ = false;
    en_celda_ = true;
  }

  void CierraCelda() {
    en_celda_ = false;
    // An empty text is a value for "str" and "inlineStr", as when a formula gives "". For "s" it
    // goes on and is refused as an index. For the other types an empty <v> is the same as none.
    const bool vacia =
        !hay_valor_ || (tipo_ != "s" && tipo_ != "inlineStr" && tipo_ != "str" && valor_.empty());
    // This comes before the column bound, so formatting that runs far to the right does not make a
    // sheet too wide.
    if (vacia && !celda_.formula) return;  // a styled but empty cell
    if (columna_ > l_.columnas) {
      Fallo(Donde() + idioma::Txt(_("column %s is past the %s columns a sheet may use"),
                                  LetrasColumna(columna_).c_str(),
                                  std::to_string(l_.columnas).c_str()));
      return;
    }
    // The type stays kVacia with `formula` set, the pair that ComoTexto reports as a missing
    // value.
    if (vacia) {  // a formula without its result
      Guarda();
      return;
    }
    if (tipo_ == "s") {
      int i = -1;
      if (!LectorEstilos::Entero(valor_.c_str(), &i) || i < 0 || i >= std::ssize(*textos_)) {
        Fallo(Donde() +
              idioma::Txt(_("names shared string \"%s\", which the workbook does not have"),
                          valor_.c_str()));
        return;
      }
      celda_.tipo = Tipo::kTexto;
      // A view into the shared table, not a copy; the table is const and is kept alive by the
      // sheet.
      celda_.texto = (*textos_)[static_cast<size_t>(i)];
    } else if (tipo_ == "inlineStr" || tipo_ == "str") {
      celda_.tipo = Tipo::kTexto;
      celda_.texto = Propio();
    } else if (tipo_ == "e") {
      celda_.tipo = Tipo::kError;
      celda_.texto = Propio();
    } else if (tipo_ == "b") {
      celda_.tipo = Tipo::kNumero;
      // A truth value becomes the number 1 or 0, with anything but "1" or "true" as 0.
      celda_.numero = valor_ == "1" || valor_ == "true" ? 1 : 0;
    } else if (tipo_ == "d") {
      int an = 0, me = 0, di = 0;
      double serie = 0;
      // Only the leading date is read, so the time in "2024-01-01T12:00:00" is dropped. SerieFecha
      // then refuses days that do not exist and those before March 1900.
      if (std::sscanf(valor_.c_str(), "%4d-%2d-%2d", &an, &me, &di) != 3 ||
          !SerieFecha(an, me, di, &serie)) {
        Fallo(Donde() + idioma::Txt(_("holds the date \"%s\", which is not one"), valor_.c_str()));
        return;
      }
      celda_.tipo = Tipo::kFecha;
      celda_.numero = serie;
    } else if (tipo_ == "n") {
      if (!Numero(valor_, &celda_.numero)) {
        Fallo(Donde() + idioma::Txt(_("holds the number \"%s\", which is not one"),
                                    valor_.substr(0, 40).c_str()));
        return;
      }
      // A style index outside the table means a plain number, not a fault.
      const bool fecha =
          estilo_ >= 0 && estilo_ < std::ssize(fecha_) && fecha_[static_cast<size_t>(estilo_)];
      celda_.tipo = fecha ? Tipo::kFecha : Tipo::kNumero;
      // In a workbook with the 1904 epoch, serial 0 is 1904-01-01, which is 1462 counted from
      // 1899-12-30. Dates of type "d" need no shift, as SerieFecha already counts from there.
      if (fecha && fecha1904_) celda_.numero += 1462;
    } else {
      Fallo(Donde() + idioma::Txt(_("is of the unknown type \"%s\""), tipo_.substr(0, 20).c_str()));
      return;
    }
    Guarda();
  }

  // The value read as a text of the sheet's own.
  std::string_view Propio() {
    propios_->push_back(std::move(valor_));
    // A moved-from string has no certain content, so it is emptied before the next use.
    valor_.clear();
    return propios_->back();
  }

  void Guarda() {
    // The text's size counts once for each cell that shows it: ten cells naming one shared string
    // of 100 bytes add 1000.
    cuenta_->Anade(celda_.texto.size());
    // Tested after counting, so a workbook with exactly the permitted number of cells passes.
    if (cuenta_->celdas > l_.celdas) {
      Fallo(Donde() +
            idioma::Txt(_("the workbook holds more than the %s cells a workbook may have"),
                        std::to_string(l_.celdas).c_str()));
      return;
    }
    if (cuenta_->textos > l_.textos) {
      Fallo(Donde() + idioma::Txt(_("the workbook's texts take more than the %s MiB they may take"),
                                  std::to_string(l_.textos >> 20).c_str()));
      return;
    }
    fila_.celdas.push_back(std::move(celda_));
    celda_ = {};
  }

  const Limites& l_;
  std::shared_ptr<const std::vector<std::string>> textos_;
  const std::vector<bool>& fecha_;
  bool fecha1904_;
  Cuenta* cuenta_;
  Hoja* hoja_;
  std::shared_ptr<std::deque<std::string>> propios_;
  bool en_datos_ = false, en_fila_ = false, en_celda_ = false, en_valor_ = false, en_t_ = false;
  bool hay_valor_ = false, texto_en_linea_ = false;
  int en_fonetica_ = 0;
  // Both start below the first valid number, so row 1 and column A pass the tests for rising
  // order.
  int32_t ultima_fila_ = 0, columna_ = 0;
  size_t ancho_ = 0;
  int estilo_ = 0;
  std::string tipo_, valor_;
  Fila fila_;
  Celda celda_;
};

// A sheet to read: its name and part.
struct Pendiente {
  std::string nombre, parte;
};

// Reads the sheets `pendientes` into *hojas each in a thread of its own,
// over zip handles of their own, their bounds counted together with what
// `libro` has inflated and `cuenta` counted. False when any of them fails
// or a thread cannot start, `libro`'s count as it was: a fault is then told
// by reading them one after the other, which names the first in the
// workbook's order.
bool LeeJuntas(std::string_view bytes, const Limites& limites, Libro& libro,
               const std::vector<Pendiente>& pendientes,
               const std::shared_ptr<const std::vector<std::string>>& textos,
               const LectorEstilos& estilos, bool fecha1904, std::vector<Hoja>* hojas) {
  const size_t n = pendientes.size();
  const size_t inflados = libro.Inflados();
  Comun comun;
  // Sized before any thread starts and not resized while they run: each thread writes only its own
  // element of both vectors. `bien` holds char because a vector<bool> packs neighbours into one
  // word, which threads could not write apart.
  std::vector<Hoja> leidas(n);
  std::vector<char> bien(n, 0);
  auto lee = [&](size_t k) {
    // An exception that left a thread's function would end the program, so it is caught here and
    // shows only as a sheet not marked in `bien`.
    try {
      Libro propio(limites);
      std::string error;
      if (!propio.Abre(bytes, &error)) return;
      // From here the inflated bytes go to the count of `libro`, so all sheets together stay under
      // the one total.
      propio.CuentaCon(libro);
      Cuenta c;
      c.comun = &comun;
      LectorHoja lector(limites, textos, estilos.fecha, fecha1904, &c, &leidas[k]);
      if (!propio.Lee(pendientes[k].parte, lector, &error)) return;
      // Adds what remains since the last round of 4096; without it the totals tested below would
      // be short.
      c.Suma();
      bien[k] = 1;
    } catch (const std::exception&) {
      // told again when read alone
    }
  };
  std::vector<std::thread> hilos;
  try {
    // The first sheet is left for the calling thread, so n sheets need n - 1 new threads.
    for (size_t k = 1; k < n; ++k) hilos.emplace_back(lee, k);
  } catch (const std::system_error&) {
    // The threads already started use this function's locals, and destroying one that is not
    // joined ends the program, so they are waited for before returning.
    for (std::thread& h : hilos) h.join();
    libro.VuelveA(inflados);
    return false;
  }
  lee(0);
  for (std::thread& h : hilos) h.join();
  // Each sheet may have passed its own tests with an incomplete view of the others, so the sums
  // are compared with the bounds once all have finished.
  if (std::count(bien.begin(), bien.end(), 1) != std::ssize(bien) ||
      comun.celdas > limites.celdas || comun.textos > limites.textos) {
    // The sheets will be inflated again one by one; without going back, their bytes would count
    // twice towards the total.
    libro.VuelveA(inflados);
    return false;
  }
  for (size_t k = 0; k < n; ++k) {
    leidas[k].nombre = pendientes[k].nombre;
    hojas->push_back(std::move(leidas[k]));
  }
  return true;
}

}  // namespace

bool Lee(std::string_view bytes, std::vector<Hoja>* hojas, std::string* error,
         const Limites& limites, size_t solo) {
  // After false, *hojas may hold the sheets read before the fault.
  hojas->clear();
  Libro libro(limites);
  if (!libro.Abre(bytes, error)) return false;

  // The workbook part, named by the package's relationships.
  std::string principal = "xl/workbook.xml";
  if (libro.Existe("_rels/.rels")) {
    LectorRelaciones r;
    if (!libro.Lee("_rels/.rels", r, error)) return false;
    // Resolved from the root. When no relationship names the workbook the usual path stays, and
    // when several do the last one wins.
    for (const Relacion& x : r.lista)
      if (TipoEs(x.tipo, "officeDocument")) principal = Destino("", x.destino);
  }
  LectorLibro wb(limites.hojas);
  if (!libro.Lee(principal, wb, error)) return false;
  if (wb.hojas.empty()) {
    *error = idioma::Txt(_("%s: the workbook has no sheet"), principal.c_str());
    return false;
  }
  LectorRelaciones rels;
  const std::string nombre_rels = Relaciones(principal);
  if (!libro.Lee(nombre_rels, rels, error)) return false;
  const std::string carpeta = Carpeta(principal);

  // Both tables are read before any sheet, because cells refer to them by index. Without a shared
  // strings part the table is empty, and any cell that names one is refused.
  LectorTextos textos(limites.celda);
  LectorEstilos estilos;
  for (const Relacion& x : rels.lista) {
    if (TipoEs(x.tipo, "sharedStrings") && !libro.Lee(Destino(carpeta, x.destino), textos, error))
      return false;
    if (TipoEs(x.tipo, "styles") && !libro.Lee(Destino(carpeta, x.destino), estilos, error))
      return false;
  }

  // Made const and shared from here on, so several threads can read it at once without a lock.
  const auto compartidos =
      std::make_shared<const std::vector<std::string>>(std::move(textos.textos));
  Cuenta cuenta;
  // More than one sheet to read: all at once, when each has its part.
  std::vector<Pendiente> pendientes;
  const size_t cuantas = solo == 0 ? wb.hojas.size() : std::min(solo, wb.hojas.size());
  for (size_t k = 0; k < cuantas && cuantas > 1; ++k) {
    const Relacion* rel = nullptr;
    for (const Relacion& x : rels.lista)
      if (x.id == wb.hojas[k].id) rel = &x;
    // Stopping leaves the list shorter than `cuantas`, which sends the work to the loop below,
    // where the missing part is reported with its sheet's name.
    if (!rel) break;
    pendientes.push_back({wb.hojas[k].nombre, Destino(carpeta, rel->destino)});
  }
  if (cuantas > 1 && pendientes.size() == cuantas &&
      LeeJuntas(bytes, limites, libro, pendientes, compartidos, estilos, wb.fecha1904, hojas)) {
    // Sheets past `solo` get their name only: no rows, and null text stores.
    for (size_t k = cuantas; k < wb.hojas.size(); ++k) {
      Hoja h;
      h.nombre = wb.hojas[k].nombre;
      hojas->push_back(std::move(h));
    }
    return true;
  }
  hojas->clear();
  // Reached for a single sheet, a sheet without a part, or a failed joint read. `cuenta` has no
  // `comun`, so its counts are exact here, and the first fault in the workbook's order is the one
  // reported.
  for (size_t k = 0; k < wb.hojas.size(); ++k) {
    Hoja h;
    h.nombre = wb.hojas[k].nombre;
    if (solo == 0 || k < solo) {
      const Relacion* rel = nullptr;
      for (const Relacion& x : rels.lista)
        if (x.id == wb.hojas[k].id) rel = &x;
      if (!rel) {
        *error =
            idioma::Txt(_("%s: sheet \"%s\" has no part"), nombre_rels.c_str(), h.nombre.c_str());
        return false;
      }
      const std::string parte = Destino(carpeta, rel->destino);
      LectorHoja lector(limites, compartidos, estilos.fecha, wb.fecha1904, &cuenta, &h);
      if (!libro.Lee(parte, lector, error)) {
        *error = idioma::Txt(_("sheet \"%s\" (%s)"), h.nombre.c_str(), error->c_str());
        return false;
      }
    }
    hojas->push_back(std::move(h));
  }
  return true;
}

}  // namespace hoja
