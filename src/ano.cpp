// The working year: asked at start-up, and the roll-over that creates a
// year's members register from the year before's.
#include "ano.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bdatos/bdatos.h"
#include "dos/archivo.h"
#include "kit/caja.h"
#include "kit/campo.h"
#include "kit/config.h"
#include "kit/error.h"
#include "libros/libros.h"
#include "pc/pc.h"

int16_t AnoActual = 0;

namespace {

// Removes an abandoned copy and the journal a failed close leaves beside it.
// Either may be missing; one that stays is removed by the next roll-over
// before it starts (and a journal by the creation of the copy).
void QuitaCopia(const std::string& temporal) {
  dos::calls.unlink(temporal.c_str());
  dos::calls.unlink((temporal + ".jrn").c_str());
}

// Copies the members of `origen` into a new file `destino`, every purchase
// cleared. The copy is built under a temporary name and takes its final name
// only when it is complete and synced, so a failure never leaves a
// half-filled year: a member that cannot be read ends the program with the
// read error report, a failed insertion with the insertion's, a failed
// close with the write's, the temporary file removed; the copy then takes
// its name through the file layer (dos::take_name), which syncs the folder.
// A file held by another copy of the program (last year's register, or the
// copy another roll-over is making) is no error: the notice says so, and
// the new year is left as it was.
void PasaAno(const char* origen, const char* destino) {
  std::string temporal = std::string(destino) + ".nuevo";
  BDatos SociosO, SociosD;
  // Only read: closing it changes nothing that could be lost.
  if (SociosO.AbrirReg(origen, sizeof(INFO_SOCIOS))) {
    if (!SociosO.AbiertoEnOtro()) Error(1);
    AvisoLibroEnUso();
    return;
  }
  // A roll-over of the same year elsewhere would hold `origen` as well.
  QuitaCopia(temporal);  // a leftover of an earlier failed copy
  {
    // The copy is seen by no one until it takes its name: its insertions
    // are not synced one by one; closing it syncs it before.
    BDatosOpciones sin_sincronizar;
    sin_sincronizar.sync_changes = false;
    if (SociosD.AbrirReg(temporal.c_str(), sizeof(INFO_SOCIOS), sin_sincronizar)) {
      if (!SociosD.AbiertoEnOtro()) Error(1);
      AvisoLibroEnUso();
      return;
    }
    auto abandona = [&](int code) {
      SociosD.CerrarReg();
      QuitaCopia(temporal);
      Error(code);
    };
    INFO_SOCIOS socio;
    for (int32_t i = 0; i < SociosO.Registros(); ++i) {
      if (SociosO.LeeReg(&socio, i)) abandona(3);
      for (ComprasSocios& c : socio.CSocios) c = ComprasSocios{0, 0, 0};
      if (SociosD.InsReg(&socio, SociosD.Registros(), 1)) abandona(2);
    }
    SociosD.lError = 0;
    SociosD.CerrarReg();
    if (SociosD.lError != 0) {
      QuitaCopia(temporal);
      Error(4);
    }
  }
  if (dos::take_name(temporal.c_str(), destino) != 0) {
    QuitaCopia(temporal);
    Error(2);
  }
}

}  // namespace

void PideAnoActual() {
  char texto[80];
  Optar(3, "Transacción en curso"_cp, "·-·"_cp, "Año:                      "_cp, nullptr);
  std::snprintf(texto, sizeof texto, "%d", AnoActual);
  while (InputCadenaG(texto, 1, 2, Config.TxtBgN, Config.TxtFgN, 40, 10, 2, 10) >= 256) {
  }
  AnoActual = static_cast<int16_t>(std::atoi(texto));
  Optar(3, nullptr);

  char actual[32], anterior[32];
  std::snprintf(actual, sizeof actual, "socios.%03d", AnoActual);
  if (dos::file_exists(actual)) return;
  std::snprintf(anterior, sizeof anterior, "socios.%03d", AnoActual == 0 ? 99 : AnoActual - 1);
  if (!dos::file_exists(anterior)) {
    Optar(0, "ATENCION", "No existen datos para ese", "año, se creará una nueva base"_cp,
          "de datos, (a partir de cero)", nullptr);
    return;
  }
  if (Optar(1, "Nuevo año en curso"_cp, "El año de la transaccion"_cp,
            "no existe, desea inicializarlo", "Esto puede llevar unos minutos", nullptr) != 1)
    return;
  PasaAno(dos::resolve_filename(anterior).c_str(), actual);
}
