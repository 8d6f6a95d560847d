// The CSV reader and the spreadsheet forms on arbitrary bytes: the first
// byte picks the separator, the rest is the file. Reading always ends,
// every record starts on a later line than the one before, and each field
// goes through the amount, date, head and encoding readers without a
// crash; an amount read back is within 18 digits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "csv.h"
#include "dialecto.h"
#include "hallazgo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  constexpr char kSeps[] = {',', ';', '\t', 0};
  char sep = kSeps[data[0] % 4];
  std::string texto(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!dialecto::EsUtf8(texto)) {
    std::string u;
    if (dialecto::DeWindows1252(texto, &u)) {
      COMPRUEBA(dialecto::EsUtf8(u));
      texto = u;
    }
  }
  if (sep == 0) sep = dialecto::SeparadorDe(texto.substr(0, texto.find('\n')));
  csv::Lector l = csv::Lee(texto, sep);
  csv::Registro r;
  int64_t linea = 0;
  size_t registros = 0;
  while (csv::Siguiente(l, &r)) {
    COMPRUEBA(r.linea > linea);
    linea = r.linea;
    COMPRUEBA(++registros <= texto.size() + 1);
    COMPRUEBA(!r.campos.empty());
    for (const std::string& c : r.campos) {
      int64_t v = 0;
      if (dialecto::LeeImporte(c, &v) == dialecto::Importe::kBien)
        COMPRUEBA(v <= 999999999999999999 && v >= -999999999999999999);
      dialecto::Fecha f;
      if (dialecto::LeeFecha(c, true, &f)) COMPRUEBA(f.dia <= 99 && f.mes <= 99 && f.ano <= 9999);
      const std::string k = dialecto::Clave(c);
      COMPRUEBA(k.size() <= c.size());
    }
  }
  return 0;
}
