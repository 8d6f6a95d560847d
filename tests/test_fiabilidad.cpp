// Resource faults: a read-only folder, a read-only book, a full disk during
// an insertion and during the roll-over. Each runs the program's code in a
// child process (as an unprivileged user when the tests run as root, since
// root writes past permissions); the child ends with an error report, and
// afterwards every book is byte for byte as it was, or consistent.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ano.h"
#include "dos/archivo.h"
#include "gastos.h"
#include "kit/raton.h"
#include "libros/construye.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "pc/script.h"
#include "precios.h"
#include "programa.h"
#include "socios.h"
#include "support.h"

namespace {

using testing_support::InTempDir;
namespace fs = std::filesystem;
namespace script = pc::script;

constexpr uid_t kNadie = 65534;  // nobody

// What the child left: its exit status and its last screen.
struct Fin {
  int estado = -1;  // exit status, or -1 when it did not exit
  std::string pantalla;
};

int g_tuberia = -1;
// The rows one after the other, as a text wraps across them.
void VuelcaPantalla() {
  std::string s;
  for (int y = 1; y <= pc::kRows; ++y) s += pc::text_at(1, y, pc::kCols);
  ssize_t n = ::write(g_tuberia, s.data(), s.size());
  (void)n;
}

struct Limites {
  bool sinPrivilegios = false;  // run as nobody when root
  long bytes = -1;              // largest file the child may write; -1 none
};

// Runs `f` in a child process under the given limits.
Fin EnHijo(const std::function<void()>& f, Limites lim) {
  int p[2];
  if (::pipe(p) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    g_tuberia = p[1];
    std::atexit(VuelcaPantalla);
    if (lim.sinPrivilegios && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNadie) != 0 || ::setuid(kNadie) != 0)
        ::_exit(120);
    }
    if (lim.bytes >= 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit r{static_cast<rlim_t>(lim.bytes), static_cast<rlim_t>(lim.bytes)};
      ::setrlimit(RLIMIT_FSIZE, &r);
    }
    try {
      f();
    } catch (const script::Ended&) {
      std::exit(99);  // it went on waiting: the script is used up
    }
    std::exit(0);
  }
  ::close(p[1]);
  Fin fin;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(p[0], buf, sizeof buf)) > 0) fin.pantalla.append(buf, static_cast<size_t>(n));
  ::close(p[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (WIFEXITED(st)) fin.estado = WEXITSTATUS(st);
  return fin;
}

std::set<std::string> Ficheros() {
  std::set<std::string> s;
  for (const auto& e : fs::directory_iterator(".")) s.insert(e.path().filename().string());
  return s;
}

INFO_SOCIOS Socio(int n) {
  INFO_SOCIOS s{};
  s.NSocio = n;
  std::snprintf(s.Nombre.Bytes(), sizeof s.Nombre, "Nombre%d", n);
  std::snprintf(s.Apellido.Bytes(), sizeof s.Apellido, "Apellido%d", n);
  s.NCompras = 3;
  s.CSocios[0] = ComprasSocios{1, 2, 300};
  s.CSocios[1] = ComprasSocios{5, 6, 700};
  return s;
}
INFO_ARTICULOS Articulo(int n) {
  INFO_ARTICULOS a{};
  std::snprintf(a.Articulo.Bytes(), sizeof a.Articulo, "Articulo %d", n);
  a.Precio = 100 * n;
  a.PrecioArt = 90 * n;
  return a;
}
INFO_PRECIOS Gasto(int n) {
  INFO_PRECIOS g{};
  g.Fecha = date{26, 3, 4};
  std::snprintf(g.Articulo.Bytes(), sizeof g.Articulo, "Compra %d", n);
  g.Proveedor = static_cast<int16_t>(n % 3);
  g.Precio = 10 * n;
  g.Cantidades = 2;
  return g;
}

// A sound book of `n` records, none free: records 1 to n, or n down to 1.
template <class R>
std::vector<uint8_t> Libro(const char* nombre, int n, R (*hace)(int), bool inverso = false) {
  const std::vector<uint8_t> f = libro::Construye(sizeof(R), n, 0, [&](int32_t k, uint8_t* r) {
    const R x = hace(inverso ? n - k : k + 1);
    std::memcpy(r, &x, sizeof x);
  });
  EXPECT_TRUE(libro::EscribeFichero(nombre, f.data(), f.size()));
  return f;
}

// The three books' screens, each entered from the menu's state.
struct Pantalla {
  const char* nombre;
  const char* fichero;
  int32_t tamano;
  std::vector<uint8_t> (*crea)(int n);
  void (*corre)();
  // The book's record file object, a book of n records in descending order
  // of every field but the first sort order's, and its sort dialog.
  BDatos* bd;
  std::vector<uint8_t> (*creaInverso)(int n);
  void (*ordena)();
  char tecla;  // the main menu's key for the screen
};
const Pantalla kPantallas[] = {
    {"members", "Socios.026", sizeof(INFO_SOCIOS),
     [](int n) { return Libro("Socios.026", n, Socio); }, GestionSocios, &BSocios,
     [](int n) { return Libro("Socios.026", n, Socio, true); }, OrdenarSocios, 'g'},
    {"price_list", "Articulo.dbf", sizeof(INFO_ARTICULOS),
     [](int n) { return Libro("Articulo.dbf", n, Articulo); }, ListaPrecios, &BPrecios,
     [](int n) { return Libro("Articulo.dbf", n, Articulo, true); }, OrdenaPrecios, 'l'},
    {"expenses", "GastosI.026", sizeof(INFO_PRECIOS),
     [](int n) { return Libro("GastosI.026", n, Gasto); }, GastosInternos, &BCompras,
     [](int n) { return Libro("GastosI.026", n, Gasto, true); }, OrdenarGastosi, 's'},
};

void PrintTo(const Pantalla& p, std::ostream* os) { *os << p.nombre; }

class Fiabilidad : public InTempDir, public ::testing::WithParamInterface<Pantalla> {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    RATON = 0;
  }
  void TearDown() override {
    ::chmod(".", 0700);
    for (const auto& e : fs::directory_iterator(".")) ::chmod(e.path().c_str(), 0600);
    InTempDir::TearDown();
  }
};

