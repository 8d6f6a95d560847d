// Sorting. A sort reads the book through a read-only mapping of the file,
// holds the live entries in memory and exchanges them there, and writes the
// entries it changed as one change at the end. A book larger than
// sort_copy_limit, or one that cannot be mapped, is sorted on the file
// itself: each comparison reads its record and each exchange writes its two
// entries, under a journal of every entry the sort may move. Both take the
// same steps and leave the same result.
#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstring>

#include "bdatos/bdatos.h"
#include "bdatos_interno.h"

using namespace bdatos_interno;

namespace {

// Where a sort jumps when reading the mapping fails (the file cut short or
// unreadable under it).
sigjmp_buf* salto_bus = nullptr;
void AlBus(int) {
  if (salto_bus) siglongjmp(*salto_bus, 1);
}

// SIGBUS goes to AlBus while this lives; then it is handled as before.
class EscapeBus {
 public:
  EscapeBus() {
    struct sigaction nuevo;
    std::memset(&nuevo, 0, sizeof nuevo);
    nuevo.sa_handler = AlBus;
    sigemptyset(&nuevo.sa_mask);
    puesto_ = sigaction(SIGBUS, &nuevo, &viejo_) == 0;
  }
  ~EscapeBus() {
    salto_bus = nullptr;
    // The handler it replaced: arguments sigaction gave, which it takes back.
    if (puesto_) sigaction(SIGBUS, &viejo_, nullptr);
  }
  EscapeBus(const EscapeBus&) = delete;
  EscapeBus& operator=(const EscapeBus&) = delete;
  bool puesto() const { return puesto_; }

 private:
  struct sigaction viejo_;
  bool puesto_;
};

}  // namespace

int BDatos::SortReg(int (*fcmp)(const void*, const void*)) {
  if (rError) return Falla(5);
  const int32_t n = BDatosHeader.NRegistros;
  return SortRegi(fcmp, 0, n > 0 ? n - 1 : -1);
}

int BDatos::SortRegi(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha) {
  const auto s = static_cast<size_t>(BDatosHeader.SizeReg);
  const dos::Array<uint8_t> a = dos::alloc_array<uint8_t>(s);
  const dos::Array<uint8_t> b = a ? dos::alloc_array<uint8_t>(s) : nullptr;
  if (!a || !b) return Falla(7);
  return Ordena(fcmp, izquierda, derecha, a.get(), b.get());
}

// The sort of a range, with `a` and `b` for the pivot and the record
// compared with it.
int BDatos::Ordena(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha,
                   void* a, void* b) {
  A = a;
  B = b;
  int r;
  if (rError) {
    r = OrdenaTramo(fcmp, izquierda, derecha);  // fails at its first read
  } else if (!Recupera()) {
    r = Falla(4);
  } else {
    SueltaLectura();
    UltimaLeida = -2;
    r = OrdenaEnVista(fcmp, izquierda, derecha);
    if (r < 0) r = OrdenaEnFichero(fcmp, izquierda, derecha);
    Recorta();
  }
  A = B = nullptr;
  return r;
}

// ------------------------------------------------------ on the mapped book

// The sort on the mapped book; -1 when the book cannot be mapped or its
// entries held in memory.
int BDatos::OrdenaEnVista(int (*fcmp)(const void*, const void*), int32_t izquierda,
                          int32_t derecha) {
  const int32_t n = Limite();
  const int32_t registros = BDatosHeader.NRegistros;  // packed: copied, never bound
  const int32_t vivas = std::min(n, registros);
  if (n <= 0 || vivas <= 0) return -1;
  const auto bytes = static_cast<size_t>(Slot(n));
  if (bytes > Opciones.sort_copy_limit) return -1;
  const dos::Array<BTree> indice = dos::alloc_array<BTree>(static_cast<size_t>(vivas));
  if (!indice) return -1;
  const dos::Mapping vista = dos::map(handle_BDatos.get(), bytes);
  if (!vista) return -1;
  Indice = indice.get();
  IndiceN = vivas;
  Vista = vista.data();
  SlotsVista = n;

  int r = 0;
  const int copiado = OrdenaMapeado(fcmp, izquierda, derecha, &r);
  if (copiado < 0) {
    r = -1;  // SIGBUS cannot be caught: the sort on the file instead
  } else if (copiado == 0) {
    r = Falla(4);
  } else if (const int escrito = EscribeOrdenMapeado()) {
    r = escrito;
  }
  Vista = nullptr;
  Indice = nullptr;
  IndiceN = SlotsVista = 0;
  return r;
}

