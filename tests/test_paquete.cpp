// The Debian package that `make deb` builds (cpack -G DEB of this build):
// what it holds, what it depends on, what lintian says of it, and the
// commands run from it unpacked into a scratch root.
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "herramienta.h"
#include "support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Asks the shell whether it can find the command; the exit status is the answer and the output is
// dropped.
bool Hay(const char* orden) {
  return Ejecuta(std::string("command -v ") + orden + " >/dev/null 2>&1") == 0;
}

// Single quotes keep blanks and shell signs in a path literal; the path itself must hold no single
// quote.
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// One package for all the tests of this program, built into a scratch folder.
class Paquete : public ::testing::Test {
 protected:
  // Runs once, before the first test, and leaves its outcome in the three statics. No folder means
  // a tool is missing, an error means cpack failed, and otherwise deb_ points to the package.
  // SetUp turns these into a skip or a failure for each test.
  static void SetUpTestSuite() {
    if (!Hay("cpack") || !Hay("dpkg-deb") || !Hay("dpkg-shlibdeps")) return;
    // The link names the running program, and two steps up from it is the build folder:
    // build/tests/test_paquete gives build.
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    // The process number keeps two runs at the same time in separate folders.
    carpeta_ = new fs::path(fs::temp_directory_path() /
                            ("torvenia-paquete-" + std::to_string(::getpid())));
    fs::create_directories(*carpeta_);
    std::string log;
    if (Ejecuta("cd " + Q(*carpeta_) + " && cpack --config " + Q(build / "CPackConfig.cmake") +
                    " -G DEB -B " + Q(*carpeta_) + " 2>&1",
                &log) != 0) {
      // The folder is already recorded at this point, so TearDownTestSuite still removes it.
      error_ = new std::string(log);
      return;
    }
    for (const auto& e : fs::directory_iterator(*carpeta_))
      if (e.path().extension() == ".deb") deb_ = new fs::path(e.path());
  }
  static void TearDownTestSuite() {
    if (carpeta_) {
      // With an error code, remove_all reports a failure there instead of throwing during the
      // teardown.
      std::error_code ec;
      fs::remove_all(*carpeta_, ec);
    }
    delete carpeta_;
    delete deb_;
    delete error_;
    carpeta_ = deb_ = nullptr;
    error_ = nullptr;
  }
  // The order matters: without a folder there was no build to judge, and the cpack log says more
  // than a missing package. A failure here keeps the test body from running, so the bodies may use
  // *deb_ and *carpeta_ freely.
  void SetUp() override {
    if (!carpeta_) GTEST_SKIP() << "needs cpack, dpkg-deb and dpkg-shlibdeps (dpkg-dev)";
    ASSERT_EQ(error_, nullptr) << *error_;
    ASSERT_NE(deb_, nullptr) << "cpack made no .deb";
  }
  static fs::path* carpeta_;
  static fs::path* deb_;
  static std::string* error_;
};
fs::path* Paquete::carpeta_ = nullptr;
fs::path* Paquete::deb_ = nullptr;
std::string* Paquete::error_ = nullptr;

TEST_F(Paquete, HoldsTheCommandsTheirManualPagesInBothLanguagesTheCatalogueAndTheDocs) {
  std::string lista;
  ASSERT_EQ(Ejecuta("dpkg-deb -c " + Q(*deb_), &lista), 0);
  std::set<std::string> rutas;
  std::istringstream lineas(lista);
  for (std::string l; std::getline(lineas, l);) {
    // The path is the part of the listing line after the blank and the dot: " ./usr/bin/bdatos"
    // gives "/usr/bin/bdatos".
    const size_t punto = l.find(" ./");
    if (punto != std::string::npos) rutas.insert(l.substr(punto + 2));
  }
  for (const char* r :
       {"/usr/bin/torvenia", "/usr/bin/bdatos", "/usr/bin/torvenia-demo",
        "/usr/share/man/man1/torvenia.1.gz", "/usr/share/man/man1/bdatos.1.gz",
        "/usr/share/man/man1/torvenia-demo.1.gz", "/usr/share/man/es/man1/torvenia.1.gz",
        "/usr/share/man/es/man1/bdatos.1.gz", "/usr/share/man/es/man1/torvenia-demo.1.gz",
        "/usr/share/locale/es/LC_MESSAGES/torvenia.mo",
        "/usr/share/bash-completion/completions/bdatos", "/usr/share/doc/torvenia/copyright",
        "/usr/share/doc/torvenia/changelog.gz"})
    EXPECT_TRUE(rutas.contains(r)) << r << " missing from\n" << lista;
  // Folders are listed with a closing slash, so "/usr/bin/" passes as its own prefix and "/usr/"
  // needs a case of its own.
  for (const std::string& r : rutas)
    EXPECT_TRUE(r.starts_with("/usr/bin/") || r.starts_with("/usr/share/") || r == "/usr/") << r;
}

