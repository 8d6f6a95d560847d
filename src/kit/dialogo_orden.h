// The sort-order dialog of the books (dialogo_orden.cpp).
#pragma once

class BDatos;
struct Boton_Texto;

// Runs a sort-order dialog of four buttons until one is chosen: by the mouse,
// by its key, by the digits 1 to 4, by its red letter typed plain, or (for
// the fourth) by Escape. Returns 1 to 4.
int EligeOrden(Boton_Texto* bt);

// Sorts the book by `fcmp` once an order is chosen; a sort that could not
// write its result ends the program (Error(4)). A book of fewer than two
// records is left as it is.
void OrdenaLibro(BDatos& bd, int (*fcmp)(const void*, const void*));
