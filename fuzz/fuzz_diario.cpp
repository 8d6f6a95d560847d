// A sound book opened beside arbitrary journal bytes: raw bytes, the real
// journal of a change to the book (beside the book before or after the
// change) with bytes changed, cut off or added, or a journal put together
// from the input, its hashes right or wrong and its regions anywhere. The
// journal is read here as its format describes it, independently of the
// library: only a whole, valid journal whose regions the book holds is
// replayed, and then the book must hold exactly what the replay gives;
// anything else must leave the book's bytes as they were.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "bdatos/bdatos_journal.h"
#include "dos/archivo.h"
#include "hallazgo.h"
#include "libros/construye.h"
#include "libros/lector.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kTamanos[] = {38, 69, 1516};
// The farthest a length or an offset drawn from the input goes.
constexpr uint32_t kLejos = 1 << 18;
// The longest book whose bytes are compared after a replay.
constexpr int64_t kGrande = 16 << 20;

int SinSync(int) { return 0; }

std::string g_carpeta, g_libro, g_diario;

void Prepara() {
  if (!g_carpeta.empty()) return;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string plantilla = std::string(base) + "/fuzz_diario.XXXXXX";
  std::vector<char> buf(plantilla.begin(), plantilla.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) Hallazgo("no temporary folder");
  g_carpeta = buf.data();
  g_libro = g_carpeta + "/libro.dat";
  g_diario = g_libro + ".jrn";
  dos::calls.fsync = SinSync;
  dos::calls.fdatasync = SinSync;
}

Bytes Lee(const std::string& path) { return libro::LeeFichero(path); }

void Escribe(const std::string& path, const Bytes& b) {
  if (!libro::EscribeFichero(path, b.data(), b.size())) Hallazgo("cannot write a file");
}

