// What the bdatos subcommands share: the record file's error texts reach
// their messages as UTF-8, never as the class's code page 437 bytes.
#include <gtest/gtest.h>

#include <string>

#include "bdatos/bdatos.h"
#include "bdatos_comandos.h"

namespace {

TEST(HerramientaComun, ARecordFilesErrorTextReadsInUtf8) {
  const struct {
    int codigo;
    const char* texto;
  } casos[] = {
      {1, "Imposible inicializar base de datos"},
      {4, "No se pudo acceder a esa posición."},
      {6, "Tamaños de estructuras no coinciden"},
      {7, "Memoria insuficiente. Operación cancelada"},
  };
  for (const auto& c : casos) {
    BDatos b;
    b.ObtenError(c.codigo);
    EXPECT_EQ(bdatos_cmd::ErrorUtf8(b), c.texto) << c.codigo;
  }
}

}  // namespace
