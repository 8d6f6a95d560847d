// Reading and rewriting a record, and the slots read ahead for reading the
// records in order.
#include <algorithm>
#include <cstring>

#include "bdatos/bdatos.h"
#include "bdatos_interno.h"

using namespace bdatos_interno;

namespace {

// A record copied in words: for the short records of a scan this costs less
// than calling memcpy. Two overlapping blocks cover any length from a block
// to two.
inline void Copia(void* destino, const uint8_t* origen, size_t n) {
  auto* d = static_cast<uint8_t*>(destino);
  if (n >= 32 && n <= 64) {
    std::memcpy(d, origen, 32);
    std::memcpy(d + n - 32, origen + n - 32, 32);
  } else if (n >= 16 && n < 32) {
    std::memcpy(d, origen, 16);
    std::memcpy(d + n - 16, origen + n - 16, 16);
  } else if (n >= 8 && n < 16) {
    std::memcpy(d, origen, 8);
    std::memcpy(d + n - 8, origen + n - 8, 8);
  } else {
    std::memcpy(d, origen, n);
  }
}

}  // namespace

// Checks and reads the index entry of the record at `pos`.
int BDatos::Accede(int32_t pos, BTree* e) {
  if (rError) return Falla(5);
  if (pos < 0 || pos >= BDatosHeader.NRegistros) return Falla(4);
  if (!Recupera()) return Falla(4);
  NRegActual = pos;
  if (pos >= Limite() || !LeeEntrada(pos, e) || e->code != libro::kVivo || e->pos < 0 ||
      e->pos >= Limite())
    return Falla(4);
  return 0;
}

// ------------------------------------------------------------ read-ahead

void BDatos::SueltaLectura() {
  LecturaSlots = 0;
  LecturaVivas = LecturaAreas = 0;
}

bool BDatos::EnLectura(int32_t k) const {
  return k >= LecturaDesde && k - LecturaDesde < LecturaSlots;
}

// Reads the slots from `k` on into Lectura; false when not even two fit.
bool BDatos::LlenaLectura(int32_t k) {
  SueltaLectura();
  const int64_t hueco = Hueco();
  const int64_t cabe = static_cast<int64_t>(Opciones.read_ahead) / hueco;
  const int64_t n = std::min<int64_t>(cabe, SlotsFichero - int64_t{k});
  if (n < 2 || !dos::reserve(Lectura, static_cast<size_t>(n * hueco))) return false;
  const int64_t got =
      dos::read_upto(handle_BDatos.get(), Lectura.p, static_cast<size_t>(n * hueco), Slot(k));
  if (got < hueco) return false;
  LecturaDesde = k;
  LecturaSlots = static_cast<int32_t>(got / hueco);
  // For LeeReg's quick path: the positions and the areas it may serve.
  const int64_t limite = Limite();
  const int64_t hasta = std::min<int64_t>({k + LecturaSlots, BDatosHeader.NRegistros, limite});
  LecturaVivas = static_cast<uint64_t>(std::max<int64_t>(hasta - k, 0));
  LecturaAreas = static_cast<uint64_t>(std::clamp<int64_t>(limite - k, 0, LecturaSlots));
  return true;
}

// ------------------------------------------------------ reading, rewriting

// Reading the records in order is served from slots read ahead: while they
// hold the record's slot and its area, nothing else is looked at (the slots
// are dropped by closing and by every change).
int BDatos::LeeReg(void* dato, int32_t pos) {
  const auto k = static_cast<uint64_t>(int64_t{pos} - LecturaDesde);
  if (k < LecturaVivas) {
    const int64_t hueco = BDatosHeader.SizeReg + int64_t{sizeof(BTree)};
    const uint8_t* e = Lectura.p + k * static_cast<uint64_t>(hueco);
    int32_t area;
    std::memcpy(&area, e + 1, sizeof area);
    const auto ka = static_cast<uint64_t>(int64_t{area} - LecturaDesde);
    if (e[0] == libro::kVivo && ka < LecturaAreas) {
      NRegActual = UltimaLeida = pos;
      Copia(dato, Lectura.p + ka * static_cast<uint64_t>(hueco) + sizeof(BTree),
            static_cast<size_t>(BDatosHeader.SizeReg));
      return 0;
    }
  }
  return LeeRegDirecto(dato, pos);
}

int BDatos::LeeRegDirecto(void* dato, int32_t pos) {
  if (rError) return Falla(5);
  if (pos < 0 || pos >= BDatosHeader.NRegistros) return Falla(4);
  if (!Recupera()) return Falla(4);
  NRegActual = pos;
  const bool seguida = pos == UltimaLeida + 1;
  UltimaLeida = pos;
  if (pos >= Limite()) return Falla(4);
  BTree e;
  const int64_t hueco = Hueco();
  if (EnLectura(pos) || (seguida && LlenaLectura(pos)))
    std::memcpy(&e, Lectura.p + (pos - LecturaDesde) * hueco, sizeof e);
  else if (!LeeEntrada(pos, &e))
    return Falla(4);
  if (e.code != libro::kVivo || e.pos < 0 || e.pos >= Limite()) return Falla(4);
  const auto s = static_cast<size_t>(BDatosHeader.SizeReg);
  if (EnLectura(e.pos))
    std::memcpy(dato, Lectura.p + (e.pos - LecturaDesde) * hueco + sizeof e, s);
  else if (!dos::read_at(handle_BDatos.get(), dato, s, Area(e.pos)))
    return Falla(4);
  return 0;
}

int BDatos::EscribeReg(const void* dato, int32_t pos) {
  BTree e;
  if (Accede(pos, &e)) return 1;
  const auto s = static_cast<size_t>(BDatosHeader.SizeReg);
  if (!dos::reserve(Antes, s) || !dos::read_at(handle_BDatos.get(), Antes.p, s, Area(e.pos)))
    return Falla(4);
  diario::Change c;
  c.len_before = c.len_after = LongFichero;
  c.regions.push_back(Zona(Area(e.pos), BDatosHeader.SizeReg, Antes.p, dato));
  return Cambia(c);
}
