// The Spanish spreadsheet's CSV forms, each a pure function of its text.
#include "dialecto.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "idioma.h"

namespace dialecto {

char SeparadorDicho(std::string_view l) {
  // A line cut at the newline of a CRLF file still ends in \r; without taking it off, "sep=;"
  // would have six characters and fail the length test below.
  if (l.ends_with("\r")) l.remove_suffix(1);
  // The prefix is taken all in lower case or all in upper case, so "Sep=;" gives 0, as does a line
  // with more after the separator.
  if (l.size() != 5 || (l.substr(0, 4) != "sep=" && l.substr(0, 4) != "SEP=")) return 0;
  return l[4] == ',' || l[4] == ';' || l[4] == '\t' ? l[4] : 0;
}

char SeparadorDe(std::string_view linea) {
  size_t coma = 0, punto = 0, tab = 0;
  bool comillas = false;
  for (char c : linea) {
    // A doubled quote inside a quoted field flips the state twice and so leaves it as it was; the
    // row "a;b";c counts one semicolon, not two.
    if (c == '"') comillas = !comillas;
    if (comillas) continue;
    coma += c == ',';
    punto += c == ';';
    tab += c == '\t';
  }
  // Ties are settled here: a semicolon must outnumber the commas but only equal the tabs, and a
  // tab must outnumber both. "a;b,c" therefore gives a comma, and so does a row with a single
  // column.
  if (punto > coma && punto >= tab) return ';';
  if (tab > coma && tab > punto) return '\t';
  return ',';
}

const char* NombreSeparador(char sep) {
  return sep == ';' ? N_("semicolon") : sep == '\t' ? N_("tab") : N_("comma");
}

// A strict check: overlong forms, surrogates, values past U+10FFFF and sequences cut off at the
// end all fail. An empty text passes, and so does plain ASCII.
bool EsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    // `min` is the smallest code point that needs a sequence of this length; the bytes C0 80
    // decode to 0, below 0x80, and are refused as overlong.
    char32_t cp = 0, min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // i + n is the index of the last byte of the sequence, so this keeps the loop below inside the
    // text.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto x = static_cast<unsigned char>(s[i + k]);
      if ((x & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (x & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

bool DeWindows1252(std::string_view s, std::string* utf8) {
  iconv_t cd = ::iconv_open("UTF-8", "WINDOWS-1252");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // A character of this encoding takes at most three bytes in UTF-8 (the euro sign takes three),
  // so the output always fits; the extra four keep the buffer from being empty for an empty text.
  utf8->assign(s.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(s.data());
  size_t quedan = s.size();
  char* out = utf8->data();
  size_t sitio = utf8->size();
  const size_t r = ::iconv(cd, &in, &quedan, &out, &sitio);
  ::iconv_close(cd);
  // On this path *utf8 still has its full working size, with whatever was converted before the
  // fault, so it is of use only after true.
  if (r == static_cast<size_t>(-1)) return false;
  // iconv lowers `sitio` by what it writes, so the size less what is left is the length of the
  // result.
  utf8->resize(utf8->size() - sitio);
  return true;
}

namespace {

// The next code point of UTF-8 text from *i; U+FFFD for a byte that starts
// none.
char32_t Siguiente(std::string_view s, size_t* i) {
  // Needs *i < s.size(), and moves *i on by at least one byte, which is what ends the loop in
  // Clave whatever the text holds. Continuation bytes are not checked for their form.
  const auto c = static_cast<unsigned char>(s[(*i)++]);
  if (c < 0x80) return c;
  size_t n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
  if (n == 0 || *i + n > s.size()) return 0xFFFD;
  // The mask keeps the lead byte's own bits: 0x1F for one byte to follow, 0x0F for two, 0x07 for
  // three.
  char32_t cp = c & (0x3F >> n);
  for (size_t k = 0; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[(*i)++]) & 0x3F);
  return cp;
}

// A Latin-1 letter's base letter in lower case, or 0.
char Base(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return static_cast<char>(cp - 'A' + 'a');
  if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) return static_cast<char>(cp);
  // The two code points left out are the signs × and ÷, which sit among the letters; they fall
  // through to 0 like other punctuation.
  if (cp >= 0xC0 && cp <= 0xFF && cp != 0xD7 && cp != 0xF7) {
    static constexpr char kBase[] =
        "aaaaaaaceeeeiiiidnooooo_ouuuuyts"   // U+00C0..U+00DF
        "aaaaaaaceeeeiiiidnooooo_ouuuuyty";  // U+00E0..U+00FF
    return kBase[cp - 0xC0];
  }
  return 0;
}

}  // namespace

// Characters for which Base gives 0 are dropped, so a head made only of signs has an empty key. In
// "Nº Soc" the º (U+00BA) lies below the table's start and the space has no base, which leaves
// "nsoc".
std::string Clave(std::string_view s) {
  std::string k;
  for (size_t i = 0; i < s.size();)
    if (const char b = Base(Siguiente(s, &i))) k += b;
  return k;
}

namespace {

struct Alias {
  Tabla tabla;
  const char* columna;
  const char* clave;  // the screen's head for it, as Clave gives it
};

// The screens' heads: the members register ("Nº Soc", "Apellidos",
// "Dirección", "Nº"), a member's purchases ("Importe"), the price list
// ("P no Soc", "P. Soc", "Ubicación") and the expenses ("Und", "Nº Pdor").
constexpr Alias kAlias[] = {
    {Tabla::kSocios, "NSocio", "nsoc"},
    {Tabla::kSocios, "Apellido", "apellidos"},
    {Tabla::kSocios, "Num", "n"},
    {Tabla::kCompras, "NSocio", "nsoc"},
    {Tabla::kCompras, "Cantidad", "importe"},
    {Tabla::kPrecios, "Precio", "pnosoc"},
    {Tabla::kPrecios, "PrecioArt", "psoc"},
    {Tabla::kGastos, "Cantidades", "und"},
    {Tabla::kGastos, "Proveedor", "npdor"},
};

}  // namespace

bool Nombra(std::string_view cabecera, std::string_view columna, Tabla tabla) {
  const std::string k = Clave(cabecera);
  if (k == Clave(columna)) return true;
  // The table is part of the match because the same screen head can stand for different columns:
  // "Importe" names Cantidad in kCompras and nothing in the other tables.
  for (const Alias& a : kAlias)
    if (a.tabla == tabla && columna == a.columna && k == a.clave) return true;
  return false;
}

namespace {

bool Cifra(char c) { return c >= '0' && c <= '9'; }

// Spaces of an amount: a space, a no-break space (U+00A0, U+202F) or a tab.
size_t Espacio(std::string_view s, size_t i) {
  // Needs i < s.size(). The result is the length in bytes of the one space found at i, which the
  // caller skips, or 0 for none.
  if (s[i] == ' ' || s[i] == '\t') return 1;
  if (s.substr(i).starts_with("\xC2\xA0")) return 2;
  if (s.substr(i).starts_with("\xE2\x80\xAF")) return 3;
  return 0;
}

std::string_view Recorta(std::string_view s) {
  // Each turn takes one space off one end, so ordinary and no-break spaces may be mixed in any
  // order. The result is a view into the caller's text.
  for (;;) {
    if (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
      s.remove_prefix(1);
    } else if (s.starts_with("\xC2\xA0")) {
      s.remove_prefix(2);
    } else if (s.starts_with("\xE2\x80\xAF")) {
      s.remove_prefix(3);
    } else if (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
      s.remove_suffix(1);
    } else if (s.ends_with("\xC2\xA0")) {
      s.remove_suffix(2);
    } else if (s.ends_with("\xE2\x80\xAF")) {
      s.remove_suffix(3);
    } else {
      return s;
    }
  }
}

}  // namespace

// *v is written only with kBien. The euro sign goes before the sign is read, so "-5 €" and "€ -5"
// are amounts while "-€5" is kNoEs.
Importe LeeImporte(std::string_view s, int64_t* v) {
  constexpr std::string_view kEuro = "\xE2\x82\xAC";
  s = Recorta(s);
  if (s.starts_with(kEuro))
    s = Recorta(s.substr(kEuro.size()));
  else if (s.ends_with(kEuro))
    s = Recorta(s.substr(0, s.size() - kEuro.size()));
  bool menos = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    menos = s[0] == '-';
    s.remove_prefix(1);
  }
  // Groups of digits and the one separator after each: ' ' for any space.
  std::vector<std::string_view> grupos;
  // After the loop there is one separator fewer than there are groups, and seps[k] stands between
  // grupos[k] and grupos[k + 1].
  std::string seps;
  for (size_t i = 0; i < s.size();) {
    const size_t desde = i;
    while (i < s.size() && Cifra(s[i])) ++i;
    // An empty group means two separators in a row, a separator in front, or a space after the
    // sign: "1..2", ",5" and "- 5" all end here.
    if (i == desde) return Importe::kNoEs;
    grupos.push_back(s.substr(desde, i - desde));
    if (i == s.size()) break;
    if (const size_t e = Espacio(s, i)) {
      seps += ' ';
      i += e;
    } else if (s[i] == '.' || s[i] == ',') {
      seps += s[i++];
    } else {
      return Importe::kNoEs;
    }
    // A separator must have digits after it, so "5," is not an amount.
    if (i == s.size()) return Importe::kNoEs;
  }
  if (grupos.empty()) return Importe::kNoEs;
  // The separators of the first `n` groups separate thousands: one kind
  // of separator (a point or a space), groups of three after the first.
  auto miles = [&](size_t n) {
    // `n` is at least 1 in both calls, so n - 1 cannot wrap; with a single group there is no
    // separator to look at and that group may have any length.
    const std::string_view m = std::string_view(seps).substr(0, n - 1);
    if (m.find(',') != std::string_view::npos) return false;
    if (!m.empty() && m.find_first_not_of(m[0]) != std::string_view::npos) return false;
    if (n > 1 && grupos[0].size() > 3) return false;
    for (size_t k = 1; k < n; ++k)
      if (grupos[k].size() != 3) return false;
    return true;
  };
  // The decimal part: after a comma, or after a last point that does not
  // separate thousands.
  std::string_view decimales;
  size_t enteros = grupos.size();
  // "1.234" passes miles(2) and is 1234; "1234.00" fails it, as its first group has four digits,
  // so 00 becomes the decimal part. A last comma always starts decimals, so "1,234" ends as
  // kDecimales.
  if (!seps.empty() && (seps.back() == ',' || (seps.back() == '.' && !miles(enteros)))) {
    decimales = grupos.back();
    enteros = grupos.size() - 1;
  }
  if (!miles(enteros)) return Importe::kNoEs;
  if (decimales.find_first_not_of('0') != std::string_view::npos) return Importe::kDecimales;
  int64_t x = 0;
  size_t cifras = 0;
  for (size_t k = 0; k < enteros; ++k)
    for (char c : grupos[k]) {
      // Leading zeros do not count towards the limit. Eighteen digits stay below the top of
      // int64_t, so neither the multiplication nor the change of sign can overflow.
      if (x == 0 && c == '0') continue;
      if (++cifras > 18) return Importe::kGrande;
      x = x * 10 + (c - '0');
    }
  *v = menos ? -x : x;
  return Importe::kBien;
}

namespace {

// One to `max` digits.
bool Numero(std::string_view s, size_t max, int* v) {
  // *v stays as it was on false. The callers ask for four digits at most, so the sum cannot
  // overflow.
  if (s.empty() || s.size() > max) return false;
  int x = 0;
  for (char c : s) {
    if (!Cifra(c)) return false;
    x = x * 10 + (c - '0');
  }
  *v = x;
  return true;
}

}  // namespace

// The fields of *f are filled as the parts are read, so after false it may hold some of them; use
// it only after true.
bool LeeFecha(std::string_view s, bool sin_ano, Fecha* f) {
  s = Recorta(s);
  // yyyy-mm-dd
  if (s.size() >= 8 && s[4] == '-') {
    const size_t g = s.find('-', 5);
    return g != std::string_view::npos && Numero(s.substr(0, 4), 4, &f->ano) &&
           Numero(s.substr(5, g - 5), 2, &f->mes) && Numero(s.substr(g + 1), 2, &f->dia) &&
           (f->corto = false, true);
  }
  const size_t g1 = s.find_first_of("/-.");
  if (g1 == std::string_view::npos) return false;
  const char sep = s[g1];
  // The second separator must be the same as the first: in "1/2-2024" none is found, and the rest
  // is then too long for a month.
  const size_t g2 = s.find(sep, g1 + 1);
  if (!Numero(s.substr(0, g1), 2, &f->dia)) return false;
  if (g2 == std::string_view::npos) {
    f->ano = -1;
    f->corto = false;
    return sin_ano && Numero(s.substr(g1 + 1), 2, &f->mes);
  }
  const std::string_view ano = s.substr(g2 + 1);
  // Numero alone would let through a year of one or three digits, hence the separate test of its
  // length.
  if (!Numero(s.substr(g1 + 1, g2 - g1 - 1), 2, &f->mes) || (ano.size() != 2 && ano.size() != 4) ||
      !Numero(ano, 4, &f->ano))
    return false;
  f->corto = ano.size() == 2;
  return true;
}

bool Vacia(const std::vector<std::string>& campos) {
  // A row with no fields at all counts as empty too.
  return std::all_of(campos.begin(), campos.end(),
                     [](const std::string& c) { return Recorta(c).empty(); });
}

}  // namespace dialecto
