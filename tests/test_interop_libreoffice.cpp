// The books' workbooks with the real spreadsheet program: LibreOffice Calc,
// headless, opens what bdatos export writes and saves it again; what it saved
// holds the same cells, texts that look like numbers or dates kept as typed,
// and imports into the same book byte for byte; so does the CSV it saves
// from a Spanish sheet, and a workbook it saved after one cell was changed
// imports with that one change. Skipped where LibreOffice is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "dos/texto437.h"
#include "herramienta.h"
#include "hoja_calculo.h"
#include "libros/lector.h"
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

void Escribe(const std::string& path, const std::string& texto) {
  WriteFile(path, std::vector<uint8_t>(texto.begin(), texto.end()));
}

class LibreOffice : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    soffice_ = Soffice();
    if (soffice_.empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  }

  // The workbooks `ficheros` opened by LibreOffice and saved again into
  // folder `salida` in the form `filtro` (by default a workbook), its
  // locale Spanish (Spain) in a profile of its own.
  void GuardaDeNuevo(const std::vector<std::string>& ficheros, const std::string& salida,
                     const std::string& filtro = "xlsx:Calc MS Excel 2007 XML") {
    const fs::path perfil = fs::current_path() / "perfil";
    fs::create_directories(perfil / "user");
    fs::create_directories(salida);
    Escribe((perfil / "user" / "registrymodifications.xcu").string(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
            "xmlns:oor=\"http://openoffice.org/2001/registry\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<item "
            "oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"ooSetupSystemLocale\" "
            "oor:op=\"fuse\"><value>es-ES</value></prop></item>\n</oor:items>\n");
    std::vector<std::string> args{soffice_,     "-env:UserInstallation=file://" + perfil.string(),
                                  "--headless", "--norestore",
                                  "--nologo",   "--convert-to",
                                  filtro,       "--outdir",
                                  salida};
    args.insert(args.end(), ficheros.begin(), ficheros.end());
    const int st = Corre(args, "soffice.log", std::chrono::seconds(240));
    ASSERT_EQ(st, 0) << Contenido("soffice.log");
    const std::string ext = "." + filtro.substr(0, filtro.find(':'));
    for (const std::string& f : ficheros)
      ASSERT_TRUE(fs::exists(fs::path(salida) / fs::path(f).filename().replace_extension(ext)))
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
                      std::to_string(static_cast<int>(c.tipo)) + " " + std::string(c.texto) + " " +
                      std::to_string(c.numero));
        }
      return v;
    };
    EXPECT_EQ(celdas(a[k]), celdas(b[k])) << que << ", sheet " << a[k].nombre;
  }
}

template <size_t N>
void Pon(dos::Texto437<N>& campo, const char* cp437) {
  std::memset(campo.Bytes(), 0, N);
  std::memcpy(campo.Bytes(), cp437, std::min(N - 1, std::strlen(cp437)));
}

