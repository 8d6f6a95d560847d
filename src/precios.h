// The price list: its record file, its working record and its order, and
// the routines of its screen (precios.cpp), its search (precios_busca.cpp),
// its listing (precios_listado.cpp) and its orderings (precios_orden.cpp).
#pragma once

#include <cstdint>

#include "bdatos/bdatos.h"
#include "libros/libros.h"

extern BDatos BPrecios;          // the file Articulo.dbf
extern INFO_ARTICULOS SPrecios;  // the working record: the cursor article
extern int OrdenPrecios;         // the last order: 1 place, 2 name, 3 price

// ----------------------------------------------------------- precios.cpp
void ListaPrecios();
void DibujaPantallaArticulos();
void MuestraDatosPrecios(int32_t RowStart);
void MuestraPrecios(char columna, int linea, char como);
void EditItemPrecios(char columna, int linea);
void ObtenCoordenadasPrecios(signed char columna, signed char linea, int16_t* X0, int16_t* Y0,
                             int16_t* X1, int16_t* Y1);
void PreciosNuevoRegistro(INFO_ARTICULOS* NSPrecios);

// ----------------------------------------------------- precios_busca.cpp
// Kind 0: a new search through the form; +1 and -1: the last search again,
// from the record after or before the cursor record.
void BuscaPrecios(signed char TipoBusqueda, signed char* CurrRow, int32_t* CurrPrecios);
int ObtenMatchPrecios(INFO_ARTICULOS* MPrecios);  // 0 accepted, 1 cancelled
void EditMatchPrecios(signed char Row, INFO_ARTICULOS* MPrecios);
void MatchDrawPrecios(signed char Row, INFO_ARTICULOS MPrecios, signed char como);
void ObtenCoordenadasMatchPr(signed char Row, int16_t* X0, int16_t* Y0, int16_t* X1, int16_t* Y1);
int Match_Precios(INFO_ARTICULOS A, INFO_ARTICULOS B);

// --------------------------------------------------- precios_listado.cpp
// The print button: the whole list, in its order, into the print file.
void ImprimePrecios();

// ----------------------------------------------------- precios_orden.cpp
void OrdenaPrecios();
int ComparaRegistrosPrecio(const void* A, const void* B);
