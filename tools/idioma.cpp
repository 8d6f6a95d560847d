#include "idioma.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifndef TORVENIA_LOCALEDIR
#define TORVENIA_LOCALEDIR "/usr/share/locale"
#endif

namespace idioma {

namespace {

// The locale's thousands separator, or "" (C, or no numeric locale).
std::string Separador() {
  const locale_t l = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (l == static_cast<locale_t>(nullptr)) return "";
  std::string s = ::nl_langinfo_l(THOUSEP, l);
  ::freelocale(l);
  return s;
}

}  // namespace

void Inicia() {
  // A locale that is not there leaves C: the messages stay in English.
  if (!::setlocale(LC_ALL, "")) (void)::setlocale(LC_ALL, "C");
  (void)::setlocale(LC_NUMERIC, "C");
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path dir = TORVENIA_LOCALEDIR;
  if (!ec) {
    const std::filesystem::path junto = exe.parent_path().parent_path() / "share" / "locale";
    if (std::filesystem::is_directory(junto, ec)) dir = junto;
  }
  // Without the binding the messages stay in English; nothing else to do.
  (void)::bindtextdomain(kDominio, dir.c_str());
  (void)::bind_textdomain_codeset(kDominio, "UTF-8");
  (void)::textdomain(kDominio);
}

std::string Txt(const char* formato, ...) {
  va_list a;
  va_start(a, formato);
  va_list b;
  va_copy(b, a);
  const int n = std::vsnprintf(nullptr, 0, formato, a);
  va_end(a);
  std::string s;
  if (n > 0) {
    s.resize(static_cast<size_t>(n) + 1);
    if (std::vsnprintf(s.data(), s.size(), formato, b) != n)
      s.clear();
    else
      s.resize(static_cast<size_t>(n));
  }
  va_end(b);
  return s;
}

std::string Miles(int64_t n) {
  static const std::string sep = Separador();
  const uint64_t m = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  const std::string cifras = std::to_string(m);
  std::string s;
  for (size_t i = 0; i < cifras.size(); ++i) {
    if (i > 0 && (cifras.size() - i) % 3 == 0) s += sep;
    s += cifras[i];
  }
  return n < 0 ? "-" + s : s;
}

}  // namespace idioma
