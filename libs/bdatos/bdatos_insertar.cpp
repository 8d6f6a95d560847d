// Insertion and deletion. The entries that move are read in runs of whole
// slots and written back the same way, with the record bytes between them
// as they are. The header is part of the same change; the image takes the
// new counts once the change is made.
#include <algorithm>
#include <cstring>

#include "bdatos/bdatos.h"
#include "bdatos_interno.h"

using namespace bdatos_interno;

int BDatos::InsReg(const void* dato, int32_t pos, char ab) {
  const AlAcabarRecorta recorta{*this};
  if (rError) return Falla(5);
  if (!Recupera()) return Falla(4);
  if (!CuentasSanas()) return Falla(4);
  const int32_t N = BDatosHeader.NRegistros;
  const int32_t T = BDatosHeader.NRegTotal;
  const int32_t tras = ab ? 1 : 0;
  if (tras && pos == N - 1) pos = N;
  if (pos < 0 || pos > N) return Falla(4);

  // The record area: the most recently freed one, or a new slot.
  const bool crece = T == N;
  int32_t a = N;
  if (!crece) {
    BTree libre;
    if (!LeeEntrada(N, &libre) || libre.pos < 0 || libre.pos >= T) return Falla(4);
    a = libre.pos;
  } else if (T == INT32_MAX || Slot(T) + Hueco() > kMaxOffset) {
    return Falla(4);
  }
  const int32_t t = N == 0 ? 0 : (pos + tras < N ? pos + tras : pos);
  const BTree nueva{libro::kVivo, a};

  // Slots t .. N take the new entry and the entries of t .. N - 1; a new
  // slot N is written whole, entry and record together.
  const int32_t corrida = (crece ? N : N + 1) - t;
  const int64_t hueco = Hueco();
  const auto bytes = static_cast<size_t>(diario::run_bytes(hueco, corrida));
  const size_t s = static_cast<size_t>(BDatosHeader.SizeReg);
  const size_t e5 = sizeof(BTree);
  uint8_t* guarda = nullptr;
  if (bytes <= Opciones.keep_limit && dos::reserve(Tramo, bytes)) guarda = Tramo.p;
  if (!dos::reserve(Antes, e5 * static_cast<size_t>(corrida) + s + hueco) ||
      !dos::reserve(Despues, e5 * static_cast<size_t>(corrida + 1) + hueco))
    return Falla(4);
  uint8_t* viejas = Antes.p;
  if (!diario::read_entries(handle_BDatos.get(), Slot(t), hueco, corrida, viejas, Trozo,
                            Opciones.chunk_bytes, guarda))
    return Falla(4);
  uint8_t* nuevas = Despues.p;
  if (corrida > 0) {
    std::memcpy(nuevas, &nueva, e5);
    std::memcpy(nuevas + e5, viejas, e5 * static_cast<size_t>(corrida - 1));
  }

  Header h = BDatosHeader;
  h.NRegistros = N + 1;
  diario::Change c;
  c.len_before = LongFichero;
  c.len_after = LongFichero;
  if (corrida > 0) {
    diario::Region r = Entradas(Slot(t), hueco, corrida, viejas, nuevas);
    r.whole = guarda;
    r.patch_whole = guarda != nullptr;
    c.regions.push_back(r);
  }
  uint8_t* antes_area = viejas + e5 * static_cast<size_t>(corrida);
  if (crece) {
    // The new slot's entry: the last one moved up, or the new one.
    uint8_t* ranura = nuevas + e5 * static_cast<size_t>(corrida);
    if (corrida > 0)
      std::memcpy(ranura, viejas + e5 * static_cast<size_t>(corrida - 1), e5);
    else
      std::memcpy(ranura, &nueva, e5);
    std::memcpy(ranura + e5, dato, s);
    h.NRegTotal = T + 1;
    c.len_after = std::max(LongFichero, Slot(N) + hueco);
    const int64_t viejos = std::clamp<int64_t>(LongFichero - Slot(N), 0, hueco);
    if (viejos > 0 &&
        !dos::read_at(handle_BDatos.get(), antes_area, static_cast<size_t>(viejos), Slot(N)))
      return Falla(4);
    c.regions.push_back(Zona(Slot(N), hueco, antes_area, ranura));
  } else {
    if (!dos::read_at(handle_BDatos.get(), antes_area, s, Area(a))) return Falla(4);
    c.regions.push_back(Zona(Area(a), s, antes_area, dato));
  }
  Cabecera(c, BDatosHeader, h);
  if (Cambia(c)) return 1;

  if (crece && SlotsFichero < N + 1) SlotsFichero = N + 1;
  NRegActual = t;
  BDatosHeader = h;
  return 0;
}

int BDatos::DelReg(int32_t pos) {
  const AlAcabarRecorta recorta{*this};
  if (rError) return Falla(5);
  if (!Recupera()) return Falla(4);
  if (!CuentasSanas()) return Falla(4);
  const int32_t N = BDatosHeader.NRegistros;
  if (pos < 0 || pos > N - 1) return Falla(4);

  // Slots pos .. N - 1 take the entries of pos + 1 .. N - 1 and then the
  // deleted one, marked free.
  const int32_t corrida = N - pos;
  const int64_t hueco = Hueco();
  const auto bytes = static_cast<size_t>(diario::run_bytes(hueco, corrida));
  const size_t e5 = sizeof(BTree);
  uint8_t* guarda = nullptr;
  if (bytes <= Opciones.keep_limit && dos::reserve(Tramo, bytes)) guarda = Tramo.p;
  if (!dos::reserve(Antes, e5 * static_cast<size_t>(corrida)) ||
      !dos::reserve(Despues, e5 * static_cast<size_t>(corrida)))
    return Falla(4);
  uint8_t* viejas = Antes.p;
  uint8_t* nuevas = Despues.p;
  if (!diario::read_entries(handle_BDatos.get(), Slot(pos), hueco, corrida, viejas, Trozo,
                            Opciones.chunk_bytes, guarda))
    return Falla(4);
  std::memcpy(nuevas, viejas + e5, e5 * static_cast<size_t>(corrida - 1));
  BTree borrado;
  std::memcpy(&borrado, viejas, e5);
  borrado.code = libro::kLibre;
  std::memcpy(nuevas + e5 * static_cast<size_t>(corrida - 1), &borrado, e5);

  Header h = BDatosHeader;
  h.NRegistros = N - 1;
  diario::Change c;
  c.len_before = c.len_after = LongFichero;
  diario::Region r = Entradas(Slot(pos), hueco, corrida, viejas, nuevas);
  r.whole = guarda;
  r.patch_whole = guarda != nullptr;
  c.regions.push_back(r);
  Cabecera(c, BDatosHeader, h);
  if (Cambia(c)) return 1;
  NRegActual = N - 2;
  BDatosHeader = h;
  return 0;
}
