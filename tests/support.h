// Helpers shared by the test programs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "pc/script.h"

namespace testing_support {

// The program's globals as at its start, the working year 26 chosen: the
// mouse present and at 0,0, no order made, blank working records, the
// purchases panel at its first page.
void ResetProgramState();

// Each test runs in a fresh, empty folder of its own, with the scripted
// back-end installed and the program's state reset.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string dir_;
  std::string old_cwd_;
};

// Row y of the grid from column x, n cells, as UTF-8 (for readable asserts).
std::string Row(int y, int x = 1, int n = pc::kCols);
// Code page 437 bytes as UTF-8.
std::string Utf8(const std::string& cp437);
uint8_t Attr(int x, int y);
int Fg(int x, int y);
int Bg(int x, int y);

std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// "01 ab ff" style hex, blanks and newlines ignored.
std::vector<uint8_t> Hex(const std::string& hex);

}  // namespace testing_support
