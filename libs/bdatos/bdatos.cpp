#include "bdatos.h"

#include <cstring>
#include <string>

#include "bdatos_io.h"
#include "cp437.h"
#include "pc.h"

static_assert(offsetof(Header, Eof_Code) == 13 && offsetof(Header, VerHi) == 14 &&
              offsetof(Header, VerLow) == 15 && offsetof(Header, MyHeader) == 16 &&
              offsetof(Header, NRegistros) == 233 && offsetof(Header, NRegTotal) == 237 &&
              offsetof(Header, SizeReg) == 241);
static_assert(offsetof(YourHeader, VerHi) == 15 && offsetof(YourHeader, VerLow) == 16 &&
              offsetof(YourHeader, Other) == 17);
static_assert(offsetof(BTree, pos) == 1);

namespace {

constexpr char kVivo = 0x20;               // live entry
constexpr char kLibre = 0x2A;              // free entry
constexpr int64_t kMaxOffset = INT32_MAX;  // offsets are signed 32-bit in the format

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

Header CabeceraNueva() {
  Header h;
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.NBD, "BDatos::KW::", 13);
  h.Eof_Code = 0x1A;
  h.VerHi = 1;
  h.VerLow = 0;
  return h;
}

}  // namespace

// ------------------------------------------------------------ the object

void BDatos::ObtenError(int code) {
  if (code < 0 || code > 8) return;
  std::strncpy(cError, kTextos[code], sizeof cError - 1);
  cError[sizeof cError - 1] = 0;
}

int32_t BDatos::Registros() { return BDatosHeader.NRegistros; }
int32_t BDatos::NRegTotal() { return BDatosHeader.NRegTotal; }
int32_t BDatos::RegActual() { return NRegActual; }

BDatos::BDatos()
    : lError(0),
      cError{},
      MyHeader{},
      handle_BDatos(nullptr),
      BDatosHeader(CabeceraNueva()),
      NRegActual(0),
      filename{},
      rError(1),
      A(nullptr),
      B(nullptr),
      SlotsFichero(0),
      Copia(nullptr),
      Cambiadas(nullptr),
      SlotsCopia(0) {}

BDatos::~BDatos() { CerrarReg(); }

int BDatos::Falla(int code) {
  lError = static_cast<char>(code);
  ObtenError(code);
  return 1;
}

// ------------------------------------------------------ slots and entries

int64_t BDatos::Slot(int32_t k) const {
  return int64_t{sizeof(Header)} + int64_t{k} * (BDatosHeader.SizeReg + int64_t{sizeof(BTree)});
}

int64_t BDatos::Area(int32_t a) const { return Slot(a) + int64_t{sizeof(BTree)}; }

// Slots that an entry or an area number may name: those the header counts
// and the file really holds.
int32_t BDatos::Limite() const {
  return BDatosHeader.NRegTotal < SlotsFichero ? BDatosHeader.NRegTotal : SlotsFichero;
}

bool BDatos::CuentasSanas() const {
  const Header& h = BDatosHeader;
  return h.NRegistros >= 0 && h.NRegistros <= h.NRegTotal && h.NRegTotal <= SlotsFichero;
}

bool BDatos::LeeEntrada(int32_t k, BTree* e) {
  if (k < 0 || k >= SlotsFichero) return false;
  return bdatos_io::read_at(handle_BDatos, e, sizeof *e, Slot(k));
}

// Slot SlotsFichero is the one an insertion adds at the end of the file.
bool BDatos::EscribeEntrada(int32_t k, const BTree& e) {
  if (k < 0 || k > SlotsFichero) return false;
  return bdatos_io::write_at(handle_BDatos, &e, sizeof e, Slot(k));
}

bool BDatos::EscribeArea(int32_t a, const void* dato) {
  if (a < 0 || a > SlotsFichero) return false;
  return bdatos_io::write_at(handle_BDatos, dato, static_cast<size_t>(BDatosHeader.SizeReg),
                             Area(a));
}

