// bdatos compact: drops the free slots that deletions left, through the
// record file library; refuses a damaged file and a file another program
// has open, and replays a journal left beside the book first.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bdatos/bdatos.h"
#include "bdatos_comandos.h"
#include "bdatos_copias.h"
#include "idioma.h"
#include "libros/lector.h"

namespace bdatos_cmd {

using libro::Fichero;

int Compact(const Ficheros& ficheros, const Opciones&) {
  const std::string& fichero = ficheros[0];
  Fichero f;
  if (!AbreFichero(fichero, &f)) return kUso;
  bool diario;
  if (!CierraLectura(&f, fichero) || !BuscaDiario(f.nombre, &diario)) return kUso;
  if (diario) {
    // A change cut short: opening the book replays its journal first.
    BDatos b;
    if (b.AbrirReg(f.nombre.c_str(), f.cab.SizeReg) != 0) return PorQueNoAbre(f.nombre, b);
    if (const int r = CierraLibro(b, f.nombre, kBien); r != kBien) return r;
  }
  if (const int r = Sano(f.nombre); r != kBien) {
    if (r == kDanado) Queja(_("not compacted"));
    return r;
  }

  BDatos b;
  if (b.AbrirReg(f.nombre.c_str(), f.cab.SizeReg) != 0) return PorQueNoAbre(f.nombre, b);
  // Checked again under the lock: the file may have changed in between.
  if (const int r = Sano(f.nombre); r != kBien) {
    const int s = CierraLibro(b, f.nombre, r);
    if (r == kDanado) Queja(_("not compacted"));
    return s;
  }
  const int32_t vivos = b.Registros(), antes = b.NRegTotal();
  if (vivos == antes) {
    if (const int r = CierraLibro(b, f.nombre, kBien); r != kBien) return r;
    std::printf(_("%s: nothing to compact: %s records, no free slots\n"), f.nombre.c_str(),
                idioma::Miles(vivos).c_str());
    return Salida(kBien);
  }
  if (!GuardaCopia(f.nombre)) return CierraLibro(b, f.nombre, kUso);
  b.lError = 0;
  if (b.ShortReg() != 0 || b.lError != 0) {
    Queja(idioma::Txt(_("%s: compaction failed: %s"), f.nombre.c_str(), ErrorUtf8(b).c_str()));
    return CierraLibro(b, f.nombre, kUso);
  }
  if (const int r = CierraLibro(b, f.nombre, kBien); r != kBien) return r;
  if (Sano(f.nombre) != kBien) {
    Queja(idioma::Txt(_("%s: the file is not sound after the compaction"), f.nombre.c_str()));
    return kUso;
  }
  std::printf(_("%s: compacted: %s records; %s slots down to %s; %s bytes down to %s\n"),
              f.nombre.c_str(), idioma::Miles(vivos).c_str(), idioma::Miles(antes).c_str(),
              idioma::Miles(vivos).c_str(),
              idioma::Miles(libro::PosSlot(f.cab.SizeReg, antes)).c_str(),
              idioma::Miles(libro::PosSlot(f.cab.SizeReg, vivos)).c_str());
  return Salida(kBien);
}

}  // namespace bdatos_cmd
