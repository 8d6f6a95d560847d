#include "terminal.h"
namespace pc::terminal {
void start() {}
}  // namespace pc::terminal
