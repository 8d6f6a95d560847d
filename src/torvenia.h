// Shared declarations of the program: the button of the button bar, the colour settings, the
// globals and the routines every module may call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bdatos.h"
#include "libros.h"
#include "pc.h"

// ------------------------------------------------------------ button bar
struct Boton_Texto {
  char x;          // column of the first cell, from 1
  char y;          // row, from 1
  char Texto[80];  // caption; '&' marks the hot letter
  int16_t ID_T1;   // hot key as the bar compares it (upper case), or 0
  int16_t ID_T2;   // scan code of the extended hot key when ID_T1 is 0
};

// --------------------------------------------------------------- settings
struct CONFIG {
  char FillBgS, FillBgC, NumFg, NumBg, NumLn;
  char TxtBgN;  // background of a normal cell; text colour of an input field
  char TxtBgI;  // background of the highlighted cell
  char TxtFgN;  // text of a normal cell; background of an input field
  char TxtFgI;  // text of the highlighted cell
  char Printer;
  char PrintTo[80];
};
extern CONFIG Config;

// ---------------------------------------------------------------- globals
extern int16_t AnoActual;  // working year, last two digits
extern int16_t RATON;      // non-zero while a mouse driver is present
extern int16_t x_raton, y_raton;

extern BDatos BCompras, BSocios, BPrecios;
extern INFO_SOCIOS SSocios;
extern INFO_ARTICULOS SPrecios;
extern INFO_PRECIOS SCompras;
extern int OrdenaSocios, OrdenPrecios, OrdenGestionInterna;
extern int CurrSociosC;

// ----------------------------------------------------------------- QAL_MM
int Programa();  // start-up and the main menu loop; the exit status
int MenuPrincipal();
void PideAnoActual();
int Funcion_Botones(int Funcion, int nBotones, Boton_Texto* bt);
void inicializa_raton_texto();
void activa_raton();
void desactiva_raton();
void espera_pulsar();
void espera_soltar();
// Without a mouse driver: block until a key is waiting, dropping clicks.
void espera_tecla();
// Fills one button of a bar.
void Boton(Boton_Texto& b, int x, int y, const char* texto, int id1, int id2);
// Runs a sort-order dialog of four buttons until one is chosen: by the mouse,
// by its key, by the digits 1 to 4, by its red letter typed plain, or (for
// the fourth) by Escape. Returns 1 to 4.
int EligeOrden(Boton_Texto* bt);

// ---------------------------------------------------------------- TXT_UTL
int InputCadenaG(char* s, int numalp, int lmax, int cc, int cf, int X0, int Y0, int X1, int Y1);
void BEEP();
void formatea_u_long(unsigned long Numero, char* Inter_Chg);
// A signed amount: a minus sign, then the magnitude with points (-2.500).
// The value is taken as a 32-bit amount; the buffer holds at least 15
// characters (-2.147.483.648).
void formatea_long(long Numero, char* Inter_Chg);
int Optar(int optar, ...);
// The six month-pair lines of twelve totals (January beside July, ...),
// never wider than a box's 41 columns.
void LineasMeses(const int32_t total[12], char lineas[6][81]);
void VaciaTeclado();  // reads and drops every pending key, a put-back one too
// Texts of fixed-size fields (read within the field even without a NUL),
// compared as searches and sorts do: unsigned bytes with a..z folded onto
// A..Z. ComparaTexto orders up to the first difference, a text that is a
// prefix of the other first; EmpiezaPor tells whether `texto` begins with
// `patron`.
int ComparaTexto(const char* a, const char* b, std::size_t campo);
bool EmpiezaPor(const char* texto, std::size_t campo_t, const char* patron, std::size_t campo_p);
// Upper-casing of the system: a..z onto A..Z, every other byte unchanged.
inline int Mayuscula(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
// Writes at the cursor the bytes of s up to its NUL, at most n of them, as
// glyphs (control bytes included); the text stops at column 80 and never
// wraps or scrolls. The cursor ends after the text, at most at column 80.
void EscribeTexto(const char* s, std::size_t n);

// ----------------------------------------------------------------- TXT_LP
[[noreturn]] void Error(int code);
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
