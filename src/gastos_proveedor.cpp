// The supplier tracking of the internal expenses: the monthly totals of one
// supplier.
#include "dos/cp437.h"
#include "gastos.h"
#include "gastos_interno.h"
#include "kit/caja.h"
#include "kit/campo.h"
#include "kit/config.h"
#include "kit/error.h"
#include "kit/tabla.h"

using gastos_interno::TotalCompra;

// Adds up one supplier's expenses by month, reading the whole file once and showing the twelve
// sums. The scan uses SCompras as its buffer, so the current record is noted beforehand and read
// back at the end.
void RastreaFicheroGastosi() {
  Optar(3, "Rastreo de gastos", "Introduzca el nº de"_cp, "proveedor, a rastrear.", "",
        "Nº Proveedor:             "_cp, nullptr);
  char s[5] = "";
  if (InputCadenaG(s, 1, 4, Config.TxtBgN, Config.TxtFgN, 46, 12, 4, 12) >= 256) {
    Optar(3, nullptr);
    return;
  }
  const long proveedor = TablaValor(s);
  // The question box must go first: Optar(3, ...) called while a box stands just removes it, and
  // the progress message would not appear.
  Optar(3, nullptr);

  Optar(3, "Realizando rastreo...", "Esto puede tardar unos", "minutos, por favor, epere...",
        nullptr);
  const int32_t actual = BCompras.RegActual();
  int32_t total[12] = {};
  const int32_t cuenta = BCompras.Registros();
  for (int32_t i = 0; i < cuenta; ++i) {
    if (BCompras.LeeReg(&SCompras, i)) Error(3);
    const int mes = SCompras.Fecha.da_mon;
    // Month 0, as in an undated new expense, would index before total.
    if (SCompras.Proveedor == proveedor && mes >= 1 && mes <= 12)
      total[mes - 1] = static_cast<int32_t>(static_cast<uint32_t>(total[mes - 1]) +
                                            static_cast<uint32_t>(TotalCompra(SCompras)));
  }

  MuestraMeses("Rastreo concluido", total);
  if (BCompras.LeeReg(&SCompras, actual)) Error(3);
}
