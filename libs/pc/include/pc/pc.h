// The PC the program runs on: an 80 x 25 text console of code page 437 cells,
// the keyboard with its scan codes, a mouse, the speaker, a clock and
// case-insensitive file names. Everything here works on an in-memory grid;
// a back-end (terminal or test script) shows it and supplies the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/cp437.h"
#include "dos/nombres.h"

namespace pc {

constexpr int kCols = 80;
constexpr int kRows = 25;

// One screen cell: a code page 437 byte and its colour, text colour in the
// low four bits and background in bits 4 to 6.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

enum class Cursor { Hidden, Block, Underline };

// ---- Console. Columns and rows count from 1.
void gotoxy(int x, int y);
int wherex();
int wherey();
void textcolor(int c);       // 0..15
void textbackground(int c);  // keeps the low three bits
int textattr();              // current colour as a cell attribute
void set_cursor(Cursor c);
Cursor cursor_shape();
void clrscr();  // blanks in the current colours; cursor to 1,1
// One glyph at the cursor; the cursor moves on, to the next row after column
// 80, and the screen scrolls up after row 25.
void putch_glyph(uint8_t c);
// Text at the cursor: '\n' moves one row down (scrolling after row 25), '\r'
// to column 1; every other byte is written as its glyph.
void cputs(const char* s);
void cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Exactly n bytes as glyphs, with no control characters at all.
void put_glyphs(const char* s, std::size_t n);
Cell cell(int x, int y);
// A rectangle of cells, row by row, left to right.
void save_rect(int left, int top, int right, int bottom, Cell* out);
void restore_rect(int left, int top, int right, int bottom, const Cell* in);
// The bytes of columns x..x+n-1 of row y (for tests and diagnostics).
std::string text_at(int x, int y, int n);

// ---- Key codes: plain keys, and the scan codes that follow a 0.
namespace key {
constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
constexpr int kShiftTab = 15, kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
              kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
constexpr int kF1 = 59;      // F1..F10 are 59..68; F11 133, F12 134
constexpr int kAltF1 = 104;  // Alt-F1..Alt-F10 are 104..113
// The scan code of a letter's key, as Alt with that letter sends it (Alt-M
// is 50); 0 for anything but a letter.
int alt_scan(char letter);
}  // namespace key

// ---- Keyboard. A read returns one byte; an extended key is 0 and then its
// scan code.
int getch();          // a put-back key first; otherwise blocks for a key
void ungetch(int c);  // one key of put-back
bool kbhit();         // a key is pending, a put-back key included
bool key_waiting();   // a key is waiting in the keyboard (put-back not seen)
void flush_keys();    // reads and drops keys while one is pending

// ---- Mouse. Positions are text cells counted from 0.
struct MouseState {
  int buttons = 0;  // bit 0 left, bit 1 right
  int col = 0;
  int row = 0;
};
// Mouse events and keys queue apart: a key never hides a click, nor a click
// a key.
bool mouse_present();
void mouse_pointer(bool shown);
bool mouse_queued();  // a mouse event not yet taken
// Takes the next mouse event, if any, and reports the buttons and the
// position as they then stand.
MouseState mouse_read();
// Block until a key is waiting or a mouse event is queued.
void wait_input();
// Block until a mouse event is queued.
void wait_mouse();

// ---- Speaker, time, date.
void beep();  // the bell, then 50 ms
void delay(int ms);
struct Date {
  int year = 0, month = 0, day = 0;
};
Date today();

}  // namespace pc
