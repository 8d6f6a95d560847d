// The listing sent to a printer through libcups, and the message boxes that
// tell how it went.
#include "kit/impresora.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/cp437.h"
#include "kit/caja.h"

namespace {

constexpr std::size_t kCaja = 41;  // columns of a line of the message box

struct BorraDestino {
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
using Destino = std::unique_ptr<cups_dest_t, BorraDestino>;

struct CierraConexion {
  void operator()(http_t* h) const { httpClose(h); }
};
using Conexion = std::unique_ptr<http_t, CierraConexion>;

constexpr int kEsperaMs = 10000;  // for the print server to answer

// The options of a job, freed with it.
struct Opciones {
  int n = 0;
  cups_option_t* o = nullptr;
  Opciones() = default;
  Opciones(const Opciones&) = delete;
  Opciones& operator=(const Opciones&) = delete;
  ~Opciones() { cupsFreeOptions(n, o); }
  void Pon(const char* nombre, const char* valor) { n = cupsAddOption(nombre, valor, n, &o); }
};

// CUPS' reason for the last failure, or `otro` when it gives none.
std::string Razon(const char* otro) {
  const char* r = cupsLastErrorString();
  return r != nullptr && *r != 0 ? r : otro;
}

// UTF-8 text as code page 437: a character without a byte there, or bytes
// that are not UTF-8, become '?'.
std::string ACp437(std::string_view u) {
  std::string s, parte;
  for (;;) {
    dos::FaltaCp437 falta;
    if (dos::Utf8ToCp437(u, &parte, &falta)) return s + parte;
    if (!dos::Utf8ToCp437(u.substr(0, falta.en), &parte, &falta)) return s + '?';
    s += parte + '?';
    u.remove_prefix(std::min(u.size(), falta.en + std::max<std::size_t>(falta.largo, 1)));
  }
}

// Text cut into lines of the box at blanks (a word longer than a line cut
// where it must), at most `maximo` lines.
std::vector<std::string> Corta(const std::string& texto, std::size_t maximo) {
  std::vector<std::string> lineas;
  std::string resto = texto;
  while (!resto.empty() && lineas.size() < maximo) {
    if (resto.size() <= kCaja) {
      lineas.push_back(resto);
      break;
    }
    std::size_t corte = resto.rfind(' ', kCaja);
    if (corte == std::string::npos || corte == 0) corte = kCaja;
    lineas.push_back(resto.substr(0, corte));
    resto.erase(0, corte);
    while (!resto.empty() && resto[0] == ' ') resto.erase(0, 1);
  }
  return lineas;
}

}  // namespace

std::optional<std::string> ImpresoraPedida() {
  const char* v = std::getenv("TORVENIA_IMPRESORA");
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

Impresion EnviaListado(const std::string& impresora, const char* fichero,
                       const std::string& titulo) {
  Impresion r;
  r.impresora = impresora;
  // The server first, so that one that does not answer is told as such and
  // not as a printer it does not know: the connection made without
  // connecting, then connected, so that CUPS says why it could not be.
  const Conexion http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr));
  if (!http || httpReconnect2(http.get(), kEsperaMs, nullptr) != 0) {
    r.sin_servidor = true;
    r.motivo = std::string(cupsServer()) + ": " +
               Razon(http ? "It does not answer." : "Its address cannot be found.");
    return r;
  }
  const Destino destino(
      cupsGetNamedDest(http.get(), impresora.empty() ? nullptr : impresora.c_str(), nullptr));
  if (!destino) {
    r.motivo = Razon(impresora.empty() ? "There is no default printer."
                                       : "The printer or class does not exist.");
    return r;
  }
  r.impresora = destino->name;
  Opciones opciones;
  for (const auto& [nombre, valor] : kOpcionesTexto) opciones.Pon(nombre, valor);
  r.trabajo =
      cupsPrintFile2(http.get(), destino->name, fichero, titulo.c_str(), opciones.n, opciones.o);
  if (r.trabajo <= 0) {
    r.trabajo = 0;
    r.motivo = Razon("The job was not accepted.");
    return r;
  }
  r.enviado = true;
  return r;
}

void ImprimeEnImpresora(const std::string& impresora, const char* fichero, const char* nombre,
                        const std::string& titulo, int32_t registros, int32_t paginas) {
  const std::string cual = impresora.empty() ? "por defecto" : ACp437(impresora).substr(0, kCaja);
  Optar(3, "Imprimiendo", "Enviando el listado a la impresora", cual.c_str(),
        "por favor, espere...", nullptr);
  const Impresion r = EnviaListado(impresora, fichero, titulo);

  char l1[kCaja + 1], l2[kCaja + 1];
  if (r.enviado) {
    const std::string quien = ACp437(r.impresora).substr(0, kCaja);
    std::snprintf(l1, sizeof l1, "%d %s en %d %s", registros,
                  registros == 1 ? "registro" : "registros", paginas,
                  (paginas == 1 ? "página"_cp : "páginas"_cp).Bytes());
    std::snprintf(l2, sizeof l2, "trabajo %s %d", "nº"_cp.Bytes(), r.trabajo);
    Optar(0, "Listado impreso", l1, "enviados a la impresora", quien.c_str(), l2,
          "y escritos en el fichero", nombre, nullptr);
    return;
  }
  const std::vector<std::string> motivo = Corta(ACp437(r.motivo), 2);
  const auto linea = [&](std::size_t k) { return k < motivo.size() ? motivo[k].c_str() : ""; };
  Optar(0, "ATENCION", "No se pudo imprimir en la impresora", cual.c_str(),
        r.sin_servidor ? "El servidor de impresión no responde:"_cp.Bytes() : "CUPS responde:",
        linea(0), linea(1), "El listado queda en el fichero", nombre, nullptr);
}