// Copies the live entries out of the mapping and sorts them, with a SIGBUS
// while the mapping is read caught: 1, or 0 when one came (the sort
// abandoned); -1, nothing read, when SIGBUS cannot be caught.
int BDatos::OrdenaMapeado(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha,
                          int* resultado) {
  const EscapeBus escape;
  if (!escape.puesto()) return -1;  // a SIGBUS would end the program
  sigjmp_buf salto;
  if (sigsetjmp(salto, 1) != 0) return 0;
  salto_bus = &salto;
  for (int32_t k = 0; k < IndiceN; ++k) std::memcpy(&Indice[k], Vista + Slot(k), sizeof(BTree));
  *resultado = OrdenaTramo(fcmp, izquierda, derecha);
  return 1;
}

// The run of slots from the first entry the sort changed to the last,
// written as one change. 0, or 1 with the error set.
int BDatos::EscribeOrdenMapeado() {
  int32_t desde = IndiceN, hasta = -1;
  for (int32_t k = 0; k < IndiceN; ++k) {
    if (std::memcmp(&Indice[k], Vista + Slot(k), sizeof(BTree)) == 0) continue;
    desde = std::min(desde, k);
    hasta = k;
  }
  if (hasta < desde) return 0;
  const int32_t m = hasta - desde + 1;
  if (!dos::reserve(Antes, sizeof(BTree) * static_cast<size_t>(m))) return Falla(7);
  for (int32_t k = 0; k < m; ++k)
    std::memcpy(Antes.p + k * sizeof(BTree), Vista + Slot(desde + k), sizeof(BTree));
  diario::Change c;
  c.len_before = c.len_after = LongFichero;
  diario::Region reg = Entradas(Slot(desde), Hueco(), m, Antes.p, &Indice[desde]);
  reg.whole = Vista + Slot(desde);
  c.regions.push_back(reg);
  return Cambia(c);
}

// ------------------------------------------------------------ on the file

// The sort on the file, each exchange written as it is made, under a journal
// of the entries of every slot it may exchange.
int BDatos::OrdenaEnFichero(int (*fcmp)(const void*, const void*), int32_t izquierda,
                            int32_t derecha) {
  const int32_t desde = std::max(izquierda, 0);
  const int32_t hasta = std::min({derecha, BDatosHeader.NRegistros - 1, Limite() - 1});
  if (hasta <= desde) return OrdenaTramo(fcmp, izquierda, derecha);  // nothing to exchange
  const int32_t m = hasta - desde + 1;
  const int64_t hueco = Hueco();
  FILE* f = handle_BDatos.get();
  if (!dos::reserve(Antes, sizeof(BTree) * static_cast<size_t>(m))) return Falla(7);
  if (!diario::read_entries(f, Slot(desde), hueco, m, Antes.p, Trozo, Opciones.chunk_bytes))
    return Falla(4);
  diario::Change c;
  c.len_before = c.len_after = LongFichero;
  c.regions.push_back(Entradas(Slot(desde), hueco, m, Antes.p, Antes.p));
  const bool diario = Opciones.journal_changes;
  if (diario &&
      (!AbreDiario() || !diario::journal_write(Diario.get(), c, Cuerpo, Opciones.sync_changes,
                                               diario::Outcome::kUndoOnly)))
    return Falla(4);

  FalloEscritura = false;
  const int r = OrdenaTramo(fcmp, izquierda, derecha);
  if (FalloEscritura || (Opciones.sync_changes && !dos::sync_data(f))) {
    Deshace(c);
    return Falla(4);
  }
  // Done once the journal no longer counts.
  if (diario && !diario::journal_clear(Diario.get(), Opciones.sync_changes)) {
    Deshace(c);
    return Falla(4);
  }
  return r;
}

