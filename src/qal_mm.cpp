#include "torvenia.h"

int Programa() { return 0; }