TEST_F(Paquete, DeclaresThePackagesOfTheLibrariesItLinksAndNamesEveryCommand) {
  std::string control;
  ASSERT_EQ(Ejecuta("dpkg-deb -f " + Q(*deb_) + " Depends Description", &control), 0);
  // Each library's package, versioned where its symbols say so.
  const std::string depende = control.substr(0, control.find('\n')) + ",";
  for (const char* p :
       {"libc6", "libstdc++6", "libncursesw6", "libtinfo6", "libcups2", "libarchive13",
        "libnettle8", "zlib1g", "libxlsxwriter4", "libzip4", "libexpat1"}) {
    // The blank in front and the comma or version behind make the match a whole name, so
    // "libc6-dev" would not count as libc6.
    const std::string nombre = " " + std::string(p);
    EXPECT_TRUE(depende.find(nombre + " (>=") != std::string::npos ||
                depende.find(nombre + ",") != std::string::npos)
        << p << "\n"
        << control;
  }
  for (const char* orden :
       {"torvenia,", "bdatos,", "torvenia-demo,", "(info)", "(check)", "(export)", "(compact)",
        "(import)", "(informe)", "(copias)", "(restaura)", "(copia)", "(repara)"})
    EXPECT_NE(control.find(orden), std::string::npos) << orden << "\n" << control;

  // apt would install the package and nothing it does not declare: here,
  // where what it declares is installed, nothing but the package itself.
  if (!Hay("apt-get")) return;
  std::string plan;
  // With -s apt only simulates and prints its plan, so nothing is installed.
  ASSERT_EQ(Ejecuta("apt-get install -s --no-install-recommends " + Q(*deb_) + " 2>&1", &plan), 0)
      << plan;
  std::istringstream lineas(plan);
  for (std::string l; std::getline(lineas, l);)
    if (l.starts_with("Inst ")) {
      // The closing blank matters: a package called torvenia-demo would be reported as one too
      // many.
      EXPECT_TRUE(l.starts_with("Inst torvenia ")) << l;
    }
  // Without this, a plan with no "Inst" line would pass the loop above.
  EXPECT_NE(plan.find("Inst torvenia "), std::string::npos) << plan;
}

TEST_F(Paquete, LintianFindsNoError) {
  if (!Hay("lintian")) GTEST_SKIP() << "no lintian (Debian's package lintian)";
  std::string dice;
  // The exit status is not used; the lines below decide. Errors and warnings both fail the test,
  // lesser remarks do not.
  Ejecuta("lintian --no-tag-display-limit " + Q(*deb_) + " 2>&1", &dice);
  std::istringstream lineas(dice);
  for (std::string l; std::getline(lineas, l);) {
    EXPECT_FALSE(l.starts_with("E: ")) << l;
    EXPECT_FALSE(l.starts_with("W: ")) << l;
  }
}

