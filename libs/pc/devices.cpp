// The PC's devices over the installed back-end: the keyboard with its
// one-key put-back, the mouse, the speaker and the clock, fed from the
// back-end's event queues.
#include <deque>

#include "pc/backend.h"

namespace pc {
namespace {

struct MouseEvent {
  int buttons, col, row;
};

Backend* g_backend = nullptr;
// Keys and mouse events wait in separate queues, so reading one kind never has to take from the
// other.
std::deque<uint8_t> g_keys;
std::deque<MouseEvent> g_clicks;
// -1 means none; ungetch masks to 0..255, so a put-back key can't be mistaken for it.
int g_putback = -1;
MouseState g_mouse;

}  // namespace

void set_backend(Backend* b) {
  g_backend = b;
  // Input queued under the previous back-end, put-back key included, must not reach the new one.
  clear_input();
  g_mouse = MouseState{};
}
Backend* backend() { return g_backend; }

void push_key(uint8_t code) { g_keys.push_back(code); }
void push_mouse(int buttons, int col, int row) {
  g_clicks.push_back(MouseEvent{buttons, col, row});
}
bool input_queued() { return !g_keys.empty() || !g_clicks.empty(); }
void clear_input() {
  g_keys.clear();
  g_clicks.clear();
  g_putback = -1;
}

bool key_waiting() {
  if (g_keys.empty()) g_backend->fetch(false);
  return !g_keys.empty();
}

bool kbhit() { return g_putback >= 0 || key_waiting(); }

// The fetch repeats because a blocking one may bring only a mouse event, which stays in g_clicks
// for mouse_read.
int getch() {
  if (g_putback >= 0) {
    int c = g_putback;
    g_putback = -1;
    return c;
  }
  while (g_keys.empty()) g_backend->fetch(true);
  int c = g_keys.front();
  g_keys.pop_front();
  return c;
}

void flush_keys() {
  while (kbhit()) getch();
}

void ungetch(int c) { g_putback = c & 0xFF; }

bool mouse_present() { return g_backend->has_mouse(); }
void mouse_pointer(bool shown) { g_backend->show_pointer(shown); }

bool mouse_queued() {
  if (g_clicks.empty()) g_backend->fetch(false);
  return !g_clicks.empty();
}

MouseState mouse_read() {
  if (mouse_queued()) {
    // e refers into the queue, so its values are copied to g_mouse before the pop destroys it.
    // With nothing queued, the last state is returned again.
    const MouseEvent& e = g_clicks.front();
    g_mouse = MouseState{e.buttons, e.col, e.row};
    g_clicks.pop_front();
  }
  return g_mouse;
}

void wait_input() {
  while (g_keys.empty() && g_clicks.empty()) g_backend->fetch(true);
}

void wait_mouse() {
  while (g_clicks.empty()) g_backend->fetch(true);
}

void beep() {
  g_backend->bell();
  g_backend->sleep_ms(50);
}

void delay(int ms) { g_backend->sleep_ms(ms); }

Date today() { return g_backend->today(); }

}  // namespace pc

namespace pc::key {
// A letter's index plus 16 is its scan code, with NULs filling the gaps between key rows: M is at
// index 34, giving 50.
int alt_scan(char letter) {
  static const char kRowsOfKeys[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  // This also keeps a NUL argument from matching a filler.
  if (letter < 'A' || letter > 'Z') return 0;
  for (int i = 0; i < static_cast<int>(sizeof kRowsOfKeys); ++i)
    if (kRowsOfKeys[i] == letter) return 16 + i;
  return 0;
}
}  // namespace pc::key
