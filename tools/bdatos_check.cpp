// bdatos check: every rule of the format, and a journal left beside the
// book. Only reads, so it can run while the program has the file open.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bdatos_comandos.h"
#include "idioma.h"
#include "libros/lector.h"

namespace bdatos_cmd {

using libro::Examen;
using libro::Fichero;
using libro::NombreLibro;
using libro::QueLibro;

int Check(const Ficheros& ficheros, const Opciones&) {
  const std::string& fichero = ficheros[0];
  Fichero f;
  Examen x;
  if (!ExaminaFichero(fichero, &f, &x)) return kUso;
  bool diario;
  if (!CierraLectura(&f, fichero) || !BuscaDiario(f.nombre, &diario)) return kUso;
  if (diario)
    std::printf(_("%s: a journal (%s.jrn) stands beside it: the last change was cut short; "
                  "opening the book (or bdatos compact) finishes or undoes it\n"),
                f.nombre.c_str(), f.nombre.c_str());
  if (x.fallos.empty()) {
    std::printf(_("%s: sound: %s records in %s slots (%s)\n"), f.nombre.c_str(),
                idioma::Miles(f.cab.NRegistros).c_str(), idioma::Miles(f.cab.NRegTotal).c_str(),
                NombreLibro(QueLibro(f.cab.SizeReg)));
    return Salida(kBien);
  }
  std::fputs(Danado(f, x).c_str(), stdout);
  return Salida(kDanado);
}

}  // namespace bdatos_cmd