// The demo books and a price list of texts a spreadsheet would take for
// something else, in demo/; their names. Without `comilla` no text begins
// with ', which a CSV file's import takes for export's mark.
std::vector<std::string> Libros(bool comilla = true) {
  const std::string orden = "'" + Herramienta("torvenia-demo") + "' demo >/dev/null 2>&1";
  const int st = std::system(orden.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  {
    BDatos b;
    EXPECT_EQ(b.AbrirReg("demo/Articulo.097", sizeof(INFO_ARTICULOS)), 0);
    const char* textos[] = {"0012", "=1+1", "1/2",        "50%",   "3e5",
                            "'x",   "-5",   "05/03/2026", "1.234", "\xA4\x82\x9C"};
    int32_t precio = -3;
    for (const char* t : textos) {
      if (!comilla && t[0] == '\'') continue;
      INFO_ARTICULOS a{};
      Pon(a.Articulo, t);
      Pon(a.Ubicacion, t);
      a.Precio = precio;
      a.PrecioArt = precio * 1000;
      precio += 777;
      EXPECT_EQ(b.InsReg(&a, b.Registros(), 1), 0);
    }
  }
  std::vector<std::string> libros;
  for (const auto& e : fs::directory_iterator("demo")) libros.push_back(e.path().string());
  std::sort(libros.begin(), libros.end());
  return libros;
}

// A copy of `libro` replaced from `fichero` (with the options `mas`): its
// bytes are `esperado`.
void ImportaIgual(const std::string& libro, const std::vector<std::string>& mas,
                  const std::string& fichero, const std::vector<uint8_t>& esperado) {
  SCOPED_TRACE(fichero);
  const std::string copia = "copia/" + fs::path(libro).filename().string();
  fs::create_directories("copia");
  fs::copy_file(libro, copia, fs::copy_options::overwrite_existing);
  std::vector<std::string> args{"import", "--replace"};
  args.insert(args.end(), mas.begin(), mas.end());
  args.insert(args.end(), {copia, fichero});
  const Salida s = Bdatos(args);
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(ReadFile(copia), esperado);
  if (ReadFile(copia) == esperado) return;
  // Where they differ, readably.
  EXPECT_EQ(Bdatos({"export", copia}).out, Bdatos({"export", libro}).out);
}

TEST_F(LibreOffice, SavesTheExportedWorkbooksAgainWithTheSameCellsWhichImportAsTheSameBook) {
  const std::vector<std::string> libros = Libros();
  ASSERT_EQ(libros.size(), 6u);  // the demo books of both years and one edge price list
  std::vector<std::string> xlsx;
  for (const std::string& l : libros) {
    xlsx.push_back(l + ".xlsx");
    const Salida s = Bdatos({"export", "-o", xlsx.back(), l});
    ASSERT_EQ(s.status, 0) << s.err;
  }
  GuardaDeNuevo(xlsx, "guardados");
  for (size_t k = 0; k < libros.size(); ++k) {
    const std::string guardado = "guardados/" + fs::path(xlsx[k]).filename().string();
    Iguales(Hojas(xlsx[k]), Hojas(guardado), xlsx[k]);
    ImportaIgual(libros[k], {}, guardado, ReadFile(libros[k]));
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

TEST_F(LibreOffice, TheCsvItSavesFromASpanishSheetImportsAsTheSameBook) {
  const std::vector<std::string> libros = Libros(false);
  std::string gastos;
  for (const std::string& l : libros) {
    SCOPED_TRACE(l);
    ASSERT_EQ(Bdatos({"export", "-o", l + ".xlsx", l}).status, 0);
    // Semicolons, quotes, and Windows-1252 (1) for all but the members'
    // registers, which go in UTF-8 (76).
    const bool ansi = l.find("Socios") == std::string::npos;
    GuardaDeNuevo(
        {l + ".xlsx"}, "csv",
        std::string("csv:Text - txt - csv (StarCalc):59,34,") + (ansi ? "1" : "76") + ",1");
    const std::string csv = "csv/" + fs::path(l).filename().string() + ".csv";
    std::vector<std::string> mas;
    if (l.find("Socios") != std::string::npos) {
      // The CSV holds the first sheet; the purchases as export writes them.
      ASSERT_EQ(Bdatos({"export", "--compras", "-o", "compras.csv", l}).status, 0);
      mas = {"--compras", "compras.csv"};
    }
    ImportaIgual(l, mas, csv, ReadFile(l));
    if (l.find("GastosI") != std::string::npos) gastos = Contenido(csv);
  }
  // Semicolons, amounts with thousands points and dates dd/mm/yyyy, as the
  // sheet shows them.
  EXPECT_EQ(gastos.rfind("\"Fecha\";\"Articulo\";", 0), 0u) << gastos.substr(0, 300);
  EXPECT_NE(gastos.find("/2026;"), std::string::npos) << gastos.substr(0, 300);
  EXPECT_NE(gastos.find(".0"), std::string::npos) << gastos.substr(0, 300);
}

TEST_F(LibreOffice, AWorkbookSavedAfterOneCellChangedImportsWithThatOneChange) {
  Libros();
  const std::string libro = "demo/Articulo.dbf";
  ASSERT_EQ(Bdatos({"export", "-o", "precios.xlsx", libro}).status, 0);
  // The sheet again, cell for cell, with the price of its third article
  // changed.
  const auto h = Hojas("precios.xlsx");
  ASSERT_EQ(h.size(), 1u);
  hoja::HojaNueva nueva{h[0].nombre, {}, {}};
  for (const hoja::Celda& c : h[0].filas.at(0).celdas)
    nueva.columnas.push_back({std::string(c.texto), c.texto.starts_with("Precio")
                                                        ? hoja::Formato::kEntero
                                                        : hoja::Formato::kTexto});
  for (size_t i = 1; i < h[0].filas.size(); ++i) {
    std::vector<hoja::Valor> fila(nueva.columnas.size());
    for (const hoja::Celda& c : h[0].filas[i].celdas)
      fila.at(static_cast<size_t>(c.columna - 1)) = c.tipo == hoja::Tipo::kTexto
                                                        ? hoja::Valor::Texto(std::string(c.texto))
                                                        : hoja::Valor::Numero(c.numero);
    if (i == 3) fila.at(1) = hoja::Valor::Numero(98765);
    nueva.filas.push_back(fila);
  }
  std::string bytes, error;
  ASSERT_TRUE(hoja::Escribe({nueva}, ".", &bytes, &error)) << error;
  Escribe("cambiado.xlsx", bytes);
  GuardaDeNuevo({"cambiado.xlsx"}, "guardados");
  // Every record as it was but the third, whose Precio is the new one.
  auto antes = libro::Vivos<INFO_ARTICULOS>(ReadFile(libro));
  ASSERT_GT(antes.size(), 3u);
  ASSERT_NE(antes[2].Precio, 98765);
  antes[2].Precio = 98765;
  fs::create_directories("copia");
  fs::copy_file(libro, "copia/Articulo.dbf");
  const Salida s = Bdatos({"import", "--replace", "copia/Articulo.dbf", "guardados/cambiado.xlsx"});
  ASSERT_EQ(s.status, 0) << s.err;
  const auto despues = libro::Vivos<INFO_ARTICULOS>(ReadFile("copia/Articulo.dbf"));
  ASSERT_EQ(despues.size(), antes.size());
  for (size_t k = 0; k < antes.size(); ++k)
    EXPECT_EQ(std::memcmp(&despues[k], &antes[k], sizeof antes[k]), 0) << "record " << k;
}

}  // namespace
