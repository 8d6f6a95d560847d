/*
 * Gives a test a clean start and the means to inspect its results. SetUp makes a new folder, moves
 * into it, installs the scripted back-end and resets the globals; TearDown moves back and deletes
 * the folder. The screen readers turn grid cells into UTF-8 text or colour numbers, and the byte
 * helpers read, write and spell out file contents.
 */
#include "support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ano.h"
#include "gastos.h"
#include "kit/raton.h"
#include "precios.h"
#include "socios.h"

namespace testing_support {

void ResetProgramState() {
  AnoActual = 26;
  RATON = 1;
  x_raton = y_raton = 0;
  OrdenaSocios = OrdenPrecios = OrdenGestionInterna = 0;
  CurrSociosC = 0;
  SSocios = INFO_SOCIOS{};
  SPrecios = INFO_ARTICULOS{};
  SCompras = INFO_PRECIOS{};
}

void InTempDir::SetUp() {
  // mkdtemp overwrites the six X in place, so this must be a writable array, and dir_ is taken
  // from it afterwards.
  char tmpl[] = "/tmp/torvenia-test-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  old_cwd_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  pc::script::start();
  ResetProgramState();
}

void InTempDir::TearDown() {
  // Leave the folder first, so that the process does not stay in a deleted one.
  std::filesystem::current_path(old_cwd_);
  std::filesystem::remove_all(dir_);
}

std::string Utf8(const std::string& cp437) { return dos::Cp437ToUtf8(cp437.data(), cp437.size()); }

std::string Row(int y, int x, int n) { return Utf8(pc::text_at(x, y, n)); }
uint8_t Attr(int x, int y) { return pc::cell(x, y).attr; }
int Fg(int x, int y) { return Attr(x, y) & 0x0F; }
// Bits 4 to 6 only: attribute 0x70 gives background 7 and foreground 0, and bit 7 is dropped.
int Bg(int x, int y) { return (Attr(x, y) >> 4) & 0x07; }

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream, so a late write error still shows in the test below.
  f.close();
  if (!f) ADD_FAILURE() << "cannot write " << path;
}

std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : hex)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  // Digits are taken in pairs and an odd last one is dropped: "0a 1b 2" gives 0a 1b.
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace testing_support
