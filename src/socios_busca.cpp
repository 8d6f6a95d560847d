// The member search: the form of its four criteria, the match and the
// search itself, new or repeated from the member before or after the cursor.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/botones.h"
#include "kit/caja.h"
#include "kit/campo.h"
#include "kit/config.h"
#include "kit/error.h"
#include "kit/texto.h"
#include "pc/pc.h"
#include "socios.h"
#include "socios_interno.h"

using socios_interno::Copia;
using socios_interno::EscribeCelda;
using socios_interno::Guarda;
using socios_interno::Largo;

namespace {

// Any como other than 1 gives the normal pair. The colours apply to what is written afterwards, so
// this has to run before the text goes out.
void Colores(int como) {
  if (como == 1) {
    pc::textbackground(Config.TxtBgI);
    pc::textcolor(Config.TxtFgI);
  } else {
    pc::textbackground(Config.TxtBgN);
    pc::textcolor(Config.TxtFgN);
  }
}

}  // namespace

// X1 receives the width of the field in cells, not a right-hand column. Row 2, for example, gives
// X0 35, Y0 11 and X1 20. A Row outside 0..3 leaves the outputs untouched, so callers start X1 at
// 0 and take a 0 afterwards as "no such row".
void ObtenCoordenadasMatch(int Row, int16_t* X0, int16_t* Y0, int16_t* X1, int16_t* Y1) {
  static const int16_t kAncho[4] = {10, 15, 20, 20};
  if (Row < 0 || Row > 3) return;
  *X0 = 35;
  *Y0 = static_cast<int16_t>(9 + Row);
  *X1 = kAncho[Row];
  *Y1 = *Y0;
}

void MatchDrawSocios(int Row, const INFO_SOCIOS& MSocios, int como) {
  int16_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  ObtenCoordenadasMatch(Row, &X0, &Y0, &X1, &Y1);
  if (X1 == 0) return;
  char buf[pc::kCols + 1];
  switch (Row) {
    case 0:
      std::snprintf(buf, sizeof buf, " %9ld", static_cast<long>(MSocios.NSocio));
      // The leading blank and nine digits fill the 10 cells of row 0.
      break;
    case 1:
      // Largo supplies the precision, so a field without its NUL is not read past its capacity;
      // the width of 15 pads on the left and right-aligns the name.
      std::snprintf(buf, sizeof buf, "%15.*s", Largo(MSocios.Nombre), MSocios.Nombre.Bytes());
      break;
    case 2:
      std::snprintf(buf, sizeof buf, "%20.*s", Largo(MSocios.Apellido), MSocios.Apellido.Bytes());
      break;
    default:
      std::snprintf(buf, sizeof buf, "%20.*s", 20, MSocios.Direccion.Bytes());
      break;
  }
  Colores(como);
  pc::gotoxy(X0, Y0);
  EscribeCelda(buf, static_cast<int>(std::strlen(buf)));
}

void EditMatchSocios(int Row, INFO_SOCIOS* MSocios) {
  int16_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  ObtenCoordenadasMatch(Row, &X0, &Y0, &X1, &Y1);
  if (X1 == 0) return;
  char buf[81];
  int numalp = 0, lmax = 0;
  switch (Row) {
    case 0:
      std::snprintf(buf, sizeof buf, "%lu",
                    static_cast<unsigned long>(static_cast<uint32_t>(MSocios->NSocio)));
      numalp = 1, lmax = 9;
      break;
    case 1:
      Copia(buf, MSocios->Nombre);
      lmax = 15;
      break;
    case 2:
      Copia(buf, MSocios->Apellido);
      lmax = 20;
      break;
    default:
      Copia(buf, MSocios->Direccion);
      lmax = 20;
      break;
  }
  // buf holds its own copy of the text, so the record can be blanked after the edit without losing
  // what was typed. A result of 256 returns before that, and the earlier criterion stays in force.
  if (InputCadenaG(buf, numalp, lmax, Config.TxtBgN, Config.TxtFgN, X0, Y0, X1, Y1) == 256) return;
  // One criterion at a time: the field edited last.
  SociosNuevoRegistro(MSocios);
  switch (Row) {
    case 0:
      // The limit of nine digits given above keeps the value at 999999999 or less, which fits an
      // int32_t.
      MSocios->NSocio = static_cast<int32_t>(std::strtol(buf, nullptr, 10));
      break;
    case 1:
      Guarda(MSocios->Nombre, buf);
      break;
    case 2:
      Guarda(MSocios->Apellido, buf);
      break;
    default:
      Guarda(MSocios->Direccion, buf);
      break;
  }
}