// ------------------------------------------------------- the partition sort

// Hoare's partition around the record one place after the middle, held in
// A. The smaller part is sorted by a recursive call and the larger one by
// the next turn of the loop, so the depth stays below log2 of the range;
// the parts are disjoint, so the records end as a left-then-right recursion
// leaves them, and NRegActual is set to the position that recursion would
// read last. A range whose record cannot be read stays as far as it got and
// the others carry on; the result is 1 when any range failed.
int BDatos::OrdenaTramo(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha) {
  int resultado = 0;
  bool ultima = true;  // this range holds the left-then-right recursion's last read
  int32_t final = NRegActual;
  for (;;) {
    int32_t i = izquierda, j = derecha;
    BTree ei{}, ej{};
    const auto pivote = static_cast<int32_t>((int64_t{izquierda} + derecha) / 2 + 1);
    const void* pa = RegistroOrden(pivote, A, &ei);
    const void* pb = nullptr;
    bool ok = pa != nullptr;
    while (ok) {
      ok = (pb = RegistroOrden(i, B, &ei)) != nullptr;
      while (ok && i < derecha && fcmp(pb, pa) < 0)
        ok = (pb = RegistroOrden(++i, B, &ei)) != nullptr;
      if (!ok) break;
      ok = (pb = RegistroOrden(j, B, &ej)) != nullptr;
      while (ok && j > izquierda && fcmp(pa, pb) < 0)
        ok = (pb = RegistroOrden(--j, B, &ej)) != nullptr;
      if (!ok) break;
      if (i <= j) {
        if (i != j && !Intercambia(i, j, ei, ej)) {
          ok = false;
          break;
        }
        ++i, --j;
      }
      if (i > j) break;
    }
    if (!ok) {
      resultado = Falla(4);
      if (ultima) final = NRegActual;
      break;
    }

    const bool izq = izquierda < j, der = i < derecha;
    if (izq && der) {
      if (int64_t{j} - izquierda < int64_t{derecha} - i) {
        resultado |= OrdenaTramo(fcmp, izquierda, j);
        izquierda = i;
      } else {
        resultado |= OrdenaTramo(fcmp, i, derecha);
        if (ultima) final = NRegActual;
        ultima = false;
        derecha = j;
      }
    } else if (izq) {
      derecha = j;
    } else if (der) {
      izquierda = i;
    } else {
      if (ultima) final = NRegActual;
      break;
    }
  }
  NRegActual = final;
  return resultado;
}

// A record for the sort read from the file into `dato`.
int BDatos::LeeOrden(void* dato, int32_t pos, BTree* e) {
  if (Accede(pos, e)) return 1;
  if (!dos::read_at(handle_BDatos.get(), dato, static_cast<size_t>(BDatosHeader.SizeReg),
                    Area(e->pos)))
    return Falla(4);
  return 0;
}

// LeeReg for the sort: the record in the mapping, or read into `dato`;
// nullptr when it cannot be read.
const void* BDatos::RegistroOrden(int32_t pos, void* dato, BTree* e) {
  if (!Vista) return LeeOrden(dato, pos, e) ? nullptr : dato;
  if (pos < 0 || pos >= BDatosHeader.NRegistros) {
    Falla(4);
    return nullptr;
  }
  NRegActual = pos;
  if (pos >= IndiceN) {
    Falla(4);
    return nullptr;
  }
  *e = Indice[pos];
  if (e->code != libro::kVivo || e->pos < 0 || e->pos >= SlotsVista) {
    Falla(4);
    return nullptr;
  }
  return Vista + Area(e->pos);
}

// Entries i and j as they were just read: the one of i goes to slot j and
// the one of j to slot i.
bool BDatos::Intercambia(int32_t i, int32_t j, const BTree& ei, const BTree& ej) {
  if (Vista) {
    Indice[j] = ei;
    Indice[i] = ej;
    return true;
  }
  if (EscribeEntrada(j, ei) && EscribeEntrada(i, ej)) return true;
  FalloEscritura = true;
  return false;
}
