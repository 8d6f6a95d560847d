// The internal expenses of the working year: their record file, their
// working record and their order, and the routines of their screen
// (gastos.cpp), the supplier tracking (gastos_proveedor.cpp), the listing
// (gastos_listado.cpp) and the orderings (gastos_orden.cpp).
#pragma once

#include <cstdint>

#include "bdatos/bdatos.h"
#include "libros/libros.h"

extern BDatos BCompras;          // the file GastosI.NNN of the working year
extern INFO_PRECIOS SCompras;    // the working record: the cursor expense
extern int OrdenGestionInterna;  // the last order: 1 date, 2 article, 3 supplier

// ------------------------------------------------------------ gastos.cpp
void GastosInternos();
void DibujaPantallaGastosInt();
void MuestraDatosCompras(int32_t inicio);
void MuestraCompras(char columna, int fila, char como);
void ObtenCoordenadasCompras(char columna, int fila, int* X0, int* Y0, int* X1, int* Y1);
void EditItemCompras(char columna, int fila);
void ComprasNuevoRegistro(INFO_PRECIOS* r);

// -------------------------------------------------- gastos_proveedor.cpp
// Asks for a supplier's number and shows its monthly totals.
void RastreaFicheroGastosi();

// ---------------------------------------------------- gastos_listado.cpp
// The print button: the whole book, in its order, into the print file, with
// the total of the Total column.
void ImprimeGastosi();

// ------------------------------------------------------ gastos_orden.cpp
void OrdenarGastosi();
int ComparaRegistros(const void* A, const void* B);
