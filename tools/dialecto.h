// What a spreadsheet writes into a CSV file besides what export writes, as
// import reads it: the separator (comma, semicolon, tab, or a first line
// sep=;), Windows-1252 for a file that is not UTF-8, dates and amounts in
// the Spanish forms, and column heads in any case, with accents, spaces or
// punctuation, or as the screens show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dialecto {

// --------------------------------------------------------- the separator

// The separator a first line of sep=X names (X a comma, semicolon or tab),
// or 0 when the line is not one.
char SeparadorDicho(std::string_view linea);
// The separator of a header row: of comma, semicolon and tab, the one that
// stands most often outside quotes in `linea` (comma when none does).
char SeparadorDe(std::string_view linea);
// The separator's name, for the summary: "comma", "semicolon", "tab".
const char* NombreSeparador(char sep);

// ---------------------------------------------------------- the encoding

bool EsUtf8(std::string_view s);
// Windows-1252 text as UTF-8 (through iconv); false when a byte is none of
// its characters (0x81, 0x8D, 0x8F, 0x90, 0x9D).
bool DeWindows1252(std::string_view s, std::string* utf8);

// ------------------------------------------------------------ the names

// A column head as it is compared: lower case, accents off, only its
// letters and digits (º and ª left out). "Nº Pdor" is "npdor".
std::string Clave(std::string_view utf8);

// The tables a file may hold.
enum class Tabla { kSocios, kCompras, kPrecios, kGastos };
// Whether the head `cabecera` names the column `columna` (as export names
// it) of `tabla`: by its key, or by the key of the screen's head for it.
bool Nombra(std::string_view cabecera, std::string_view columna, Tabla tabla);

// ------------------------------------------------------------- amounts

enum class Importe {
  kBien,       // a whole amount
  kNoEs,       // not an amount
  kDecimales,  // a decimal part other than zero
  kGrande,     // too many digits
};

// An amount in any of the forms 1234, 1.234, 1 234, -5, 1.234,00, 1234.00,
// 1.234 €, € 1.234: points or spaces separate thousands only in groups of
// three digits; otherwise a point or a comma starts the decimal part, which
// must be zero.
Importe LeeImporte(std::string_view s, int64_t* v);

// --------------------------------------------------------------- dates

struct Fecha {
  int dia = 0, mes = 0;
  int ano = -1;        // as written; -1 when the date has none
  bool corto = false;  // the year in two digits
};

// A date yyyy-mm-dd, dd/mm/yyyy, d/m/yy, dd-mm-yyyy or dd.mm.yyyy, and with
// `sin_ano` also dd/mm, dd-mm and dd.mm; false when it is none of them.
// Only the form is checked, not that the day exists.
bool LeeFecha(std::string_view s, bool sin_ano, Fecha* f);

// ---------------------------------------------------------------- rows

// Whether every field is empty or only spaces.
bool Vacia(const std::vector<std::string>& campos);

}  // namespace dialecto
