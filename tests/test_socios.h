// Helpers of the members screen tests: members files built and read through
// libros (without the record file class), members and purchases made to
// measure, and the screen's fixture.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ano.h"
#include "kit/config.h"
#include "kit/raton.h"
#include "libros/construye.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "socios.h"
#include "support.h"

namespace socios_test {

using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr int kTam = sizeof(INFO_SOCIOS);
constexpr int64_t kSlot = libro::TamanoSlot(kTam);
constexpr const char* kNombre = "Socios.095";

struct Compra {
  int dia, mes;
  int32_t cantidad;
};

inline INFO_SOCIOS Socio(int32_t numero, const char* nombre = "", const char* apellido = "",
                         const char* direccion = "", int num = 0, const char* piso = "",
                         const std::vector<Compra>& compras = {}) {
  INFO_SOCIOS s{};
  s.NSocio = numero;
  std::strncpy(s.Nombre.Bytes(), nombre, sizeof s.Nombre - 1);
  std::strncpy(s.Apellido.Bytes(), apellido, sizeof s.Apellido - 1);
  std::strncpy(s.Direccion.Bytes(), direccion, sizeof s.Direccion - 1);
  s.Num = static_cast<int16_t>(num);
  std::strncpy(s.Piso.Bytes(), piso, sizeof s.Piso - 1);
  s.NCompras = compras.empty() ? 1 : static_cast<int16_t>(compras.size());
  for (std::size_t i = 0; i < compras.size() && i < 240; ++i)
    s.CSocios[i] = ComprasSocios{static_cast<uint8_t>(compras[i].dia),
                                 static_cast<uint8_t>(compras[i].mes), compras[i].cantidad};
  return s;
}

// n purchases: entry i on day i % 28 + 1 of month i % 12 + 1, amount 100 + i.
inline std::vector<Compra> Compras(int n) {
  std::vector<Compra> v;
  for (int i = 0; i < n; ++i) v.push_back({i % 28 + 1, i % 12 + 1, 100 + i});
  return v;
}

// A members file of the given records in order, slot k holding record k;
// the header gives `size` as its record size.
inline std::vector<uint8_t> Fichero(const std::vector<INFO_SOCIOS>& regs, int32_t size = kTam) {
  std::vector<uint8_t> b = libro::Construye(
      kTam, static_cast<int32_t>(regs.size()), 0,
      [&](int32_t k, uint8_t* r) { std::memcpy(r, &regs[static_cast<std::size_t>(k)], kTam); });
  libro::Pon32(&b[libro::kPosTamano], size);
  return b;
}

inline void Escribe(const std::vector<INFO_SOCIOS>& regs, const char* nombre = kNombre) {
  WriteFile(nombre, Fichero(regs));
}

// The live records of a members file in logical order, as its index names
// them; an empty list when the file is not a sound members file.
inline std::vector<INFO_SOCIOS> Lee(const char* nombre = kNombre) {
  return libro::Vivos<INFO_SOCIOS>(ReadFile(nombre));
}

// Byte equality of two records, naming the first offset that differs.
inline ::testing::AssertionResult MismosBytes(const INFO_SOCIOS& a, const INFO_SOCIOS& b) {
  const auto* pa = reinterpret_cast<const uint8_t*>(&a);
  const auto* pb = reinterpret_cast<const uint8_t*>(&b);
  for (int i = 0; i < kTam; ++i)
    if (pa[i] != pb[i])
      return ::testing::AssertionFailure()
             << "byte " << i << ": " << int{pa[i]} << " != " << int{pb[i]};
  return ::testing::AssertionSuccess();
}

// Byte equality of the file's live records with the expected ones.
inline ::testing::AssertionResult FicheroEs(const std::vector<INFO_SOCIOS>& esperado,
                                            const char* nombre = kNombre) {
  const std::vector<INFO_SOCIOS> hay = Lee(nombre);
  if (hay.size() != esperado.size()) {
    const libro::Estado e = libro::Examina(ReadFile(nombre), kTam);
    return ::testing::AssertionFailure() << hay.size() << " live records, " << esperado.size()
                                         << " expected" << (e.sana ? "" : "; " + e.motivo);
  }
  for (std::size_t i = 0; i < hay.size(); ++i) {
    ::testing::AssertionResult r = MismosBytes(hay[i], esperado[i]);
    if (!r) return ::testing::AssertionFailure() << "record " << i << ", " << r.message();
  }
  return ::testing::AssertionSuccess();
}

// Each test in a fresh folder with the scripted back-end and the program's
// state reset (a mouse driver present), in working year 95.
class Socios : public testing_support::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    AnoActual = 95;
  }
  // A test that stops the screen mid-way leaves the file open.
  void TearDown() override {
    BSocios.CerrarReg();
    InTempDir::TearDown();
  }
};

// Runs the screen until the script is used up, inside its main loop.
inline void HastaFinDelGuion() { EXPECT_THROW(GestionSocios(), pc::script::Ended); }

// The highlighted cell: its first column on the given row, 0 if none.
inline int ColumnaResaltada(int y) {
  for (int x = 1; x <= pc::kCols; ++x)
    if (testing_support::Bg(x, y) == Config.TxtBgI && testing_support::Fg(x, y) == Config.TxtFgI)
      return x;
  return 0;
}

// Screen rows 13..23 showing a member, by the number in their first cell.
inline std::string NumeroEnFila(int y) { return testing_support::Row(y, 3, 4); }

}  // namespace socios_test
