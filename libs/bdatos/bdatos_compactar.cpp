// Compaction. For each slot a from the top down to the live count, the
// entry that names area a takes the area that slot a's entry names, and the
// record moves there with it. The entry naming area a is searched for from
// slot a downwards; each entry is read at most once. The moves are all
// planned, and their result worked out in memory, before anything is
// written; the entries and areas they leave changed are then one change,
// and the file is cut last.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bdatos/bdatos.h"
#include "bdatos_interno.h"

using namespace bdatos_interno;

struct BDatos::Compactacion {
  struct Paso {
    int32_t a;  // the area handed over
    int32_t r;  // the slot whose entry named it
    int32_t f;  // the area that entry takes instead
  };

  Compactacion(int32_t n, int32_t t, size_t bytes)
      : N(n),
        T(t),
        s(bytes),
        registro(dos::alloc_array<uint8_t>(bytes)),
        idx(dos::alloc_array<BTree>(static_cast<size_t>(t))),
        dueno(dos::alloc_array<int32_t>(static_cast<size_t>(t))),
        plan(dos::alloc_array<Paso>(static_cast<size_t>(t - n))),
        entrada(dos::alloc_array<int32_t>(static_cast<size_t>(t))),
        escrita(dos::alloc_array<int32_t>(static_cast<size_t>(t))),
        leidos(t) {}
  bool Completa() const { return registro && idx && dueno && plan && entrada && escrita; }

  const int32_t N, T;            // live records, slots
  const size_t s;                // bytes per record
  dos::Array<uint8_t> registro;  // one record on its way
  dos::Array<BTree> idx;         // the index, as far as it has been read
  // dueno[a]: 1 + the slot whose entry names area a, among the entries read.
  dos::Array<int32_t> dueno;
  dos::Array<Paso> plan;
  // Per slot, 1 + its place among the entries changed; per area, 1 + its
  // place among the areas written.
  dos::Array<int32_t> entrada, escrita;

  // Entries leidos .. T - 1 have been read: downwards, in runs of slots that
  // grow from a few to a chunk.
  int32_t leidos;
  int64_t bloque = 8;
  size_t pasos = 0;
  std::vector<int32_t> ranuras;  // the slots changed, in order of first change
  std::vector<BTree> originales;
  std::vector<int32_t> areas;   // the areas written, in order of their first write
  std::vector<size_t> primero;  // the move that first writes each
};

int BDatos::ShortReg() {
  const AlAcabarRecorta recorta{*this};
  if (rError) return Falla(5);
  if (!Recupera()) return Falla(4);
  if (BDatosHeader.NRegTotal <= BDatosHeader.NRegistros) return 0;
  if (!CuentasSanas()) return Falla(4);
  return Compacta();
}

int BDatos::Compacta() {
  Compactacion k(BDatosHeader.NRegistros, BDatosHeader.NRegTotal,
                 static_cast<size_t>(BDatosHeader.SizeReg));
  if (!k.Completa()) return Falla(7);
  if (!PlaneaMovimientos(k)) return Falla(4);
  if (const int error = LeeAreasEscritas(k)) return Falla(error);
  if (!ReuneMovidos(k)) return Falla(4);
  return CambiaCompactando(k);
}

// The next run of entries below those read; false when it cannot be read or
// the entries are no permutation of the areas.
bool BDatos::LeeIndiceBajando(Compactacion& k) {
  const int64_t mayor = std::max<int64_t>(8, static_cast<int64_t>(Opciones.chunk_bytes) / Hueco());
  const auto desde = static_cast<int32_t>(std::max<int64_t>(0, k.leidos - k.bloque));
  k.bloque = std::min(k.bloque * 2, mayor);
  if (!diario::read_entries(handle_BDatos.get(), Slot(desde), Hueco(), k.leidos - desde,
                            reinterpret_cast<uint8_t*>(&k.idx[desde]), Trozo, Opciones.chunk_bytes))
    return false;
  for (int32_t j = k.leidos - 1; j >= desde; --j) {
    const int32_t p = k.idx[j].pos;
    if (p < 0 || p >= k.T || k.dueno[p] != 0) return false;
    k.dueno[p] = j + 1;
  }
  k.leidos = desde;
  return true;
}

// Every move, from the top slot down, and the entries as they leave them.
bool BDatos::PlaneaMovimientos(Compactacion& k) {
  for (int32_t a = k.T - 1; a >= k.N; --a) {
    while (k.leidos > a)
      if (!LeeIndiceBajando(k)) return false;
    while (k.dueno[a] == 0 && k.leidos > 0)
      if (!LeeIndiceBajando(k)) return false;
    const int32_t r = k.dueno[a] - 1;
    const int32_t f = k.idx[a].pos;
    if (r < 0 || r > a || f > a) return false;
    if (r == a) continue;  // slot a names its own area: nothing moves
    k.plan[k.pasos++] = {a, r, f};
    if (!k.entrada[r]) {
      k.ranuras.push_back(r);
      k.originales.push_back(k.idx[r]);
      k.entrada[r] = static_cast<int32_t>(k.ranuras.size());
    }
    k.idx[r].pos = f;
    k.dueno[f] = r + 1;
  }
  return true;
}

