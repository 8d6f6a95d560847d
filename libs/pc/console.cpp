// The 80 x 25 grid, the cursor and the colours.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/backend.h"
#include "pc/debug.h"

namespace pc {

debug::Hooks debug::hooks;

namespace {

// Indexed from 0, row first, while g_x and g_y count from 1.
Cell g_grid[kRows][kCols];
int g_x = 1, g_y = 1;
uint8_t g_fg = 7, g_bg = 0;
Cursor g_cursor = Cursor::Underline;

// Text colour 14 on background 1 packs to 0x1E.
uint8_t Attr() { return static_cast<uint8_t>((g_bg << 4) | g_fg); }

void Scroll() {
  if (debug::hooks.scroll) debug::hooks.scroll();
  // The ranges overlap, so memmove is needed; 24 rows move up and the freed bottom row takes the
  // current colours.
  std::memmove(&g_grid[0][0], &g_grid[1][0], sizeof(Cell) * kCols * (kRows - 1));
  for (int x = 0; x < kCols; ++x) g_grid[kRows - 1][x] = Cell{' ', Attr()};
}

// The column stays as it is; only '\r' or a wrap returns it to 1.
void LineFeed() {
  if (g_y == kRows)
    Scroll();
  else
    ++g_y;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// A position off the grid is dropped whole, not clamped, which keeps g_x and g_y valid as indexes
// for putch_glyph.
void gotoxy(int x, int y) {
  if (x < 1 || x > kCols || y < 1 || y > kRows) {
    if (debug::hooks.goto_outside) debug::hooks.goto_outside(x, y);
    return;
  }
  g_x = x;
  g_y = y;
}
int wherex() { return g_x; }
int wherey() { return g_y; }
void textcolor(int c) { g_fg = static_cast<uint8_t>(c & 0x0F); }
void textbackground(int c) { g_bg = static_cast<uint8_t>(c & 0x07); }
int textattr() { return Attr(); }
void set_cursor(Cursor c) { g_cursor = c; }
Cursor cursor_shape() { return g_cursor; }

void clrscr() {
  if (debug::hooks.clear) debug::hooks.clear();
  for (auto& row : g_grid)
    for (auto& c : row) c = Cell{' ', Attr()};
  g_x = g_y = 1;
}

void putch_glyph(uint8_t c) {
  if (debug::hooks.cell) debug::hooks.cell(g_x, g_y);
  g_grid[g_y - 1][g_x - 1] = Cell{c, Attr()};
  // The wrap comes straight after column 80: a glyph written at 80,25 scrolls at once and ends up
  // on row 24, with the cursor at 1,25.
  if (++g_x > kCols) {
    g_x = 1;
    LineFeed();
  }
}

void put_glyphs(const char* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) putch_glyph(static_cast<uint8_t>(s[i]));
}

void cputs(const char* s) {
  for (; *s; ++s) {
    if (*s == '\n')
      LineFeed();
    else if (*s == '\r')
      g_x = 1;
    else
      putch_glyph(static_cast<uint8_t>(*s));
  }
}

void cprintf(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  // Output past 1023 bytes is cut, as the last place in buf holds the terminating NUL.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  cputs(buf);
}

Cell cell(int x, int y) { return g_grid[Clamp(y, 1, kRows) - 1][Clamp(x, 1, kCols) - 1]; }

// Nothing is clamped here, so the rectangle must lie on the grid and out must hold all of it: 10,5
// to 20,7 takes 11 * 3 = 33 cells.
void save_rect(int left, int top, int right, int bottom, Cell* out) {
  if (debug::hooks.saved) debug::hooks.saved(left, top, right, bottom);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) *out++ = g_grid[y - 1][x - 1];
}

void restore_rect(int left, int top, int right, int bottom, const Cell* in) {
  if (debug::hooks.restored) debug::hooks.restored(left, top, right, bottom);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) g_grid[y - 1][x - 1] = *in++;
}

std::string text_at(int x, int y, int n) {
  std::string s;
  // Stops at the right edge: x = 78 and n = 10 give 3 bytes.
  for (int i = 0; i < n && x + i <= kCols; ++i) s += static_cast<char>(cell(x + i, y).ch);
  return s;
}

void reset_console() {
  // The colours go first because clrscr blanks with the current ones.
  g_fg = 7;
  g_bg = 0;
  clrscr();
  g_cursor = Cursor::Underline;
}

const Cell* grid() { return &g_grid[0][0]; }
int cursor_x() { return g_x; }
int cursor_y() { return g_y; }

}  // namespace pc
