// BDatos on arbitrary file bytes, at the three books' record sizes, then an
// operation sequence decoded from the rest of the input. While the file is
// sound, every operation is checked against a model of the records: its
// result, the counts, the file's invariants and every record's bytes.
#include <fcntl.h>
#include <stdlib.h>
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
#include "dos/archivo.h"
#include "hallazgo.h"
#include "libros/construye.h"
#include "libros/lector.h"

namespace {

using Registro = std::vector<uint8_t>;

constexpr int32_t kTamanos[] = {38, 69, 1516};

// Write faults: the countdown'th pwrite from now fails (0: none).
int g_falloEscritura = 0;
bool g_golpe = false;  // a fault struck during the operation
ssize_t PwriteConFallo(int fd, const void* buf, size_t n, off_t off) {
  if (g_falloEscritura > 0 && --g_falloEscritura == 0) {
    g_golpe = true;
    errno = ENOSPC;
    return -1;
  }
  return ::pwrite(fd, buf, n, off);
}
int SinSync(int) { return 0; }

// The options the book is opened with: the library's sizes, or, when an
// input asks, all of them shrunk, so that a small book takes the paths of a
// large one (sorted on the file, slots moved in short runs, no buffer kept,
// no read-ahead). Durability against a power cut is not under test here;
// the journal is.
BDatosOpciones g_opciones;
void PonMedidas(bool pequenas) {
  g_opciones = BDatosOpciones{};
  g_opciones.sync_changes = false;
  if (pequenas) {
    g_opciones.sort_copy_limit = 0;
    g_opciones.chunk_bytes = 1;
    g_opciones.keep_limit = 0;
    g_opciones.read_ahead = 0;
  }
}

std::string g_fichero;
int g_lector = -1;  // the file, open for reading by the checks

// The file's bytes through the checks' own descriptor.
std::vector<uint8_t> Contenido() {
  struct stat st;
  if (::fstat(g_lector, &st) != 0 || st.st_size <= 0) return {};
  std::vector<uint8_t> v(static_cast<size_t>(st.st_size));
  const ssize_t n = ::pread(g_lector, v.data(), v.size(), 0);
  v.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return v;
}

void Prepara() {
  if (!g_fichero.empty()) return;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string plantilla = std::string(base) + "/fuzz_bdatos.XXXXXX";
  std::vector<char> buf(plantilla.begin(), plantilla.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) Hallazgo("no temporary folder");
  g_fichero = std::string(buf.data()) + "/libro.dat";
  dos::calls.pwrite = PwriteConFallo;
  dos::calls.fsync = SinSync;
  dos::calls.fdatasync = SinSync;
}

// A record's bytes from one input byte: the byte, then its complement,
// then the byte again to the end.
Registro Patron(int32_t S, uint8_t k) {
  Registro r(static_cast<size_t>(S), k);
  r[1] = static_cast<uint8_t>(~k);
  r[static_cast<size_t>(S) - 1] = static_cast<uint8_t>(k * 7);
  return r;
}

// The order the sorts use: the first byte, then the second.
int Compara(const void* a, const void* b) {
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  if (x[0] != y[0]) return x[0] < y[0] ? -1 : 1;
  if (x[1] != y[1]) return x[1] < y[1] ? -1 : 1;
  return 0;
}
bool Menor(const Registro& a, const Registro& b) { return Compara(a.data(), b.data()) < 0; }

int32_t Posicion(uint8_t b, int32_t N) {
  switch (b) {
    case 0x7F:
      return INT32_MAX;
    case 0x80:
      return INT32_MIN;
    case 0x7E:
      return N;
    case 0x7D:
      return N - 1;
    default:
      return static_cast<int8_t>(b);
  }
}

struct Modelo {
  bool conocido = false;  // the file was sound and the model follows it
  std::vector<Registro> regs;
  int32_t T = 0;
  uint8_t otros[libro::kLargoOtros] = {};
};

// Reads the file; when it is sound, the model takes its records.
bool Sincroniza(Modelo& m, int32_t S) {
  const std::vector<uint8_t> f = Contenido();
  const libro::Estado e = libro::Examina(f, S);
  m.conocido = e.sana;
  if (!e.sana) return false;
  m.regs.clear();
  for (int32_t n = 0; n < e.N; ++n) m.regs.emplace_back(e.Registro(f, n), e.Registro(f, n) + S);
  m.T = e.T;
  std::memcpy(m.otros, &f[libro::kPosOtros], sizeof m.otros);
  return true;
}

// The file against the model: sound, the same counts, the same records.
void Coteja(const Modelo& m, BDatos& bd, int32_t S) {
  const std::vector<uint8_t> f = Contenido();
  const libro::Estado e = libro::Examina(f, S);
  if (!e.sana) Hallazgo(("the file is no longer sound: " + e.motivo).c_str());
  COMPRUEBA(e.N == static_cast<int32_t>(m.regs.size()));
  COMPRUEBA(e.T == m.T);
  COMPRUEBA(bd.Registros() == e.N);
  COMPRUEBA(bd.NRegTotal() == e.T);
  COMPRUEBA(std::memcmp(&f[libro::kPosOtros], m.otros, sizeof m.otros) == 0);
  for (int32_t n = 0; n < e.N; ++n)
    COMPRUEBA(std::memcmp(e.Registro(f, n), m.regs[static_cast<size_t>(n)].data(),
                          static_cast<size_t>(S)) == 0);
}

std::vector<uint8_t> FicheroInicial(Entrada& in, int32_t S, uint8_t modo) {
  if (modo & 4) {
    // A sound file built from a few bytes: live and free records, areas
    // handed out shuffled.
    const int32_t vivos = in.Byte() % 24, libres = in.Byte() % 6;
    uint32_t semilla = in.Byte() * 2654435761u + 1;
    std::vector<int32_t> orden(static_cast<size_t>(vivos + libres));
    for (size_t k = 0; k < orden.size(); ++k) orden[k] = static_cast<int32_t>(k);
    for (size_t k = orden.size(); k > 1; --k) {
      semilla = semilla * 1103515245u + 12345u;
      std::swap(orden[k - 1], orden[(semilla >> 8) % k]);
    }
    const uint8_t base = in.Byte();
    return libro::Construye(
        S, vivos, libres,
        [&](int32_t n, uint8_t* r) {
          const Registro p = Patron(S, static_cast<uint8_t>(base + n * 7));
          std::memcpy(r, p.data(), p.size());
        },
        orden);
  }
  size_t largo = in.Byte();
  largo |= size_t{in.Byte()} << 8;
  largo = std::min(largo, in.n);
  std::vector<uint8_t> f(in.p, in.p + largo);
  in.p += largo, in.n -= largo;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Prepara();
  Entrada in{data, size};
  const uint8_t modo = in.Byte();
  const int32_t S = kTamanos[modo % 3];
  PonMedidas((modo & 0x10) != 0);
  const std::vector<uint8_t> inicial = FicheroInicial(in, S, modo);
  ::unlink(g_fichero.c_str());
  ::unlink((g_fichero + ".jrn").c_str());  // a journal an earlier input left
  if (!(modo & 8) && !libro::EscribeFichero(g_fichero, inicial.data(), inicial.size()))
    Hallazgo("cannot write the file");
  g_falloEscritura = 0;

  Modelo m;
  BDatos bd;
  const bool abierto = bd.AbrirReg(g_fichero.c_str(), S, g_opciones) == 0;
  if (g_lector >= 0) ::close(g_lector);
  g_lector = ::open(g_fichero.c_str(), O_RDONLY | O_CLOEXEC);
  if (!abierto) {
    // Refused: only a header of another size or version, or a header cut
    // short, may be refused, and the file stays as it was.
    const libro::Estado e = libro::Examina(inicial, S);
    COMPRUEBA(!e.sana);
    COMPRUEBA(libro::LeeFichero(g_fichero) == inicial);
    return 0;
  }
  Sincroniza(m, S);

  for (int ops = 0; !in.Fin() && ops < 48; ++ops) {
    const uint8_t op = in.Byte();
    const bool conocido = m.conocido;
    const int32_t N = static_cast<int32_t>(m.regs.size());
    bool esperado = true;  // the model can say what the file holds afterwards
    g_golpe = false;
    if (op & 0x80) g_falloEscritura = 1 + in.Byte() % 8;
    switch (op % 10) {
      case 0: {  // LeeReg
        const int32_t pos = Posicion(in.Byte(), N);
        Registro r(static_cast<size_t>(S));
        const int res = bd.LeeReg(r.data(), pos);
        if (conocido) {
          const bool dentro = pos >= 0 && pos < N;
          COMPRUEBA(res == (dentro ? 0 : 1));
          if (dentro) COMPRUEBA(r == m.regs[static_cast<size_t>(pos)]);
          if (!dentro) COMPRUEBA(bd.lError == 4);
        }
        break;
      }
      case 1: {  // EscribeReg
        const int32_t pos = Posicion(in.Byte(), N);
        const Registro r = Patron(S, in.Byte());
        const int res = bd.EscribeReg(r.data(), pos);
        if (conocido && !g_golpe) {
          const bool dentro = pos >= 0 && pos < N;
          COMPRUEBA(res == (dentro ? 0 : 1));
          if (dentro) m.regs[static_cast<size_t>(pos)] = r;
        }
        break;
      }
      case 2: {  // InsReg
        const uint8_t b = in.Byte();
        const int32_t pos = Posicion(in.Byte(), N);
        const char ab = static_cast<char>(b & 1);
        const Registro r = Patron(S, b);
        const int res = bd.InsReg(r.data(), pos, ab);
        if (conocido && !g_golpe) {
          const int32_t p = (ab && pos == N - 1) ? N : pos;  // after the last one: appended
          const bool dentro = p >= 0 && p <= N;
          COMPRUEBA(res == (dentro ? 0 : 1));
          if (dentro) {
            const int32_t t = N == 0 ? 0 : (p + ab < N ? p + ab : p);
            COMPRUEBA(bd.RegActual() == t);
            m.regs.insert(m.regs.begin() + t, r);
            if (m.T == N) ++m.T;
          } else {
            COMPRUEBA(bd.lError == 4);
          }
        }
        break;
      }
      case 3: {  // DelReg
        const int32_t pos = Posicion(in.Byte(), N);
        const int res = bd.DelReg(pos);
        if (conocido && !g_golpe) {
          const bool dentro = pos >= 0 && pos < N;
          COMPRUEBA(res == (dentro ? 0 : 1));
          if (dentro) {
            COMPRUEBA(bd.RegActual() == N - 2);
            m.regs.erase(m.regs.begin() + pos);
          }
        }
        break;
      }
      case 4: {  // ShortReg
        const int res = bd.ShortReg();
        if (conocido && !g_golpe) {
          COMPRUEBA(res == 0);
          m.T = N;
        }
        break;
      }
      case 5: {  // SortReg
        const int res = bd.SortReg(Compara);
        if (conocido && !g_golpe) {
          COMPRUEBA(res == (N < 2 ? 1 : 0));
          esperado = false;
          std::vector<Registro> antes = m.regs;
          if (!Sincroniza(m, S)) Hallazgo("a sort left the file unsound");
          COMPRUEBA(std::is_sorted(m.regs.begin(), m.regs.end(), Menor));
          std::sort(antes.begin(), antes.end());
          std::vector<Registro> despues = m.regs;
          std::sort(despues.begin(), despues.end());
          COMPRUEBA(antes == despues);
        }
        break;
      }
      case 6: {  // SortRegi on a range
        const int32_t l = Posicion(in.Byte(), N), r = Posicion(in.Byte(), N);
        // Its result is judged by the records it leaves.
        static_cast<void>(bd.SortRegi(Compara, l, r));
        if (conocido && !g_golpe) {
          esperado = false;
          std::vector<Registro> antes = m.regs;
          if (!Sincroniza(m, S)) Hallazgo("a sort left the file unsound");
          if (l >= 0 && l < r && r < N) {
            COMPRUEBA(std::is_sorted(m.regs.begin() + l, m.regs.begin() + r + 1, Menor));
            COMPRUEBA(std::equal(m.regs.begin(), m.regs.begin() + l, antes.begin()));
            COMPRUEBA(std::equal(m.regs.begin() + r + 1, m.regs.end(), antes.begin() + r + 1));
          }
          std::sort(antes.begin(), antes.end());
          std::vector<Registro> despues = m.regs;
          std::sort(despues.begin(), despues.end());
          COMPRUEBA(antes == despues);
        }
        break;
      }
      case 7: {  // closed and opened again
        bd.CerrarReg();
        g_falloEscritura = 0;
        if (bd.AbrirReg(g_fichero.c_str(), S, g_opciones) != 0) {
          COMPRUEBA(!conocido);
          return 0;
        }
        break;
      }
      case 8: {  // SalvaDatosUsuario
        uint8_t otros[libro::kLargoOtros];
        const uint8_t b = in.Byte();
        for (int i = 0; i < libro::kLargoOtros; ++i) otros[i] = static_cast<uint8_t>(b + i);
        bd.SalvaDatosUsuario(otros);
        if (conocido && !g_golpe) std::memcpy(m.otros, otros, sizeof otros);
        break;
      }
      case 9: {  // LeeReg past the end: always refused
        Registro r(static_cast<size_t>(S));
        COMPRUEBA(bd.LeeReg(r.data(), bd.Registros()) == 1);
        break;
      }
    }
    g_falloEscritura = 0;
    if (conocido && !g_golpe) {
      if (esperado) Coteja(m, bd, S);
    } else {
      // The object may hold counts the file lacks: start again from what
      // the file holds.
      bd.CerrarReg();
      if (bd.AbrirReg(g_fichero.c_str(), S, g_opciones) != 0) return 0;
      Sincroniza(m, S);
    }
  }
  bd.CerrarReg();
  if (m.conocido) {
    const libro::Estado e = libro::Examina(Contenido(), S);
    if (!e.sana) Hallazgo(("closing left the file unsound: " + e.motivo).c_str());
  }
  return 0;
}
