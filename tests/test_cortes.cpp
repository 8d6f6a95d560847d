// Power cuts, simulated. A workload changes small books through BDatos with
// every write, cut, sync, creation, naming and removal recorded at the
// record file's call table. Then, for each point of the log, the states a
// power cut there can leave are built in a folder of their own:
//   - a file holds what its last sync (fsync or fdatasync) gave it, and any
//     subset of the writes and cuts made to it since, applied in the order
//     they were made, each write possibly torn: any of its 512-byte pieces
//     (split at the file's 512-byte boundaries) may be missing;
//   - the folder holds the names its last sync gave it, and any subset of
//     the creations, links, renames and removals made since.
// Each state is opened as the program opens a book (AbrirReg, which replays
// the journal) and must be sound (libro::Examina) and hold the book as the
// model has it: after the last operation that returned, or, during an
// operation, before or after it, nothing in between. A plain file written
// whole (the printer listing) must hold its bytes before or after.
//
// Small states are enumerated whole; where the subsets are too many they are
// sampled, with a fixed seed. TORVENIA_CORTES=k samples k times as many and
// enumerates whole states with up to log2(k) more parts.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "bdatos/bdatos.h"
#include "bdatos/bdatos_journal.h"
#include "dos/archivo.h"
#include "kit/listado.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "support.h"

using namespace testing_support;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int64_t kSector = 512;
constexpr int kOtros = 16 + 17;  // offset of the header's MyHeader.Other
constexpr size_t kLargoOtros = 200;

// ------------------------------------------------------------- the log

enum class Tipo : uint8_t {
  kEscribe,            // inodo, off, datos
  kCorta,              // inodo, off (the new length)
  kSincroniza,         // inodo
  kSincronizaCarpeta,  //
  kNombra,             // nombre now names inodo (a creation or a link)
  kQuita,              // nombre names nothing
  kRenombra,           // inodo moves from nombre to destino
  kEmpieza,            // paso starts
  kTermina,            // paso returned
};

struct Evento {
  Tipo tipo;
  int inodo = -1;
  int64_t off = 0;
  Bytes datos;
  std::string nombre, destino;
  int paso = 0;
};

// What the recording seam sees, and the recorded folder as it stands.
struct Grabacion {
  std::vector<Evento> log;
  std::vector<Bytes> iniciales;               // the files there when the recording began
  std::map<std::string, int> nombres_inicio;  // and their names
  std::map<std::string, int> nombres;         // the names now
  std::map<int, int> fd_inodo;
  std::set<int> fd_carpeta;
  int inodos = 0;
  int extranos = 0;  // calls on descriptors or names the recording does not know
};
Grabacion g;

std::string Ultimo(const char* path) {
  const char* s = std::strrchr(path, '/');
  return s ? s + 1 : path;
}

int GrabaOpen(const char* path, int flags, mode_t mode) {
  const std::string n = Ultimo(path);
  const int fd = ::open(path, flags, mode);
  if (fd < 0) return fd;
  g.fd_inodo.erase(fd);
  g.fd_carpeta.erase(fd);
  if (flags & O_DIRECTORY) {
    g.fd_carpeta.insert(fd);
    return fd;
  }
  const auto it = g.nombres.find(n);
  if (it == g.nombres.end()) {
    if (!(flags & O_CREAT)) ++g.extranos;
    const int id = g.inodos++;
    g.nombres[n] = id;
    g.fd_inodo[fd] = id;
    g.log.push_back(Evento{Tipo::kNombra, id, 0, {}, n, {}, 0});
  } else {
    g.fd_inodo[fd] = it->second;
    if (flags & O_TRUNC) g.log.push_back(Evento{Tipo::kCorta, it->second, 0, {}, {}, {}, 0});
  }
  return fd;
}

int InodoDe(int fd) {
  const auto it = g.fd_inodo.find(fd);
  if (it != g.fd_inodo.end()) return it->second;
  ++g.extranos;
  return -1;
}

ssize_t GrabaPwrite(int fd, const void* buf, size_t n, off_t off) {
  const ssize_t put = ::pwrite(fd, buf, n, off);
  if (put > 0) {
    const auto* p = static_cast<const uint8_t*>(buf);
    g.log.push_back(Evento{Tipo::kEscribe, InodoDe(fd), off, Bytes(p, p + put), {}, {}, 0});
  }
  return put;
}

int GrabaFtruncate(int fd, off_t len) {
  const int r = ::ftruncate(fd, len);
  if (r == 0) g.log.push_back(Evento{Tipo::kCorta, InodoDe(fd), len, {}, {}, {}, 0});
  return r;
}

// The files' bytes are in the page cache, which is all the workload reads;
// the disk is the simulation's.
int GrabaSync(int fd) {
  if (g.fd_carpeta.count(fd))
    g.log.push_back(Evento{Tipo::kSincronizaCarpeta, -1, 0, {}, {}, {}, 0});
  else
    g.log.push_back(Evento{Tipo::kSincroniza, InodoDe(fd), 0, {}, {}, {}, 0});
  return 0;
}

int GrabaRename(const char* from, const char* to) {
  const int r = ::rename(from, to);
  if (r != 0) return r;
  const std::string a = Ultimo(from), b = Ultimo(to);
  const auto it = g.nombres.find(a);
  if (it == g.nombres.end()) {
    ++g.extranos;
    return r;
  }
  const int id = it->second;
  g.nombres.erase(it);
  g.nombres[b] = id;
  g.log.push_back(Evento{Tipo::kRenombra, id, 0, {}, a, b, 0});
  return r;
}

