// What the reader's and the mender's messages are built with.
#pragma once

#include <libintl.h>

#include <cstdint>
#include <string>

// The messages, from the catalogue of the tools that show them: English
// until a program binds it (bdatos does, for the user's language).
#define _(texto) dgettext("torvenia", texto)

namespace libro {

// printf into a string; empty when the format fails.
__attribute__((format(printf, 1, 2))) std::string Txt(const char* formato, ...);

// A count in a message.
inline long long L(int64_t n) { return static_cast<long long>(n); }

}  // namespace libro
