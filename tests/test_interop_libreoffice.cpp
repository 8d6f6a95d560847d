// The books' workbooks with the real spreadsheet program: LibreOffice Calc,
// headless, opens what bdatos export writes and saves it again; what it saved
// holds the same cells, texts that look like numbers or dates kept as typed.
// Skipped where LibreOffice is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "herramienta.h"
#include "hoja_calculo.h"
#include "libros/libros.h"
#include "support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// LibreOffice's command, or empty when it is not on the PATH.
std::string Soffice() {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "";
  for (size_t i = 0; i <= p.size();) {
    const size_t fin = std::min(p.find(':', i), p.size());
    const fs::path c = fs::path(p.substr(i, fin - i)) / "soffice";
    if (::access(c.c_str(), X_OK) == 0) return c.string();
    i = fin + 1;
  }
  return "";
}

// Runs `args`, its output into `registro`; its exit status, or -1 when it
// had not ended within `plazo` (then it is killed).
int Corre(std::vector<std::string> args, const std::string& registro, std::chrono::seconds plazo) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, registro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t at;
  posix_spawnattr_init(&at);
  posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&at, 0);
  pid_t pid;
  const int r = posix_spawn(&pid, argv[0], &fa, &at, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&at);
  if (r != 0) return -2;
  const auto fin = std::chrono::steady_clock::now() + plazo;
  int st = 0;
  for (;;) {
    const pid_t w = ::waitpid(pid, &st, WNOHANG);
    if (w == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (std::chrono::steady_clock::now() > fin) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &st, 0);
      return -1;
    }
    const timespec pausa{0, 50'000'000};
    ::nanosleep(&pausa, nullptr);
  }
}

class LibreOffice : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    soffice_ = Soffice();
    if (soffice_.empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  }

  // The workbooks `ficheros` opened by LibreOffice and saved again as
  // workbooks into folder `salida`.
  void GuardaDeNuevo(const std::vector<std::string>& ficheros, const std::string& salida) {
    std::vector<std::string> args{
        soffice_,
        "-env:UserInstallation=file://" + (fs::current_path() / "perfil").string(),
        "--headless",
        "--norestore",
        "--nologo",
        "--convert-to",
        "xlsx:Calc MS Excel 2007 XML",
        "--outdir",
        salida};
    args.insert(args.end(), ficheros.begin(), ficheros.end());
    const int st = Corre(args, "soffice.log", std::chrono::seconds(240));
    ASSERT_EQ(st, 0) << Contenido("soffice.log");
    for (const std::string& f : ficheros)
      ASSERT_TRUE(fs::exists(fs::path(salida) / fs::path(f).filename()))
          << f << ": " << Contenido("soffice.log");
  }

  std::string soffice_;
};

std::vector<hoja::Hoja> Hojas(const std::string& fichero) {
  std::vector<hoja::Hoja> h;
  std::string error;
  const std::string bytes = Contenido(fichero);
  EXPECT_TRUE(hoja::Lee(bytes, &h, &error)) << fichero << ": " << error;
  return h;
}

// Every sheet's cells alike in both, by type and value; LibreOffice may
// leave out or add empty cells.
void Iguales(const std::vector<hoja::Hoja>& a, const std::vector<hoja::Hoja>& b,
             const std::string& que) {
  ASSERT_EQ(a.size(), b.size()) << que;
  for (size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k].nombre, b[k].nombre) << que;
    auto celdas = [](const hoja::Hoja& h) {
      std::vector<std::string> v;
      for (const hoja::Fila& f : h.filas)
        for (const hoja::Celda& c : f.celdas) {
          if (c.tipo == hoja::Tipo::kVacia || (c.tipo == hoja::Tipo::kTexto && c.texto.empty()))
            continue;
          v.push_back(hoja::LetrasColumna(c.columna) + std::to_string(f.numero) + " " +
                      std::to_string(static_cast<int>(c.tipo)) + " " + c.texto + " " +
                      std::to_string(c.numero));
        }
      return v;
    };
    EXPECT_EQ(celdas(a[k]), celdas(b[k])) << que << ", sheet " << a[k].nombre;
  }
}

template <size_t N>
void Pon(char (&campo)[N], const char* cp437) {
  std::memset(campo, 0, N);
  std::memcpy(campo, cp437, std::min(N, std::strlen(cp437)));
}

TEST_F(LibreOffice, SavesTheExportedWorkbooksAgainWithTheSameCells) {
  const std::string orden = "'" + Herramienta("torvenia-demo") + "' demo >/dev/null 2>&1";
  const int st = std::system(orden.c_str());
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  // A price list of texts a spreadsheet would take for something else.
  {
    BDatos b;
    ASSERT_EQ(b.AbrirReg("demo/Articulo.097", sizeof(INFO_ARTICULOS)), 0);
    const char* textos[] = {"0012", "=1+1", "1/2",        "50%",   "3e5",
                            "'x",   "-5",   "05/03/2026", "1.234", "\xA4\x82\x9C"};
    int32_t precio = -3;
    for (const char* t : textos) {
      INFO_ARTICULOS a{};
      Pon(a.Articulo, t);
      Pon(a.Ubicacion, t);
      a.Precio = precio;
      a.PrecioArt = precio * 1000;
      precio += 777;
      ASSERT_EQ(b.InsReg(&a, b.Registros(), 1), 0);
    }
  }
  std::vector<std::string> libros;
  for (const auto& e : fs::directory_iterator("demo")) {
    const std::string x = e.path().string() + ".xlsx";
    const Salida s = Bdatos({"export", "-o", x, e.path().string()});
    ASSERT_EQ(s.status, 0) << s.err;
    libros.push_back(x);
  }
  ASSERT_EQ(libros.size(), 5u);
  fs::create_directory("guardados");
  GuardaDeNuevo(libros, "guardados");
  for (const std::string& x : libros) {
    const auto antes = Hojas(x);
    const auto despues = Hojas("guardados/" + fs::path(x).filename().string());
    Iguales(antes, despues, x);
  }
  // The texts are still texts, as typed.
  const auto h = Hojas("guardados/Articulo.097.xlsx");
  ASSERT_FALSE(h.empty());
  ASSERT_EQ(h[0].filas.size(), 11u);
  for (const char* t : {"0012", "=1+1", "1/2", "50%", "3e5"}) {
    bool visto = false;
    for (const hoja::Fila& f : h[0].filas)
      visto |= f.celdas.at(0).tipo == hoja::Tipo::kTexto && f.celdas.at(0).texto == t;
    EXPECT_TRUE(visto) << t;
  }
}

}  // namespace
