#include "torvenia.h"

// Stands for the expenses screen until it exists.
void GastosInternos() {}
