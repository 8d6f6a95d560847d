// bdatos and the demo writer in the user's language: Spanish where the
// locale asks for it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), English
// otherwise; numbers grouped as the locale does. Needs es_ES.UTF-8
// generated (scripts/setup.sh test); skipped without it.
#include <locale.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "herramienta.h"
#include "libros/construye.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "support.h"

using namespace testing_support;

namespace {

// Passed to Bdatos as its second argument for a Spanish run. Calls that leave that argument out
// are the counterpart and expect English text.
const std::vector<std::string> kEspanol{"LANG=es_ES.UTF-8"};

// Asks the C library to build the locale, which works only where it has been generated, and keeps
// nothing of it. A null handle is the sign that it is missing.
bool HayEspanol() {
  const locale_t l = ::newlocale(LC_ALL_MASK, "es_ES.UTF-8", static_cast<locale_t>(nullptr));
  // Returning here also keeps the null handle away from freelocale, which needs a handle that
  // newlocale really gave.
  if (l == static_cast<locale_t>(nullptr)) return false;
  ::freelocale(l);
  return true;
}

// The record starts zeroed, so Ubicacion stays empty and the bytes after the name are zero.
// Copying at most one byte less than the field holds leaves its last byte as the terminator. Both
// prices are set alike, so Art("art5", 105) exports as art5,105,,105.
INFO_ARTICULOS Art(const char* nombre, int32_t precio) {
  INFO_ARTICULOS a{};
  std::strncpy(a.Articulo.Bytes(), nombre, sizeof a.Articulo - 1);  // ASCII: the same in cp437
  a.Precio = precio;
  a.PrecioArt = precio;
  return a;
}

// A price list of n articles art0.., built byte by byte.
void Lista(int n) {
  // The callback fills the area of record k, so names and prices follow from the number: record 2
  // is art2 at 102. The 0 before it asks for no free slots; a later test passes 1 there and gets
  // 1,201 slots for 1,200 records.
  WriteFile("Articulo.dbf",
            libro::Construye(sizeof(INFO_ARTICULOS), n, 0, [](int32_t k, uint8_t* area) {
              const INFO_ARTICULOS a = Art(("art" + std::to_string(k)).c_str(), 100 + k);
              std::memcpy(area, &a, sizeof a);
            }));
}

// Runs in a temporary folder like the other tool tests, but gives up on the test before its body
// when the Spanish locale cannot be built, because the expected texts would then fail for no fault
// of the tool.
class Idioma : public InTempDir {
 protected:
  void SetUp() override {
    // The base must be set up before the skip: GoogleTest still runs TearDown after a skip in
    // SetUp, and that needs the folder to have been prepared.
    InTempDir::SetUp();
    if (!HayEspanol())
      GTEST_SKIP() << "the locale es_ES.UTF-8 is not generated (scripts/setup.sh test)";
  }
};

// Runs --help under one environment after another and tells the language by how the text begins.
TEST_F(Idioma, TheLocaleVariablesChooseTheLanguageOfTheHelp) {
  struct Caso {
    std::vector<std::string> variables;
    bool espanol;
  };
  // The rows pin the order of precedence: LC_ALL beats LANG in both directions, LC_MESSAGES beats
  // LANG, and LANGUAGE=es is enough over C.UTF-8. With no usable locale the answer is English, not
  // an error.
  const Caso casos[] = {
      {{"LANG=es_ES.UTF-8"}, true},
      {{"LC_ALL=es_ES.UTF-8"}, true},
      {{"LANG=C.UTF-8", "LC_MESSAGES=es_ES.UTF-8"}, true},
      {{"LANG=C.UTF-8", "LANGUAGE=es"}, true},
      {{"LANG=es_ES.UTF-8", "LC_ALL=C.UTF-8"}, false},
      {{"LANG=es_ES.UTF-8", "LC_ALL=C"}, false},
      {{"LANG=C.UTF-8"}, false},
      {{}, false},                    // no locale at all, as after su -
      {{"LANG=xx_YY.UTF-8"}, false},  // a locale that is not there
  };
  for (const Caso& c : casos) {
    std::string nombre;
    for (const std::string& v : c.variables) nombre += v + " ";
    // The joined variables name the row in a failure message; the row without variables gives an
    // empty trace.
    SCOPED_TRACE(nombre);
    const Salida s = Bdatos({"--help"}, c.variables);
    EXPECT_EQ(s.status, 0);
    if (c.espanol) {
      // rfind with position 0 can match only at the very start, so the result is 0 or npos. The
      // second line is indented by five spaces to sit under the text after "uso: "; the English
      // one needs seven for "usage: ".
      EXPECT_EQ(s.out.rfind("uso: bdatos info FICHERO\n     bdatos check FICHERO\n", 0), 0u)
          << s.out;
      EXPECT_NE(s.out.find("Estado de salida: 0 hecho"), std::string::npos) << s.out;
      EXPECT_EQ(s.out.find("usage"), std::string::npos) << s.out;
    } else {
      EXPECT_EQ(s.out.rfind("usage: bdatos info FILE\n       bdatos check FILE\n", 0), 0u) << s.out;
      EXPECT_NE(s.out.find("Exit status: 0 done"), std::string::npos) << s.out;
    }
  }
}

TEST_F(Idioma, WrongArgumentsAreToldInSpanishWithTheUsage) {
  struct Caso {
    std::vector<std::string> args;
    const char* dice;
  };
  // The first row also pins that the usage follows straight after the message; the others check
  // the message line alone, and the check on the last usage line below covers the rest.
  const Caso casos[] = {
      {{}, "bdatos: no se ha dado ninguna orden\nuso: bdatos info FICHERO\n"},
      {{"borra", "x"}, "bdatos: orden desconocida borra\n"},
      {{"check", "--todo", "x"}, "bdatos: opción desconocida --todo\n"},
      {{"check"}, "bdatos: check necesita un fichero\n"},
      {{"import", "x"}, "bdatos: import necesita dos ficheros\n"},
      {{"informe", "a", "b"}, "bdatos: informe admite como mucho una carpeta\n"},
      {{"informe", "--year"}, "bdatos: la opción --year necesita un año\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dice);
    const Salida s = Bdatos(c.args, kEspanol);
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.err.rfind(c.dice, 0), 0u) << s.err;
    // Finding the last line of the usage shows that the message did not replace it. Both go to
    // stderr, with status 2.
    EXPECT_NE(s.err.find("\n     bdatos --help | --version\n"), std::string::npos) << s.err;
  }
}

// Damages a three-record list in two independent ways and expects check to tell both in one run,
// with status 1.
TEST_F(Idioma, ADamagedCheckSaysWhatIsWrongInSpanish) {
  Lista(3);
  std::vector<uint8_t> b = ReadFile("Articulo.dbf");
  const size_t cero = static_cast<size_t>(libro::PosSlot(sizeof(INFO_ARTICULOS), 0));
  const size_t uno = static_cast<size_t>(libro::PosSlot(sizeof(INFO_ARTICULOS), 1));
  // Slot 0 is made to name the area that slot 1 already names. Area 1 is then claimed by slots 0
  // and 1 while area 0 is claimed by none, which gives two separate lines in the report.
  libro::Pon32(&b[cero + libro::kPosNumeroArea], libro::Lee32(&b[uno + libro::kPosNumeroArea]));
  // This is byte 13 of the header, which check expects to be 0x1A.
  b[libro::kPosFin] = 0;
  WriteFile("Articulo.dbf", b);

  const Salida es = Bdatos({"check", "Articulo.dbf"}, kEspanol);
  EXPECT_EQ(es.status, 1);
  EXPECT_EQ(es.out,
            "Articulo.dbf: dañado:\n"
            "  el byte 13 es 0x00, no 0x1A\n"
            "  el índice no es una permutación: áreas nombradas dos veces: "
            "el área 1 por los huecos 0 y 1\n"
            "  el índice no es una permutación: áreas que ninguna entrada nombra: 0\n");
  const Salida en = Bdatos({"check", "Articulo.dbf"});
  EXPECT_EQ(en.status, 1);
  EXPECT_EQ(en.out.rfind("Articulo.dbf: damaged:\n  byte 13 is 0x00, not 0x1A\n", 0), 0u) << en.out;

  // export reads the same damaged book and refuses it, pointing the user to check for the details.
  const Salida export_es = Bdatos({"export", "Articulo.dbf"}, kEspanol);
  EXPECT_EQ(export_es.status, 1);
  EXPECT_EQ(export_es.err,
            "bdatos: Articulo.dbf: el fichero está dañado; bdatos check Articulo.dbf dice cómo\n");
}

// Goes through the refusals from the cheapest to the latest: wrong options, an existing book
// without a mode, faults in the CSV and a book held open. The bytes read into antes must still be
// there at the end.
TEST_F(Idioma, ARefusedImportIsToldInSpanish) {
  Lista(1);
  const std::string csv = "Articulo,Precio,Ubicacion,PrecioArt\r\nnuevo,1,,1\r\n";
  WriteFile("nuevos.csv", std::vector<uint8_t>(csv.begin(), csv.end()));
  const std::vector<uint8_t> antes = ReadFile("Articulo.dbf");

  const Salida juntas =
      Bdatos({"import", "--replace", "--append", "Articulo.dbf", "nuevos.csv"}, kEspanol);
  EXPECT_EQ(juntas.status, 2);
  EXPECT_EQ(juntas.err.rfind("bdatos: --replace y --append no pueden ir juntas\nuso: ", 0), 0u)
      << juntas.err;
  const Salida existe = Bdatos({"import", "Articulo.dbf", "nuevos.csv"}, kEspanol);
  EXPECT_EQ(existe.status, 2);
  EXPECT_EQ(existe.err.rfind("bdatos: Articulo.dbf existe: --replace lo sustituye, --append "
                             "añade las filas al final\n",
                             0),
            0u)
      << existe.err;

  const std::string mal =
      "Articulo,Precio,Ubicacion,PrecioArt\r\n\"Caf\xC3\xA9\",\"12,50\",,1\r\nTé \"verde,x,,1\r\n";
  WriteFile("mal.csv", std::vector<uint8_t>(mal.begin(), mal.end()));
  const Salida faltas = Bdatos({"import", "--replace", "Articulo.dbf", "mal.csv"}, kEspanol);
  EXPECT_EQ(faltas.status, 1);
  EXPECT_EQ(faltas.err,
            "mal.csv:2: columna Precio: \"12,50\" tiene una parte decimal distinta de cero; los "
            "libros guardan unidades enteras\n"
            "mal.csv:3: columna Articulo: unas comillas dentro de un campo que no empieza por "
            "ellas\n"
            "bdatos: Articulo.dbf: no se ha importado nada: 2 fallos en el CSV\n");
  // The same CSV without the Spanish variables, to show that the count line exists in both
  // languages.
  const Salida uno = Bdatos({"import", "--replace", "Articulo.dbf", "mal.csv"});
  EXPECT_NE(uno.err.find("bdatos: Articulo.dbf: nothing imported: 2 faults in the CSV\n"),
            std::string::npos)
      << uno.err;
  EXPECT_EQ(ReadFile("Articulo.dbf"), antes);

  // Stays open until the test ends, so the binary finds the book held by another process while it
  // runs.
  BDatos abierto;
  ASSERT_EQ(abierto.AbrirReg("Articulo.dbf", sizeof(INFO_ARTICULOS)), 0);
  const Salida s = Bdatos({"import", "--append", "Articulo.dbf", "nuevos.csv"}, kEspanol);
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(
      s.err,
      "bdatos: Articulo.dbf: otro programa tiene el fichero abierto; ciérrelo allí primero\n");
  EXPECT_EQ(ReadFile("Articulo.dbf"), antes);
}

TEST_F(Idioma, TheCopiesTheMendingAndTheWorkbooksSpeakSpanish) {
  // Four digits are needed for the thousands point to show: 1.200 records, and 89.045 bytes for
  // the whole file.
  Lista(1200);
  const Salida copia = Bdatos({"copia", "-o", "a.tgz"}, kEspanol);
  EXPECT_EQ(copia.status, 0) << copia.err;
  EXPECT_EQ(copia.out.rfind("Articulo.dbf: 1.200 registros, 89.045 bytes, sha256 ", 0), 0u)
      << copia.out;
  EXPECT_NE(copia.out.find("\na.tgz: 1 libros\n"), std::string::npos) << copia.out;
  EXPECT_EQ(Bdatos({"repara", "Articulo.dbf"}, kEspanol).out,
            "Articulo.dbf: sano: nada que arreglar\n");
  // The archive written by copia -o does not count as a copy here. The listing is still empty, so
  // the entry expected further down can come only from the replacing import.
  EXPECT_EQ(Bdatos({"copias"}, kEspanol).out, "./copias: no hay copias\n");

  // Semicolons instead of commas: the import works out the separator by itself and names it in its
  // message.
  const std::string csv = "Articulo;Precio;Ubicacion;PrecioArt\r\nCafe;12;;1\r\n";
  WriteFile("p.csv", std::vector<uint8_t>(csv.begin(), csv.end()));
  const Salida importa = Bdatos({"import", "--replace", "Articulo.dbf", "p.csv"}, kEspanol);
  EXPECT_EQ(importa.status, 0) << importa.err;
  EXPECT_EQ(importa.out,
            "Articulo.dbf: sustituido: 1 registros (tenía 1.200); 1 fila leída de p.csv "
            "(punto y coma, UTF-8)\n");
  // The listing's heads are translated; its data columns stay as they are.
  const Salida copias = Bdatos({"copias"}, kEspanol);
  EXPECT_EQ(copias.out.rfind("libro          fecha y hora          fichas        bytes  copia\n"
                             "Articulo.dbf   ",
                             0),
            0u)
      << copias.out;
  // The copy kept by the replacing import is the old book, with its 1200 records, not the single
  // new one.
  EXPECT_NE(copias.out.find("     1200        89045  ./copias/Articulo.dbf."), std::string::npos)
      << copias.out;

  // Four bytes that are no zip container. The check stops at the opening bracket, because what
  // follows is the detail of the failure.
  WriteFile("x.xlsx", std::vector<uint8_t>{'h', 'o', 'l', 'a'});
  const Salida hoja = Bdatos({"import", "--replace", "Articulo.dbf", "x.xlsx"}, kEspanol);
  EXPECT_EQ(hoja.status, 1);
  EXPECT_EQ(hoja.err.rfind("bdatos: x.xlsx: no es un libro de hoja de cálculo: no se puede leer "
                           "su contenedor zip (",
                           0),
            0u)
      << hoja.err;
}

TEST_F(Idioma, NumbersInMessagesTakeTheThousandsPointOfTheLocale) {
  Lista(1200);
  const Salida es = Bdatos({"check", "Articulo.dbf"}, kEspanol);
  EXPECT_EQ(es.status, 0);
  EXPECT_EQ(es.out, "Articulo.dbf: sano: 1.200 registros en 1.200 huecos (lista de precios)\n");
  const Salida en = Bdatos({"check", "Articulo.dbf"});
  EXPECT_EQ(en.out, "Articulo.dbf: sound: 1200 records in 1200 slots (price list)\n");

  const Salida info = Bdatos({"info", "Articulo.dbf"}, kEspanol);
  EXPECT_NE(info.out.find("\nregistros     1.200 vivos, 0 libres, 1.200 huecos\n"),
            std::string::npos)
      << info.out;
  // Rebuilt with one free slot, so that compact has something to remove. Going from 1,201 slots to
  // 1,200 saves 89,119 - 89,045 = 74 bytes, the size of one slot with its record.
  WriteFile("Articulo.dbf",
            libro::Construye(sizeof(INFO_ARTICULOS), 1200, 1, [](int32_t k, uint8_t* area) {
              const INFO_ARTICULOS a = Art(("art" + std::to_string(k)).c_str(), 100 + k);
              std::memcpy(area, &a, sizeof a);
            }));
  const Salida compacta = Bdatos({"compact", "Articulo.dbf"}, kEspanol);
  EXPECT_EQ(compacta.status, 0) << compacta.err;
  EXPECT_EQ(compacta.out,
            "Articulo.dbf: compactado: 1.200 registros; de 1.201 huecos a 1.200; "
            "de 89.119 bytes a 89.045\n");
  // The CSV keeps C's numbers whatever the locale.
  const Salida csv = Bdatos({"export", "Articulo.dbf"}, kEspanol);
  // The last record has k = 1199, so its price is 100 + 1199 = 1299, written without a point. The
  // line breaks on both sides make it a whole row.
  EXPECT_NE(csv.out.find("\r\nart1199,1299,,1299\r\n"), std::string::npos);
}

TEST_F(Idioma, TheDemoWriterSpeaksSpanishToo) {
  // LANGUAGE, LC_ALL and LC_MESSAGES are removed because any of them inherited from the caller
  // would outrank LANG. The path is quoted for the shell, and stderr is joined to stdout so that a
  // failure shows its reason.
  const std::string orden = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=es_ES.UTF-8 '" +
                            Herramienta("torvenia-demo") + "' demo 2026 2>&1";
  std::string out;
  ASSERT_EQ(Ejecuta(orden, &out), 0) << out;
  EXPECT_EQ(out.rfind("Libros de demostración del año de trabajo 26 en demo:\n", 0), 0u) << out;
  EXPECT_NE(out.find("\nArticulo.dbf    150 registros\n"), std::string::npos) << out;
}

}  // namespace
