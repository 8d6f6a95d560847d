// The program's start-up and the main menu loop.
#include "programa.h"

#include "ano.h"
#include "gastos.h"
#include "kit/raton.h"
#include "menu.h"
#include "pc/pc.h"
#include "precios.h"
#include "socios.h"

// Sets the default year from today's date, prepares the mouse, asks for the working year and then
// serves the main menu until a choice outside 1 to 3 ends it.
int Programa() {
  AnoActual = static_cast<int16_t>(pc::today().year % 100);
  inicializa_raton_texto();
  if (RATON) desactiva_raton();
  PideAnoActual();
  for (;;) {
    switch (MenuPrincipal()) {
      case 1:
        GestionSocios();
        break;
      case 2:
        ListaPrecios();
        break;
      case 3:
        GastosInternos();
        break;
      default:
        return 0;
    }
  }
}
