// What the button bar (botones.cpp) lends the sort-order dialog.
#pragma once

#include "kit/botones.h"

namespace botones_interno {

// Shows a button chosen by a key pressed for 150 ms.
void Pulsa(const Boton_Texto& b);

}  // namespace botones_interno
