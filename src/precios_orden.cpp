// The orderings of the price list: by place, name or price.
#include "kit/botones.h"
#include "kit/caja.h"
#include "kit/dialogo_orden.h"
#include "kit/texto.h"
#include "precios.h"

// Sorts the price file by the order picked in a four-button box. OrdenaPrecios must set
// OrdenPrecios before calling OrdenaLibro, because ComparaRegistrosPrecio reads the key from it;
// cancelling keeps the previous value.
int OrdenPrecios = 0;

int ComparaRegistrosPrecio(const void* A, const void* B) {
  const auto* a = static_cast<const INFO_ARTICULOS*>(A);
  const auto* b = static_cast<const INFO_ARTICULOS*>(B);
  switch (OrdenPrecios) {
    case 1:
      return ComparaTexto(a->Ubicacion.Bytes(), b->Ubicacion.Bytes(), sizeof a->Ubicacion);
    case 2:
      return ComparaTexto(a->Articulo.Bytes(), b->Articulo.Bytes(), sizeof a->Articulo);
    case 3:
      // Two comparisons give the sign without a subtraction that could overflow: 300 against 200
      // gives 1 - 0 = 1.
      return (a->Precio > b->Precio) - (a->Precio < b->Precio);
    default:
      return 0;
  }
}

void OrdenaPrecios() {
  Boton_Texto bt[4] = {};
  Boton(bt[0], 32, 9, " &Ubicacion         ", 0, 0);
  Boton(bt[1], 32, 11, " &Nombre de Articulo", 0, 0);
  Boton(bt[2], 32, 13, " &Precio de Articulo", 0, 0);
  Boton(bt[3], 32, 15, " &Cancelar operacion", 0, 0);

  Optar(3, "Elija orden a seguir", nullptr);
  const int r = EligeOrden(bt);
  if (r >= 1 && r <= 3) {
    OrdenPrecios = r;
    OrdenaLibro(BPrecios, ComparaRegistrosPrecio);
  }
  Optar(3, nullptr);
}
