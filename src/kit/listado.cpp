// The printer listing of a whole book: pages, headings, form feeds, the
// file written under a temporary name, and the message boxes of the print
// button.
#include "kit/listado.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "dos/archivo.h"
#include "kit/caja.h"
#include "kit/campo.h"
#include "kit/config.h"
#include "kit/formato.h"
#include "kit/motivo.h"

namespace {

constexpr int kAncho = pc::kCols;  // columns of the printer
constexpr std::size_t kCaja = 41;  // columns of a line of the message box

// The temporary file of a listing being written: removed when its owner
// goes, unless it has taken the final name.
struct Temporal {
  std::string nombre;
  bool renombrado = false;
  ~Temporal() {
    if (!nombre.empty() && !renombrado) ::unlink(nombre.c_str());
  }
};

// A code page 437 line as UTF-8, ended by a newline.
void Linea(std::string& out, const char* s) {
  out += dos::Cp437ToUtf8(s, std::strlen(s));
  out += '\n';
}

// The first line of a page: the title on the left, the date and the page
// number on the right.
void Titulo(std::string& out, const ListadoLibro& L, pc::Date hoy, int32_t pagina,
            int32_t paginas) {
  char derecha[kAncho + 1];
  std::snprintf(derecha, sizeof derecha, "%02d-%02d-%04d   %s %d de %d", hoy.day, hoy.month,
                hoy.year, "Página"_cp, pagina, paginas);
  const std::size_t lado = std::strlen(derecha);
  std::string linea(L.titulo, strnlen(L.titulo, kAncho - lado));
  linea.resize(kAncho - lado, ' ');
  linea += derecha;
  Linea(out, linea.c_str());
}

// The line that ends the listing with the sum of the amounts.
void Total(std::string& out, const ListadoLibro& L, int64_t suma) {
  char importe[32];
  formatea_long_long(suma, importe);
  char texto[48];
  std::snprintf(texto, sizeof texto, "Total: %s", importe);
  char linea[kAncho + 1];
  std::snprintf(linea, sizeof linea, "%*s", L.finTotal, texto);
  Linea(out, linea);
}

// Writes out at *pos; false with errno set when it cannot be written whole.
bool Escribe(int fd, const std::string& out, int64_t* pos) {
  errno = 0;
  if (!dos::write_at(fd, out.data(), out.size(), *pos)) {
    if (errno == 0) errno = ENOSPC;  // nothing more taken: no room
    return false;
  }
  *pos += static_cast<int64_t>(out.size());
  return true;
}

// Creates the temporary file; its name carries the process id, so a file
// already under it is a leftover of a process that ended.
dos::Descriptor CreaTemporal(const std::string& nombre) {
  constexpr int kModo = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = dos::calls.open(nombre.c_str(), kModo, 0666);
  if (fd < 0 && errno == EEXIST && ::unlink(nombre.c_str()) == 0)
    fd = dos::calls.open(nombre.c_str(), kModo, 0666);
  return dos::Descriptor(fd);
}

// Reads every record and writes the pages; false with r.error or r.fallido
// set when a record cannot be read or the file cannot be written.
bool EscribePaginas(const ListadoLibro& L, int fd, pc::Date hoy, ResultadoListado& r) {
  std::vector<unsigned char> registro(static_cast<std::size_t>(L.tamano));
  const int32_t cuenta = L.bd->Registros();
  r.paginas = cuenta == 0 ? 1 : (cuenta - 1) / kLineasListado + 1;
  int64_t pos = 0;
  int64_t suma = 0;
  int32_t i = 0;
  for (int32_t pagina = 1; pagina <= r.paginas; ++pagina) {
    std::string out;
    if (pagina > 1) out += '\f';
    Titulo(out, L, hoy, pagina, r.paginas);
    for (int k = 0; k < L.nCabeza; ++k) Linea(out, L.cabeza[k]);
    for (int n = 0; n < kLineasListado && i < cuenta; ++n, ++i) {
      if (L.bd->LeeReg(registro.data(), i)) {
        r.fallido = i;
        return false;
      }
      char fila[kAncho + 1];
      L.Fila(registro.data(), fila);
      Linea(out, fila);
      if (L.Importe) suma += L.Importe(registro.data());
    }
    Linea(out, L.cierre);
    if (pagina == r.paginas && L.Importe) Total(out, L, suma);
    if (!Escribe(fd, out, &pos)) {
      r.error = errno;
      return false;
    }
  }
  return true;
}

}  // namespace

ResultadoListado EscribeListado(const ListadoLibro& L, const char* fichero, pc::Date hoy) {
  ResultadoListado r;
  Temporal temporal{std::string(fichero) + "." + std::to_string(::getpid()) + ".nuevo"};
  dos::Descriptor fd = CreaTemporal(temporal.nombre);
  if (!fd.valid()) {
    r.error = errno;
    temporal.nombre.clear();  // not created: nothing to remove
  } else if (EscribePaginas(L, fd.get(), hoy, r)) {
    if (!dos::sync(fd.get()))
      r.error = errno;
    else if (::close(fd.release()) != 0)
      r.error = errno;
    else if (std::rename(temporal.nombre.c_str(), fichero) != 0)
      r.error = errno;
    else
      r.escrito = temporal.renombrado = true;
  }
  if (r.escrito)
    r.registros = L.bd->Registros();
  else if (r.fallido < 0 && r.error == 0)
    r.error = EIO;  // failed without an errno
  return r;
}

void ListadoCelda(char* linea, int x, int ancho, const char* texto) {
  if (x < 1 || ancho <= 0 || x - 1 + ancho > kAncho) return;
  const std::size_t n = strnlen(texto, static_cast<std::size_t>(ancho));
  std::memset(linea + x - 1, ' ', static_cast<std::size_t>(ancho));
  std::memcpy(linea + x - 1, texto, n);
}

void ImprimeListado(const ListadoLibro& L) {
  const std::string fichero = dos::resolve_filename(Config.PrintTo);
  // The file's name as a line of the box, cut to its width.
  const std::string nombre = fichero.substr(0, kCaja);

  Optar(3, "Imprimiendo", "Escribiendo el listado en", nombre.c_str(), "por favor, espere...",
        nullptr);
  const ResultadoListado r = EscribeListado(L, fichero.c_str(), pc::today());

  char l1[kAncho + 1], l2[kAncho + 1];
  if (r.escrito) {
    const bool uno = r.registros == 1;
    std::snprintf(l1, sizeof l1, "%d %s en %d %s", r.registros, uno ? "registro" : "registros",
                  r.paginas, r.paginas == 1 ? "página"_cp : "páginas"_cp);
    std::snprintf(l2, sizeof l2, "%s en el fichero", uno ? "escrito" : "escritos");
    Optar(0, "Listado escrito", l1, l2, nombre.c_str(), "de la carpeta actual", nullptr);
  } else if (r.fallido >= 0) {
    std::snprintf(l1, sizeof l1, "No se pudo leer el registro %s %d", "nº"_cp, r.fallido + 1);
    Optar(0, "ATENCION", l1, "del libro: el listado no se ha", "escrito y el fichero",
          nombre.c_str(), "no ha cambiado.", nullptr);
  } else {
    Motivo(r.error, l1, sizeof l1);
    Optar(0, "ATENCION", "No se pudo escribir el listado", "en el fichero", nombre.c_str(), l1, "",
          "El fichero no ha cambiado.", nullptr);
  }
  VaciaTeclado();
}
