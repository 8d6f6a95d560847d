// The working year (ano.cpp): asked at start-up, with the roll-over of the
// members register into a new year.
#pragma once

#include <cstdint>

extern int16_t AnoActual;  // working year, last two digits

// Asks for the working year. A year without a members register starts
// empty, or, when the year before has one, may be created from it with
// every purchase cleared.
void PideAnoActual();