bool Dice(const Fin& f, const char* texto) { return f.pantalla.find(texto) != std::string::npos; }

// ------------------------------------------------------ read-only folder

TEST_P(Fiabilidad, ReadOnlyFolderWithoutTheBookEndsWithErrorAbriendo) {
  const Pantalla& p = GetParam();
  ::chmod(".", 0555);
  script::alt('M');
  const Fin fin = EnHijo(p.corre, {.sinPrivilegios = true});
  EXPECT_EQ(fin.estado, 1);
  EXPECT_TRUE(Dice(fin, "Se produjo un codigo de error 1")) << fin.pantalla;
  EXPECT_TRUE(Dice(fin, "Error abriendo")) << fin.pantalla;
  EXPECT_TRUE(Ficheros().empty());
}

TEST_P(Fiabilidad, ReadOnlyFolderWithItsBookEndsWithErrorAbriendoAndKeepsTheBook) {
  const Pantalla& p = GetParam();
  const std::vector<uint8_t> antes = p.crea(5);
  ::chmod(p.fichero, 0444);
  ::chmod(".", 0555);
  script::alt('M');
  const Fin fin = EnHijo(p.corre, {.sinPrivilegios = true});
  EXPECT_EQ(fin.estado, 1);
  EXPECT_TRUE(Dice(fin, "Error abriendo")) << fin.pantalla;
  EXPECT_EQ(libro::LeeFichero(p.fichero), antes);
  EXPECT_EQ(Ficheros(), std::set<std::string>{p.fichero});
}

// -------------------------------------------------------- read-only book

TEST_P(Fiabilidad, ReadOnlyBookEndsWithErrorAbriendoAndIsNeitherChangedNorReplaced) {
  const Pantalla& p = GetParam();
  const std::vector<uint8_t> antes = p.crea(5);
  ::chmod(p.fichero, 0444);
  ::chmod(".", 0777);
  script::alt('M');
  const Fin fin = EnHijo(p.corre, {.sinPrivilegios = true});
  EXPECT_EQ(fin.estado, 1);
  EXPECT_TRUE(Dice(fin, "Error abriendo")) << fin.pantalla;
  EXPECT_EQ(libro::LeeFichero(p.fichero), antes);
  EXPECT_EQ(Ficheros(), std::set<std::string>{p.fichero});
}

