// Why a file could not be written (a listing, a copy of a book), in a line
// of a message box, in Spanish and code page 437.
#pragma once

#include <cstddef>

// The reason for the system error `error`, into s (n bytes).
void Motivo(int error, char* s, std::size_t n);
