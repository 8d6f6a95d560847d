/*
 * Defines GestionSocios with an empty body, so calling it does nothing.
 */
#include "torvenia.h"
void GestionSocios() {}
