// bdatos info: the header of a record file, and the book it holds.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bdatos_comandos.h"
#include "idioma.h"
#include "libros/lector.h"

namespace bdatos_cmd {

using libro::AnoDelNombre;
using libro::Fichero;
using libro::Libro;
using libro::NombreLibro;
using libro::QueLibro;

// Shows what the header says without examining the records, so a damaged book can still be
// described as long as its header could be read.
int Info(const Ficheros& ficheros, const Opciones&) {
  const std::string& fichero = ficheros[0];
  Fichero f;
  if (!AbreFichero(fichero, &f)) return kUso;
  if (!f.cabecera) {
    Queja(idioma::Txt(_("%s: %s bytes, too short for the header of a record file"), fichero.c_str(),
                      idioma::Miles(f.longitud).c_str()));
    return kUso;
  }
  // Finished before the first line is printed, so a failure here leaves no partial report on
  // stdout. The fields of f are still used afterwards.
  if (!CierraLectura(&f, fichero)) return kUso;
  const libro::Cabecera& h = f.cab;
  const Libro libro = QueLibro(h.SizeReg);
  std::printf(_("file          %s\n"), f.nombre.c_str());
  std::printf(_("book          %s"), NombreLibro(libro));
  const int ano = AnoDelNombre(f.nombre);
  // The year comes from the file name alone, and is left out for the price book and for a record
  // size that matches no known book.
  if (ano >= 0 && libro != Libro::kPrecios && libro != Libro::kDesconocido)
    std::printf(_(", working year %02d"), ano);
  std::printf("\n");
  std::string firma;
  // The last byte of the signature is left out; bytes outside printable ASCII show as ?, so they
  // cannot disturb the terminal.
  for (int i = 0; i + 1 < libro::kLargoFirma; ++i)
    firma += (h.firma[i] >= 0x20 && h.firma[i] < 0x7F) ? static_cast<char>(h.firma[i]) : '?';
  std::printf(_("signature     %s\n"), firma.c_str());
  std::printf(_("version       %d.%d\n"), h.version, h.revision);
  std::printf(_("record size   %s bytes\n"), idioma::Miles(h.SizeReg).c_str());
  // Free slots are derived: 120 slots with 100 live leave 20. The subtraction is done in 64 bits,
  // so odd header values cannot overflow it.
  std::printf(_("records       %s live, %s free, %s slots\n"), idioma::Miles(h.NRegistros).c_str(),
              idioma::Miles(int64_t{h.NRegTotal} - h.NRegistros).c_str(),
              idioma::Miles(h.NRegTotal).c_str());
  std::printf(_("length        %s bytes\n"), idioma::Miles(f.longitud).c_str());
  if (h.programa[0]) {
    // The name may fill its whole array with no null at the end, hence the bounded length.
    std::string prog(h.programa, strnlen(h.programa, sizeof h.programa));
    std::printf(_("owner         %s %d.%d\n"), prog.c_str(), h.version_programa,
                h.revision_programa);
  }
  return Salida(kBien);
}

}  // namespace bdatos_cmd
