// A damaged record file mended in memory: the records that were live and
// can still be read kept, in their order, and nothing deleted brought back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace libro {

struct Reparacion {
  int32_t tamano = 0;                 // the record size the mended file has
  int32_t vivos = 0;                  // records kept
  int32_t descartadas = 0;            // live entries dropped (an area out of range or already kept)
  int32_t enmendadas = 0;             // live entries kept whose code was mended
  int64_t cortados = 0;               // bytes cut past the last whole slot
  std::vector<std::string> cabecera;  // what was set right in the header, a line each
};

// The file `f` mended: `tamano_nombre` is the record size the book's name
// stands for (0 when the name tells none), taken where the header's is not
// a valid one or not that. The live entries are the first NRegistros slots
// where that count is possible (0 to the whole slots the file holds), else
// the run of entries coded live from the first slot; of those, one naming
// an area outside the file or one an earlier entry kept is dropped, and one
// with a wrong code but a sound area kept with its code set right. The
// header's marks, version and counts are set right, the file cut to whole
// slots, and the areas no kept entry names become free entries, in order.
// False, with the reason in *error, when no record size can be known.
bool Repara(const std::vector<uint8_t>& f, int32_t tamano_nombre, std::vector<uint8_t>* out,
            Reparacion* r, std::string* error);

}  // namespace libro
