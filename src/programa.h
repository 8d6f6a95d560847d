// The program's start-up and the main menu loop (programa.cpp).
#pragma once

int Programa();  // start-up and the main menu loop; the exit status
