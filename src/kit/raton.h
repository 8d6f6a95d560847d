// The mouse (raton.cpp): whether a driver is present, the pointer's cell at
// the last press, and the waits for a press, a release or a key.
#pragma once

#include <cstdint>

extern int16_t RATON;             // non-zero while a mouse driver is present
extern int16_t x_raton, y_raton;  // the pointer's column and row, from 0

// Looks for a driver (RATON 0 without one) and shows the pointer.
void inicializa_raton_texto();
// Show and hide the pointer; nothing without a driver.
void activa_raton();
void desactiva_raton();
// Blocks until a key is waiting or a button is down, keeping the pointer's
// cell in x_raton, y_raton.
void espera_pulsar();
// Blocks until every button is up.
void espera_soltar();
// Without a mouse driver: block until a key is waiting, dropping clicks.
void espera_tecla();
