// The copy the program keeps of a book before its first change of the day,
// through the members screen and the scripted back-end: the book as it was
// in copias/, one copy a day, and the notice when none can be made.
#include <filesystem>
#include <string>
#include <vector>

#include "kit/caja.h"
#include "libros/lector.h"
#include "socios.h"
#include "support.h"
#include "test_socios.h"

using namespace testing_support;
using namespace socios_test;
namespace script = pc::script;

namespace {

std::vector<std::string> Copias() {
  std::vector<std::string> v;
  if (!std::filesystem::is_directory("copias")) return v;
  for (const auto& e : std::filesystem::directory_iterator("copias"))
    v.push_back("copias/" + e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

void Teclas(const std::string& alt) {
  for (const char c : alt) script::alt(c);
}

TEST_F(Socios, TheFirstDeletionOfTheDayKeepsTheRegisterAsItWasAndTheNextNone) {
  const INFO_SOCIOS a = Socio(1, "Ana", "", "", 0, "", Compras(3));
  const INFO_SOCIOS b = Socio(2, "Luis", "", "", 0, "", Compras(7));
  const INFO_SOCIOS c = Socio(3, "Eva", "", "", 0, "", Compras(1));
  Escribe({a, b, c});
  const std::vector<uint8_t> antes = ReadFile(kNombre);
  Teclas("EAEAM");
  GestionSocios();
  EXPECT_TRUE(FicheroEs({c}));
  const std::vector<std::string> copias = Copias();
  ASSERT_EQ(copias.size(), 1u);
  EXPECT_EQ(copias[0].rfind("copias/Socios.095.", 0), 0u) << copias[0];
  EXPECT_EQ(ReadFile(copias[0]), antes);

  // Opened again the same day: still one copy.
  Teclas("EAM");
  GestionSocios();
  EXPECT_EQ(Copias().size(), 1u);
}

TEST_F(Socios, ACopyThatCannotBeMadeIsToldAndTheChangeGoesOn) {
  const INFO_SOCIOS a = Socio(1), b = Socio(2);
  Escribe({a, b});
  WriteFile("copias", {1});  // a file where the folder would be
  Teclas("EA");
  HastaFinDelGuion();
  std::string caja;
  for (int y = 6; y <= 18; ++y) caja += Row(y, 20, 43) + "\n";
  EXPECT_NE(caja.find("ATENCION"), std::string::npos) << caja;
  EXPECT_NE(caja.find("No se pudo guardar la copia"), std::string::npos) << caja;
  EXPECT_NE(caja.find("El cambio se hace igualmente."), std::string::npos) << caja;
  Optar(3, nullptr);  // the box the script left standing
  BSocios.CerrarReg();

  // Once a day: the deletion after it goes on without another notice.
  Teclas("EAM");
  GestionSocios();
  EXPECT_TRUE(FicheroEs({b}));
}

}  // namespace
