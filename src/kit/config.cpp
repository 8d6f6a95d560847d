// The colour settings of the cells and input fields.
#include "kit/config.h"

const CONFIG Config = {
    1,   // FillBgS
    1,   // FillBgC
    4,   // NumFg
    15,  // NumBg
    0,   // NumLn
    0,   // TxtBgN: black
    4,   // TxtBgI: red
    15,  // TxtFgN: white
    0,   // TxtFgI: black
    0,   // Printer
    "PrnFile.out",
};
