// The back-end on a real terminal, through ncursesw.
#pragma once

namespace pc::terminal {

// Takes over the terminal and installs the back-end. Without a usable
// terminal it says so in one line on stderr and ends the program with
// status 1. The terminal is given back, with the last screen left visible,
// on every way out: a normal exit, a fatal error, SIGHUP, SIGTERM, SIGINT.
void start();

}  // namespace pc::terminal
