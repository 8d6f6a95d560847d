// The printer listing of a whole book: pages, headings, form feeds, the
// file written whole through the file layer, and the message boxes of the
// print button.
#include "kit/listado.h"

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

namespace {

constexpr int kAncho = pc::kCols;  // columns of the printer
constexpr std::size_t kCaja = 41;  // columns of a line of the message box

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
                hoy.year, "Página"_cp.Bytes(), pagina, paginas);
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

// Reads every record and writes the pages, one at a time; false with
// r.fallido set when a record cannot be read, or when a page cannot be
// written.
bool EscribePaginas(const ListadoLibro& L, dos::Appender& fichero, pc::Date hoy,
                    ResultadoListado& r) {
  std::vector<unsigned char> registro(static_cast<std::size_t>(L.tamano));
  const int32_t cuenta = L.bd->Registros();
  r.paginas = cuenta == 0 ? 1 : (cuenta - 1) / kLineasListado + 1;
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
    if (!fichero.put(out)) return false;
  }
  return true;
}

// Why a listing could not be written, in a line of the message box.
void Motivo(int error, char* s, std::size_t n) {
  switch (error) {
    case EACCES:
    case EPERM:
      std::snprintf(s, n, "sin permiso de escritura en la carpeta");
      break;
    case EROFS:
      std::snprintf(s, n, "el disco es de solo lectura");
      break;
    case ENOSPC:
    case EDQUOT:
      std::snprintf(s, n, "%s", "el disco está lleno"_cp.Bytes());
      break;
    case EFBIG:
      std::snprintf(s, n, "el fichero es demasiado grande");
      break;
    case EISDIR:
      std::snprintf(s, n, "hay una carpeta con ese nombre");
      break;
    case EIO:
      std::snprintf(s, n, "error de lectura o escritura del disco");
      break;
    case ENAMETOOLONG:
      std::snprintf(s, n, "el nombre es demasiado largo");
      break;
    default:
      std::snprintf(s, n, "error del sistema %s %d", "nº"_cp.Bytes(), error);
      break;
  }
}

}  // namespace

ResultadoListado EscribeListado(const ListadoLibro& L, const char* fichero, pc::Date hoy) {
  ResultadoListado r;
  dos::WholeFile como;
  // The process id makes it this writer's own: a file under it is left by
  // a process that ended.
  como.temporary = std::string(fichero) + "." + std::to_string(::getpid()) + ".nuevo";
  const dos::Written w = dos::write_whole(
      fichero, [&](dos::Appender& out) { return EscribePaginas(L, out, hoy, r); }, como);
  r.escrito = w.failed == dos::Step::kNone || w.failed == dos::Step::kClose ||
              w.failed == dos::Step::kSyncDir;
  r.error = w.error;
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
  if (r.escrito && r.error != 0) {
    Motivo(r.error, l1, sizeof l1);
    Optar(0, "ATENCION", "El listado está escrito en el fichero"_cp, nombre.c_str(),
          "pero un corte de luz puede perderlo:", l1, nullptr);
  } else if (r.escrito) {
    const bool uno = r.registros == 1;
    std::snprintf(l1, sizeof l1, "%d %s en %d %s", r.registros, uno ? "registro" : "registros",
                  r.paginas, (r.paginas == 1 ? "página"_cp : "páginas"_cp).Bytes());
    std::snprintf(l2, sizeof l2, "%s en el fichero", uno ? "escrito" : "escritos");
    Optar(0, "Listado escrito", l1, l2, nombre.c_str(), "de la carpeta actual", nullptr);
  } else if (r.fallido >= 0) {
    std::snprintf(l1, sizeof l1, "No se pudo leer el registro %s %d", "nº"_cp.Bytes(),
                  r.fallido + 1);
    Optar(0, "ATENCION", l1, "del libro: el listado no se ha", "escrito y el fichero",
          nombre.c_str(), "no ha cambiado.", nullptr);
  } else {
    Motivo(r.error, l1, sizeof l1);
    Optar(0, "ATENCION", "No se pudo escribir el listado", "en el fichero", nombre.c_str(), l1, "",
          "El fichero no ha cambiado.", nullptr);
  }
  VaciaTeclado();
}
