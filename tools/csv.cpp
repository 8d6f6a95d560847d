/*
 * Splits a CSV text into records, one per call. Lee puts the cursor past any byte order mark; each
 * Siguiente call resumes at that cursor and leaves it just after the record it read. A fault in
 * the quotes does not make the call fail: it still returns true, so the caller must look at falta
 * before using the fields.
 */
#include "csv.h"

#include <algorithm>

#include "idioma.h"

namespace csv {

namespace {

// A record ends at i: LF, or CR LF.
bool Fin(std::string_view t, std::size_t i) {
  return t[i] == '\n' || (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n');
}

}  // namespace

Lector Lee(std::string_view texto, char sep) {
  Lector l{texto};
  l.sep = sep;
  if (texto.starts_with("\xEF\xBB\xBF")) l.i = 3;
  return l;
}

bool Siguiente(Lector& l, Registro* r) {
  const std::string_view t = l.texto;
  std::size_t& i = l.i;
  while (i < t.size() && Fin(t, i)) {
    i += t[i] == '\n' ? 1 : 2;
    ++l.linea;
  }
  if (i >= t.size()) return false;
  r->linea = l.linea;
  r->falta.reset();
  // The final 0 ends the set, since find_first_of takes it as a C string.
  const char corte[] = {l.sep, '\r', '\n', 0};
  std::size_t n = 0;
  for (bool sigue = true; sigue; ++n) {
    if (r->campos.size() <= n) r->campos.emplace_back();
    std::string& c = r->campos[n];
    c.clear();
    auto falta = [&](std::string que) {
      if (!r->falta) r->falta = Falta{n, std::move(que)};
    };
    if (i < t.size() && t[i] == '"') {
      const int64_t abre = l.linea;
      for (++i;; ++i) {
        if (i >= t.size()) {
          falta(idioma::Txt(_("the quote opened on line %lld is never closed"),
                            static_cast<long long>(abre)));
          // This return bypasses the resize after the loop, so fields left over from a longer
          // earlier record are dropped here.
          r->campos.resize(n + 1);
          return true;
        }
        if (t[i] == '"') {
          if (i + 1 < t.size() && t[i + 1] == '"') {
            c += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        if (t[i] == '\n') ++l.linea;
        c += t[i];
      }
      if (i < t.size() && !Fin(t, i) && t[i] != l.sep) {
        falta(_("text after the closing quote"));
        while (i < t.size() && !Fin(t, i)) ++i;
      }
    } else {
      const std::size_t desde = i;
      // A CR without an LF after it is data, so the search goes on past it.
      for (i = std::min(t.find_first_of(corte, i), t.size());
           i < t.size() && t[i] == '\r' && !Fin(t, i);)
        i = std::min(t.find_first_of(corte, i + 1), t.size());
      c.assign(t, desde, i - desde);
      if (c.find('"') != std::string::npos)
        falta(_("a quote inside a field that does not start with one"));
    }
    if (i < t.size() && t[i] == l.sep) {
      ++i;
    } else {
      if (i < t.size()) i += t[i] == '\n' ? 1 : 2;
      ++l.linea;
      sigue = false;
    }
  }
  r->campos.resize(n);
  return true;
}

}  // namespace csv
