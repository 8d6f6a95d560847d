#include "torvenia.h"