bool Existe(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// ------------------------------------------------------ the format

constexpr char kFirma[8] = {'B', 'D', 'a', 't', 'J', 'r', 'n', '1'};
constexpr size_t kCabeza = 64;
constexpr size_t kCabezaZona = 24;
constexpr int64_t kEntrada = 5;
constexpr int64_t kMax = INT32_MAX;

uint64_t Hash(const uint8_t* p, size_t n) {
  diario::Hasher h;
  diario::hash_start(h);
  diario::hash_add(h, p, n);
  return diario::hash_end(h);
}

template <typename T>
T Toma(const Bytes& b, size_t off) {
  T v;
  std::memcpy(&v, b.data() + off, sizeof v);
  return v;
}

template <typename T>
void Pone(Bytes& b, size_t off, T v) {
  std::memcpy(b.data() + off, &v, sizeof v);
}

struct Zona {
  int64_t off, stride;
  int32_t n, guardadas;
  size_t datos;  // offset of its old bytes in the journal
};

struct Diario {
  int64_t antes, despues;
  bool completo;
  uint64_t hash_despues;
  std::vector<Zona> zonas;
};

int64_t Unidad(const Zona& z) { return z.stride == 0 ? 1 : kEntrada; }

int64_t Corrida(int64_t stride, int64_t n) { return n <= 0 ? 0 : (n - 1) * stride + kEntrada; }

// Units of `z` wholly below `len`.
int64_t Debajo(const Zona& z, int64_t len) {
  if (z.n <= 0) return 0;
  if (z.stride == 0) return std::clamp<int64_t>(len - z.off, 0, z.n);
  if (len < z.off + kEntrada) return 0;
  return std::min<int64_t>(z.n, (len - z.off - kEntrada) / z.stride + 1);
}

// The journal's header and regions, when it is whole and valid.
bool Lee(const Bytes& j, Diario* d) {
  if (j.size() < kCabeza || std::memcmp(j.data(), kFirma, sizeof kFirma) != 0) return false;
  if (Toma<uint64_t>(j, 56) != Hash(j.data(), 56)) return false;
  const auto cuerpo = Toma<uint64_t>(j, 32);
  if (cuerpo > j.size() - kCabeza) return false;
  if (Toma<uint64_t>(j, 40) != Hash(j.data() + kCabeza, cuerpo)) return false;
  d->antes = Toma<int64_t>(j, 8);
  d->despues = Toma<int64_t>(j, 16);
  d->completo = Toma<uint32_t>(j, 28) & 1;
  d->hash_despues = Toma<uint64_t>(j, 48);
  if (d->antes < 0 || d->despues < 0 || d->antes > kMax || d->despues > kMax) return false;
  const int64_t tope = std::max(d->antes, d->despues);
  const uint32_t zonas = Toma<uint32_t>(j, 24);
  size_t p = kCabeza;
  const size_t fin = kCabeza + cuerpo;
  d->zonas.clear();
  for (uint32_t k = 0; k < zonas; ++k) {
    if (fin - p < kCabezaZona) return false;
    Zona z{Toma<int64_t>(j, p), Toma<int64_t>(j, p + 8), Toma<int32_t>(j, p + 16),
           Toma<int32_t>(j, p + 20), p + kCabezaZona};
    p += kCabezaZona;
    if (z.off < 0 || z.n < 0 || (z.stride != 0 && (z.stride < kEntrada || z.stride > kMax)) ||
        z.guardadas < 0 || z.guardadas > z.n || z.guardadas != Debajo(z, d->antes) ||
        z.off + (z.stride ? Corrida(z.stride, z.n) : z.n) > tope)
      return false;
    const auto n = static_cast<size_t>(z.guardadas * Unidad(z));
    if (fin - p < n) return false;
    p += n;
    d->zonas.push_back(z);
  }
  return p == fin;
}

// Whether the book can have been left beside the journal: its length
// between the change's lengths, and the runs of entries whose old entries
// the journal keeps within it (the slots' bytes between them are the
// book's).
bool Cabe(const Diario& d, int64_t largo) {
  if (largo < std::min(d.antes, d.despues) || largo > std::max(d.antes, d.despues)) return false;
  for (const Zona& z : d.zonas)
    if (z.stride != 0 && z.off + Corrida(z.stride, Debajo(z, d.antes)) > largo) return false;
  return true;
}

// Whether two regions touch the same bytes (the replay's order between
// them is its own).
bool Solapan(const Diario& d) {
  std::vector<std::pair<int64_t, int64_t>> v;
  for (const Zona& z : d.zonas) {
    if (z.n == 0) continue;
    if (z.stride == 0 || z.n == 1) {
      v.push_back({z.off, z.off + (z.stride == 0 ? z.n : kEntrada)});
    } else {
      if (z.stride < kEntrada) return true;
      for (int32_t k = 0; k < z.n; ++k)
        v.push_back({z.off + k * z.stride, z.off + k * z.stride + 5});
    }
    if (v.size() > 4096) return true;  // not worth checking
  }
  std::sort(v.begin(), v.end());
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i].first < v[i - 1].second) return true;
  return false;
}

// The book after the replay of `d`: the change finished (the book cut to
// its new length) when it holds what the change leaves, else undone.
Bytes Repite(const Bytes& f, const Bytes& j, const Diario& d) {
  const auto largo = static_cast<int64_t>(f.size());
  if (d.completo && largo >= d.despues) {
    diario::Hasher h;
    diario::hash_start(h);
    for (const Zona& z : d.zonas) {
      const int64_t u = Debajo(z, d.despues);
      for (int64_t k = 0; k < u; ++k) {
        const int64_t at = z.stride == 0 ? z.off + k : z.off + k * z.stride;
        diario::hash_add(h, f.data() + at, static_cast<size_t>(z.stride == 0 ? 1 : 5));
      }
    }
    if (diario::hash_end(h) == d.hash_despues) return Bytes(f.begin(), f.begin() + d.despues);
  }
  Bytes b = f;
  for (const Zona& z : d.zonas) {
    for (int64_t k = 0; k < z.guardadas; ++k) {
      const int64_t at = z.stride == 0 ? z.off + k : z.off + k * z.stride;
      const int64_t n = Unidad(z);
      if (static_cast<int64_t>(b.size()) < at + n) b.resize(static_cast<size_t>(at + n), 0);
      std::memcpy(b.data() + at, j.data() + z.datos + k * n, static_cast<size_t>(n));
    }
  }
  b.resize(static_cast<size_t>(d.antes), 0);
  return b;
}