// ------------------------------------------------------------ full disk

// The book after a failed insertion: sound, with the records it had, in
// their order, and their bytes unchanged. A partial slot past the last one
// the header counts may stay (the record file ignores it); nothing else.
void CompruebaIntacto(const Pantalla& p, const std::vector<uint8_t>& antes) {
  std::vector<uint8_t> f = libro::LeeFichero(p.fichero);
  ASSERT_GE(f.size(), antes.size());
  EXPECT_LT(std::ssize(f), std::ssize(antes) + libro::TamanoSlot(p.tamano))
      << "more than one partial slot";
  const libro::Estado ea = libro::Examina(antes, p.tamano);
  f.resize(antes.size());
  const libro::Estado e = libro::Examina(f, p.tamano);
  ASSERT_TRUE(e.sana) << e.motivo;
  ASSERT_EQ(e.N, ea.N);
  for (int32_t n = 0; n < e.N; ++n)
    EXPECT_EQ(std::memcmp(e.Registro(f, n), ea.Registro(antes, n), p.tamano), 0) << "record " << n;
}

// The limits tried: at the end of the file (nothing of the new slot fits),
// 3 bytes into the new index entry, and 10 bytes into the new record area.
const long kMargenes[] = {0, 3, libro::kEntrada + 10};

TEST_P(Fiabilidad, FullDiskWhenAppendingEndsWithErrorInsertandoAndKeepsTheBook) {
  const Pantalla& p = GetParam();
  for (long margen : kMargenes) {
    SCOPED_TRACE("margin " + std::to_string(margen));
    const std::vector<uint8_t> antes = p.crea(3);
    script::start(pc::Date{2026, 12, 21}, false);
    script::ext(pc::key::kEnd);  // the last record: the new one goes at the end
    script::alt('I');
    script::alt('M');
    const Fin fin = EnHijo(p.corre, {.bytes = static_cast<long>(antes.size()) + margen});
    EXPECT_EQ(fin.estado, 2);
    EXPECT_TRUE(Dice(fin, "Error insertando")) << fin.pantalla;
    CompruebaIntacto(p, antes);
  }
}

// An insertion after the first record moves index entries as well as
// writing the new record; the disk fills on the way. The journal must undo
// the entries already moved, or the book is left broken.
TEST_P(Fiabilidad, FullDiskWhenInsertingInTheMiddleKeepsTheBookConsistent) {
  const Pantalla& p = GetParam();
  for (long margen : kMargenes) {
    SCOPED_TRACE("margin " + std::to_string(margen));
    const std::vector<uint8_t> antes = p.crea(3);
    script::start(pc::Date{2026, 12, 21}, false);
    script::alt('I');  // after record 0
    script::alt('M');
    const Fin fin = EnHijo(p.corre, {.bytes = static_cast<long>(antes.size()) + margen});
    EXPECT_EQ(fin.estado, 2);
    EXPECT_TRUE(Dice(fin, "Error insertando")) << fin.pantalla;
    CompruebaIntacto(p, antes);
  }
}

// ---------------------------------------------------------- sort results

ssize_t EscrituraFallida(int, const void*, size_t, off_t) {
  errno = EIO;
  return -1;
}

// The sort dialog's second order (by name, article or article name), on the
// book open as its screen leaves it, with every write failing.
void OrdenaSinEscribir(const Pantalla& p) {
  if (p.bd->AbrirReg(p.fichero, p.tamano)) std::exit(98);
  dos::calls.pwrite = EscrituraFallida;
  script::key('2');
  p.ordena();
}

TEST_P(Fiabilidad, SortThatCannotWriteEndsWithErrorEscribiendoAndKeepsTheBook) {
  const Pantalla& p = GetParam();
  const std::vector<uint8_t> antes = p.creaInverso(5);
  const Fin fin = EnHijo([&] { OrdenaSinEscribir(p); }, {});
  EXPECT_EQ(fin.estado, 4);
  EXPECT_TRUE(Dice(fin, "Error escribiendo")) << fin.pantalla;
  EXPECT_EQ(libro::LeeFichero(p.fichero), antes);
}

