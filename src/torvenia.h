// The screens' globals and routines, and every header of the kit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ano.h"
#include "bdatos.h"
#include "botones.h"
#include "caja.h"
#include "campo.h"
#include "config.h"
#include "dialogo_orden.h"
#include "error.h"
#include "formato.h"
#include "libros.h"
#include "menu.h"
#include "pc.h"
#include "programa.h"
#include "raton.h"
#include "texto.h"

extern BDatos BCompras, BSocios, BPrecios;
extern INFO_SOCIOS SSocios;
extern INFO_ARTICULOS SPrecios;
extern INFO_PRECIOS SCompras;
extern int OrdenaSocios, OrdenPrecios, OrdenGestionInterna;
extern int CurrSociosC;

// ----------------------------------------------------------------- TXT_LP
void GastosInternos();
void DibujaPantallaGastosInt();
void MuestraDatosCompras(int32_t inicio);
void MuestraCompras(char columna, int fila, char como);
void ObtenCoordenadasCompras(char columna, int fila, int* X0, int* Y0, int* X1, int* Y1);
void EditItemCompras(char columna, int fila);
void ComprasNuevoRegistro(INFO_PRECIOS* r);
void RastreaFicheroGastosi();
void OrdenarGastosi();
int ComparaRegistros(const void* A, const void* B);

// ---------------------------------------------------------------- TXT_LPR
void ListaPrecios();
void DibujaPantallaArticulos();
void MuestraDatosPrecios(int32_t RowStart);
void MuestraPrecios(char columna, int linea, char como);
void EditItemPrecios(char columna, int linea);
void ObtenCoordenadasPrecios(signed char columna, signed char linea, int16_t* X0, int16_t* Y0,
                             int16_t* X1, int16_t* Y1);
void PreciosNuevoRegistro(INFO_ARTICULOS* NSPrecios);
// Kind 0: a new search through the form; +1 and -1: the last search again,
// from the record after or before the cursor record.
void BuscaPrecios(signed char TipoBusqueda, signed char* CurrRow, int32_t* CurrPrecios);
int ObtenMatchPrecios(INFO_ARTICULOS* MPrecios);  // 0 accepted, 1 cancelled
void EditMatchPrecios(signed char Row, INFO_ARTICULOS* MPrecios);
void MatchDrawPrecios(signed char Row, INFO_ARTICULOS MPrecios, signed char como);
void ObtenCoordenadasMatchPr(signed char Row, int16_t* X0, int16_t* Y0, int16_t* X1, int16_t* Y1);
int Match_Precios(INFO_ARTICULOS A, INFO_ARTICULOS B);
void OrdenaPrecios();
int ComparaRegistrosPrecio(const void* A, const void* B);

// ---------------------------------------------------------------- TXT_SOC
void GestionSocios();
void DibujaPantallaSocios();
void MuestraDatosSocios(int32_t RowStart);
void MuestraSocios(char columna, int linea, char como);
void EditItemSocios(char columna, int linea);
void ObtenCoordenadasSocios(char columna, char linea, int16_t* X0, int16_t* Y0, int16_t* X1,
                            int16_t* Y1);
void SociosNuevoRegistro(INFO_SOCIOS* NSSocios);
void MuestraDatosComprasSocios(int RowStart);
int InsertaSocios(int pos);  // 1 when refused
void EliminaCompraSocios(int pos);
int OrdenarComprasSocios();  // 1 when an order was chosen
int ComparaRegistrosSocios(const void* A, const void* B);
// Kinds -1, 0 (the form) and +1; 1 on a hit, with the hit on the page's
// first row.
int BuscaSocios(signed char TipoBusqueda, signed char* CurrRow, int32_t* CurrSocios);
int ObtenMatchSocios(INFO_SOCIOS* MSocios);  // 0 accepted, 1 cancelled
void EditMatchSocios(int Row, INFO_SOCIOS* MSocios);
void MatchDrawSocios(int Row, const INFO_SOCIOS& MSocios, int como);
void ObtenCoordenadasMatch(int Row, int16_t* X0, int16_t* Y0, int16_t* X1, int16_t* Y1);
int Match_Socios(const INFO_SOCIOS& A, const INFO_SOCIOS& B);
void OrdenarSocios();
void RastreaFicheroSocios();
