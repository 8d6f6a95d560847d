// The members register of the working year: its record file, its working
// record and the state of its screen, and the routines of the screen
// (socios.cpp), its purchases panel (socios_compras.cpp), its search
// (socios_busca.cpp), and its orderings and monthly totals
// (socios_orden.cpp).
#pragma once

#include <cstdint>

#include "bdatos/bdatos.h"
#include "libros/libros.h"

extern BDatos BSocios;       // the file Socios.NNN of the working year
extern INFO_SOCIOS SSocios;  // the working record: the cursor member
extern int OrdenaSocios;     // the last order: 1..3 of members, 4..6 of purchases
extern int CurrSociosC;      // the purchases panel's page start

// ------------------------------------------------------------ socios.cpp
void GestionSocios();
void DibujaPantallaSocios();
void MuestraDatosSocios(int32_t RowStart);
// Columns 0..5 are the members table's, 6 and 7 (date, amount) the panel's.
void MuestraSocios(char columna, int linea, char como);
void EditItemSocios(char columna, int linea);
void ObtenCoordenadasSocios(char columna, char linea, int16_t* X0, int16_t* Y0, int16_t* X1,
                            int16_t* Y1);
void SociosNuevoRegistro(INFO_SOCIOS* NSSocios);

// ---------------------------------------------------- socios_compras.cpp
void MuestraDatosComprasSocios(int RowStart);
int InsertaSocios(int pos);  // 1 when refused
void EliminaCompraSocios(int pos);

// ------------------------------------------------------ socios_busca.cpp
// Kinds -1, 0 (the form) and +1; 1 on a hit, with the hit on the page's
// first row.
int BuscaSocios(signed char TipoBusqueda, signed char* CurrRow, int32_t* CurrSocios);
int ObtenMatchSocios(INFO_SOCIOS* MSocios);  // 0 accepted, 1 cancelled
void EditMatchSocios(int Row, INFO_SOCIOS* MSocios);
void MatchDrawSocios(int Row, const INFO_SOCIOS& MSocios, int como);
void ObtenCoordenadasMatch(int Row, int16_t* X0, int16_t* Y0, int16_t* X1, int16_t* Y1);
int Match_Socios(const INFO_SOCIOS& A, const INFO_SOCIOS& B);

// ------------------------------------------------------ socios_orden.cpp
int OrdenarComprasSocios();  // 1 when an order was chosen
int ComparaRegistrosSocios(const void* A, const void* B);
void OrdenarSocios();
void RastreaFicheroSocios();
