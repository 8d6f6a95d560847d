// The orderings of the members register and of a member's purchases, and
// the monthly totals of a member's purchases.
#include <cstdlib>

#include "dos/cp437.h"
#include "kit/botones.h"
#include "kit/caja.h"
#include "kit/dialogo_orden.h"
#include "kit/texto.h"
#include "socios.h"
#include "socios_interno.h"

// Also the comparator's only way to know its key, since qsort passes it nothing but two elements;
// it must be set before a sort starts.
int OrdenaSocios = 0;

using socios_interno::NumCompras;

namespace {

// Compares instead of subtracting, so that distant values cannot overflow and reverse the order.
int Signo(long a, long b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

// Sorts only the working record in memory and does not write it to the file; the result tells the
// caller that an order was chosen.
int OrdenarComprasSocios() {
  Boton_Texto bt[4];
  Boton(bt[0], 32, 9, " &Fecha             ", 0, 0);
  Boton(bt[1], 32, 11, " &Cantidad          ", 0, 0);
  Boton(bt[2], 32, 13, " &InfoMundear       ", 0, 0);
  Boton(bt[3], 32, 15, " &Cancelar operacion", 0, 0);
  Optar(3, "Elija orden a seguir", nullptr);
  const int r = EligeOrden(bt);
  if (r <= 3) {
    // Buttons 1..3 become orders 4..6, past the three used for members. Button 2, the amount,
    // gives 5.
    OrdenaSocios = r + 3;
    // Order 6 has no key to sort by: the entries keep their order.
    if (OrdenaSocios != 6)
      std::qsort(SSocios.CSocios, static_cast<std::size_t>(NumCompras(SSocios)),
                 sizeof(ComprasSocios), ComparaRegistrosSocios);
  }
  Optar(3, nullptr);
  return r <= 3;
}

// The same two pointers are viewed as members and as purchases, but only the view that fits the
// current order is read: members for 1 to 3, purchases for 4 and 5.
int ComparaRegistrosSocios(const void* A, const void* B) {
  const auto* a = static_cast<const INFO_SOCIOS*>(A);
  const auto* b = static_cast<const INFO_SOCIOS*>(B);
  const auto* ca = static_cast<const ComprasSocios*>(A);
  const auto* cb = static_cast<const ComprasSocios*>(B);
  switch (OrdenaSocios) {
    case 1:
      return Signo(a->NSocio, b->NSocio);
    // Equal names are ordered by surname.
    case 2: {
      const int r = ComparaTexto(a->Nombre.Bytes(), b->Nombre.Bytes(), sizeof a->Nombre - 1);
      return r != 0
                 ? r
                 : ComparaTexto(a->Apellido.Bytes(), b->Apellido.Bytes(), sizeof a->Apellido - 1);
    }
    case 3:
      return ComparaTexto(a->Direccion.Bytes(), b->Direccion.Bytes(), sizeof a->Direccion - 1);
    // Month decides before day, so 28/2 comes before 1/3; no year takes part.
    case 4: {
      const int r = Signo(ca->mes, cb->mes);
      return r != 0 ? r : Signo(ca->dia, cb->dia);
    }
    case 5:
      return Signo(ca->Cantidad, cb->Cantidad);
    default:
      return -1;
  }
}

void OrdenarSocios() {
  Boton_Texto bt[4];
  Boton(bt[0], 32, 9, " &Número de Socio   "_cp, 0, 0);
  Boton(bt[1], 32, 11, " &Nombre y Apellidos", 0, 0);
  Boton(bt[2], 32, 13, " &Dirección         "_cp, 0, 30);  // Alt-A
  Boton(bt[3], 32, 15, " &Cancelar operacion", 0, 46);     // Alt-C
  Optar(3, "Elija orden a seguir", nullptr);
  const int r = EligeOrden(bt);
  if (r <= 3) {
    // Set before OrdenaLibro runs, as the comparator reads it; cancelling leaves the previous
    // order in place.
    OrdenaSocios = r;
    OrdenaLibro(BSocios, ComparaRegistrosSocios);
  }
  Optar(3, nullptr);
}

// Adds up the purchases of the working record alone, without reading the file.
void RastreaFicheroSocios() {
  int32_t suma[12] = {};
  Optar(3, "Realizando rastreo...", "Esto puede tardar unos", "minutos, por favor, epere...",
        nullptr);
  const int n = NumCompras(SSocios);
  for (int i = 0; i < n; ++i) {
    const ComprasSocios& c = SSocios.CSocios[i];
    // Months 1..12 map to indices 0..11; an entry with any other month, such as a blank 0, is left
    // out. The sum is done unsigned so that an overflow wraps instead of being undefined.
    if (c.mes >= 1 && c.mes <= 12)
      suma[c.mes - 1] = static_cast<int32_t>(static_cast<uint32_t>(suma[c.mes - 1]) +
                                             static_cast<uint32_t>(c.Cantidad));
  }
  MuestraMeses("Ratreo concluido", suma);
}