// Recomputes the body's and the header's hashes of a journal of at least a
// header, its body length kept (cut to what there is).
void Sella(Bytes& j) {
  if (j.size() < kCabeza) return;
  const uint64_t cuerpo = std::min<uint64_t>(Toma<uint64_t>(j, 32), j.size() - kCabeza);
  Pone<uint64_t>(j, 32, cuerpo);
  Pone<uint64_t>(j, 40, Hash(j.data() + kCabeza, cuerpo));
  Pone<uint64_t>(j, 56, Hash(j.data(), 56));
}

// ------------------------------------------------------ the inputs

Bytes Patron(int32_t S, int k) {
  Bytes r(static_cast<size_t>(S));
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(k * 13 + i);
  return r;
}

int Compara(const void* a, const void* b) { return std::memcmp(a, b, 1); }

// The real journal of one change to `libro`, and the book after it.
bool Cambio(const Bytes& antes, int32_t S, Entrada& in, Bytes* diario, Bytes* despues) {
  Escribe(g_libro, antes);
  ::unlink(g_diario.c_str());
  BDatos db;
  if (db.AbrirReg(g_libro.c_str(), S)) return false;
  const int32_t N = db.Registros();
  const int op = in.Byte() % 6;
  const int32_t pos = N > 0 ? in.Byte() % N : 0;
  int r = 1;
  switch (op) {
    case 0:
      r = db.InsReg(Patron(S, 99).data(), pos, static_cast<char>(in.Byte() & 1));
      break;
    case 1:
      r = N > 0 ? db.DelReg(pos) : 1;
      break;
    case 2:
      r = N > 0 ? db.EscribeReg(Patron(S, 77).data(), pos) : 1;
      break;
    case 3:
      r = db.SortReg(Compara);
      break;
    case 4:
      r = db.ShortReg();
      break;
    default: {
      Bytes otros(200, in.Byte());
      db.SalvaDatosUsuario(otros.data());
      r = db.lError;
    }
  }
  *diario = Lee(g_diario);
  *despues = Lee(g_libro);
  db.CerrarReg();
  return r == 0 && !diario->empty();
}

// A journal put together from the input: its lengths, its regions (bytes
// or runs of entries with the book's stride or another), old bytes from the
// input; sealed.
Bytes Compuesto(const Bytes& f, int32_t S, Entrada& in) {
  const auto largo = static_cast<int64_t>(f.size());
  auto longitud = [&] {
    const uint8_t k = in.Byte();
    return k < 128 ? largo + (k - 64) : static_cast<int64_t>(in.Numero(3) % kLejos);
  };
  const int64_t antes = longitud(), despues = longitud();
  const int zonas = in.Byte() % 5;
  Bytes j(kCabeza, 0);
  for (int k = 0; k < zonas; ++k) {
    const uint8_t tipo = in.Byte();
    const int64_t stride = tipo % 3 == 0 ? 0 : tipo % 3 == 1 ? S + 5 : 5 + in.Byte();
    const uint8_t donde = in.Byte();
    const int64_t off = donde < 200 ? static_cast<int64_t>(donde) * (stride ? stride : 1)
                                    : static_cast<int64_t>(in.Numero(3) % kLejos);
    const int32_t n = in.Byte() % 40;
    Zona z{off, stride, n, 0, 0};
    z.guardadas = static_cast<int32_t>(Debajo(z, antes));
    if (in.Byte() == 0xFF) z.guardadas = static_cast<int32_t>(in.Byte()) % (n + 1);
    const size_t p = j.size();
    j.resize(p + kCabezaZona);
    Pone<int64_t>(j, p, z.off);
    Pone<int64_t>(j, p + 8, z.stride);
    Pone<int32_t>(j, p + 16, z.n);
    Pone<int32_t>(j, p + 20, z.guardadas);
    for (int64_t b = 0; b < z.guardadas * Unidad(z); ++b) j.push_back(in.Byte());
  }
  std::memcpy(j.data(), kFirma, sizeof kFirma);
  Pone<int64_t>(j, 8, antes);
  Pone<int64_t>(j, 16, despues);
  Pone<uint32_t>(j, 24, static_cast<uint32_t>(zonas));
  Pone<uint32_t>(j, 28, in.Byte() & 1);
  Pone<uint64_t>(j, 32, j.size() - kCabeza);
  Pone<uint64_t>(j, 48, in.Numero(4));
  Sella(j);
  return j;
}

