// Amounts written with thousands points, and the lines of twelve monthly
// totals (formato.cpp).
#pragma once

#include <cstdint>

// An amount's magnitude with points (2.500): the value is taken as a 32-bit
// amount; the buffer holds at least 14 characters.
void formatea_u_long(unsigned long Numero, char* Inter_Chg);
// A signed amount: a minus sign, then the magnitude with points (-2.500).
// The value is taken as a 32-bit amount; the buffer holds at least 15
// characters (-2.147.483.648).
void formatea_long(long Numero, char* Inter_Chg);
// A 64-bit sum of amounts, signed, with points; the buffer holds at least 27
// characters (-9.223.372.036.854.775.808).
void formatea_long_long(int64_t Numero, char* Inter_Chg);
// The six month-pair lines of twelve totals (January beside July, ...),
// never wider than a box's 41 columns.
void LineasMeses(const int32_t total[12], char lineas[6][81]);
