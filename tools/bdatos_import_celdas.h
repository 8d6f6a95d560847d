// What a CSV cell's text says to import: a text in code page 437, a whole
// number, a number of up to four digits; and the cell as a message shows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bdatos_cmd::importa {

// A cell's text in a message, in quotes: its first 24 characters, control
// characters as ?.
std::string Muestra(std::string_view s);

// The UTF-8 text s in code page 437 into out; false, with what is wrong in
// `que`, on bytes that are not UTF-8 or a character outside the code page.
bool ACp437(std::string_view s, std::string* out, std::string* que);

// A whole number in decimal, an optional sign before its up to 18 digits.
bool Entero(std::string_view s, int64_t* v);

// The number that the one to four digits of s write; false when s is not one.
bool Cifras(std::string_view s, int* v);

}  // namespace bdatos_cmd::importa
