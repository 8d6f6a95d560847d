// The fatal error report: its two lines on the screen and the exit status.
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "kit/error.h"
#include "support.h"

using namespace testing_support;

namespace {

// Run at exit in the dying program: the screen as it was left, one row a
// line, so that the parent can match it.
void DumpScreen() {
  for (int y = 1; y <= pc::kRows; ++y) {
    std::string r = Row(y);
    while (!r.empty() && r.back() == ' ') r.pop_back();
    std::fprintf(stderr, "[row %d:%s]\n", y, r.c_str());
  }
}

// Stands for a global record file object: says so when it is destroyed.
struct Closes {
  ~Closes() { std::fprintf(stderr, "[destroyed]\n"); }
};

void Fail(int code) {
  static Closes global;
  std::atexit(DumpScreen);
  pc::gotoxy(1, 3);
  pc::cputs("what the screen shows");
  pc::gotoxy(10, 5);
  Error(code);
}

struct ErrorCase {
  int code;
  const char* second;  // row 8 as it is left
};

class ErrorDeathTest : public InTempDir, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorDeathTest, TwoLinesBelowTheCursorAndTheCodeAsStatus) {
  const ErrorCase& c = GetParam();
  const std::string expected =
      "\\[row 3:what the screen shows\\].*"
      "\\[row 5:\\].*"
      "\\[row 6:Se produjo un codigo de error " +
      std::to_string(c.code) +
      ", subcodigo no disponible\\].*"
      "\\[row 7:\\].*"
      "\\[row 8:" +
      c.second +
      "\\].*"
      "\\[row 9:\\]";
  EXPECT_EXIT(Fail(c.code), ::testing::ExitedWithCode(c.code), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorDeathTest,
    ::testing::Values(ErrorCase{0, " Error incocumentado"}, ErrorCase{1, " Error abriendo"},
                      ErrorCase{2, " Error insertando"}, ErrorCase{3, " Error leyendo"},
                      ErrorCase{4, " Error escribiendo"}, ErrorCase{5, " Error borrando"},
                      ErrorCase{6, ""}, ErrorCase{7, ""}),
    [](const auto& param_info) { return "code_" + std::to_string(param_info.param.code); });

// Where the cursor stands when the report starts, and the row its first line
// is left on (the screen scrolls under the last row).
struct CursorCase {
  const char* name;
  int x, y;
  int row;
};
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

void FailAt(int x, int y) {
  std::atexit(DumpScreen);
  pc::gotoxy(1, y);
  for (int i = 1; i < x; ++i) pc::cputs("#");
  Error(1);
}

class CursorDeathTest : public InTempDir, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorDeathTest, BothLinesStartInColumnOneWhereverTheCursorStood) {
  const CursorCase& c = GetParam();
  const std::string expected = "\\[row " + std::to_string(c.row) +
                               ":Se produjo un codigo de error 1, subcodigo no disponible\\].*"
                               "\\[row " +
                               std::to_string(c.row + 1) +
                               ":\\].*"
                               "\\[row " +
                               std::to_string(c.row + 2) + ": Error abriendo\\]";
  EXPECT_EXIT(FailAt(c.x, c.y), ::testing::ExitedWithCode(1), expected);
}

INSTANTIATE_TEST_SUITE_P(Cursors, CursorDeathTest,
                         ::testing::Values(CursorCase{"column_1", 1, 4, 5},
                                           CursorCase{"column_40", 40, 4, 5},
                                           CursorCase{"column_80", 80, 4, 5},
                                           CursorCase{"column_80_last_row", 80, 25, 23}),
                         [](const auto& param_info) { return param_info.param.name; });

class ExitDeathTest : public InTempDir {};

TEST_F(ExitDeathTest, ErrorEndsThroughTheNormalExitPathSoGlobalObjectsAreDestroyed) {
  EXPECT_EXIT(Fail(4), ::testing::ExitedWithCode(4), "\\[destroyed\\]");
}

}  // namespace