TEST_P(Fiabilidad, SortOfASingleRecordLeavesTheBookAsItIsWithoutAnError) {
  const Pantalla& p = GetParam();
  const std::vector<uint8_t> antes = p.crea(1);
  const Fin fin = EnHijo([&] { OrdenaSinEscribir(p); }, {});
  EXPECT_EQ(fin.estado, 0) << fin.pantalla;
  EXPECT_FALSE(Dice(fin, "Se produjo un codigo de error")) << fin.pantalla;
  EXPECT_EQ(libro::LeeFichero(p.fichero), antes);
}

// ------------------------------------------------- an unreadable record

// A record on the first page whose index entry names an area past the end of
// the file: the page cannot show it, and must not end there as if the book
// did.
TEST_P(Fiabilidad, UnreadableRecordOnThePageEndsWithErrorLeyendo) {
  const Pantalla& p = GetParam();
  std::vector<uint8_t> antes = p.crea(5);
  const int32_t lejos = 1000;  // the file holds 5 areas
  std::memcpy(antes.data() + libro::PosSlot(p.tamano, 2) + 1, &lejos, sizeof lejos);
  ASSERT_TRUE(libro::EscribeFichero(p.fichero, antes.data(), antes.size()));
  script::alt('M');
  const Fin fin = EnHijo(p.corre, {});
  EXPECT_EQ(fin.estado, 3) << fin.pantalla;
  EXPECT_TRUE(Dice(fin, "Error leyendo")) << fin.pantalla;
  EXPECT_EQ(libro::LeeFichero(p.fichero), antes);
}

// ------------------------------------------------------ leaving a screen

int SyncFallido(int) {
  errno = EIO;
  return -1;
}

// Leaving the screen closes its book, and the close syncs it: a sync that
// fails is a failed write, not a quiet return to the menu.
TEST_P(Fiabilidad, FailedSyncWhenLeavingEndsWithErrorEscribiendoAndKeepsTheBook) {
  const Pantalla& p = GetParam();
  const std::vector<uint8_t> antes = p.crea(3);
  script::alt('M');
  const Fin fin = EnHijo(
      [&] {
        dos::calls.fsync = SyncFallido;
        p.corre();
      },
      {});
  EXPECT_EQ(fin.estado, 4) << fin.pantalla;
  EXPECT_TRUE(Dice(fin, "Error escribiendo")) << fin.pantalla;
  EXPECT_EQ(libro::LeeFichero(p.fichero), antes);
}

// ----------------------------------------------------- a book in use

const char* const kAviso[] = {"ATENCION", "Este libro está abierto"_cp, "en otro programa"};

bool DiceAviso(const Fin& f) {
  for (const char* linea : kAviso)
    if (!Dice(f, linea)) return false;
  return true;
}