bool BDatos::EscribeCabecera() {
  return bdatos_io::write_at(handle_BDatos, &BDatosHeader, sizeof BDatosHeader, 0);
}

// ------------------------------------------------------ opening, closing

int BDatos::AbrirReg(const char* file, int32_t sizereg) {
  if (!rError) CerrarReg();
  BDatosHeader.MyHeader = MyHeader;
  if (!file || sizereg < 0 || sizereg > 0xFFFF) return Falla(1);
  std::snprintf(filename, sizeof filename, "%s", file);
  const std::string name = pc::resolve_filename(file);

  FILE* f = nullptr;
  switch (bdatos_io::open_locked(name.c_str(), &f)) {
    case bdatos_io::Opened::kFailed:
      return Falla(1);
    case bdatos_io::Opened::kCreated: {
      Header h = CabeceraNueva();
      h.MyHeader = MyHeader;
      h.SizeReg = sizereg;
      if (!bdatos_io::write_at(f, &h, sizeof h, 0)) {
        bdatos_io::discard_created(name.c_str(), f);
        return Falla(1);
      }
      BDatosHeader = h;
      SlotsFichero = 0;
      break;
    }
    case bdatos_io::Opened::kExisting: {
      const int64_t len = bdatos_io::length(f);
      if (len >= 0 && len < int64_t{sizeof(Header)}) {
        bdatos_io::close(f);
        return Falla(3);
      }
      Header h;
      if (len < 0 || !bdatos_io::read_at(f, &h, sizeof h, 0)) {
        bdatos_io::close(f);
        return Falla(1);
      }
      BDatosHeader = h;
      if (h.VerHi != 1 || h.SizeReg != sizereg) {
        bdatos_io::close(f);
        return Falla(3);
      }
      const int64_t slots = (len - int64_t{sizeof(Header)}) / (sizereg + int64_t{sizeof(BTree)});
      SlotsFichero = static_cast<int32_t>(slots < INT32_MAX ? slots : INT32_MAX);
      break;
    }
  }
  handle_BDatos = f;
  rError = 0;
  return 0;
}

void BDatos::SalvaDatosUsuario(const void* datos) {
  if (rError) {
    Falla(5);
    return;
  }
  std::memcpy(BDatosHeader.MyHeader.Other, datos, sizeof BDatosHeader.MyHeader.Other);
  if (!EscribeCabecera()) Falla(4);
}

// The file is synced to disk before it is closed; a failed sync leaves
// error 4.
void BDatos::CerrarReg() {
  if (rError) return;
  if (!bdatos_io::sync(handle_BDatos)) Falla(4);
  bdatos_io::close(handle_BDatos);
  handle_BDatos = nullptr;
  rError = 1;
}

// ---------------------------------------------------- reading, rewriting

// Checks and reads the index entry of the record at `pos`.
int BDatos::Accede(int32_t pos, BTree* e) {
  if (rError) return Falla(5);
  if (pos < 0 || pos >= BDatosHeader.NRegistros) return Falla(4);
  NRegActual = pos;
  if (pos >= Limite() || !LeeEntrada(pos, e) || e->code != kVivo || e->pos < 0 ||
      e->pos >= Limite())
    return Falla(4);
  return 0;
}

int BDatos::LeeOrden(void* dato, int32_t pos, BTree* e) {
  if (Accede(pos, e)) return 1;
  if (!bdatos_io::read_at(handle_BDatos, dato, static_cast<size_t>(BDatosHeader.SizeReg),
                          Area(e->pos)))
    return Falla(4);
  return 0;
}

int BDatos::LeeReg(void* dato, int32_t pos) {
  BTree e;
  return LeeOrden(dato, pos, &e);
}

int BDatos::EscribeReg(const void* dato, int32_t pos) {
  BTree e;
  if (Accede(pos, &e)) return 1;
  if (!EscribeArea(e.pos, dato)) return Falla(4);
  return 0;
}

