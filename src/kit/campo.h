// The input field, the text written at the cursor, the beep and the
// keyboard flush (campo.cpp).
#pragma once

#include <cstddef>

// Edits s in place in a field of X1 cells at (X0, Y0), text cc on cf:
// at most lmax characters, digits only when numalp is 1. Ends on Enter, an
// extended key or Escape, drops the trailing blanks and flushes the
// keyboard (an extended key's scan code with it); 256 after Escape, else 0.
// Every key beeps but Escape, a character taken and a Backspace that erases
// one: Enter and an extended key beep as they end the field, and a key
// refused beeps and the field stays open (a control key, 255, a non-digit
// in a digits field, a character past lmax, Backspace on an empty field).
// Y1 is not used.
int InputCadenaG(char* s, int numalp, int lmax, int cc, int cf, int X0, int Y0, int X1, int Y1);
void BEEP();
void VaciaTeclado();  // reads and drops every pending key, a put-back one too
// Writes at the cursor the bytes of s up to its NUL, at most n of them, as
// glyphs (control bytes included); the text stops at column 80 and never
// wraps or scrolls. The cursor ends after the text, at most at column 80.
void EscribeTexto(const char* s, std::size_t n);
