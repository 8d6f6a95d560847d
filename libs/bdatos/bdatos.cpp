// The object: construction, errors, counts, and the slots and entries every
// operation reads and writes.
#include "bdatos/bdatos.h"

#include <cstring>

#include "bdatos_interno.h"
#include "dos/cp437.h"

using namespace bdatos_interno;

// Maps slot numbers to file offsets and keeps the object's error state. A slot is one index entry
// followed by one record area: Slot locates the first, Area the second. Both depend on SizeReg in
// BDatosHeader, so the header must be in place before any entry is read or written. Operations end
// a failure with Falla, whose result they return.
static_assert(sizeof(BTree) == diario::kEntry);

namespace {

const char* const kTextos[] = {
    "No hay errores",
    "Imposible inicializar base de datos",
    "No se puede abrir el fichero",
    "Version de fich. incompatible",
    "No se pudo acceder a esa posición."_cp,
    "No hay base de datos en uso...",
    "Tamaños de estructuras no coinciden"_cp,
    "Memoria insuficiente. Operación cancelada"_cp,
    "Acceso de operacion no permitida.",
};

}  // namespace

namespace bdatos_interno {

// Adds one region running from the first differing byte to the last, or none when the headers
// match. If both counts go from 5 to 6, bytes 233 and 237 differ, so the region is 5 bytes at 233.
void Cabecera(diario::Change& c, const Header& antes, const Header& despues) {
  const uint8_t* a = Bytes(&antes);
  const uint8_t* d = Bytes(&despues);
  int64_t i = 0, j = sizeof(Header);
  while (i < j && a[i] == d[i]) ++i;
  while (j > i && a[j - 1] == d[j - 1]) --j;
  if (i < j) c.regions.push_back(Zona(i, j - i, a + i, d + i));
}

}  // namespace bdatos_interno

// ------------------------------------------------------------ the object

void BDatos::ObtenError(int code) {
  if (code < 0 || code > 8) return;
  std::strncpy(cError, kTextos[code], sizeof cError - 1);
  cError[sizeof cError - 1] = 0;
}

int32_t BDatos::Registros() const { return BDatosHeader.NRegistros; }
int32_t BDatos::NRegTotal() const { return BDatosHeader.NRegTotal; }
int32_t BDatos::RegActual() const { return NRegActual; }
bool BDatos::AbiertoEnOtro() const { return EnOtro; }

// UltimaLeida starts at -2 so that a first read of position 0 does not count as sequential and
// start reading ahead.
BDatos::BDatos()
    : lError(0),
      cError{},
      MyHeader{},
      BDatosHeader(libro::NuevaCabecera()),
      NRegActual(0),
      filename{},
      rError(1),
      EnOtro(false),
      SlotsFichero(0),
      LongFichero(0),
      Pendiente(false),
      FalloEscritura(false),
      A(nullptr),
      B(nullptr),
      Vista(nullptr),
      SlotsVista(0),
      Indice(nullptr),
      IndiceN(0),
      LecturaDesde(0),
      LecturaSlots(0),
      LecturaVivas(0),
      LecturaAreas(0),
      UltimaLeida(-2) {}

BDatos::~BDatos() { CerrarReg(); }

// A later successful read or insertion does not clear lError.
int BDatos::Falla(int code) {
  lError = static_cast<char>(code);
  ObtenError(code);
  return 1;
}

// Buffers grown past keep_limit by one operation are not kept for the next.
void BDatos::Recorta() {
  for (dos::Buffer* b : {&Trozo, &Cuerpo, &Tramo, &Antes, &Despues})
    if (b->cap > Opciones.keep_limit) dos::drop(*b);
}

// ------------------------------------------------------ slots and entries

int64_t BDatos::Hueco() const { return BDatosHeader.SizeReg + int64_t{sizeof(BTree)}; }

// Widened before multiplying, as offsets can exceed 32 bits. With 100-byte records, slot 2 starts
// at 245 + 2 * 105 = 455 and its area at 460.
int64_t BDatos::Slot(int32_t k) const { return int64_t{sizeof(Header)} + int64_t{k} * Hueco(); }

int64_t BDatos::Area(int32_t a) const { return Slot(a) + int64_t{sizeof(BTree)}; }

// Slots that an entry or an area number may name: those the header counts
// and the file really holds.
int32_t BDatos::Limite() const {
  return BDatosHeader.NRegTotal < SlotsFichero ? BDatosHeader.NRegTotal : SlotsFichero;
}

// Changes that shift entries or compact require this; single reads check against Limite instead.
bool BDatos::CuentasSanas() const {
  const Header& h = BDatosHeader;
  return h.NRegistros >= 0 && h.NRegistros <= h.NRegTotal && h.NRegTotal <= SlotsFichero;
}

// Only the slot number is checked; callers must validate code and pos themselves.
bool BDatos::LeeEntrada(int32_t k, BTree* e) {
  if (k < 0 || k >= SlotsFichero) return false;
  return dos::read_at(handle_BDatos.get(), e, sizeof *e, Slot(k));
}

// Writes directly, bypassing Cambia, so nothing is journaled and Lectura is not dropped here.
bool BDatos::EscribeEntrada(int32_t k, const BTree& e) {
  if (k < 0 || k >= SlotsFichero) return false;
  return dos::write_at(handle_BDatos.get(), &e, sizeof e, Slot(k));
}