// ------------------------------------------------ insertion and deletion
//
// The header image takes the new counts once the slots hold them; the
// header is the last write.

int BDatos::InsReg(const void* dato, int32_t pos, char ab) {
  if (rError) return Falla(5);
  if (!CuentasSanas()) return Falla(4);
  const int32_t N = BDatosHeader.NRegistros;
  const int32_t T = BDatosHeader.NRegTotal;
  const int32_t tras = ab ? 1 : 0;
  if (tras && pos == N - 1) pos = N;
  if (pos < 0 || pos > N) return Falla(4);

  // The record area: the most recently freed one, or a new slot.
  int32_t a = N;
  int32_t total = T;
  if (T > N) {
    BTree libre;
    if (!LeeEntrada(N, &libre) || libre.pos < 0 || libre.pos >= T) return Falla(4);
    a = libre.pos;
  } else {
    if (T == INT32_MAX || Slot(T) + (BDatosHeader.SizeReg + 5) > kMaxOffset) return Falla(4);
    total = T + 1;
  }

  for (int32_t k = N; pos + tras < k; --k) {
    BTree e;
    if (!LeeEntrada(k - 1, &e) || !EscribeEntrada(k, e)) return Falla(4);
  }
  const int32_t t = N == 0 ? 0 : (pos + tras < N ? pos + tras : pos);
  if (!EscribeEntrada(t, BTree{kVivo, a}) || !EscribeArea(a, dato)) return Falla(4);
  if (total > SlotsFichero) SlotsFichero = total;
  NRegActual = t;
  BDatosHeader.NRegistros = N + 1;
  BDatosHeader.NRegTotal = total;
  if (!EscribeCabecera()) return Falla(4);
  return 0;
}

int BDatos::DelReg(int32_t pos) {
  if (rError) return Falla(5);
  if (!CuentasSanas()) return Falla(4);
  const int32_t N = BDatosHeader.NRegistros;
  if (pos < 0 || pos > N - 1) return Falla(4);

  BTree borrado;
  if (!LeeEntrada(pos, &borrado)) return Falla(4);
  for (int32_t k = pos; k < N - 1; ++k) {
    BTree e;
    if (!LeeEntrada(k + 1, &e) || !EscribeEntrada(k, e)) return Falla(4);
  }
  NRegActual = N - 2;
  borrado.code = kLibre;
  if (!EscribeEntrada(N - 1, borrado)) return Falla(4);
  BDatosHeader.NRegistros = N - 1;
  if (!EscribeCabecera()) return Falla(4);
  return 0;
}

// ------------------------------------------------------------ compaction
//
// For each slot a from the top down to the live count, the entry that names
// area a takes the area that slot a's entry names, and the record moves
// there with it. The entry naming area a is searched for from slot a
// downwards; each entry is read at most once. The moves are all planned, and
// the entries they touch checked, before anything is written.

namespace {
struct Paso {
  int32_t a;  // the area handed over
  int32_t r;  // the slot whose entry named it
  int32_t f;  // the area that entry takes instead
};
}  // namespace

