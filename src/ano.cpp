// The working year: asked at start-up, and the roll-over that creates a
// year's members register from the year before's.
#include "ano.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bdatos.h"
#include "caja.h"
#include "campo.h"
#include "config.h"
#include "error.h"
#include "libros.h"
#include "pc.h"

int16_t AnoActual = 0;

namespace {

// Copies the members of `origen` into a new file `destino`, every purchase
// cleared. The copy is built under a temporary name and takes its final name
// only when it is complete, so a failure never leaves a half-filled year.
void PasaAno(const char* origen, const char* destino) {
  std::string temporal = std::string(destino) + ".nuevo";
  std::remove(temporal.c_str());  // a leftover of an earlier failed copy
  {
    BDatos SociosO, SociosD;
    // The copy is seen by no one until it is renamed: its insertions are not
    // synced one by one; closing it syncs it before it takes its name.
    BDatosOpciones sin_sincronizar;
    sin_sincronizar.sync_changes = false;
    if (SociosO.AbrirReg(origen, sizeof(INFO_SOCIOS))) Error(1);
    if (SociosD.AbrirReg(temporal.c_str(), sizeof(INFO_SOCIOS), sin_sincronizar)) Error(1);
    INFO_SOCIOS socio;
    for (int32_t i = 0; SociosO.LeeReg(&socio, i) == 0; ++i) {
      for (ComprasSocios& c : socio.CSocios) c = ComprasSocios{0, 0, 0};
      if (SociosD.InsReg(&socio, SociosD.Registros(), 1)) {
        SociosD.CerrarReg();
        std::remove(temporal.c_str());
        Error(2);
      }
    }
    SociosD.CerrarReg();
  }
  if (bdatos_io::rename_synced(temporal.c_str(), destino) != 0) {
    std::remove(temporal.c_str());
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
  if (pc::file_exists(actual)) return;
  std::snprintf(anterior, sizeof anterior, "socios.%03d", AnoActual == 0 ? 99 : AnoActual - 1);
  if (!pc::file_exists(anterior)) {
    Optar(0, "ATENCION", "No existen datos para ese", "año, se creará una nueva base"_cp,
          "de datos, (a partir de cero)", nullptr);
    return;
  }
  if (Optar(1, "Nuevo año en curso"_cp, "El año de la transaccion"_cp,
            "no existe, desea inicializarlo", "Esto puede llevar unos minutos", nullptr) != 1)
    return;
  PasaAno(pc::resolve_filename(anterior).c_str(), actual);
}
