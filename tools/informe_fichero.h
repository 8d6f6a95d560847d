// The page of bdatos informe -o FILE: written whole into FILE, through the
// file layer.
#pragma once

#include <string>

namespace informe {

// Writes `pagina` into `destino` under a temporary name beside it, synced,
// named `destino` and the folder synced. "" when it is; else what went
// wrong, naming the file, and then `destino` is as it was unless the text
// says it was written.
std::string EscribeFichero(const std::string& destino, const std::string& pagina);

}  // namespace informe