// The book held by another object (as another copy of the program holds
// it): entering its screen from the menu shows the notice, which waits for
// a key; after it the main menu again, the book untouched, its holder
// undisturbed.
TEST_P(Fiabilidad, BookHeldElsewhereIsANoticeAndThenTheMenu) {
  const Pantalla& p = GetParam();
  const std::vector<uint8_t> antes = p.crea(3);
  BDatos otro;
  ASSERT_EQ(otro.AbrirReg(p.fichero, p.tamano), 0);
  auto programa = [] {
    if (Programa() != 0) std::exit(97);
  };

  script::key(pc::key::kEnter);  // the working year, 26
  script::key(p.tecla);
  const Fin espera = EnHijo(programa, {});
  EXPECT_EQ(espera.estado, 99) << espera.pantalla;  // waits for its key
  EXPECT_TRUE(DiceAviso(espera)) << espera.pantalla;
  EXPECT_FALSE(Dice(espera, "Se produjo un codigo de error")) << espera.pantalla;

  script::start(pc::Date{2026, 12, 21}, false);
  script::key(pc::key::kEnter);
  script::key(p.tecla);
  script::key('x');  // dismisses the notice, and is not taken by the menu
  const Fin menu = EnHijo(programa, {});
  EXPECT_EQ(menu.estado, 99) << menu.pantalla;  // the menu waits for a choice
  EXPECT_TRUE(Dice(menu, "SALIR al DOS")) << menu.pantalla;
  EXPECT_FALSE(Dice(menu, kAviso[1])) << menu.pantalla;

  script::start(pc::Date{2026, 12, 21}, false);
  script::key(pc::key::kEnter);
  script::key(p.tecla);
  script::key('x');
  script::key('a');  // SALIR al DOS
  const Fin fin = EnHijo(programa, {});
  EXPECT_EQ(fin.estado, 0) << fin.pantalla;
  EXPECT_EQ(libro::LeeFichero(p.fichero), antes);
  EXPECT_EQ(Ficheros(), std::set<std::string>{p.fichero});

  // The holder goes on: its next change lands in the file.
  std::vector<uint8_t> registro(static_cast<size_t>(p.tamano), 0);
  ASSERT_EQ(otro.LeeReg(registro.data(), 1), 0);
  registro[2] ^= 0x5A;
  ASSERT_EQ(otro.EscribeReg(registro.data(), 1), 0);
  otro.CerrarReg();
  const std::vector<uint8_t> despues = libro::LeeFichero(p.fichero);
  const libro::Estado e = libro::Examina(despues, p.tamano);
  ASSERT_TRUE(e.sana) << e.motivo;
  EXPECT_EQ(std::memcmp(e.Registro(despues, 1), registro.data(), registro.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Libros, Fiabilidad, ::testing::ValuesIn(kPantallas),
                         [](const auto& param_info) {
                           return std::string(param_info.param.nombre);
                         });

// -------------------------------------------------------------- roll-over

class PasoDeAno : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    RATON = 0;
  }
  void TearDown() override {
    ::chmod(".", 0700);
    InTempDir::TearDown();
  }
  // The dialog with year 27 typed and the roll-over accepted.
  static void Pasa() {
    script::key(pc::key::kBackspace);
    script::text("7\r");
    script::alt('A');
    PideAnoActual();
  }
};

struct CasoAno {
  const char* nombre;
  long bytes;  // file size limit in the child
  int estado;
  const char* texto;
};

void PrintTo(const CasoAno& c, std::ostream* os) { *os << c.nombre; }

class PasoDeAnoLleno : public PasoDeAno, public ::testing::WithParamInterface<CasoAno> {};

TEST_P(PasoDeAnoLleno, EndsWithItsErrorAndLeavesNoNewYear) {
  const CasoAno& c = GetParam();
  const std::vector<uint8_t> antes = Libro("Socios.026", 20, Socio);
  const Fin fin = EnHijo(Pasa, {.bytes = c.bytes});
  EXPECT_EQ(fin.estado, c.estado);
  EXPECT_TRUE(Dice(fin, c.texto)) << fin.pantalla;
  EXPECT_EQ(libro::LeeFichero("Socios.026"), antes);
  EXPECT_EQ(Ficheros(), std::set<std::string>{"Socios.026"});
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PasoDeAnoLleno,
    ::testing::Values(CasoAno{"no_room_for_the_header", 100, 1, "Error abriendo"},
                      CasoAno{"full_after_two_members",
                              libro::PosSlot(sizeof(INFO_SOCIOS), 2) + 100, 2, "Error insertando"},
                      CasoAno{"full_before_the_last_member",
                              libro::PosSlot(sizeof(INFO_SOCIOS), 19) + 7, 2, "Error insertando"}),
    [](const auto& param_info) { return std::string(param_info.param.nombre); });

TEST_F(PasoDeAno, InAReadOnlyFolderEndsWithErrorAbriendoAndLeavesNoNewYear) {
  const std::vector<uint8_t> antes = Libro("Socios.026", 4, Socio);
  ::chmod(".", 0555);
  const Fin fin = EnHijo(Pasa, {.sinPrivilegios = true});
  EXPECT_EQ(fin.estado, 1);
  EXPECT_TRUE(Dice(fin, "Error abriendo")) << fin.pantalla;
  EXPECT_EQ(libro::LeeFichero("Socios.026"), antes);
  EXPECT_EQ(Ficheros(), std::set<std::string>{"Socios.026"});
}