// Loops until a button settles the result: -1 means still open, 0 accepted, 1 cancelled. The
// record is blanked on entry, so even a cancelled form discards the caller's previous criteria.
int ObtenMatchSocios(INFO_SOCIOS* MSocios) {
  Boton_Texto bt[2];
  Boton(bt[0], 22, 15, " &Aceptar ", 0, 30);  // Alt-A
  Boton(bt[1], 51, 15, " &Cancelar", 0, 46);  // Alt-C
  char lineas[4][36];
  const char* const kEtiquetas[4] = {"Nº Socio:"_cp, "Nombre:", "Apellido:", "Dirección:"_cp};
  for (int i = 0; i < 4; ++i) std::snprintf(lineas[i], sizeof lineas[i], "%-35s", kEtiquetas[i]);
  Optar(3, "Comando: Buscar", lineas[0], lineas[1], lineas[2], lineas[3], nullptr);
  SociosNuevoRegistro(MSocios);
  int Row = 0;
  int resultado = -1;
  while (resultado < 0) {
    // The current row is highlighted only while the buttons wait for input; it returns to normal
    // colours before Row can change.
    MatchDrawSocios(Row, *MSocios, 1);
    int r = Funcion_Botones(5, 2, bt);
    MatchDrawSocios(Row, *MSocios, 0);
    switch (r) {
      case 1:
        resultado = 0;
        break;
      case 2:
        resultado = 1;
        break;
      case 0:
        VaciaTeclado();
        [[fallthrough]];
      case -2: {
        const int k = pc::getch();
        if (k == pc::key::kTab) {
          Row = (Row + 1) % 4;
          break;
        }
        // Any other key goes back to the keyboard queue, so that the field editor reads it as its
        // first input. Enter and Esc are swallowed here and just open the editor.
        if (k != pc::key::kEnter && k != pc::key::kEsc) pc::ungetch(k);
        EditMatchSocios(Row, MSocios);
        // All four rows are redrawn because an accepted edit blanks the other three criteria.
        for (int i = 0; i < 4; ++i) MatchDrawSocios(i, *MSocios, 0);
        break;
      }
      case -1: {
        const int k = pc::getch();
        // Both directions wrap: from row 3 forward is (3 + 1) % 4 = 0, and from row 0 back is (0 +
        // 3) % 4 = 3. Adding 3 instead of subtracting 1 keeps the operand from going negative.
        if (k == pc::key::kRight || k == pc::key::kDown) Row = (Row + 1) % 4;
        if (k == pc::key::kShiftTab || k == pc::key::kUp || k == pc::key::kLeft)
          Row = (Row + 3) % 4;
        break;
      }
      default:
        break;
    }
  }
  Optar(3, nullptr);
  return resultado;
}

// B holds the criteria, and the first one filled in decides alone, in the order number, surname,
// name, address. A number of 0 and an empty text count as not filled in, so a wholly blank form
// matches no member.
int Match_Socios(const INFO_SOCIOS& A, const INFO_SOCIOS& B) {
  if (B.NSocio != 0) return A.NSocio == B.NSocio;
  if (B.Apellido[0])
    return EmpiezaPor(A.Apellido.Bytes(), sizeof A.Apellido - 1, B.Apellido.Bytes(),
                      sizeof B.Apellido - 1);
  if (B.Nombre[0])
    return EmpiezaPor(A.Nombre.Bytes(), sizeof A.Nombre - 1, B.Nombre.Bytes(), sizeof B.Nombre - 1);
  if (B.Direccion[0])
    return EmpiezaPor(A.Direccion.Bytes(), sizeof A.Direccion - 1, B.Direccion.Bytes(),
                      sizeof B.Direccion - 1);
  return 0;
}

int BuscaSocios(signed char TipoBusqueda, signed char* CurrRow, int32_t* CurrSocios) {
  // Static, so that a repeated search reuses the criteria of the last form.
  static INFO_SOCIOS MSocios;
  int32_t i;
  if (TipoBusqueda == 0) {
    if (ObtenMatchSocios(&MSocios)) return 0;
    i = 0;
  } else {
    // The cursor member's index is page start plus row. With CurrSocios 20, CurrRow 3 and a search
    // of kind +1, the scan starts at 24 and so skips the current member.
    i = *CurrRow + *CurrSocios + TipoBusqueda;
    if (i < 0 || i >= BSocios.Registros()) return 0;
  }
  Optar(3, "Comando: Buscar", "Ahora se inica", "la busqueda elegida", nullptr);
  bool hit = false;
  for (; i < BSocios.Registros(); ++i) {
    // The scan reads into the shared working record, which therefore stops being the cursor member
    // until the read at the end.
    if (BSocios.LeeReg(&SSocios, i)) Error(3);
    if (Match_Socios(SSocios, MSocios)) {
      hit = true;
      break;
    }
  }
  Optar(3, nullptr);
  if (hit) {
    *CurrRow = 0;
    *CurrSocios = i;
    MuestraDatosSocios(i);
  } else {
    Optar(0, "Comando: Buscar", "No se encontró"_cp, "ninguna coincidencia", nullptr);
  }
  // Restores the working record to the cursor member, whether the cursor stayed in place after a
  // miss or moved to the hit.
  if (BSocios.LeeReg(&SSocios, *CurrRow + *CurrSocios)) Error(3);
  return hit;
}
