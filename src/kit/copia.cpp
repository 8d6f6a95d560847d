#include "kit/copia.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "dos/copias.h"
#include "dos/nombres.h"
#include "kit/caja.h"
#include "kit/motivo.h"

namespace {

struct Libro {
  std::string fichero;
  int dia = -1;  // the local day (yyyymmdd) of its last copy
};
std::map<const BDatos*, Libro> g_libros;

int Dia(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return -1;
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

}  // namespace

void CopiaLibroAbierto(const BDatos& bd, const char* fichero) {
  // By its whole path: the same name in another folder is another book.
  std::string ruta = dos::resolve_filename(fichero);
  if (char* real = ::realpath(ruta.c_str(), nullptr)) {
    ruta = real;
    std::free(real);
  }
  Libro& l = g_libros[&bd];
  if (l.fichero != ruta) l = Libro{ruta, -1};
}

void CopiasOlvida() { g_libros.clear(); }

void CopiaAntesDeCambiar(const BDatos& bd) {
  const auto it = g_libros.find(&bd);
  if (it == g_libros.end()) return;
  Libro& l = it->second;
  const std::time_t ahora = std::time(nullptr);
  const int hoy = Dia(ahora);
  if (hoy == l.dia) return;
  // One try a day, kept or not: a failure is told once and the change goes on.
  l.dia = hoy;
  std::string ruta, error, aviso;
  // Copies that could not be pruned only take room: the next copy tries again.
  if (dos::keep_copy(l.fichero, ahora, &ruta, &error, &aviso)) return;
  const int e = errno;
  char motivo[48];
  Motivo(e, motivo, sizeof motivo);
  Optar(0, "ATENCION", "No se pudo guardar la copia", "del libro antes del cambio:", motivo, "",
        "El cambio se hace igualmente.", nullptr);
}
