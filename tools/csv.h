// A CSV reader (RFC 4180): fields separated by commas, records ended by CR
// LF or LF; a field in quotes may hold commas, line breaks and doubled
// quotes. A UTF-8 byte order mark at the start is skipped, and so are
// empty lines. A record's line is the one it starts on: a field in quotes
// may run over several.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace csv {

// The first fault in a record's quotes: the field (from 0) it is in, and
// what it is. The record's fields are then not to be trusted.
struct Falta {
  std::size_t campo = 0;
  std::string que;
};

// One record: the line it starts on (from 1) and its fields.
struct Registro {
  int64_t linea = 0;
  std::vector<std::string> campos;
  std::optional<Falta> falta;
};

// Where a reading of `texto` stands; texto must outlive it.
struct Lector {
  std::string_view texto;
  std::size_t i = 0;
  int64_t linea = 1;
};

// A reading from the start of texto.
Lector Lee(std::string_view texto);

// The next record into r, its fields' storage reused; false at the end.
bool Siguiente(Lector& l, Registro* r);

}  // namespace csv
