// cmake --install of this build into a scratch prefix: both binaries, which
// run, and both manual pages.
#include <filesystem>
#include <string>

#include "herramienta.h"
#include "support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Runs the install step of the build tree that holds this very test binary, into a directory under
// the current one, then starts each installed program with --version and checks the heading and
// one section of each installed manual page, which may be gzipped or plain.
class Instalacion : public InTempDir {};

TEST_F(Instalacion, PutsTheBinariesAndTheManualPagesUnderThePrefix) {
  if (Ejecuta("cmake --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cmake on the PATH";
  // The running binary sits one directory below the build's root, so two parents lead there:
  // /b/tests/prog gives /b/tests, then /b.
  const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
  const fs::path prefijo = fs::current_path() / "prefijo";
  ASSERT_EQ(Ejecuta("cmake --install '" + build.string() + "' --prefix '" + prefijo.string() +
                    "' >/dev/null 2>&1"),
            0);

  for (const char* bin : {"torvenia", "bdatos"}) {
    SCOPED_TRACE(bin);
    std::string version;
    EXPECT_EQ(Ejecuta("'" + (prefijo / "bin" / bin).string() + "' --version", &version), 0);
    EXPECT_NE(version.find(" 1."), std::string::npos) << version;
  }
  for (const char* pagina : {"torvenia", "bdatos"}) {
    SCOPED_TRACE(pagina);
    const fs::path dir = prefijo / "share" / "man" / "man1";
    const fs::path gz = dir / (std::string(pagina) + ".1.gz");
    const fs::path plano = dir / (std::string(pagina) + ".1");
    std::string texto;
    if (fs::exists(gz))
      EXPECT_EQ(Ejecuta("gzip -dc '" + gz.string() + "'", &texto), 0);
    else
      texto = [&] {
        auto b = ReadFile(plano.string());
        return std::string(b.begin(), b.end());
      }();
    // The page must open with its heading in capitals, ".TH TORVENIA 1 " for torvenia; rfind from
    // position 0 matches at the very start or not at all.
    std::string th = ".TH ";
    for (const char* c = pagina; *c; ++c) th += static_cast<char>(std::toupper(*c));
    EXPECT_EQ(texto.rfind(th + " 1 ", 0), 0u) << texto.substr(0, 80);
    EXPECT_NE(texto.find(".SH EXIT STATUS"), std::string::npos);
  }
}

}  // namespace
