// The article search: the form of its three criteria, the match and the
// search itself, new or repeated from the article before or after the
// cursor.
#include <cinttypes>
#include <cstdio>

#include "kit/botones.h"
#include "kit/caja.h"
#include "kit/campo.h"
#include "kit/config.h"
#include "kit/error.h"
#include "kit/tabla.h"
#include "kit/texto.h"
#include "pc/pc.h"
#include "precios.h"
#include "precios_interno.h"

using precios_interno::CopiaTexto;
using precios_interno::GuardaTexto;

namespace {

// Finds an article by one criterion and brings it to the top of the price list's page.
// BuscaPrecios gets the criterion from ObtenMatchPrecios, which draws and edits the three fields
// until a button is chosen, and keeps it between calls for the repeats. It then reads BPrecios
// forward into SPrecios until Match_Precios accepts a record. Storing one field clears the other
// two, so one criterion at most is in force. After a scan, SPrecios is loaded again with the
// cursor record, found or not.
void Colores(signed char como) {
  pc::textcolor(como == 1 ? Config.TxtFgI : Config.TxtFgN);
  pc::textbackground(como == 1 ? Config.TxtBgI : Config.TxtBgN);
}

}  // namespace

void ObtenCoordenadasMatchPr(signed char Row, int16_t* X0, int16_t* Y0, int16_t* X1, int16_t* Y1) {
  static const int16_t kBorra[3] = {10, 15, 20};
  // A row outside 0 to 2 leaves the outputs as they came; MatchDrawPrecios presets zeros and takes
  // an x1 still 0 as nothing to draw.
  if (Row < 0 || Row > 2) return;
  *X0 = 35;
  *Y0 = *Y1 = static_cast<int16_t>(9 + Row);
  *X1 = kBorra[static_cast<int>(Row)];
}

void MatchDrawPrecios(signed char Row, INFO_ARTICULOS MPrecios, signed char como) {
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ObtenCoordenadasMatchPr(Row, &x0, &y0, &x1, &y1);
  if (x1 == 0) return;
  char texto[sizeof MPrecios.Articulo];
  char buf[64];
  switch (Row) {
    case 0:
      CopiaTexto(texto, sizeof texto, MPrecios.Articulo.Bytes(), sizeof MPrecios.Articulo);
      std::snprintf(buf, sizeof buf, "%15s", texto);
      break;
    case 1:
      std::snprintf(buf, sizeof buf, " %9" PRId32, MPrecios.Precio);
      break;
    default:
      CopiaTexto(texto, sizeof texto, MPrecios.Ubicacion.Bytes(), sizeof MPrecios.Ubicacion);
      std::snprintf(buf, sizeof buf, "%20s", texto);
      break;
  }
  Colores(como);
  pc::gotoxy(x0, y0);
  EscribeTexto(buf, sizeof buf);
}

void EditMatchPrecios(signed char Row, INFO_ARTICULOS* MPrecios) {
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ObtenCoordenadasMatchPr(Row, &x0, &y0, &x1, &y1);
  char buf[80];
  switch (Row) {
    case 0:
      CopiaTexto(buf, sizeof buf, MPrecios->Articulo.Bytes(), sizeof MPrecios->Articulo);
      // A result of 256 or more means the edit was not accepted, and the earlier criterion stays
      // whole.
      if (InputCadenaG(buf, 0, 20, Config.TxtBgN, Config.TxtFgN, x0, y0, x1, y1) < 256) {
        // The typed text is already in buf, so clearing the record first loses nothing and drops
        // whichever other criterion was set.
        PreciosNuevoRegistro(MPrecios);
        GuardaTexto(MPrecios->Articulo, buf);
      }
      break;
    case 1:
      std::snprintf(buf, sizeof buf, "%" PRIu32, static_cast<uint32_t>(MPrecios->Precio));
      if (InputCadenaG(buf, 1, 9, Config.TxtBgN, Config.TxtFgN, x0, y0, x1, y1) < 256) {
        PreciosNuevoRegistro(MPrecios);
        // A stored price of 0 counts as no criterion: Match_Precios then looks at the texts, which
        // were just cleared, and accepts nothing.
        MPrecios->Precio = static_cast<int32_t>(TablaValor(buf));
      }
      break;
    case 2:
      CopiaTexto(buf, sizeof buf, MPrecios->Ubicacion.Bytes(), sizeof MPrecios->Ubicacion);
      if (InputCadenaG(buf, 0, 14, Config.TxtBgN, Config.TxtFgN, x0, y0, x1, y1) < 256) {
        PreciosNuevoRegistro(MPrecios);
        GuardaTexto(MPrecios->Ubicacion, buf);
      }
      break;
    default:
      break;
  }
}

