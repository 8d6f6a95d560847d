// cmake --install of this build into a scratch prefix: both binaries, which
// run, and both manual pages.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The command's exit status and its standard output.
int Ejecuta(const std::string& orden, std::string* salida = nullptr) {
  FILE* p = ::popen(orden.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    if (salida) salida->append(buf, n);
  const int st = ::pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class Instalacion : public InTempDir {};

TEST_F(Instalacion, PutsTheBinariesAndTheManualPagesUnderThePrefix) {
  if (Ejecuta("cmake --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cmake on the PATH";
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
    std::string th = ".TH ";
    for (const char* c = pagina; *c; ++c) th += static_cast<char>(std::toupper(*c));
    EXPECT_EQ(texto.rfind(th + " 1 ", 0), 0u) << texto.substr(0, 80);
    EXPECT_NE(texto.find(".SH EXIT STATUS"), std::string::npos);
  }
}

}  // namespace
