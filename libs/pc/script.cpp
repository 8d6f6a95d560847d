/*
 * Plays a list of prepared user actions to a program. The functions that add input append steps to
 * g_script, and each blocking fetch moves one step into the queues behind getch and mouse_read; a
 * fetch that doesn't block delivers nothing. start has to come before the steps are added, as it
 * empties the list.
 */
#include "pc/script.h"

#include <deque>
#include <vector>

#include "pc/backend.h"

namespace pc::script {
namespace {

struct Step {
  std::vector<uint8_t> keys;
  bool mouse = false;
  int buttons = 0, col = 0, row = 0;
};

class ScriptBackend : public Backend {
 public:
  std::deque<Step> steps;
  Date date;
  bool mouse = true;
  int beeps = 0;
  long elapsed = 0;
  // Where the last press was, counted from 0, so that release can report the same cell.
  int last_col = 0, last_row = 0;

  void fetch(bool block) override {
    if (!block) return;
    if (steps.empty()) throw Ended();
    Step s = steps.front();
    steps.pop_front();
    for (uint8_t k : s.keys) push_key(k);
    if (s.mouse) push_mouse(s.buttons, s.col, s.row);
  }
  void present() override {}
  void bell() override { ++beeps; }
  void sleep_ms(int ms) override { elapsed += ms; }
  Date today() override { return date; }
  bool has_mouse() override { return mouse; }
  void show_pointer(bool) override {}
};

ScriptBackend g_script;

void Add(Step s) { g_script.steps.push_back(std::move(s)); }

}  // namespace

void start(Date today, bool mouse) {
  g_script.steps.clear();
  g_script.date = today;
  g_script.mouse = mouse;
  g_script.beeps = 0;
  g_script.elapsed = 0;
  g_script.last_col = g_script.last_row = 0;
  // This also drops input left queued by an earlier script.
  set_backend(&g_script);
  reset_console();
}

void key(int code) { Add(Step{{static_cast<uint8_t>(code)}}); }
void text(const std::string& s) {
  for (char c : s) key(static_cast<unsigned char>(c));
}
// Both bytes go in one step, so once the 0 is read the scan code is already waiting.
void ext(int scan) { Add(Step{{0, static_cast<uint8_t>(scan)}}); }
void alt(char letter) { ext(pc::key::alt_scan(letter)); }
void typeahead(const std::string& bytes) {
  Add(Step{std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

void press(int col, int row, int buttons) {
  // Script positions count from 1, mouse events from 0: press(10, 5) queues column 9, row 4.
  g_script.last_col = col - 1;
  g_script.last_row = row - 1;
  Add(Step{{}, true, buttons, col - 1, row - 1});
}
void release() { Add(Step{{}, true, 0, g_script.last_col, g_script.last_row}); }
void click(int col, int row, int buttons) {
  press(col, row, buttons);
  release();
}

int steps_left() { return static_cast<int>(g_script.steps.size()); }
int beeps() { return g_script.beeps; }
long elapsed_ms() { return g_script.elapsed; }

}  // namespace pc::script
