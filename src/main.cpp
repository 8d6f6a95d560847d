// The program's entry: puts the terminal in place of the PC and runs.
#include "terminal.h"
#include "torvenia.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  pc::terminal::start();
  return Programa();
}