TEST_F(Paquete, UnpackedIntoARootItsCommandsRunAndSpeakSpanishFromTheirOwnCatalogue) {
  const fs::path raiz = *carpeta_ / "raiz";
  // Only unpacks the files: the package is not installed and its maintainer scripts do not run.
  ASSERT_EQ(Ejecuta("dpkg-deb -x " + Q(*deb_) + " " + Q(raiz)), 0);
  const fs::path bin = raiz / "usr" / "bin";
  for (const char* orden : {"torvenia", "bdatos", "torvenia-demo"})
    EXPECT_TRUE(fs::exists(bin / orden)) << orden;
  std::string version;
  EXPECT_EQ(Ejecuta(Q(bin / "torvenia") + " --version", &version), 0);
  // rfind from position 0 tests the beginning only, so any 1.x version is accepted.
  EXPECT_EQ(version.rfind("torvenia 1.", 0), 0u) << version;

  std::string ingles, espanol;
  // LANGUAGE is removed because gettext would let it choose another language.
  EXPECT_EQ(Ejecuta("env -u LANGUAGE LC_ALL=C.UTF-8 " + Q(bin / "bdatos") + " --help", &ingles), 0);
  EXPECT_EQ(ingles.rfind("usage: bdatos info FILE\n", 0), 0u) << ingles;
  // The Spanish run needs that locale on the machine. The pattern takes the whole line in either
  // case, with or without the hyphen, as in es_ES.utf8.
  const bool hay_es = Ejecuta("locale -a 2>/dev/null | grep -qix 'es_ES.utf-\\?8'") == 0;
  if (hay_es) {
    // LC_ALL has to go here, as it would override LANG.
    EXPECT_EQ(Ejecuta("env -u LANGUAGE -u LC_ALL LANG=es_ES.UTF-8 " + Q(bin / "bdatos") + " --help",
                      &espanol),
              0);
    EXPECT_EQ(espanol.rfind("uso: bdatos info FICHERO\n", 0), 0u) << espanol;
  }

  if (Hay("man")) {
    for (const char* pagina : {"man1/bdatos.1.gz", "es/man1/bdatos.1.gz", "man1/torvenia.1.gz",
                               "es/man1/torvenia.1.gz"}) {
      std::string texto;
      EXPECT_EQ(Ejecuta("MANWIDTH=80 LC_ALL=C.UTF-8 man -l " +
                            Q(raiz / "usr" / "share" / "man" / pagina) + " 2>&1",
                        &texto),
                0)
          << pagina;
      // The heading tells the language of the page, which is chosen by the es/ at the front of its
      // path.
      EXPECT_NE(texto.find(std::string(pagina).starts_with("es/") ? "DESCRIPCIÓN" : "DESCRIPTION"),
                std::string::npos)
          << pagina << "\n"
          << texto.substr(0, 400);
    }
  }

  const fs::path completado = raiz / "usr/share/bash-completion/completions/bdatos";
  if (fs::exists("/usr/share/bash-completion/bash_completion")) {
    std::string propone;
    const fs::path libros = *carpeta_ / "libros";
    fs::create_directories(libros);
    // The files are empty, so only their names can steer the completion; notas.txt is there to be
    // left out.
    for (const char* f : {"Socios.026", "GASTOSI.026", "Articulo.dbf", "notas.txt", "datos.csv"})
      WriteFile((libros / f).string(), {});
    // The commands and options come from the unpacked bdatos --help.
    const std::string guion =
        "source /usr/share/bash-completion/bash_completion; source " + Q(completado) +
        "; PATH=" + Q(bin) + ":$PATH; cd " + Q(libros) +
        "; t() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\"; "
        "COMP_POINT=${#COMP_LINE}; COMPREPLY=(); _bdatos; printf '%s\\n' \"${COMPREPLY[@]}\" | "
        "sort | tr '\\n' ' '; echo; }; t bdatos c; t bdatos check ''; "
        "t bdatos import Socios.026 ''; t bdatos import --r; t bdatos re";
    // Run from a file, since the script's own single and double quotes would need another layer on
    // a command line.
    const fs::path fichero = *carpeta_ / "completa.sh";
    const std::string texto = "LC_ALL=C\n" + guion + "\n";
    WriteFile(fichero.string(), std::vector<uint8_t>(texto.begin(), texto.end()));
    ASSERT_EQ(Ejecuta("bash " + Q(fichero) + " 2>&1", &propone), 0) << propone;
    // One line for each of the five calls, in order; tr leaves a blank after every word.
    EXPECT_EQ(propone,
              "check compact copia copias \nArticulo.dbf GASTOSI.026 Socios.026 \ndatos.csv \n"
              "--replace \nrepara restaura \n");
  }
}

}  // namespace