int GrabaLink(const char* from, const char* to) {
  const int r = ::link(from, to);
  if (r != 0) return r;
  const auto it = g.nombres.find(Ultimo(from));
  if (it == g.nombres.end()) {
    ++g.extranos;
    return r;
  }
  g.nombres[Ultimo(to)] = it->second;
  g.log.push_back(Evento{Tipo::kNombra, it->second, 0, {}, Ultimo(to), {}, 0});
  return r;
}

int GrabaUnlink(const char* path) {
  const int r = ::unlink(path);
  if (r != 0) return r;
  g.nombres.erase(Ultimo(path));
  g.log.push_back(Evento{Tipo::kQuita, -1, 0, {}, Ultimo(path), {}, 0});
  return r;
}

int SinSync(int) { return 0; }

// The calls a state is checked with: the system's, but no sync (a state's
// folder is thrown away after its check).
dos::Calls Comprobando() {
  dos::Calls c = dos::kSystemCalls;
  c.fsync = SinSync;
  c.fdatasync = SinSync;
  return c;
}

dos::Calls Grabando() {
  dos::Calls c = dos::kSystemCalls;
  c.open = GrabaOpen;
  c.pwrite = GrabaPwrite;
  c.ftruncate = GrabaFtruncate;
  c.fsync = GrabaSync;
  c.fdatasync = GrabaSync;
  c.rename = GrabaRename;
  c.link = GrabaLink;
  c.unlink = GrabaUnlink;
  return c;
}

// ------------------------------------------------------------ files

Bytes Lee(const std::string& path) {
  Bytes b;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return b;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    b.resize(static_cast<size_t>(st.st_size));
    const ssize_t n = ::pread(fd, b.data(), b.size(), 0);
    b.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  ::close(fd);
  return b;
}

bool Escribe(const std::string& path, const Bytes& b) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = b.empty() || ::write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size());
  return ::close(fd) == 0 && ok;
}

