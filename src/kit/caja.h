// The message box and the box of monthly totals (caja.cpp).
#pragma once

#include <cstdint>

// The box with a title and lines centred in it; the arguments after `optar`
// are the title and at most 8 lines (6 in a question), ended by nullptr.
// optar 0: a message, removed at the next key (left waiting) or click;
// 1: a question, 1 on Aceptar and 0 on Cancelar; 3: the box left standing,
// under a form or while the program works. A call while a box stands first
// removes it, and Optar(3, ...) then only removes it. Each argument is
// taken as the const char* it converts to (a "..."_cp literal included)
// before it reaches the C variadic list of OptarTextos.
int OptarTextos(int optar, ...);
template <class... Texto>
int Optar(int optar, const Texto&... lineas) {
  return OptarTextos(optar, static_cast<const char*>(lineas)...);
}

// The notice that a book is open in another copy of the program, until a
// key or a click; the keyboard is emptied after it.
void AvisoLibroEnUso();

// Removes the box standing (the working notice), then shows twelve monthly
// totals under `titulo` in a message box (LineasMeses) until a key or click,
// and empties the keyboard.
void MuestraMeses(const char* titulo, const int32_t total[12]);
