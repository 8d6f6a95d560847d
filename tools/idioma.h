// The tools' messages in the user's language: GNU gettext over the
// catalogue `torvenia`, English in the source, chosen by LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG. Numbers keep C's notation everywhere but in the
// messages, where Miles groups them as the user's locale does.
#pragma once

#include <libintl.h>

#include <cstdint>
#include <string>

// A message to translate, and one marked for the catalogue that is
// translated where it is used.
#define _(texto) gettext(texto)
#define N_(texto) texto

namespace idioma {

// The catalogue's domain, shared by bdatos, the demo writer and the
// reader's messages in libs/libros.
inline constexpr char kDominio[] = "torvenia";

// Takes the user's locale for the messages and the character set, keeps C
// for numbers (CSV, HTML and parsing stay the same), and binds the
// catalogue: share/locale beside the executable's bin folder (the build
// folder and any install prefix), else the prefix it was built for.
void Inicia();

// printf into a string; the format is usually a translated message.
std::string Txt(const char* formato, ...) __attribute__((format(printf, 1, 2)));

// n with the thousands separator of the user's numeric locale (none in C).
std::string Miles(int64_t n);

}  // namespace idioma
