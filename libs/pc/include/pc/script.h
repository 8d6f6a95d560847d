// The scripted back-end for tests: the keyboard and the mouse follow a
// script, no time passes, beeps are counted, and a program that waits for
// input when the script is used up gets pc::script::Ended thrown at it.
//
// The script is a list of steps. Each time the program blocks for input the
// next step is delivered, so a step is what the user does while the program
// waits: one key, one extended key (0 and its scan code), a mouse press or
// release, or several keys typed ahead at once.
#pragma once

#include <stdexcept>
#include <string>

#include "pc/pc.h"

namespace pc::script {

struct Ended : std::runtime_error {
  Ended() : std::runtime_error("the program waits for input and the script is used up") {}
};

// Installs the scripted back-end with an empty script, a blank grid and no
// time passed. `mouse` says whether a mouse driver is present.
void start(Date today = Date{2026, 12, 21}, bool mouse = true);

void key(int code);                        // one plain key
void text(const std::string& s);           // each byte one key, one step each
void ext(int scan);                        // an extended key
void alt(char letter);                     // Alt with a letter
void typeahead(const std::string& bytes);  // several keys in one step
// Screen column and row counted from 1, as the buttons count them.
void press(int col, int row, int buttons = 1);
void release();
void click(int col, int row, int buttons = 1);  // press, then release there

int steps_left();
int beeps();
long elapsed_ms();

}  // namespace pc::script