std::vector<std::string> Nombres(const std::string& carpeta) {
  std::vector<std::string> v;
  DIR* d = ::opendir(carpeta.c_str());
  if (!d) return v;
  while (dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      v.push_back(e->d_name);
  ::closedir(d);
  std::sort(v.begin(), v.end());
  return v;
}

bool Vacia(const std::string& carpeta) {
  bool ok = true;
  for (const std::string& n : Nombres(carpeta)) ok &= ::unlink((carpeta + "/" + n).c_str()) == 0;
  return ok;
}

// ------------------------------------------------------------ the model

// A book as the model has it: absent, or its live records in order and the
// program's 200 bytes of the header.
struct Modelo {
  bool existe = false;
  std::vector<Bytes> regs;
  Bytes otros = Bytes(kLargoOtros, 0);
  bool operator==(const Modelo&) const = default;
};

// A book of `size` bytes a record, or with size 0 a plain file, whose
// model is its bytes as the one record.
struct Vigilado {
  std::string nombre;
  int32_t size;
};

// The book a state's file holds once opened, or why it cannot be read.
struct Leido {
  bool existe = false;
  std::string fallo;
  Modelo m;
};

Leido LeeLibro(const std::string& path, int32_t size) {
  Leido l;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return l;
  l.existe = true;
  if (size == 0) {
    l.m.existe = true;
    l.m.regs = {Lee(path)};
    return l;
  }
  BDatos db;
  if (db.AbrirReg(path.c_str(), size) != 0) {
    l.fallo = "AbrirReg fails with error " + std::to_string(int{db.lError});
    return l;
  }
  const Bytes f = Lee(path);
  const libro::Estado e = libro::Examina(f, size);
  if (!e.sana) {
    l.fallo = "unsound: " + e.motivo;
    return l;
  }
  if (db.Registros() != e.N) {
    l.fallo =
        "BDatos counts " + std::to_string(db.Registros()) + ", the file " + std::to_string(e.N);
    return l;
  }
  l.m.existe = true;
  for (int32_t n = 0; n < e.N; ++n) {
    const uint8_t* r = e.Registro(f, n);
    l.m.regs.emplace_back(r, r + size);
  }
  l.m.otros.assign(f.begin() + kOtros, f.begin() + kOtros + kLargoOtros);
  db.CerrarReg();
  return l;
}

// ------------------------------------------------------------ workloads

// A workload: the books it watches, and the model of each after every step
// (modelos[0] before the first).
struct Carga {
  std::string nombre;
  std::string carpeta;  // where it runs
  std::vector<Vigilado> vigilados;
  std::vector<Modelo> actual;
  std::vector<std::vector<Modelo>> modelos;
  std::vector<std::string> pasos = {"before"};

  Carga(std::string n, std::string c) : nombre(std::move(n)), carpeta(std::move(c)) {
    EXPECT_EQ(::mkdir(carpeta.c_str(), 0777), 0);
  }
  std::string Ruta(const std::string& n) const { return carpeta + "/" + n; }

  void Vigila(const std::string& n, int32_t size) {
    vigilados.push_back({n, size});
    const Leido l = LeeLibro(Ruta(n), size);
    EXPECT_EQ(l.fallo, "") << n;
    actual.push_back(l.m);
  }

  // Starts recording: the folder's files as they are now are on disk.
  void Graba() {
    g = Grabacion{};
    for (const std::string& n : Nombres(carpeta)) {
      g.nombres_inicio[n] = g.nombres[n] = g.inodos++;
      g.iniciales.push_back(Lee(Ruta(n)));
    }
    modelos.push_back(actual);
    dos::calls = Grabando();
  }

  // One step: `hacer` works on the books and brings `actual` up to date.
  // The books on disk must then match it.
  void Paso(const std::string& que, const std::function<void()>& hacer) {
    const int i = static_cast<int>(modelos.size());
    g.log.push_back(Evento{Tipo::kEmpieza, -1, 0, {}, {}, {}, i});
    hacer();
    g.log.push_back(Evento{Tipo::kTermina, -1, 0, {}, {}, {}, i});
    modelos.push_back(actual);
    pasos.push_back(que);
    const dos::Calls grabando = dos::calls;
    dos::calls = dos::kSystemCalls;
    for (size_t v = 0; v < vigilados.size(); ++v) {
      struct stat st;
      const bool hay = ::stat(Ruta(vigilados[v].nombre).c_str(), &st) == 0;
      EXPECT_EQ(hay, actual[v].existe) << nombre << ", " << que << ": " << vigilados[v].nombre;
      if (!hay || !actual[v].existe) continue;
      if (vigilados[v].size == 0) {
        EXPECT_EQ(Bytes{Lee(Ruta(vigilados[v].nombre))}, actual[v].regs.at(0)) << que;
        continue;
      }
      const libro::Estado e = libro::Examina(Lee(Ruta(vigilados[v].nombre)), vigilados[v].size);
      EXPECT_TRUE(e.sana) << nombre << ", " << que << ": " << e.motivo;
      EXPECT_EQ(e.N, static_cast<int32_t>(actual[v].regs.size())) << nombre << ", " << que;
    }
    dos::calls = grabando;
  }

  void Fin() { dos::calls = dos::kSystemCalls; }
};

// Record k of `size` bytes: a two-byte key that sorts apart from the order
// of k, then bytes that differ from record to record and sector to sector.
Bytes Registro(int k, int32_t size) {
  Bytes r(static_cast<size_t>(size));
  const auto clave = static_cast<uint32_t>((k * 7919 + 13) % 65521);
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(k * 31 + i * 7 + i / 512);
  r[0] = static_cast<uint8_t>(clave >> 8);
  r[1] = static_cast<uint8_t>(clave);
  return r;
}

int PorClave(const void* a, const void* b) { return std::memcmp(a, b, 2); }

bool MenorClave(const Bytes& a, const Bytes& b) { return PorClave(a.data(), b.data()) < 0; }

// A book of `vivos` records (keys 0 .. vivos - 1) and then `libres` free
// slots, made with the library and closed, outside any recording.
void HazLibro(const std::string& path, int32_t size, int vivos, int libres) {
  dos::calls = Comprobando();
  BDatos db;
  ASSERT_EQ(db.AbrirReg(path.c_str(), size), 0);
  for (int k = 0; k < vivos + libres; ++k)
    ASSERT_EQ(db.InsReg(Registro(k, size).data(), db.Registros(), 1), 0);
  for (int k = 0; k < libres; ++k) ASSERT_EQ(db.DelReg(db.Registros() - 1), 0);
  db.CerrarReg();
  dos::calls = dos::kSystemCalls;
}

// Insertions and deletions at the start, in the middle and at the end,
// rewrites, the header's user part, sorts of the whole book and of a range,
// a compaction, and a close and reopen, on one book opened with `o`.
void Edita(Carga& c, int32_t size, const BDatosOpciones& o, int siguiente, int aleatorias,
           int32_t tope) {
  const std::string ruta = c.Ruta("libro.dat");
  Modelo& m = c.actual[0];
  auto db = std::make_unique<BDatos>();
  int k = siguiente;
  auto inserta = [&](const std::string& que, auto posicion, char ab) {
    c.Paso(que, [&] {
      const int32_t n = db->Registros();
      const int32_t pos = posicion(n);
      const Bytes r = Registro(k++, size);
      ASSERT_EQ(db->InsReg(r.data(), pos, ab), 0) << que;
      const int32_t donde = ab ? std::min(pos + 1, n) : pos;
      m.regs.insert(m.regs.begin() + donde, r);
    });
  };
  auto borra = [&](const std::string& que, auto posicion) {
    c.Paso(que, [&] {
      const int32_t pos = posicion(db->Registros());
      ASSERT_EQ(db->DelReg(pos), 0) << que;
      m.regs.erase(m.regs.begin() + pos);
    });
  };
  auto reescribe = [&](const std::string& que, auto posicion) {
    c.Paso(que, [&] {
      const int32_t pos = posicion(db->Registros());
      const Bytes r = Registro(k++, size);
      ASSERT_EQ(db->EscribeReg(r.data(), pos), 0) << que;
      m.regs[static_cast<size_t>(pos)] = r;
    });
  };
  auto primero = [](int32_t) { return 0; };
  auto medio = [](int32_t n) { return n / 2; };
  auto ultimo = [](int32_t n) { return n - 1; };
  auto fin = [](int32_t n) { return n; };

  c.Paso("open", [&] { ASSERT_EQ(db->AbrirReg(ruta.c_str(), size, o), 0); });
  inserta("insert into a free slot before the first", primero, 0);
  inserta("insert before the middle", medio, 0);
  inserta("append", fin, 0);
  inserta("insert after the middle", medio, 1);
  inserta("insert after the last", ultimo, 1);
  reescribe("rewrite the first", primero);
  reescribe("rewrite the middle", medio);
  borra("delete the first", primero);
  borra("delete in the middle", medio);
  borra("delete the last", ultimo);
  c.Paso("save the header's user part", [&] {
    Bytes otros(kLargoOtros);
    for (size_t i = 0; i < otros.size(); ++i) otros[i] = static_cast<uint8_t>(0xA0 + i);
    db->SalvaDatosUsuario(otros.data());
    ASSERT_EQ(db->lError, 0);
    m.otros = otros;
  });
  inserta("insert into the slot freed last", medio, 0);
  c.Paso("sort", [&] {
    ASSERT_EQ(db->SortReg(PorClave), 0);
    std::sort(m.regs.begin(), m.regs.end(), MenorClave);
  });
  reescribe("rewrite the last", ultimo);
  inserta("insert at the start", primero, 0);
  c.Paso("sort a range", [&] {
    const int32_t n = db->Registros();
    ASSERT_EQ(db->SortRegi(PorClave, 1, n - 2), 0);
    std::sort(m.regs.begin() + 1, m.regs.end() - 1, MenorClave);
  });
  borra("delete the first", primero);
  borra("delete in the middle", medio);
  c.Paso("compact", [&] { ASSERT_EQ(db->ShortReg(), 0); });
  c.Paso("close", [&] {
    db->CerrarReg();
    ASSERT_EQ(db->lError, 0);
  });
  c.Paso("reopen", [&] { ASSERT_EQ(db->AbrirReg(ruta.c_str(), size, o), 0); });
  inserta("insert in the middle after reopening", medio, 0);

  // Then operations anywhere, drawn with a fixed seed.
  std::mt19937 azar(static_cast<uint32_t>(size) * 31u + (o.sort_copy_limit ? 1u : 2u));
  auto en = [&](int32_t n) { return static_cast<int32_t>(azar() % static_cast<uint32_t>(n)); };
  for (int i = 0; i < aleatorias; ++i) {
    const int32_t n = db->Registros();
    const auto que = static_cast<uint32_t>(azar() % 20);
    const int32_t pos = en(n);
    if (que < 6 && n < tope) {
      inserta(
          "insert anywhere", [&](int32_t) { return pos; }, static_cast<char>(azar() & 1));
    } else if (que < 12 && n > 3) {
      borra("delete anywhere", [&](int32_t) { return pos; });
    } else if (que < 15) {
      reescribe("rewrite anywhere", [&](int32_t) { return pos; });
    } else if (que < 16) {
      c.Paso("sort", [&] {
        ASSERT_EQ(db->SortReg(PorClave), 0);
        std::sort(m.regs.begin(), m.regs.end(), MenorClave);
      });
    } else if (que < 17 && n >= 2) {
      const int32_t a = en(n - 1), b = a + 1 + en(n - 1 - a);
      c.Paso("sort a range", [&] {
        ASSERT_EQ(db->SortRegi(PorClave, a, b), 0);
        std::sort(m.regs.begin() + a, m.regs.begin() + b + 1, MenorClave);
      });
    } else if (que < 18) {
      c.Paso("compact", [&] { ASSERT_EQ(db->ShortReg(), 0); });
    } else if (que < 19) {
      c.Paso("save the header's user part", [&] {
        Bytes otros(kLargoOtros, static_cast<uint8_t>(azar()));
        db->SalvaDatosUsuario(otros.data());
        ASSERT_EQ(db->lError, 0);
        m.otros = otros;
      });
    } else {
      c.Paso("close", [&] { db->CerrarReg(); });
      c.Paso("reopen", [&] { ASSERT_EQ(db->AbrirReg(ruta.c_str(), size, o), 0); });
    }
  }
  c.Paso("close", [&] { db->CerrarReg(); });
}

// ------------------------------------------------------------ the states

// A part of a state: a piece of a write (up to a sector), a cut, or one of
// the folder's changes, by its event.
struct Parte {
  size_t evento;
  int64_t off = 0, n = 0;  // a piece of a write
};

struct Cuenta {
  long long estados = 0, fallidos = 0;
  std::vector<std::string> ejemplos;
};

struct Simulador {
  const Carga& c;
  std::string carpeta;  // where states are built
  int factor;
  Cuenta cuenta;

  // The disk as the last syncs left it.
  std::vector<Bytes> duro;
  std::map<std::string, int> nombres;
  std::vector<size_t> pendientes;  // events not yet synced, in order
  int paso = 0;
  bool en_curso = false;  // an operation started and did not return

  // Scratch for the state being built.
  std::vector<Parte> partes;
  std::map<std::string, int> ns;
  std::vector<Bytes> contenido;

  Simulador(const Carga& carga, std::string dir, int f)
      : c(carga), carpeta(std::move(dir)), factor(f) {}

  void Aplica(Bytes& b, const Evento& e, int64_t off, int64_t n) {
    if (e.tipo == Tipo::kCorta) {
      b.resize(static_cast<size_t>(e.off), 0);
      return;
    }
    if (static_cast<int64_t>(b.size()) < off + n) b.resize(static_cast<size_t>(off + n), 0);
    std::memcpy(b.data() + off, e.datos.data() + (off - e.off), static_cast<size_t>(n));
  }

  static bool DeCarpeta(Tipo t) {
    return t == Tipo::kNombra || t == Tipo::kQuita || t == Tipo::kRenombra;
  }

  static void Nombra(std::map<std::string, int>& ns, const Evento& e) {
    if (e.tipo == Tipo::kNombra) {
      ns[e.nombre] = e.inodo;
    } else if (e.tipo == Tipo::kQuita) {
      ns.erase(e.nombre);
    } else {
      ns.erase(e.nombre);
      ns[e.destino] = e.inodo;
    }
  }

  void Avanza(size_t i) {
    const Evento& e = g.log[i];
    switch (e.tipo) {
      case Tipo::kEscribe:
      case Tipo::kCorta:
      case Tipo::kNombra:
      case Tipo::kQuita:
      case Tipo::kRenombra:
        pendientes.push_back(i);
        break;
      case Tipo::kSincroniza: {
        std::vector<size_t> quedan;
        for (size_t p : pendientes) {
          const Evento& q = g.log[p];
          if (!DeCarpeta(q.tipo) && q.inodo == e.inodo)
            Aplica(duro[static_cast<size_t>(q.inodo)], q, q.off,
                   static_cast<int64_t>(q.datos.size()));
          else
            quedan.push_back(p);
        }
        pendientes.swap(quedan);
        break;
      }
      case Tipo::kSincronizaCarpeta: {
        std::vector<size_t> quedan;
        for (size_t p : pendientes) {
          if (DeCarpeta(g.log[p].tipo))
            Nombra(nombres, g.log[p]);
          else
            quedan.push_back(p);
        }
        pendientes.swap(quedan);
        break;
      }
      case Tipo::kEmpieza:
        paso = e.paso;
        en_curso = true;
        break;
      case Tipo::kTermina:
        en_curso = false;
        break;
    }
  }

  // The parts of the state at this point: every pending write cut at the
  // file's 512-byte boundaries, every pending cut and change of the folder.
  void Partes() {
    partes.clear();
    for (size_t p : pendientes) {
      const Evento& e = g.log[p];
      if (e.tipo != Tipo::kEscribe) {
        partes.push_back({p, 0, 0});
        continue;
      }
      const int64_t end = e.off + static_cast<int64_t>(e.datos.size());
      for (int64_t o = e.off; o < end;) {
        const int64_t hasta = std::min(end, (o / kSector + 1) * kSector);
        partes.push_back({p, o, hasta - o});
        o = hasta;
      }
    }
  }

  // The state of the chosen parts, in memory; its hash.
  uint64_t Construye(const std::vector<char>& elegidas) {
    ns = nombres;
    for (const auto& [n, id] : ns)
      contenido[static_cast<size_t>(id)] = duro[static_cast<size_t>(id)];
    for (size_t k = 0; k < partes.size(); ++k) {
      if (!elegidas[k]) continue;
      const Evento& e = g.log[partes[k].evento];
      if (DeCarpeta(e.tipo)) {
        Nombra(ns, e);
        if (e.tipo != Tipo::kQuita)
          contenido[static_cast<size_t>(e.inodo)] = duro[static_cast<size_t>(e.inodo)];
      }
    }
    // Every file's parts, now that its content starts from the disk's.
    for (size_t k = 0; k < partes.size(); ++k) {
      if (!elegidas[k]) continue;
      const Evento& e = g.log[partes[k].evento];
      if (!DeCarpeta(e.tipo))
        Aplica(contenido[static_cast<size_t>(e.inodo)], e, partes[k].off, partes[k].n);
    }
    diario::Hasher h;
    diario::hash_start(h);
    for (const auto& [n, id] : ns) {
      const Bytes& b = contenido[static_cast<size_t>(id)];
      diario::hash_add(h, n.data(), n.size() + 1);
      const uint64_t largo = b.size();
      diario::hash_add(h, &largo, sizeof largo);
      if (!b.empty()) diario::hash_add(h, b.data(), b.size());
    }
    return diario::hash_end(h);
  }

  // Puts the state built last in the folder.
  void Pon() {
    EXPECT_TRUE(Vacia(carpeta));
    for (const auto& [n, id] : ns)
      EXPECT_TRUE(Escribe(carpeta + "/" + n, contenido[static_cast<size_t>(id)])) << n;
  }

  // Checks the state in the folder against the models that may hold now.
  void Comprueba(size_t punto, const std::vector<char>& elegidas) {
    ++cuenta.estados;
    std::string fallo;
    for (size_t v = 0; v < c.vigilados.size() && fallo.empty(); ++v) {
      const Modelo& despues = c.modelos[static_cast<size_t>(paso)][v];
      const Modelo& antes = c.modelos[static_cast<size_t>(en_curso ? paso - 1 : paso)][v];
      const Leido l = LeeLibro(carpeta + "/" + c.vigilados[v].nombre, c.vigilados[v].size);
      if (!l.fallo.empty())
        fallo = l.fallo;
      else if (!(l.m == despues) && !(l.m == antes))
        fallo = !l.existe ? "the book is missing"
                : l.m.regs != despues.regs && l.m.regs != antes.regs
                    ? "its records are neither the ones before nor after (" +
                          std::to_string(l.m.regs.size()) + " records)"
                    : "its header is neither the one before nor after";
      if (!fallo.empty()) fallo = c.vigilados[v].nombre + ": " + fallo;
    }
    if (fallo.empty()) return;
    ++cuenta.fallidos;
    if (cuenta.ejemplos.size() >= 8) return;
    std::string que;
    for (size_t k = 0; k < partes.size(); ++k) {
      if (!elegidas[k]) continue;
      const Evento& e = g.log[partes[k].evento];
      que += " #" + std::to_string(partes[k].evento);
      if (e.tipo == Tipo::kEscribe) que += "@" + std::to_string(partes[k].off);
      if (DeCarpeta(e.tipo))
        que += "(" + e.nombre + (e.destino.empty() ? "" : ">" + e.destino) + ")";
    }
    cuenta.ejemplos.push_back(
        c.nombre + ", step " + std::to_string(paso) + " (" + c.pasos[static_cast<size_t>(paso)] +
        (en_curso ? ", in flight" : "") + "), cut after event " + std::to_string(punto) + ", " +
        std::to_string(partes.size()) + " parts pending, kept:" + (que.empty() ? " none" : que) +
        ": " + fallo);
  }

  // Every state of this point, or a sample of them.
  void Estados(size_t punto) {
    Partes();
    const size_t k = partes.size();
    int hasta = 10;
    for (int f = factor; f > 1; f /= 2) ++hasta;
    std::unordered_set<uint64_t> vistos;
    std::vector<char> elegidas(k, 0);
    auto prueba = [&] {
      if (!vistos.insert(Construye(elegidas)).second) return;
      Pon();
      Comprueba(punto, elegidas);
    };
    if (k <= static_cast<size_t>(hasta)) {
      for (uint64_t mask = 0; mask < (uint64_t{1} << k); ++mask) {
        for (size_t j = 0; j < k; ++j) elegidas[j] = (mask >> j) & 1;
        prueba();
      }
      return;
    }
    // The events the parts belong to, in order.
    std::vector<size_t> inicio;
    for (size_t j = 0; j < k; ++j)
      if (j == 0 || partes[j].evento != partes[j - 1].evento) inicio.push_back(j);
    inicio.push_back(k);
    const size_t eventos = inicio.size() - 1;
    auto evento_entero = [&](size_t ev, char si) {
      for (size_t j = inicio[ev]; j < inicio[ev + 1]; ++j) elegidas[j] = si;
    };
    // Each prefix of the events, whole; then each prefix with the next one
    // torn; then subsets of whole events, and subsets of pieces.
    for (size_t p = 0; p <= eventos; ++p) {
      for (size_t ev = 0; ev < eventos; ++ev) evento_entero(ev, ev < p);
      prueba();
    }
    diario::Hasher semilla;
    diario::hash_start(semilla);
    diario::hash_add(semilla, c.nombre.data(), c.nombre.size());
    diario::hash_add(semilla, &punto, sizeof punto);
    std::mt19937_64 azar(diario::hash_end(semilla));
    const int muestras = 160 * factor;
    for (int s = 0; s < muestras; ++s) {
      switch (s % 3) {
        case 0: {
          const size_t p = azar() % eventos;
          for (size_t ev = 0; ev < eventos; ++ev) evento_entero(ev, ev < p);
          for (size_t j = inicio[p]; j < inicio[p + 1]; ++j) elegidas[j] = azar() & 1;
          break;
        }
        case 1:
          for (size_t ev = 0; ev < eventos; ++ev) evento_entero(ev, azar() & 1);
          break;
        default:
          for (size_t j = 0; j < k; ++j) elegidas[j] = azar() & 1;
      }
      prueba();
    }
  }

  void Corre() {
    duro = g.iniciales;
    duro.resize(static_cast<size_t>(g.inodos));
    contenido.resize(duro.size());
    nombres = g.nombres_inicio;
    const dos::Calls antes = dos::calls;
    dos::calls = Comprobando();
    for (size_t i = 0; i < g.log.size(); ++i) {
      Avanza(i);
      if (g.log[i].tipo != Tipo::kEmpieza) Estados(i);
    }
    EXPECT_TRUE(Vacia(carpeta));
    dos::calls = antes;
  }
};

int Factor() {
  const char* e = std::getenv("TORVENIA_CORTES");
  const int f = e ? std::atoi(e) : 1;
  return f > 0 ? f : 1;
}

class Cortes : public InTempDir {
 protected:
  // States are built on a memory file system when there is one: nothing
  // there needs to reach a disk.
  void SetUp() override {
    InTempDir::SetUp();
    char plantilla[] = "/dev/shm/torvenia-cortes-XXXXXX";
    if (::access("/dev/shm", W_OK) == 0 && ::mkdtemp(plantilla)) {
      estados_ = plantilla;
    } else {
      estados_ = dir_ + "/corte";
      ASSERT_EQ(::mkdir(estados_.c_str(), 0777), 0);
    }
  }
  void TearDown() override {
    dos::calls = dos::kSystemCalls;
    EXPECT_TRUE(Vacia(estados_));
    EXPECT_EQ(::rmdir(estados_.c_str()), 0);
    InTempDir::TearDown();
  }
  std::string estados_;
  // Simulates the cuts of the workload recorded last.
  void Simula(const Carga& c) {
    EXPECT_EQ(g.extranos, 0) << c.nombre;
    Simulador s(c, estados_, Factor());
    s.Corre();
    total.estados += s.cuenta.estados;
    total.fallidos += s.cuenta.fallidos;
    for (const std::string& e : s.cuenta.ejemplos)
      if (total.ejemplos.size() < 12) total.ejemplos.push_back(e);
  }
  Cuenta total;
};

// A book's edits, opened as the program opens its books.
// Books of `vivos` records, at most `tope`.
void CargaEdicion(Carga& c, int32_t size, const BDatosOpciones& o, int vivos, int aleatorias,
                  int32_t tope) {
  HazLibro(c.Ruta("libro.dat"), size, vivos, 1);
  c.Vigila("libro.dat", size);
  c.Graba();
  Edita(c, size, o, vivos + 1, aleatorias, tope);
  c.Fin();
}

// A new book, where a journal of an earlier book of that name was left.
void CargaCreacion(Carga& c, int32_t size) {
  {
    // The journal of a change to a book "nuevo.dat", kept as it was.
    const std::string viejo = c.carpeta + "/viejo";
    ASSERT_EQ(::mkdir(viejo.c_str(), 0777), 0);
    HazLibro(viejo + "/nuevo.dat", size, 3, 0);
    BDatos db;
    ASSERT_EQ(db.AbrirReg((viejo + "/nuevo.dat").c_str(), size), 0);
    ASSERT_EQ(db.DelReg(0), 0);
    ASSERT_TRUE(Escribe(c.Ruta("nuevo.dat.jrn"), Lee(viejo + "/nuevo.dat.jrn")));
    db.CerrarReg();
    ASSERT_TRUE(Vacia(viejo));
    ASSERT_EQ(::rmdir(viejo.c_str()), 0);
  }
  c.Vigila("nuevo.dat", size);
  c.Graba();
  Modelo& m = c.actual[0];
  BDatos db;
  c.Paso("create", [&] {
    ASSERT_EQ(db.AbrirReg(c.Ruta("nuevo.dat").c_str(), size), 0);
    m.existe = true;
  });
  for (int k = 0; k < 3; ++k)
    c.Paso("append", [&] {
      const Bytes r = Registro(100 + k, size);
      ASSERT_EQ(db.InsReg(r.data(), db.Registros(), 1), 0);
      m.regs.push_back(r);
    });
  c.Paso("close", [&] { db.CerrarReg(); });
  c.Fin();
}

// The roll-over's calls: the members copied, purchases cleared, into a
// temporary book whose changes are not synced, closed (and so synced), then
// renamed into place by `renombra`.
void CargaAno(Carga& c, int (*renombra)(const char*, const char*)) {
  const int32_t size = sizeof(INFO_SOCIOS);
  HazLibro(c.Ruta("socios.025"), size, 6, 0);
  c.Vigila("socios.025", size);
  c.Vigila("socios.026", size);
  c.Graba();
  c.Paso("roll-over", [&] {
    const std::string destino = c.Ruta("socios.026");
    const std::string temporal = destino + ".nuevo";
    {
      BDatos SociosO, SociosD;
      BDatosOpciones sin_sincronizar;
      sin_sincronizar.sync_changes = false;
      ASSERT_EQ(SociosO.AbrirReg(c.Ruta("socios.025").c_str(), size), 0);
      ASSERT_EQ(SociosD.AbrirReg(temporal.c_str(), size, sin_sincronizar), 0);
      INFO_SOCIOS socio;
      for (int32_t i = 0; i < SociosO.Registros(); ++i) {
        ASSERT_EQ(SociosO.LeeReg(&socio, i), 0);
        for (ComprasSocios& compra : socio.CSocios) compra = ComprasSocios{0, 0, 0};
        ASSERT_EQ(SociosD.InsReg(&socio, SociosD.Registros(), 1), 0);
        const auto* p = reinterpret_cast<const uint8_t*>(&socio);
        c.actual[1].regs.emplace_back(p, p + size);
      }
      SociosD.CerrarReg();
      ASSERT_EQ(SociosD.lError, 0);
    }
    ASSERT_EQ(renombra(temporal.c_str(), destino.c_str()), 0);
    c.actual[1].existe = true;
  });
  c.Fin();
}

// The print button's listing of a book of `registros` 38-byte records over
// `previo` (none when empty), written as the program writes it, or with
// `escribe` instead.
constexpr const char* kPrn = "PrnFile.out";
void CargaListado(Carga& c, int registros, const Bytes& previo,
                  const std::function<void(Carga&, const ListadoLibro&)>& escribe = nullptr) {
  const int32_t size = sizeof(INFO_PRECIOS);
  HazLibro(c.Ruta("gastos.dat"), size, registros, 0);
  if (!previo.empty()) {
    ASSERT_TRUE(Escribe(c.Ruta(kPrn), previo));
  }
  BDatos db;  // only read: its close is after the recording
  ASSERT_EQ(db.AbrirReg(c.Ruta("gastos.dat").c_str(), size), 0);
  static const char* const kCabeza[] = {"cabeza"};
  ListadoLibro L{};
  L.bd = &db;
  L.tamano = size;
  L.titulo = "Listado";
  L.cabeza = kCabeza;
  L.nCabeza = 1;
  L.cierre = "cierre";
  // The record's bytes after its key, up to the first zero.
  L.Fila = [](const void* r, char* linea) {
    constexpr int kResto = static_cast<int>(sizeof(INFO_PRECIOS)) - 2;
    std::snprintf(linea, 81, "%-80.*s", kResto, static_cast<const char*>(r) + 2);
  };
  c.Vigila(kPrn, 0);
  c.Graba();
  c.Paso("listing", [&] {
    if (escribe) {
      escribe(c, L);
    } else {
      const ResultadoListado r = EscribeListado(L, c.Ruta(kPrn).c_str(), pc::Date{2026, 3, 7});
      ASSERT_TRUE(r.escrito);
      ASSERT_EQ(r.error, 0);
    }
    c.actual[0].existe = true;
    c.actual[0].regs = {Lee(c.Ruta(kPrn))};
  });
  c.Fin();
  db.CerrarReg();
}

// The roll-over's rename without the folder's sync.
int SoloRenombra(const char* from, const char* to) { return dos::calls.rename(from, to); }

TEST_F(Cortes, EveryStateAPowerCutLeavesOpensSoundWithEveryAcknowledgedChange) {
  const auto t0 = std::chrono::steady_clock::now();
  struct Edicion {
    const char* nombre;
    int32_t size;
    bool en_fichero;  // sorted on the file, the slots moved in short runs
    int vivos, aleatorias;
    int32_t tope;
  };
  const Edicion ediciones[] = {
      {"prices, sorted in memory", sizeof(INFO_ARTICULOS), false, 24, 120, 40},
      {"prices, sorted on the file", sizeof(INFO_ARTICULOS), true, 24, 120, 40},
      {"members, sorted in memory", sizeof(INFO_SOCIOS), false, 6, 80, 10},
      {"members, sorted on the file", sizeof(INFO_SOCIOS), true, 6, 80, 10},
      {"expenses, sorted in memory", sizeof(INFO_PRECIOS), false, 30, 120, 50},
      {"expenses, sorted on the file", sizeof(INFO_PRECIOS), true, 30, 120, 50},
  };
  int n = 0;
  for (const Edicion& e : ediciones) {
    SCOPED_TRACE(e.nombre);
    Carga c(e.nombre, "obra" + std::to_string(n++));
    BDatosOpciones o;
    if (e.en_fichero) {
      o.sort_copy_limit = 0;
      o.chunk_bytes = 1024;
      o.keep_limit = 0;
      o.read_ahead = 0;
    }
    CargaEdicion(c, e.size, o, e.vivos, e.aleatorias, e.tope);
    Simula(c);
  }
  {
    Carga c("a new book beside an old journal", "obra_nuevo");
    CargaCreacion(c, sizeof(INFO_ARTICULOS));
    Simula(c);
  }
  {
    Carga c("the roll-over", "obra_ano");
    CargaAno(c, dos::take_name);
    Simula(c);
  }
  {
    Carga c("the listing over an earlier one", "obra_listado");
    CargaListado(c, 130, Bytes(3000, 'v'));
    Simula(c);
  }
  {
    Carga c("the first listing", "obra_listado_nuevo");
    CargaListado(c, 5, {});
    Simula(c);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("power cuts: %lld states checked, %lld failed\n", total.estados, total.fallidos);
  RecordProperty("seconds", std::to_string(s));
  for (const std::string& e : total.ejemplos) ADD_FAILURE() << e;
  EXPECT_EQ(total.fallidos, 0);
  EXPECT_GE(total.estados, 100000);
}

// The simulation finds what it is there to find: without the journal, or
// with the new year's name not synced, some cuts lose a change.
TEST_F(Cortes, CutsBreakABookChangedWithoutItsJournal) {
  Carga c("without the journal", "obra");
  BDatosOpciones o;
  o.journal_changes = false;
  CargaEdicion(c, sizeof(INFO_ARTICULOS), o, 4, 0, 8);
  Simula(c);
  EXPECT_GT(total.fallidos, 0);
  EXPECT_GT(total.estados, total.fallidos);
}

TEST_F(Cortes, CutsLoseTheNewYearRenamedWithoutSyncingTheFolder) {
  Carga c("the roll-over, the folder not synced", "obra");
  CargaAno(c, SoloRenombra);
  Simula(c);
  EXPECT_GT(total.fallidos, 0);
  bool perdido = false;
  for (const std::string& e : total.ejemplos)
    perdido |= e.find("socios.026: the book is missing") != std::string::npos;
  EXPECT_TRUE(perdido);
}

// The listing written in place, as a plain rewrite would: cuts leave it
// half old, half new.
TEST_F(Cortes, CutsTearAListingWrittenOverTheOldOne) {
  Carga c("the listing written in place", "obra");
  CargaListado(c, 130, Bytes(3000, 'v'), [](Carga& carga, const ListadoLibro&) {
    const dos::Descriptor fd(
        dos::calls.open(carga.Ruta(kPrn).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC, 0));
    ASSERT_TRUE(fd.valid());
    const Bytes nuevo(20000, 'n');
    ASSERT_TRUE(dos::write_at(fd.get(), nuevo.data(), nuevo.size(), 0));
    ASSERT_TRUE(dos::sync(fd.get()));
  });
  Simula(c);
  EXPECT_GT(total.fallidos, 0);
  EXPECT_GT(total.estados, total.fallidos);
}

}  // namespace
