#include "bdatos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <string>

#include "bdatos_io.h"
#include "bdatos_journal.h"
#include "cp437.h"
#include "nombres.h"

static_assert(offsetof(Header, Eof_Code) == 13 && offsetof(Header, VerHi) == 14 &&
              offsetof(Header, VerLow) == 15 && offsetof(Header, MyHeader) == 16 &&
              offsetof(Header, NRegistros) == 233 && offsetof(Header, NRegTotal) == 237 &&
              offsetof(Header, SizeReg) == 241);
static_assert(offsetof(YourHeader, VerHi) == 15 && offsetof(YourHeader, VerLow) == 16 &&
              offsetof(YourHeader, Other) == 17);
static_assert(offsetof(BTree, pos) == 1);
static_assert(sizeof(BTree) == bdatos_io::kEntry);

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

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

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

bdatos_io::Region Zona(int64_t off, int64_t n, const void* antes, const void* despues) {
  bdatos_io::Region r;
  r.off = off;
  r.n = static_cast<int32_t>(n);
  r.before = Bytes(antes);
  r.after = Bytes(despues);
  return r;
}

// The bytes of the header that a change alters. The image always holds the
// file's header, so writing these leaves the header the image describes.
void Cabecera(bdatos_io::Change& c, const Header& antes, const Header& despues) {
  const uint8_t* a = Bytes(&antes);
  const uint8_t* d = Bytes(&despues);
  int64_t i = 0, j = sizeof(Header);
  while (i < j && a[i] == d[i]) ++i;
  while (j > i && a[j - 1] == d[j - 1]) --j;
  if (i < j) c.regions.push_back(Zona(i, j - i, a + i, d + i));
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
      LongFichero(0),
      Diario(-1),
      Pendiente(false),
      FalloEscritura(false),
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

int BDatos::Falla(int code) {
  lError = static_cast<char>(code);
  ObtenError(code);
  return 1;
}

// ------------------------------------------------------ slots and entries

int64_t BDatos::Hueco() const { return BDatosHeader.SizeReg + int64_t{sizeof(BTree)}; }

int64_t BDatos::Slot(int32_t k) const { return int64_t{sizeof(Header)} + int64_t{k} * Hueco(); }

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

bool BDatos::EscribeEntrada(int32_t k, const BTree& e) {
  if (k < 0 || k >= SlotsFichero) return false;
  return bdatos_io::write_at(handle_BDatos, &e, sizeof e, Slot(k));
}

// --------------------------------------------------------- the journal
//
// Every change goes through Cambia: its journal is written (and synced)
// before the book is touched. A change that fails half-way is undone at
// once from memory; when even that fails, Pendiente keeps every further
// operation waiting until the journal has been replayed.

bool BDatos::AbreDiario() {
  if (Diario >= 0) return true;
  Diario = bdatos_io::calls.open(RutaDiario.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (Diario < 0) return false;
  if (bdatos_io::sync_changes && !bdatos_io::sync_dir(RutaDiario)) {
    ::close(Diario);
    ::unlink(RutaDiario.c_str());
    Diario = -1;
    return false;
  }
  return true;
}

bool BDatos::LeeCabecera() {
  Header h;
  const int64_t len = bdatos_io::length(handle_BDatos);
  if (len < int64_t{sizeof h} || !bdatos_io::read_at(handle_BDatos, &h, sizeof h, 0)) return false;
  BDatosHeader = h;
  LongFichero = len;
  const int64_t slots = (len - int64_t{sizeof(Header)}) / Hueco();
  SlotsFichero = static_cast<int32_t>(slots < INT32_MAX ? slots : INT32_MAX);
  return true;
}

bool BDatos::Recupera() {
  if (!Pendiente) return true;
  if (Diario < 0) return false;
  // The change was reported as failed: its old bytes go back.
  const auto r = bdatos_io::journal_recover(handle_BDatos, Diario, Trozo, true);
  if (r != bdatos_io::Recovery::kUndone) return false;
  if (!LeeCabecera()) return false;
  Pendiente = false;
  return true;
}

// A journal left beside the book by a change that did not end: replayed,
// then removed. False when it cannot be read or replayed.
bool BDatos::RecuperaAlAbrir(FILE* f, const std::string& ruta) {
  const int fd = bdatos_io::calls.open(ruta.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return errno == ENOENT;
  const auto r = bdatos_io::journal_recover(f, fd, Trozo);
  ::close(fd);
  if (r == bdatos_io::Recovery::kFailed) return false;
  ::unlink(ruta.c_str());
  return true;
}

// Buffers grown past keep_limit by one operation are not kept for the next.
void BDatos::Recorta() {
  for (bdatos_io::Buffer* b : {&Trozo, &Cuerpo, &Tramo, &Antes, &Despues})
    if (b->cap > bdatos_io::keep_limit) bdatos_io::drop(*b);
}

int BDatos::Cambia(bdatos_io::Change& c) {
  SueltaLectura();
  UltimaLeida = -2;
  if (bdatos_io::journal_changes && (!AbreDiario() || !bdatos_io::journal_write(Diario, c, Cuerpo)))
    return Falla(4);
  if (!bdatos_io::change_apply(handle_BDatos, c, Trozo) ||
      (bdatos_io::sync_changes && !bdatos_io::sync_data(handle_BDatos))) {
    Pendiente = !bdatos_io::change_undo(handle_BDatos, c, Trozo) ||
                (bdatos_io::sync_changes && !bdatos_io::sync_data(handle_BDatos));
    const int64_t len = bdatos_io::length(handle_BDatos);
    if (len >= 0) LongFichero = len;
    return Falla(4);
  }
  if (c.len_after > LongFichero) LongFichero = c.len_after;
  return 0;
}

// ------------------------------------------------------ opening, closing

int BDatos::AbrirReg(const char* file, int32_t sizereg) {
  if (!rError) CerrarReg();
  BDatosHeader.MyHeader = MyHeader;
  if (!file || sizereg < 0 || sizereg > 0xFFFF) return Falla(1);
  std::snprintf(filename, sizeof filename, "%s", file);
  const std::string name = pc::resolve_filename(file);
  const std::string diario = name + ".jrn";

  Header h = CabeceraNueva();
  h.MyHeader = MyHeader;
  h.SizeReg = sizereg;
  FILE* f = nullptr;
  switch (bdatos_io::open_locked(name.c_str(), &h, sizeof h, &f)) {
    case bdatos_io::Opened::kFailed:
      return Falla(1);
    case bdatos_io::Opened::kCreated:
      BDatosHeader = h;
      SlotsFichero = 0;
      LongFichero = sizeof h;
      break;
    case bdatos_io::Opened::kExisting: {
      if (!RecuperaAlAbrir(f, diario)) {
        bdatos_io::close(f);
        return Falla(1);
      }
      // A creation that stopped between naming the book and tidying up.
      const std::string nuevo = name + ".new";
      const int fd = ::open(nuevo.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(nuevo.c_str());
        ::close(fd);
      }
      const int64_t len = bdatos_io::length(f);
      if (len >= 0 && len < int64_t{sizeof(Header)}) {
        bdatos_io::close(f);
        return Falla(3);
      }
      if (len < 0 || !bdatos_io::read_at(f, &h, sizeof h, 0)) {
        bdatos_io::close(f);
        return Falla(1);
      }
      BDatosHeader = h;
      if (h.VerHi != 1 || h.SizeReg != sizereg) {
        bdatos_io::close(f);
        return Falla(3);
      }
      LongFichero = len;
      const int64_t slots = (len - int64_t{sizeof(Header)}) / (sizereg + int64_t{sizeof(BTree)});
      SlotsFichero = static_cast<int32_t>(slots < INT32_MAX ? slots : INT32_MAX);
      break;
    }
  }
  handle_BDatos = f;
  RutaDiario = diario;
  Diario = -1;
  Pendiente = false;
  SueltaLectura();
  UltimaLeida = -2;
  rError = 0;
  return 0;
}

void BDatos::SalvaDatosUsuario(const void* datos) {
  if (rError) {
    Falla(5);
    return;
  }
  if (!Recupera()) {
    Falla(4);
    return;
  }
  Header h = BDatosHeader;
  std::memcpy(h.MyHeader.Other, datos, sizeof h.MyHeader.Other);
  bdatos_io::Change c;
  c.len_before = c.len_after = LongFichero;
  Cabecera(c, BDatosHeader, h);
  if (Cambia(c)) return;
  BDatosHeader = h;
}

// The file is synced to disk before it is closed; a failed sync leaves
// error 4. The journal goes with the close unless it may still be needed.
void BDatos::CerrarReg() {
  if (rError) return;
  Recupera();
  const bool synced = bdatos_io::sync(handle_BDatos);
  if (!synced) Falla(4);
  if (Diario >= 0) {
    if (synced && !Pendiente) ::unlink(RutaDiario.c_str());
    ::close(Diario);
    Diario = -1;
  }
  bdatos_io::close(handle_BDatos);
  handle_BDatos = nullptr;
  for (bdatos_io::Buffer* b : {&Lectura, &Trozo, &Cuerpo, &Tramo, &Antes, &Despues})
    bdatos_io::drop(*b);
  SueltaLectura();
  rError = 1;
}

// ---------------------------------------------------- reading, rewriting

// Checks and reads the index entry of the record at `pos`.
int BDatos::Accede(int32_t pos, BTree* e) {
  if (rError) return Falla(5);
  if (pos < 0 || pos >= BDatosHeader.NRegistros) return Falla(4);
  if (!Recupera()) return Falla(4);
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
  const int64_t cabe = static_cast<int64_t>(bdatos_io::read_ahead) / hueco;
  const int64_t n = std::min<int64_t>(cabe, SlotsFichero - int64_t{k});
  if (n < 2 || !bdatos_io::reserve(Lectura, static_cast<size_t>(n * hueco))) return false;
  const int64_t got =
      bdatos_io::read_upto(handle_BDatos, Lectura.p, static_cast<size_t>(n * hueco), Slot(k));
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
    if (e[0] == kVivo && ka < LecturaAreas) {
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
  if (e.code != kVivo || e.pos < 0 || e.pos >= Limite()) return Falla(4);
  const auto s = static_cast<size_t>(BDatosHeader.SizeReg);
  if (EnLectura(e.pos))
    std::memcpy(dato, Lectura.p + (e.pos - LecturaDesde) * hueco + sizeof e, s);
  else if (!bdatos_io::read_at(handle_BDatos, dato, s, Area(e.pos)))
    return Falla(4);
  return 0;
}

int BDatos::EscribeReg(const void* dato, int32_t pos) {
  BTree e;
  if (Accede(pos, &e)) return 1;
  const auto s = static_cast<size_t>(BDatosHeader.SizeReg);
  if (!bdatos_io::reserve(Antes, s) || !bdatos_io::read_at(handle_BDatos, Antes.p, s, Area(e.pos)))
    return Falla(4);
  bdatos_io::Change c;
  c.len_before = c.len_after = LongFichero;
  c.regions.push_back(Zona(Area(e.pos), BDatosHeader.SizeReg, Antes.p, dato));
  return Cambia(c);
}

// ------------------------------------------------ insertion and deletion
//
// The entries that move are read in runs of whole slots and written back the
// same way, with the record bytes between them as they are. The header is
// part of the same change; the image takes the new counts once the change
// is made.

int BDatos::InsReg(const void* dato, int32_t pos, char ab) {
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
  const BTree nueva{kVivo, a};

  // Slots t .. N take the new entry and the entries of t .. N - 1; a new
  // slot N is written whole, entry and record together.
  const int32_t corrida = (crece ? N : N + 1) - t;
  const int64_t hueco = Hueco();
  const auto bytes = static_cast<size_t>(bdatos_io::run_bytes(hueco, corrida));
  const size_t s = static_cast<size_t>(BDatosHeader.SizeReg);
  const size_t e5 = sizeof(BTree);
  uint8_t* guarda = nullptr;
  if (bytes <= bdatos_io::keep_limit && bdatos_io::reserve(Tramo, bytes)) guarda = Tramo.p;
  if (!bdatos_io::reserve(Antes, e5 * static_cast<size_t>(corrida) + s + hueco) ||
      !bdatos_io::reserve(Despues, e5 * static_cast<size_t>(corrida + 1) + hueco))
    return Falla(4);
  uint8_t* viejas = Antes.p;
  if (!bdatos_io::read_entries(handle_BDatos, Slot(t), hueco, corrida, viejas, Trozo, guarda))
    return Falla(4);
  uint8_t* nuevas = Despues.p;
  if (corrida > 0) {
    std::memcpy(nuevas, &nueva, e5);
    std::memcpy(nuevas + e5, viejas, e5 * static_cast<size_t>(corrida - 1));
  }

  Header h = BDatosHeader;
  h.NRegistros = N + 1;
  bdatos_io::Change c;
  c.len_before = LongFichero;
  c.len_after = LongFichero;
  if (corrida > 0) {
    bdatos_io::Region r = Zona(Slot(t), corrida, viejas, nuevas);
    r.stride = hueco;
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
        !bdatos_io::read_at(handle_BDatos, antes_area, static_cast<size_t>(viejos), Slot(N)))
      return Falla(4);
    c.regions.push_back(Zona(Slot(N), hueco, antes_area, ranura));
  } else {
    if (!bdatos_io::read_at(handle_BDatos, antes_area, s, Area(a))) return Falla(4);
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
  if (rError) return Falla(5);
  if (!Recupera()) return Falla(4);
  if (!CuentasSanas()) return Falla(4);
  const int32_t N = BDatosHeader.NRegistros;
  if (pos < 0 || pos > N - 1) return Falla(4);

  // Slots pos .. N - 1 take the entries of pos + 1 .. N - 1 and then the
  // deleted one, marked free.
  const int32_t corrida = N - pos;
  const int64_t hueco = Hueco();
  const auto bytes = static_cast<size_t>(bdatos_io::run_bytes(hueco, corrida));
  const size_t e5 = sizeof(BTree);
  uint8_t* guarda = nullptr;
  if (bytes <= bdatos_io::keep_limit && bdatos_io::reserve(Tramo, bytes)) guarda = Tramo.p;
  if (!bdatos_io::reserve(Antes, e5 * static_cast<size_t>(corrida)) ||
      !bdatos_io::reserve(Despues, e5 * static_cast<size_t>(corrida)))
    return Falla(4);
  uint8_t* viejas = Antes.p;
  uint8_t* nuevas = Despues.p;
  if (!bdatos_io::read_entries(handle_BDatos, Slot(pos), hueco, corrida, viejas, Trozo, guarda))
    return Falla(4);
  std::memcpy(nuevas, viejas + e5, e5 * static_cast<size_t>(corrida - 1));
  BTree borrado;
  std::memcpy(&borrado, viejas, e5);
  borrado.code = kLibre;
  std::memcpy(nuevas + e5 * static_cast<size_t>(corrida - 1), &borrado, e5);

  Header h = BDatosHeader;
  h.NRegistros = N - 1;
  bdatos_io::Change c;
  c.len_before = c.len_after = LongFichero;
  bdatos_io::Region r = Zona(Slot(pos), corrida, viejas, nuevas);
  r.stride = hueco;
  r.whole = guarda;
  r.patch_whole = guarda != nullptr;
  c.regions.push_back(r);
  Cabecera(c, BDatosHeader, h);
  if (Cambia(c)) return 1;
  NRegActual = N - 2;
  BDatosHeader = h;
  return 0;
}

// ------------------------------------------------------------ compaction
//
// For each slot a from the top down to the live count, the entry that names
// area a takes the area that slot a's entry names, and the record moves
// there with it. The entry naming area a is searched for from slot a
// downwards; each entry is read at most once. The moves are all planned,
// and their result worked out in memory, before anything is written; the
// entries and areas they leave changed are then one change, and the file is
// cut last.

namespace {
struct Paso {
  int32_t a;  // the area handed over
  int32_t r;  // the slot whose entry named it
  int32_t f;  // the area that entry takes instead
};
}  // namespace

int BDatos::ShortReg() {
  if (rError) return Falla(5);
  if (!Recupera()) return Falla(4);
  const int32_t N = BDatosHeader.NRegistros;
  const int32_t T = BDatosHeader.NRegTotal;
  if (T <= N) return 0;
  if (!CuentasSanas()) return Falla(4);

  const auto t = static_cast<size_t>(T);
  const auto s = static_cast<size_t>(BDatosHeader.SizeReg);
  void* buf = bdatos_io::alloc(s);
  auto* idx = static_cast<BTree*>(bdatos_io::alloc(sizeof(BTree) * t));
  // dueno[a]: 1 + the slot whose entry names area a, among the entries read.
  auto* dueno = static_cast<int32_t*>(bdatos_io::alloc(sizeof(int32_t) * t));
  auto* plan = static_cast<Paso*>(bdatos_io::alloc(sizeof(Paso) * static_cast<size_t>(T - N)));
  // Per slot, 1 + its place among the entries changed; per area, 1 + its
  // place among the areas written.
  auto* entrada = static_cast<int32_t*>(bdatos_io::alloc(sizeof(int32_t) * t));
  auto* escrita = static_cast<int32_t*>(bdatos_io::alloc(sizeof(int32_t) * t));
  auto termina = [&](int r) {
    for (void* p :
         {buf, static_cast<void*>(idx), static_cast<void*>(dueno), static_cast<void*>(plan),
          static_cast<void*>(entrada), static_cast<void*>(escrita)})
      bdatos_io::release(p);
    Recorta();
    return r;
  };
  if (!buf || !idx || !dueno || !plan || !entrada || !escrita) return termina(Falla(7));

  // Entries leidos .. T - 1 have been read: downwards, in runs of slots
  // that grow from a few to a chunk.
  int32_t leidos = T;
  int64_t bloque = 8;
  const int64_t mayor =
      std::max<int64_t>(8, static_cast<int64_t>(bdatos_io::chunk_bytes) / Hueco());
  auto lee = [&] {
    const auto desde = static_cast<int32_t>(std::max<int64_t>(0, leidos - bloque));
    bloque = std::min(bloque * 2, mayor);
    if (!bdatos_io::read_entries(handle_BDatos, Slot(desde), Hueco(), leidos - desde,
                                 reinterpret_cast<uint8_t*>(&idx[desde]), Trozo))
      return false;
    for (int32_t k = leidos - 1; k >= desde; --k) {
      const int32_t p = idx[k].pos;
      if (p < 0 || p >= T || dueno[p] != 0) return false;  // not a permutation
      dueno[p] = k + 1;
    }
    leidos = desde;
    return true;
  };
  size_t pasos = 0;
  std::vector<int32_t> ranuras;  // the slots changed, in order of first change
  std::vector<BTree> originales;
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
    if (!entrada[r]) {
      ranuras.push_back(r);
      originales.push_back(idx[r]);
      entrada[r] = static_cast<int32_t>(ranuras.size());
    }
    idx[r].pos = f;
    dueno[f] = r + 1;
  }

  // The records in the order the moves write them: each area written keeps
  // its old bytes and its new ones in `Tramo`, two records per area. The old
  // ones are read in spans; the moved ones come from the top slots, read
  // downwards a chunk at a time, or from an area an earlier move wrote.
  std::vector<int32_t> areas;   // in order of their first write
  std::vector<size_t> primero;  // the move that first writes each
  for (size_t k = 0; k < pasos; ++k) {
    const int32_t f = plan[k].f;
    if (escrita[f]) continue;
    areas.push_back(f);
    primero.push_back(k);
    escrita[f] = static_cast<int32_t>(areas.size());
  }
  if (!bdatos_io::reserve(Tramo, 2 * s * areas.size() + 1)) return termina(Falla(7));
  {
    std::vector<bdatos_io::Region> viejos(areas.size());
    for (size_t k = 0; k < areas.size(); ++k)
      viejos[k] = Zona(Area(areas[k]), static_cast<int64_t>(s), nullptr, Tramo.p + 2 * s * k);
    if (!bdatos_io::read_spans(handle_BDatos, viejos, Cuerpo)) return termina(Falla(4));
  }
  const int64_t hueco = Hueco();
  const int64_t ventana =
      std::max<int64_t>(1, static_cast<int64_t>(bdatos_io::chunk_bytes) / hueco);
  bdatos_io::Buffer arriba;  // slots [w0, w1) of the top
  int32_t w0 = T, w1 = T;
  for (size_t k = 0; k < pasos; ++k) {
    const Paso& p = plan[k];
    const int32_t e = escrita[p.a];
    if (e && primero[static_cast<size_t>(e - 1)] < k) {
      std::memcpy(buf, Tramo.p + (2 * static_cast<size_t>(e - 1) + 1) * s, s);
    } else {
      if (p.a < w0 || p.a >= w1) {
        w1 = p.a + 1;
        w0 = static_cast<int32_t>(std::max<int64_t>(N, w1 - ventana));
        const auto bytes = static_cast<size_t>((w1 - w0) * hueco);
        if (!bdatos_io::reserve(arriba, bytes) ||
            !bdatos_io::read_at(handle_BDatos, arriba.p, bytes, Slot(w0))) {
          bdatos_io::drop(arriba);
          return termina(Falla(4));
        }
      }
      std::memcpy(buf, arriba.p + (p.a - w0) * hueco + int64_t{sizeof(BTree)}, s);
    }
    std::memcpy(Tramo.p + (2 * static_cast<size_t>(escrita[p.f] - 1) + 1) * s, buf, s);
  }
  bdatos_io::drop(arriba);

  Header h = BDatosHeader;
  h.NRegTotal = N;
  bdatos_io::Change c;
  c.len_before = LongFichero;
  c.len_after = Slot(N);
  c.regions.reserve(ranuras.size() + areas.size() + 1);
  for (size_t k = 0; k < ranuras.size(); ++k)
    c.regions.push_back(Zona(Slot(ranuras[k]), sizeof(BTree), &originales[k], &idx[ranuras[k]]));
  for (size_t k = 0; k < areas.size(); ++k)
    c.regions.push_back(Zona(Area(areas[k]), static_cast<int64_t>(s), Tramo.p + 2 * s * k,
                             Tramo.p + (2 * k + 1) * s));
  Cabecera(c, BDatosHeader, h);
  if (Cambia(c)) return termina(1);

  NRegActual = N - 1;
  BDatosHeader = h;
  // The journal finishes a cut that does not reach the disk, so its sync
  // is not waited for.
  if (bdatos_io::cut(handle_BDatos, Slot(N))) {
    if (bdatos_io::sync_changes) bdatos_io::sync_data(handle_BDatos);
    SlotsFichero = N;
    LongFichero = Slot(N);
  } else {
    Falla(8);  // consistent, only longer than needed
    const int64_t len = bdatos_io::length(handle_BDatos);
    if (len >= 0) {
      LongFichero = len;
      SlotsFichero = static_cast<int32_t>(
          std::min<int64_t>((len - int64_t{sizeof(Header)}) / Hueco(), SlotsFichero));
    }
  }
  return termina(0);
}

// --------------------------------------------------------------- sorting
//
// A sort reads the book through a read-only mapping of the file, holds the
// live entries in memory and exchanges them there, and writes the entries
// it changed as one change at the end. A book larger than
// bdatos_io::sort_copy_limit, or one that cannot be mapped, is sorted on the
// file itself: each comparison reads its record and each exchange writes its
// two entries, under a journal of every entry the sort may move. Both take
// the same steps and leave the same result.

namespace {
// Where a sort jumps when reading the mapping fails (the file cut short or
// unreadable under it).
sigjmp_buf* salto_bus = nullptr;
void AlBus(int) {
  if (salto_bus) siglongjmp(*salto_bus, 1);
}
}  // namespace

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
  if (propios) {
    bdatos_io::release(A);
    bdatos_io::release(B);
    A = B = nullptr;
  }
  return r;
}

// The sort on the mapped book; -1 when the book cannot be mapped or its
// entries held in memory.
int BDatos::OrdenaEnVista(int (*fcmp)(const void*, const void*), int32_t izquierda,
                          int32_t derecha) {
  const int32_t n = Limite();
  const int32_t registros = BDatosHeader.NRegistros;  // packed: copied, never bound
  const int32_t vivas = std::min(n, registros);
  if (n <= 0 || vivas <= 0) return -1;
  const auto bytes = static_cast<size_t>(Slot(n));
  if (bytes > bdatos_io::sort_copy_limit) return -1;
  Indice = static_cast<BTree*>(bdatos_io::alloc(sizeof(BTree) * static_cast<size_t>(vivas)));
  if (!Indice) return -1;
  Vista = bdatos_io::map(handle_BDatos, bytes);
  if (!Vista) {
    bdatos_io::release(Indice);
    Indice = nullptr;
    return -1;
  }
  SlotsVista = n;
  IndiceN = vivas;
  const int64_t hueco = Hueco();

  struct sigaction viejo, nuevo;
  std::memset(&nuevo, 0, sizeof nuevo);
  nuevo.sa_handler = AlBus;
  sigemptyset(&nuevo.sa_mask);
  sigaction(SIGBUS, &nuevo, &viejo);
  sigjmp_buf salto;
  volatile int r = 0;
  volatile bool roto = false;
  if (sigsetjmp(salto, 1) == 0) {
    salto_bus = &salto;
    for (int32_t k = 0; k < vivas; ++k) std::memcpy(&Indice[k], Vista + Slot(k), sizeof(BTree));
    r = OrdenaTramo(fcmp, izquierda, derecha);
  } else {
    roto = true;
  }
  salto_bus = nullptr;
  sigaction(SIGBUS, &viejo, nullptr);

  int resultado = r;
  if (roto) {
    resultado = Falla(4);
  } else {
    // The run of slots from the first entry changed to the last.
    int32_t desde = vivas, hasta = -1;
    for (int32_t k = 0; k < vivas; ++k) {
      if (std::memcmp(&Indice[k], Vista + Slot(k), sizeof(BTree)) == 0) continue;
      desde = std::min(desde, k);
      hasta = k;
    }
    if (hasta >= desde) {
      const int32_t m = hasta - desde + 1;
      if (!bdatos_io::reserve(Antes, sizeof(BTree) * static_cast<size_t>(m))) {
        resultado = Falla(7);
      } else {
        for (int32_t k = 0; k < m; ++k)
          std::memcpy(Antes.p + k * sizeof(BTree), Vista + Slot(desde + k), sizeof(BTree));
        bdatos_io::Change c;
        c.len_before = c.len_after = LongFichero;
        bdatos_io::Region reg = Zona(Slot(desde), m, Antes.p, &Indice[desde]);
        reg.stride = hueco;
        reg.whole = Vista + Slot(desde);
        c.regions.push_back(reg);
        if (Cambia(c)) resultado = 1;
      }
    }
  }
  bdatos_io::unmap(Vista, bytes);
  Vista = nullptr;
  bdatos_io::release(Indice);
  Indice = nullptr;
  IndiceN = SlotsVista = 0;
  return resultado;
}

// The sort on the file, each exchange written as it is made, under a journal
// of the entries of every slot it may exchange.
int BDatos::OrdenaEnFichero(int (*fcmp)(const void*, const void*), int32_t izquierda,
                            int32_t derecha) {
  const int32_t desde = std::max(izquierda, 0);
  const int32_t hasta = std::min({derecha, BDatosHeader.NRegistros - 1, Limite() - 1});
  if (hasta <= desde) return OrdenaTramo(fcmp, izquierda, derecha);  // nothing to exchange
  const int32_t m = hasta - desde + 1;
  const int64_t hueco = Hueco();
  if (!bdatos_io::reserve(Antes, sizeof(BTree) * static_cast<size_t>(m))) return Falla(7);
  if (!bdatos_io::read_entries(handle_BDatos, Slot(desde), hueco, m, Antes.p, Trozo))
    return Falla(4);
  bdatos_io::Change c;
  c.len_before = c.len_after = LongFichero;
  bdatos_io::Region reg = Zona(Slot(desde), m, Antes.p, Antes.p);
  reg.stride = hueco;
  c.regions.push_back(reg);
  const bool diario = bdatos_io::journal_changes;
  if (diario && (!AbreDiario() || !bdatos_io::journal_write(Diario, c, Cuerpo, false)))
    return Falla(4);

  FalloEscritura = false;
  int r = OrdenaTramo(fcmp, izquierda, derecha);
  if (FalloEscritura || (bdatos_io::sync_changes && !bdatos_io::sync_data(handle_BDatos))) {
    Pendiente = !bdatos_io::change_undo(handle_BDatos, c, Trozo) ||
                (bdatos_io::sync_changes && !bdatos_io::sync_data(handle_BDatos));
    return Falla(4);
  }
  // Done once the journal no longer counts.
  if (diario && !bdatos_io::journal_clear(Diario)) {
    Pendiente = !bdatos_io::change_undo(handle_BDatos, c, Trozo) ||
                (bdatos_io::sync_changes && !bdatos_io::sync_data(handle_BDatos));
    return Falla(4);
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
  if (e->code != kVivo || e->pos < 0 || e->pos >= SlotsVista) {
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