// A member in the middle of last year's register whose index entry names an
// area past the end of the file: the copy cannot read it and must not take
// it for the end of the register.
TEST_F(PasoDeAno, UnreadableMemberEndsWithErrorLeyendoAndLeavesNoNewYear) {
  std::vector<uint8_t> antes = Libro("Socios.026", 20, Socio);
  const int64_t entrada = libro::PosSlot(sizeof(INFO_SOCIOS), 10);
  const int32_t lejos = 1000;  // the file holds 20 areas
  std::memcpy(antes.data() + entrada + 1, &lejos, sizeof lejos);
  ASSERT_TRUE(libro::EscribeFichero("Socios.026", antes.data(), antes.size()));
  const Fin fin = EnHijo(Pasa, {});
  EXPECT_EQ(fin.estado, 3) << fin.pantalla;
  EXPECT_TRUE(Dice(fin, "Error leyendo")) << fin.pantalla;
  EXPECT_EQ(libro::LeeFichero("Socios.026"), antes);
  EXPECT_EQ(Ficheros(), std::set<std::string>{"Socios.026"});
}

// Closing the copy syncs it; when that fails the copy must not take the new
// year's name.
TEST_F(PasoDeAno, FailedSyncOfTheCopyEndsWithErrorEscribiendoAndLeavesNoNewYear) {
  const std::vector<uint8_t> antes = Libro("Socios.026", 20, Socio);
  const Fin fin = EnHijo(
      [] {
        dos::calls.fsync = SyncFallido;
        dos::calls.fdatasync = SyncFallido;
        Pasa();
      },
      {});
  EXPECT_EQ(fin.estado, 4) << fin.pantalla;
  EXPECT_TRUE(Dice(fin, "Error escribiendo")) << fin.pantalla;
  EXPECT_EQ(libro::LeeFichero("Socios.026"), antes);
  EXPECT_EQ(Ficheros(), std::set<std::string>{"Socios.026"});
}

// Last year's register held elsewhere (another copy has it open, or is
// rolling the same year over): a notice, and the new year stays as it was.
TEST_F(PasoDeAno, HeldRegisterIsANoticeAndLeavesNoNewYear) {
  const std::vector<uint8_t> antes = Libro("Socios.026", 4, Socio);
  BDatos otro;
  ASSERT_EQ(otro.AbrirReg("Socios.026", sizeof(INFO_SOCIOS)), 0);
  const Fin espera = EnHijo(Pasa, {});
  EXPECT_EQ(espera.estado, 99) << espera.pantalla;  // the notice waits for a key
  EXPECT_TRUE(DiceAviso(espera)) << espera.pantalla;

  const Fin fin = EnHijo(
      [] {
        script::key(pc::key::kBackspace);
        script::text("7\r");
        script::alt('A');
        script::key('x');  // dismisses the notice
        PideAnoActual();
        if (pc::kbhit()) std::exit(96);  // the key was left for the menu
      },
      {});
  EXPECT_EQ(fin.estado, 0) << fin.pantalla;
  EXPECT_FALSE(Dice(fin, "Se produjo un codigo de error")) << fin.pantalla;
  EXPECT_EQ(libro::LeeFichero("Socios.026"), antes);
  EXPECT_EQ(Ficheros(), std::set<std::string>{"Socios.026"});
}

TEST_F(PasoDeAno, WithRoomCompletesAndTheNewYearIsSound) {
  Libro("Socios.026", 20, Socio);
  const Fin fin = EnHijo(Pasa, {.bytes = 2 * libro::PosSlot(sizeof(INFO_SOCIOS), 20)});
  EXPECT_EQ(fin.estado, 0) << fin.pantalla;
  const libro::Estado e = libro::Examina(libro::LeeFichero("socios.027"), sizeof(INFO_SOCIOS));
  EXPECT_TRUE(e.sana) << e.motivo;
  EXPECT_EQ(e.N, 20);
}

}  // namespace
