// Helpers of the members screen tests: members files built and read byte by
// byte (without the record file class), members and purchases made to
// measure, and the screen's fixture.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ano.h"
#include "config.h"
#include "libros.h"
#include "raton.h"
#include "socios.h"
#include "support.h"

namespace socios_test {

using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr int kTam = 1516;
constexpr int kSlot = kTam + 5;
constexpr int kCabecera = 245;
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
  std::strncpy(s.Nombre, nombre, sizeof s.Nombre - 1);
  std::strncpy(s.Apellido, apellido, sizeof s.Apellido - 1);
  std::strncpy(s.Direccion, direccion, sizeof s.Direccion - 1);
  s.Num = static_cast<int16_t>(num);
  std::strncpy(s.Piso, piso, sizeof s.Piso - 1);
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

inline void Pon32(std::vector<uint8_t>& b, std::size_t at, int32_t v) {
  std::memcpy(b.data() + at, &v, 4);
}
inline int32_t Lee32(const std::vector<uint8_t>& b, std::size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// A members file of the given records in order, slot k holding record k.
inline std::vector<uint8_t> Fichero(const std::vector<INFO_SOCIOS>& regs, int32_t size = kTam) {
  std::vector<uint8_t> b(kCabecera, 0);
  std::memcpy(b.data(), "BDatos::KW::", 12);
  b[13] = 0x1A;
  b[14] = 1;
  Pon32(b, 233, static_cast<int32_t>(regs.size()));
  Pon32(b, 237, static_cast<int32_t>(regs.size()));
  Pon32(b, 241, size);
  for (std::size_t k = 0; k < regs.size(); ++k) {
    b.push_back(0x20);
    b.resize(b.size() + 4);
    Pon32(b, b.size() - 4, static_cast<int32_t>(k));
    const auto* p = reinterpret_cast<const uint8_t*>(&regs[k]);
    b.insert(b.end(), p, p + kTam);
  }
  return b;
}

inline void Escribe(const std::vector<INFO_SOCIOS>& regs, const char* nombre = kNombre) {
  WriteFile(nombre, Fichero(regs));
}

// The live records of a members file in logical order, as its index names
// them; an empty list when the file is not a well-formed members file.
inline std::vector<INFO_SOCIOS> Lee(const char* nombre = kNombre) {
  std::vector<INFO_SOCIOS> out;
  const std::vector<uint8_t> b = ReadFile(nombre);
  if (b.size() < static_cast<std::size_t>(kCabecera) || Lee32(b, 241) != kTam) return out;
  const int32_t nreg = Lee32(b, 233), ntotal = Lee32(b, 237);
  if (b.size() != static_cast<std::size_t>(kCabecera) + static_cast<std::size_t>(ntotal) * kSlot)
    return out;
  for (int32_t n = 0; n < nreg; ++n) {
    const std::size_t e = kCabecera + static_cast<std::size_t>(n) * kSlot;
    const int32_t pos = Lee32(b, e + 1);
    if (b[e] != 0x20 || pos < 0 || pos >= ntotal) return {};
    INFO_SOCIOS s;
    std::memcpy(&s, b.data() + kCabecera + static_cast<std::size_t>(pos) * kSlot + 5, kTam);
    out.push_back(s);
  }
  return out;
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
  if (hay.size() != esperado.size())
    return ::testing::AssertionFailure()
           << hay.size() << " live records, " << esperado.size() << " expected";
  for (std::size_t i = 0; i < hay.size(); ++i) {
    ::testing::AssertionResult r = MismosBytes(hay[i], esperado[i]);
    if (!r) return ::testing::AssertionFailure() << "record " << i << ", " << r.message();
  }
  return ::testing::AssertionSuccess();
}

// Each test in a fresh folder with the scripted back-end, working year 95,
// a mouse driver present and the members globals as at program start.
class Socios : public testing_support::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    AnoActual = 95;
    RATON = 1;
    x_raton = y_raton = 0;
    CurrSociosC = 0;
    OrdenaSocios = 0;
    std::memset(&SSocios, 0, sizeof SSocios);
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
