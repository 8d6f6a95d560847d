// The orderings of the internal expenses: by date, article or supplier.
#include <cstring>

#include "gastos.h"
#include "kit/botones.h"
#include "kit/caja.h"
#include "kit/dialogo_orden.h"
#include "kit/texto.h"

// Sorts the expense file by the order picked in a dialog. OrdenarGastosi stores the choice in
// OrdenGestionInterna before calling OrdenaLibro, because ComparaRegistros receives just two
// records and reads the order from there.
int OrdenGestionInterna = 0;

void OrdenarGastosi() {
  Boton_Texto bt[4] = {};
  const char* const kTexto[4] = {" &Fecha de compra   ", " &Nombre de Articulo",
                                 " &Proveedor del Art ", " &Cancelar operacion"};
  for (int i = 0; i < 4; ++i) {
    bt[i].x = 32;
    bt[i].y = static_cast<char>(9 + 2 * i);
    std::strcpy(bt[i].Texto, kTexto[i]);
  }
  Optar(3, "Elija orden a seguir", nullptr);
  const int r = EligeOrden(bt);
  if (r >= 1 && r <= 3) {
    OrdenGestionInterna = r;
    OrdenaLibro(BCompras, ComparaRegistros);
  }
  // With the box still standing, this call only restores the screen beneath it; leaving it out
  // would make the next Optar(3, ...) remove this box instead of showing its own.
  Optar(3, nullptr);
}

int ComparaRegistros(const void* A, const void* B) {
  const auto* a = static_cast<const INFO_PRECIOS*>(A);
  const auto* b = static_cast<const INFO_PRECIOS*>(B);
  switch (OrdenGestionInterna) {
    case 1:
      // Year decides before month and month before day, so 15-03-97 precedes 02-04-97.
      if (a->Fecha.da_year != b->Fecha.da_year) return a->Fecha.da_year < b->Fecha.da_year ? -1 : 1;
      if (a->Fecha.da_mon != b->Fecha.da_mon) return a->Fecha.da_mon < b->Fecha.da_mon ? -1 : 1;
      if (a->Fecha.da_day != b->Fecha.da_day) return a->Fecha.da_day < b->Fecha.da_day ? -1 : 1;
      return 0;
    case 2:
      return ComparaTexto(a->Articulo.Bytes(), b->Articulo.Bytes(), sizeof a->Articulo);
    case 3:
      if (a->Proveedor != b->Proveedor) return a->Proveedor < b->Proveedor ? -1 : 1;
      return 0;
    default:
      return -1;
  }
}
