// What a back-end provides to the PC layer, and what it may call back.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace pc {

class Backend {
 public:
  virtual ~Backend() = default;
  // Moves input that has arrived into the event queue (push_key,
  // push_mouse). With block, waits until this call has queued at least one new event;
  // without, returns at once.
  virtual void fetch(bool block) = 0;
  // Shows the grid as it stands now.
  virtual void present() = 0;
  virtual void bell() = 0;
  virtual void sleep_ms(int ms) = 0;
  virtual Date today() = 0;
  virtual bool has_mouse() = 0;
  virtual void show_pointer(bool shown) = 0;
};

// Installs the back-end (not owned); resets the keyboard and mouse state.
void set_backend(Backend* b);
Backend* backend();

// Input events, in the order they arrived.
void push_key(uint8_t code);
void push_mouse(int buttons, int col, int row);  // a button change, cells from 0
bool input_queued();
void clear_input();

// Blank grid in light grey on black, cursor at 1,1 and underline.
void reset_console();

// The grid, for back-ends that draw it.
const Cell* grid();  // kRows * kCols cells, row by row
int cursor_x();
int cursor_y();

}  // namespace pc