int BDatos::ShortReg() {
  if (rError) return Falla(5);
  const int32_t N = BDatosHeader.NRegistros;
  const int32_t T = BDatosHeader.NRegTotal;
  if (T <= N) return 0;
  if (!CuentasSanas()) return Falla(4);

  const auto t = static_cast<size_t>(T);
  void* buf = bdatos_io::alloc(static_cast<size_t>(BDatosHeader.SizeReg));
  auto* idx = static_cast<BTree*>(bdatos_io::alloc(sizeof(BTree) * t));
  // dueno[a]: 1 + the slot whose entry names area a, among the entries read.
  auto* dueno = static_cast<int32_t*>(bdatos_io::alloc(sizeof(int32_t) * t));
  auto* plan = static_cast<Paso*>(bdatos_io::alloc(sizeof(Paso) * static_cast<size_t>(T - N)));
  auto termina = [&](int r) {
    bdatos_io::release(buf);
    bdatos_io::release(idx);
    bdatos_io::release(dueno);
    bdatos_io::release(plan);
    return r;
  };
  if (!buf || !idx || !dueno || !plan) return termina(Falla(7));

  int32_t leidos = T;  // entries leidos .. T - 1 have been read
  auto lee = [&] {
    --leidos;
    if (!LeeEntrada(leidos, &idx[leidos])) return false;
    const int32_t p = idx[leidos].pos;
    if (p < 0 || p >= T || dueno[p] != 0) return false;  // not a permutation
    dueno[p] = leidos + 1;
    return true;
  };
  size_t pasos = 0;
  for (int32_t a = T - 1; a >= N; --a) {
    while (leidos > a)
      if (!lee()) return termina(Falla(4));
    while (dueno[a] == 0 && leidos > 0)
      if (!lee()) return termina(Falla(4));
    const int32_t r = dueno[a] - 1;
    const int32_t f = idx[a].pos;
    if (r < 0 || r > a || f > a) return termina(Falla(4));
    if (r == a) continue;  // slot a names its own area: nothing moves
    plan[pasos++] = {a, r, f};
    idx[r].pos = f;
    dueno[f] = r + 1;
  }

  const auto s = static_cast<size_t>(BDatosHeader.SizeReg);
  for (size_t k = 0; k < pasos; ++k) {
    const Paso& p = plan[k];
    if (!bdatos_io::read_at(handle_BDatos, buf, s, Area(p.a)) ||
        !EscribeEntrada(p.r, BTree{idx[p.r].code, p.f}) || !EscribeArea(p.f, buf))
      return termina(Falla(4));
  }

  NRegActual = N - 1;
  BDatosHeader.NRegTotal = N;
  if (!EscribeCabecera()) return termina(Falla(4));
  if (bdatos_io::cut(handle_BDatos, Slot(N)))
    SlotsFichero = N;
  else
    Falla(8);  // consistent, only longer than needed
  return termina(0);
}

// --------------------------------------------------------------- sorting
//
// When the file's slots fit in bdatos_io::sort_copy_limit bytes, a sort
// reads them once into Copia, works there, and then writes back the index
// entries it exchanged; otherwise each comparison reads its record from the
// file and each exchange writes its two entries. Both take the same steps
// and leave the same result.

int BDatos::SortReg(int (*fcmp)(const void*, const void*)) {
  if (rError) return Falla(5);
  const size_t s = static_cast<size_t>(BDatosHeader.SizeReg);
  A = bdatos_io::alloc(s);
  B = A ? bdatos_io::alloc(s) : nullptr;
  int r;
  if (!A || !B)
    r = Falla(7);
  else
    r = SortRegi(fcmp, 0, BDatosHeader.NRegistros > 0 ? BDatosHeader.NRegistros - 1 : -1);
  bdatos_io::release(A);
  bdatos_io::release(B);
  A = B = nullptr;
  return r;
}

