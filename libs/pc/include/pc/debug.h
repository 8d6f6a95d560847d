// Watch points on the grid for checkers (the screen fuzzer): each is called,
// when set, as the console is about to do what it names. Nothing is set in
// the program.
#pragma once

namespace pc::debug {

struct Hooks {
  void (*cell)(int x, int y) = nullptr;          // a glyph written at x, y
  void (*scroll)() = nullptr;                    // the screen scrolls up a row
  void (*clear)() = nullptr;                     // the whole screen is cleared
  void (*goto_outside)(int x, int y) = nullptr;  // a gotoxy off the grid, ignored
  void (*saved)(int left, int top, int right, int bottom) = nullptr;
  void (*restored)(int left, int top, int right, int bottom) = nullptr;
};
extern Hooks hooks;

}  // namespace pc::debug
