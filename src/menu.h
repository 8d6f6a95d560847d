// The main menu (menu.cpp).
#pragma once

// Draws the menu and waits for a choice: 1 members, 2 price list, 3 internal
// expenses, 4 leave.
int MenuPrincipal();
