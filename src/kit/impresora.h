// The listing sent to a printer through CUPS (impresora.cpp), when the
// environment names one: TORVENIA_IMPRESORA=NAME, or empty for the system's
// default printer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The printer TORVENIA_IMPRESORA names ("" for the default one), or nothing
// when the variable is not set.
std::optional<std::string> ImpresoraPedida();

// How sending a listing went.
struct Impresion {
  bool enviado = false;
  std::string impresora;      // the printer's name as CUPS knows it, once found
  int trabajo = 0;            // the job's number, when sent
  std::string motivo;         // UTF-8: CUPS' reason, when not sent
  bool sin_servidor = false;  // not sent: the print server did not answer
};

// The CUPS options that print a listing page (80 columns, up to 65 lines)
// on one A4 or Letter sheet: 12 characters an inch, 8 lines an inch.
inline constexpr const char* kOpcionesTexto[][2] = {
    {"document-format", "text/plain"}, {"cpi", "12"}, {"lpi", "8"}, {"wrap", "false"}};

// Sends the UTF-8 text file `fichero` to `impresora` ("" for the default)
// as plain text under the job name `titulo` (UTF-8), with kOpcionesTexto.
Impresion EnviaListado(const std::string& impresora, const char* fichero,
                       const std::string& titulo);

// The print button's printer part, once the listing is written whole into
// `fichero` (its name `nombre` as a line of the box): sends it to
// `impresora`, then a message box tells the printer and the job's number,
// or CUPS' reason why it could not print; the file stays either way.
void ImprimeEnImpresora(const std::string& impresora, const char* fichero, const char* nombre,
                        const std::string& titulo, int32_t registros, int32_t paginas);
