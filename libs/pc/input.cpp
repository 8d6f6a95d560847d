// The keyboard with its one-key put-back, the mouse state, the speaker and
// the clock, on top of the installed back-end's event queue.
#include <deque>

#include "backend.h"

namespace pc {
namespace {

// code matters for keys only; buttons, col and row for mouse events only.
struct Event {
  bool is_key;
  uint8_t code;
  int buttons, col, row;
};

Backend* g_backend = nullptr;
// Keys and mouse events share one queue, so they are taken in order of arrival.
std::deque<Event> g_events;
int g_putback = -1;
MouseState g_mouse;

void Apply(const Event& e) {
  g_mouse.buttons = e.buttons;
  g_mouse.col = e.col;
  g_mouse.row = e.row;
}

}  // namespace

void set_backend(Backend* b) {
  g_backend = b;
  g_events.clear();
  g_putback = -1;
  g_mouse = MouseState{};
}
Backend* backend() { return g_backend; }

void push_key(uint8_t code) { g_events.push_back(Event{true, code, 0, 0, 0}); }
void push_mouse(int buttons, int col, int row) {
  g_events.push_back(Event{false, 0, buttons, col, row});
}
bool input_queued() { return !g_events.empty(); }
void clear_input() {
  g_events.clear();
  g_putback = -1;
}

// Only the front event counts: a key behind a mouse event is not reported until mouse_read or
// getch has taken that event.
bool key_waiting() {
  if (g_events.empty()) g_backend->fetch(false);
  return !g_events.empty() && g_events.front().is_key;
}

bool kbhit() { return g_putback >= 0 || key_waiting(); }

int getch() {
  if (g_putback >= 0) {
    int c = g_putback;
    g_putback = -1;
    return c;
  }
  // Mouse events ahead of the key are folded into g_mouse and dropped, so a later mouse_read still
  // knows the last position but not each click.
  for (;;) {
    // The front() below relies on a blocking fetch having queued something.
    if (g_events.empty()) g_backend->fetch(true);
    Event e = g_events.front();
    g_events.pop_front();
    if (e.is_key) return e.code;
    Apply(e);  // a click while the program reads the keyboard only
  }
}

// A second call before a read replaces the first key; the mask keeps the value clear of -1, the
// mark for none.
void ungetch(int c) { g_putback = c & 0xFF; }

bool mouse_present() { return g_backend->has_mouse(); }
void mouse_pointer(bool shown) { g_backend->show_pointer(shown); }

MouseState mouse_read() {
  if (g_events.empty()) g_backend->fetch(false);
  // A key at the front stays there for getch, and the last known state is returned.
  if (!g_events.empty() && !g_events.front().is_key) {
    Apply(g_events.front());
    g_events.pop_front();
  }
  return g_mouse;
}

void wait_input() {
  if (g_events.empty()) g_backend->fetch(true);
}

void beep() {
  g_backend->bell();
  g_backend->sleep_ms(50);
}

void delay(int ms) { g_backend->sleep_ms(ms); }

Date today() { return g_backend->today(); }

}  // namespace pc

namespace pc::key {
// Q at index 0 gives 16 and A at index 14 gives 30; the NULs keep each row at its scan-code
// offset.
int alt_scan(char letter) {
  static const char kRowsOfKeys[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') return 0;
  for (int i = 0; i < static_cast<int>(sizeof kRowsOfKeys); ++i)
    if (kRowsOfKeys[i] == letter) return 16 + i;
  return 0;
}
}  // namespace pc::key
