#include "bdatos.h"
