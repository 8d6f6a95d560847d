// The message box (caja.cpp).
#pragma once

// The box with a title and lines centred in it; the arguments after `optar`
// are the title and at most 8 lines (6 in a question), ended by nullptr.
// optar 0: a message, removed at the next key (left waiting) or click;
// 1: a question, 1 on Aceptar and 0 on Cancelar; 3: the box left standing,
// under a form or while the program works. A call while a box stands first
// removes it, and Optar(3, ...) then only removes it.
int Optar(int optar, ...);