// Bytes changed, cut off or added, as the input says; then, maybe, sealed
// again.
void Estropea(Bytes& j, Entrada& in) {
  const int cambios = in.Byte() % 8;
  for (int k = 0; k < cambios && !j.empty(); ++k) {
    const int tipo = in.Byte() % 4;
    const size_t at = in.Numero(2) % j.size();
    if (tipo == 0)
      j[at] ^= static_cast<uint8_t>(in.Byte() | 1);
    else if (tipo == 1)
      j.resize(at);
    else if (tipo == 2)
      j.push_back(in.Byte());
    else if (j.size() >= kCabeza)
      // A field of the header: the lengths, the region count, the flags, the body's length.
      Pone<uint32_t>(j, 8 + 4 * (at % 8), in.Numero(3) % kLejos);
  }
  if (in.Byte() & 1) Sella(j);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Prepara();
  Entrada in{data, size};
  const int32_t S = kTamanos[in.Byte() % 3];
  const int32_t vivos = in.Byte() % 12, libres = in.Byte() % 4;
  const uint8_t modo = in.Byte();
  const Bytes sano = libro::Construye(S, vivos, libres, [&](int32_t k, uint8_t* r) {
    const Bytes p = Patron(S, k);
    std::memcpy(r, p.data(), p.size());
  });

  Bytes junto = sano, diario;
  switch (modo % 3) {
    case 0:
      diario.assign(in.p, in.p + std::min<size_t>(in.n, 1 << 16));
      break;
    case 1: {
      Bytes despues;
      if (!Cambio(sano, S, in, &diario, &despues)) return 0;
      if (modo & 4) junto = despues;
      if (!libro::Examina(junto, S).sana) Hallazgo("a change left an unsound book");
      Estropea(diario, in);
      break;
    }
    default:
      diario = Compuesto(sano, S, in);
      Estropea(diario, in);
  }

  Escribe(g_libro, junto);
  Escribe(g_diario, diario);
  Diario d;
  const bool valido = Lee(diario, &d);
  const bool cabe = valido && Cabe(d, static_cast<int64_t>(junto.size()));
  BDatos db;
  const int r = db.AbrirReg(g_libro.c_str(), S);
  if (!cabe) {
    COMPRUEBA(r == 0);
    COMPRUEBA(Lee(g_libro) == junto);
    COMPRUEBA(!Existe(g_diario));
  } else if (std::max(d.antes, d.despues) > kGrande) {
    // A journal that gives the book a length this large (its bytes changed
    // and sealed again): only the length is checked.
    struct stat st;
    COMPRUEBA(::stat(g_libro.c_str(), &st) == 0);
    COMPRUEBA(st.st_size == d.antes || st.st_size == d.despues);
  } else if (!Solapan(d)) {
    COMPRUEBA(Lee(g_libro) == Repite(junto, diario, d));
    if (r == 0) COMPRUEBA(!Existe(g_diario));
  }
  db.CerrarReg();
  ::unlink(g_diario.c_str());
  ::unlink(g_libro.c_str());
  return 0;
}