// The areas the moves write, and their old bytes, read in spans: each keeps
// its old bytes and its new ones in Tramo, two records per area. 0, or the
// error to report.
int BDatos::LeeAreasEscritas(Compactacion& k) {
  for (size_t j = 0; j < k.pasos; ++j) {
    const int32_t f = k.plan[j].f;
    if (k.escrita[f]) continue;
    k.areas.push_back(f);
    k.primero.push_back(j);
    k.escrita[f] = static_cast<int32_t>(k.areas.size());
  }
  const size_t s = k.s;
  if (!dos::reserve(Tramo, 2 * s * k.areas.size() + 1)) return 7;
  std::vector<diario::Region> viejos(k.areas.size());
  for (size_t j = 0; j < k.areas.size(); ++j)
    viejos[j] = Zona(Area(k.areas[j]), static_cast<int64_t>(s), nullptr, Tramo.p + 2 * s * j);
  if (!diario::read_spans(handle_BDatos.get(), viejos, Cuerpo, Opciones.chunk_bytes)) return 4;
  return 0;
}

// The records in the order the moves write them, into the new halves of
// Tramo: from the top slots, read downwards a chunk at a time, or from an
// area an earlier move wrote.
bool BDatos::ReuneMovidos(Compactacion& k) {
  const size_t s = k.s;
  const int64_t hueco = Hueco();
  const int64_t ventana = std::max<int64_t>(1, static_cast<int64_t>(Opciones.chunk_bytes) / hueco);
  uint8_t* registro = k.registro.get();
  dos::Buffer arriba;  // slots [w0, w1) of the top
  int32_t w0 = k.T, w1 = k.T;
  for (size_t j = 0; j < k.pasos; ++j) {
    const Compactacion::Paso& p = k.plan[j];
    const int32_t e = k.escrita[p.a];
    if (e && k.primero[static_cast<size_t>(e - 1)] < j) {
      std::memcpy(registro, Tramo.p + (2 * static_cast<size_t>(e - 1) + 1) * s, s);
    } else {
      if (p.a < w0 || p.a >= w1) {
        w1 = p.a + 1;
        w0 = static_cast<int32_t>(std::max<int64_t>(k.N, w1 - ventana));
        const auto bytes = static_cast<size_t>((w1 - w0) * hueco);
        if (!dos::reserve(arriba, bytes) ||
            !dos::read_at(handle_BDatos.get(), arriba.p, bytes, Slot(w0)))
          return false;
      }
      std::memcpy(registro, arriba.p + (p.a - w0) * hueco + int64_t{sizeof(BTree)}, s);
    }
    std::memcpy(Tramo.p + (2 * static_cast<size_t>(k.escrita[p.f] - 1) + 1) * s, registro, s);
  }
  return true;
}

// The entries and areas the moves change and the header's count, as one
// change; then the cut.
int BDatos::CambiaCompactando(Compactacion& k) {
  const size_t s = k.s;
  Header h = BDatosHeader;
  h.NRegTotal = k.N;
  diario::Change c;
  c.len_before = LongFichero;
  c.len_after = Slot(k.N);
  c.regions.reserve(k.ranuras.size() + k.areas.size() + 1);
  for (size_t j = 0; j < k.ranuras.size(); ++j)
    c.regions.push_back(
        Zona(Slot(k.ranuras[j]), sizeof(BTree), &k.originales[j], &k.idx[k.ranuras[j]]));
  for (size_t j = 0; j < k.areas.size(); ++j)
    c.regions.push_back(Zona(Area(k.areas[j]), static_cast<int64_t>(s), Tramo.p + 2 * s * j,
                             Tramo.p + (2 * j + 1) * s));
  Cabecera(c, BDatosHeader, h);
  if (Cambia(c)) return 1;

  NRegActual = k.N - 1;
  BDatosHeader = h;
  CortaFichero();
  return 0;
}

// Cuts the file after the last live slot. A cut that fails leaves error 8:
// the file is sound, only longer than needed. The journal finishes a cut
// that does not reach the disk, so a failed sync of it is no failure.
void BDatos::CortaFichero() {
  FILE* f = handle_BDatos.get();
  const int32_t N = BDatosHeader.NRegistros;
  if (dos::cut(f, Slot(N))) {
    if (Opciones.sync_changes) dos::sync_data(f);
    SlotsFichero = N;
    LongFichero = Slot(N);
  } else {
    Falla(8);
    const int64_t len = dos::length(f);
    if (len >= 0) {
      LongFichero = len;
      SlotsFichero = static_cast<int32_t>(
          std::min<int64_t>((len - int64_t{sizeof(Header)}) / Hueco(), SlotsFichero));
    }
  }
}
