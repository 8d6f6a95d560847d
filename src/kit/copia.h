// The copy of each book the program keeps before its first change to it
// in a day (an edit, an insertion, a deletion, a sort), in copias/ beside
// the book. A copy that cannot be made is told in an ATENCION box and the
// change goes on: the book's own journal still keeps it whole.
#pragma once

class BDatos;

// The book `bd` has open is the file `fichero` (TablaEntrada tells it).
void CopiaLibroAbierto(const BDatos& bd, const char* fichero);
// Before each change to the book `bd` has open: its copy, the first time
// in the day.
void CopiaAntesDeCambiar(const BDatos& bd);
// Forgets which books had their copy today, as at the program's start.
void CopiasOlvida();