int ObtenMatchPrecios(INFO_ARTICULOS* MPrecios) {
  Boton_Texto bt[2] = {};
  Boton(bt[0], 22, 15, " &Aceptar ", 0, 30);  // Alt-A
  Boton(bt[1], 51, 15, " &Cancelar", 0, 46);  // Alt-C

  char etiquetas[3][36];
  std::snprintf(etiquetas[0], sizeof etiquetas[0], "%-35s", "Articulo:");
  std::snprintf(etiquetas[1], sizeof etiquetas[1], "%-35s", "Precio:");
  std::snprintf(etiquetas[2], sizeof etiquetas[2], "%-35s", "Ubicación:"_cp.Bytes());
  Optar(3, "Comando: Buscar", etiquetas[0], etiquetas[1], etiquetas[2], nullptr);

  // The form starts blank, so the criterion of the last search is gone even before anything is
  // typed.
  PreciosNuevoRegistro(MPrecios);
  signed char Row = 0;
  int resultado = 1;
  for (bool fin = false; !fin;) {
    MatchDrawPrecios(Row, *MPrecios, 1);
    const int r = Funcion_Botones(5, 2, bt);
    MatchDrawPrecios(Row, *MPrecios, 0);
    switch (r) {
      case 1:
        resultado = 0;
        fin = true;
        break;
      case 2:
        resultado = 1;
        fin = true;
        break;
      case 0:
      case -2: {
        if (r == 0) VaciaTeclado();
        const int k = pc::getch();
        if (k == pc::key::kTab) {
          Row = static_cast<signed char>((Row + 1) % 3);
          break;
        }
        if (k != pc::key::kEnter && k != pc::key::kEsc) pc::ungetch(k);
        EditMatchPrecios(Row, MPrecios);
        // All three rows are redrawn because storing one criterion empties the others.
        for (signed char i = 0; i < 3; ++i) MatchDrawPrecios(i, *MPrecios, 0);
        break;
      }
      case -1: {
        const int k = pc::getch();
        // Adding 2 modulo 3 steps back without a negative remainder: row 0 goes to 2 and row 2 to
        // 1.
        if (k == pc::key::kRight || k == pc::key::kDown)
          Row = static_cast<signed char>((Row + 1) % 3);
        else if (k == pc::key::kShiftTab || k == pc::key::kUp || k == pc::key::kLeft)
          Row = static_cast<signed char>((Row + 2) % 3);
        break;
      }
      default:
        break;
    }
  }
  Optar(3, nullptr);
  return resultado;
}

// The first criterion set decides alone, in the order price, name, place. With B.Precio at 250
// only records priced exactly 250 match, whatever the texts hold; with all three blank nothing
// matches.
int Match_Precios(INFO_ARTICULOS A, INFO_ARTICULOS B) {
  if (B.Precio != 0) return A.Precio == B.Precio ? 1 : 0;
  if (B.Articulo[0] != 0)
    return EmpiezaPor(A.Articulo.Bytes(), sizeof A.Articulo, B.Articulo.Bytes(), sizeof B.Articulo)
               ? 1
               : 0;
  if (B.Ubicacion[0] != 0)
    return EmpiezaPor(A.Ubicacion.Bytes(), sizeof A.Ubicacion, B.Ubicacion.Bytes(),
                      sizeof B.Ubicacion)
               ? 1
               : 0;
  return 0;
}

void BuscaPrecios(signed char TipoBusqueda, signed char* CurrRow, int32_t* CurrPrecios) {
  static INFO_ARTICULOS MPrecios;  // the last criterion, kept for the repeats

  int32_t i = 0;
  if (TipoBusqueda == 0) {
    // A cancelled form leaves no criterion, whatever was typed in it, so the
    // repeats find nothing until a form is accepted.
    if (ObtenMatchPrecios(&MPrecios) == 1) {
      PreciosNuevoRegistro(&MPrecios);
      return;
    }
  } else {
    // With the page at 20 and the cursor on row 3, +1 starts at record 24 and -1 at 22. A start
    // outside the file returns before anything is read, so the cursor stays put.
    i = *CurrRow + *CurrPrecios + TipoBusqueda;
    if (i < 0 || i >= BPrecios.Registros()) return;
  }

  Optar(3, "Comando: Buscar", "Ahora se inica", "la busqueda elegida", nullptr);
  bool encontrado = false;
  for (; i < BPrecios.Registros(); ++i) {
    if (BPrecios.LeeReg(&SPrecios, i) != 0) Error(3);
    if (Match_Precios(SPrecios, MPrecios) == 1) {
      encontrado = true;
      break;
    }
  }
  Optar(3, nullptr);

  if (encontrado) {
    *CurrRow = 0;
    *CurrPrecios = i;
    // The match becomes row 0 of a page starting at i, so row plus page start still gives the
    // cursor record.
    MuestraDatosPrecios(i);
  } else {
    Optar(0, "Comando: Buscar", "No se encontró"_cp, "ninguna coincidencia", nullptr);
  }
  // The scan used SPrecios as its buffer; this restores the rule that it holds the cursor article,
  // the new one or, after a failed search, the old one.
  if (BPrecios.LeeReg(&SPrecios, *CurrRow + *CurrPrecios) != 0) Error(3);
}