int BDatos::SortRegi(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha) {
  const bool propios = !A || !B;
  if (propios) {
    const size_t s = static_cast<size_t>(BDatosHeader.SizeReg);
    if (!A) A = bdatos_io::alloc(s);
    if (!B) B = bdatos_io::alloc(s);
    if (!A || !B) {
      bdatos_io::release(A);
      bdatos_io::release(B);
      A = B = nullptr;
      return Falla(7);
    }
  }
  const bool copia = !rError && !Copia && CargaCopia();
  int r = OrdenaTramo(fcmp, izquierda, derecha);
  if (copia && VuelcaCopia()) r = Falla(4);
  if (copia) SueltaCopia();
  if (propios) {
    bdatos_io::release(A);
    bdatos_io::release(B);
    A = B = nullptr;
  }
  return r;
}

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
    bool ok = LeeParaOrdenar(A, pivote, &ei) == 0;
    while (ok) {
      ok = LeeParaOrdenar(B, i, &ei) == 0;
      while (ok && i < derecha && fcmp(B, A) < 0) ok = LeeParaOrdenar(B, ++i, &ei) == 0;
      if (!ok) break;
      ok = LeeParaOrdenar(B, j, &ej) == 0;
      while (ok && j > izquierda && fcmp(A, B) < 0) ok = LeeParaOrdenar(B, --j, &ej) == 0;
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

// LeeReg for the sort, from the copy when there is one.
int BDatos::LeeParaOrdenar(void* dato, int32_t pos, BTree* e) {
  if (!Copia) return LeeOrden(dato, pos, e);
  if (pos < 0 || pos >= BDatosHeader.NRegistros) return Falla(4);
  NRegActual = pos;
  const size_t slot = static_cast<size_t>(BDatosHeader.SizeReg) + sizeof(BTree);
  if (pos >= SlotsCopia) return Falla(4);
  std::memcpy(e, Copia + static_cast<size_t>(pos) * slot, sizeof *e);
  if (e->code != kVivo || e->pos < 0 || e->pos >= SlotsCopia) return Falla(4);
  std::memcpy(dato, Copia + static_cast<size_t>(e->pos) * slot + sizeof(BTree),
              static_cast<size_t>(BDatosHeader.SizeReg));
  return 0;
}

// Entries i and j as they were just read: the one of i goes to slot j and
// the one of j to slot i.
bool BDatos::Intercambia(int32_t i, int32_t j, const BTree& ei, const BTree& ej) {
  if (!Copia) return EscribeEntrada(j, ei) && EscribeEntrada(i, ej);
  const size_t slot = static_cast<size_t>(BDatosHeader.SizeReg) + sizeof(BTree);
  std::memcpy(Copia + static_cast<size_t>(j) * slot, &ei, sizeof ei);
  std::memcpy(Copia + static_cast<size_t>(i) * slot, &ej, sizeof ej);
  Cambiadas[i] = Cambiadas[j] = 1;
  return true;
}

bool BDatos::CargaCopia() {
  const int32_t n = Limite();
  if (n <= 0) return false;
  const size_t slot = static_cast<size_t>(BDatosHeader.SizeReg) + sizeof(BTree);
  if (static_cast<uint64_t>(n) * slot > bdatos_io::sort_copy_limit) return false;
  Copia = static_cast<uint8_t*>(bdatos_io::alloc(static_cast<size_t>(n) * slot));
  Cambiadas = static_cast<uint8_t*>(bdatos_io::alloc(static_cast<size_t>(n)));
  if (Copia && Cambiadas &&
      bdatos_io::read_at(handle_BDatos, Copia, static_cast<size_t>(n) * slot, Slot(0))) {
    SlotsCopia = n;
    return true;
  }
  SueltaCopia();
  return false;
}

// Writes back the entries the sort exchanged; 1 when a write fails. Changed
// entries close to each other go in one write together with the record
// bytes between them, which the copy holds unchanged.
int BDatos::VuelcaCopia() {
  constexpr int64_t kHueco = 256;
  const int64_t slot = BDatosHeader.SizeReg + int64_t{sizeof(BTree)};
  for (int32_t k = 0; k < SlotsCopia; ++k) {
    if (!Cambiadas[k]) continue;
    int32_t fin = k;
    for (int32_t m = k + 1; m < SlotsCopia && (m - fin) * slot - 5 <= kHueco; ++m)
      if (Cambiadas[m]) fin = m;
    const int64_t desde = k * slot;
    const int64_t bytes = (fin - k) * slot + int64_t{sizeof(BTree)};
    if (!bdatos_io::write_at(handle_BDatos, Copia + desde, static_cast<size_t>(bytes),
                             Slot(0) + desde))
      return 1;
    k = fin;
  }
  return 0;
}

void BDatos::SueltaCopia() {
  bdatos_io::release(Copia);
  bdatos_io::release(Cambiadas);
  Copia = Cambiadas = nullptr;
  SlotsCopia = 0;
}
