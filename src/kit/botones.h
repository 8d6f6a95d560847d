// The button bar (botones.cpp): a button's place, caption and hot key, the
// bar's drawing and its wait for a button or a key.
#pragma once

#include <cstdint>

struct Boton_Texto {
  char x;          // column of the first cell, from 1
  char y;          // row, from 1
  char Texto[80];  // caption; '&' marks the hot letter
  int16_t ID_T1;   // hot key as the bar compares it (upper case), or 0
  int16_t ID_T2;   // scan code of the extended hot key when ID_T1 is 0
};

// Funcion 1 and 2 draw button bt[nBotones] normal and pressed; 3 draws the
// first nBotones buttons; 4 looks once at the input; 5 draws the bar and
// waits. 4 and 5 return the button chosen (from 1) by a click on its face
// or by its hot key, -2 for any other key and -1 for any other extended key
// (the key, upper-cased, or the scan code put back for the caller), and 0
// for a click beside every button.
int Funcion_Botones(int Funcion, int nBotones, Boton_Texto* bt);
// Fills one button of a bar.
void Boton(Boton_Texto& b, int x, int y, const char* texto, int id1, int id2);
