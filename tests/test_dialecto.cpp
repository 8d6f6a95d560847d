// The forms of a Spanish spreadsheet's CSV file that import understands:
// separators, encodings, column heads, amounts, dates and empty rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialecto.h"

namespace {

using dialecto::Importe;

// Two functions are pinned here: SeparadorDe works the separator out from a header line, and
// SeparadorDicho reads it from a "sep=" line, giving 0 when the line names none it accepts.
TEST(Dialecto, TheSeparatorIsTheHeadersOrTheOneASepLineNames) {
  EXPECT_EQ(dialecto::SeparadorDe("Articulo,Precio,Ubicacion,PrecioArt"), ',');
  EXPECT_EQ(dialecto::SeparadorDe("Artículo;Precio;Ubicación;PrecioArt"), ';');
  EXPECT_EQ(dialecto::SeparadorDe("Articulo\tPrecio\tUbicacion"), '\t');
  EXPECT_EQ(dialecto::SeparadorDe("\"a;b;c\",Precio"), ',');  // quoted ones do not count
  // A header of a single column holds no separator to find, and the answer falls back to the
  // comma.
  EXPECT_EQ(dialecto::SeparadorDe("Articulo"), ',');
  EXPECT_EQ(dialecto::SeparadorDicho("sep=;"), ';');
  // The carriage return that a CRLF line break leaves at the end is not taken for part of the
  // separator.
  EXPECT_EQ(dialecto::SeparadorDicho("sep=,\r"), ',');
  EXPECT_EQ(dialecto::SeparadorDicho("sep=\t"), '\t');
  // The 0 covers a character outside the accepted separators, more than one character after the
  // equals sign, and a line that is an ordinary header.
  EXPECT_EQ(dialecto::SeparadorDicho("sep=|"), 0);
  EXPECT_EQ(dialecto::SeparadorDicho("sep=;;"), 0);
  EXPECT_EQ(dialecto::SeparadorDicho("Articulo;Precio"), 0);
  EXPECT_STREQ(dialecto::NombreSeparador(';'), "semicolon");
}

TEST(Dialecto, TextThatIsNotUtf8IsReadAsWindows1252) {
  // The literals are split after some hex escapes because an escape takes in every hex digit that
  // follows: "\xADculo" would swallow the c.
  EXPECT_TRUE(
      dialecto::EsUtf8("Art\xC3\xAD"
                       "culo \xE2\x82\xAC \xF0\x9F\x98\x80"));
  // In order: a Windows-1252 í followed by a plain letter, a sequence cut short, an overlong NUL,
  // a surrogate, a value beyond U+10FFFF, and a three-byte sequence missing its last byte.
  for (const char* malo : {"Art\xED"
                           "culo",
                           "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
    EXPECT_FALSE(dialecto::EsUtf8(malo)) << malo;
  std::string u;
  ASSERT_TRUE(
      dialecto::DeWindows1252("Art\xED"
                              "culo;Ubicaci\xF3"
                              "n;1.234 \x80;\xD1",
                              &u));
  // Each high byte becomes its character's UTF-8: 0xED gives C3 AD, 0xF3 gives C3 B3, 0xD1 gives
  // C3 91, and 0x80, the euro sign in Windows-1252, gives the three bytes E2 82 AC.
  EXPECT_EQ(u,
            "Art\xC3\xAD"
            "culo;Ubicaci\xC3\xB3n;1.234 \xE2\x82\xAC;\xC3\x91");
  // Windows-1252 assigns no character to 0x81, so the conversion reports failure.
  EXPECT_FALSE(dialecto::DeWindows1252("\x81", &u));
}

TEST(Dialecto, HeadsMatchInAnyCaseWithAccentsSpacesOrAsTheScreensShowThem) {
  using dialecto::Tabla;
  struct Caso {
    const char* cabecera;
    const char* columna;
    // The same head can name a column in one table and none in another, so the match needs the
    // table: "Nº" is Num in kSocios but not in kGastos.
    Tabla tabla;
    bool nombra;
  } const casos[] = {
      {"Articulo", "Articulo", Tabla::kPrecios, true},
      {"Artículo", "Articulo", Tabla::kPrecios, true},
      {"ARTÍCULO", "Articulo", Tabla::kPrecios, true},
      {"fecha ", "Fecha", Tabla::kGastos, true},
      {"  Precio art.", "PrecioArt", Tabla::kPrecios, true},
      {"precio_art", "PrecioArt", Tabla::kPrecios, true},
      {"Ubicación", "Ubicacion", Tabla::kPrecios, true},
      {"P no Soc", "Precio", Tabla::kPrecios, true},
      {"P. Soc", "PrecioArt", Tabla::kPrecios, true},
      {"Nº Pdor", "Proveedor", Tabla::kGastos, true},
      {"Und", "Cantidades", Tabla::kGastos, true},
      {"Nº Soc", "NSocio", Tabla::kSocios, true},
      {"Nº", "Num", Tabla::kSocios, true},
      {"Dirección", "Direccion", Tabla::kSocios, true},
      {"Apellidos", "Apellido", Tabla::kSocios, true},
      {"Importe", "Cantidad", Tabla::kCompras, true},
      // A screen's head names its column in its own table only.
      {"Und", "Cantidad", Tabla::kCompras, false},
      {"Nº", "Num", Tabla::kGastos, false},
      {"Importe", "Precio", Tabla::kPrecios, false},
      {"Precios", "Precio", Tabla::kPrecios, false},
      {"Articulo;Precio", "Articulo", Tabla::kPrecios, false},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(dialecto::Nombra(c.cabecera, c.columna, c.tabla), c.nombra)
        << c.cabecera << " / " << c.columna;
  // The key drops case, accents, spaces and the º sign, so "Nº Pdor" and "nº pdor" would meet in
  // one key; ñ folds to n as well.
  EXPECT_EQ(dialecto::Clave("Nº Pdor"), "npdor");
  EXPECT_EQ(dialecto::Clave("ÑANDÚ ñandú"), "nandunandu");
}

TEST(Dialecto, AmountsInEachFormAndTheirFaults) {
  struct Caso {
    const char* texto;
    Importe que;
    // Compared for kBien rows alone; the 0 in the other rows says nothing about what the call
    // leaves in its output.
    int64_t v;
  } const casos[] = {
      {"1234", Importe::kBien, 1234},
      {"1.234", Importe::kBien, 1234},
      {"1 234", Importe::kBien, 1234},
      {"1\xC2\xA0"
       "234",
       Importe::kBien, 1234},
      {"-5", Importe::kBien, -5},
      {"+5", Importe::kBien, 5},
      {"0", Importe::kBien, 0},
      {"1.234,00", Importe::kBien, 1234},
      {"1234,00", Importe::kBien, 1234},
      {"1234.00", Importe::kBien, 1234},
      {"1 234.00", Importe::kBien, 1234},
      {"1.234.567", Importe::kBien, 1234567},
      {"-1.234.567,0", Importe::kBien, -1234567},
      {"1.234 €", Importe::kBien, 1234},
      {"€ 1.234", Importe::kBien, 1234},
      {"1234€", Importe::kBien, 1234},
      {" 12 ", Importe::kBien, 12},
      {"999999999999999999", Importe::kBien, 999999999999999999},
      {"1,5", Importe::kDecimales, 0},
      {"1.234,50", Importe::kDecimales, 0},
      {"1234.5", Importe::kDecimales, 0},
      {"1.2345", Importe::kDecimales, 0},
      {"1234.567", Importe::kDecimales, 0},  // 1234 is no group of three
      {"1,234", Importe::kDecimales, 0},     // a comma is never a thousands separator
      {"", Importe::kNoEs, 0},
      {"-", Importe::kNoEs, 0},
      {"€", Importe::kNoEs, 0},
      {"12 34", Importe::kNoEs, 0},
      {"1.23.456", Importe::kNoEs, 0},
      {"1.234 567", Importe::kNoEs, 0},
      {"1,234,567", Importe::kNoEs, 0},
      {"1,2.5", Importe::kNoEs, 0},
      {"1.", Importe::kNoEs, 0},
      {".5", Importe::kNoEs, 0},
      {"3e5", Importe::kNoEs, 0},
      {"50%", Importe::kNoEs, 0},
      {"12a", Importe::kNoEs, 0},
      {"--5", Importe::kNoEs, 0},
      {"1234567890123456789", Importe::kGrande, 0},
  };
  for (const Caso& c : casos) {
    int64_t v = 0;
    // The limit sits below that of int64_t: eighteen nines pass, while 1234567890123456789, which
    // would still fit in the type, is kGrande. Decimals that are all zeros are dropped, so
    // "1.234,00" is 1234, but "1.234,50" is refused as kDecimales, not rounded.
    EXPECT_EQ(dialecto::LeeImporte(c.texto, &v), c.que) << c.texto;
    if (c.que == Importe::kBien) {
      EXPECT_EQ(v, c.v) << c.texto;
    }
  }
}

TEST(Dialecto, DatesInEachForm) {
  struct Caso {
    const char* texto;
    // Whether a date may come without its year: "05/03" is read with true and refused with false.
    bool sin_ano;
    bool vale;
    // The year is as written, so "5/3/26" gives 26 and not 2026; -1 stands for a date without one.
    int dia, mes, ano;
    // True when the year had two digits, which tells the caller that the century is still to be
    // settled.
    bool corto;
  } const casos[] = {
      {"2026-03-05", false, true, 5, 3, 2026, false},
      {"2026-3-5", false, true, 5, 3, 2026, false},
      {"05/03/2026", false, true, 5, 3, 2026, false},
      {"5/3/26", false, true, 5, 3, 26, true},
      {"05-03-2026", false, true, 5, 3, 2026, false},
      {"05.03.2026", false, true, 5, 3, 2026, false},
      {"05/03", true, true, 5, 3, -1, false},
      {"05-03", true, true, 5, 3, -1, false},
      {"05/03", false, false, 0, 0, 0, false},
      {"05/03/026", false, false, 0, 0, 0, false},
      {"05/03-2026", false, false, 0, 0, 0, false},
      {"2026/03/05", false, false, 0, 0, 0, false},
      {"5 de marzo", true, false, 0, 0, 0, false},
      {"", true, false, 0, 0, 0, false},
      {"123/03/2026", false, false, 0, 0, 0, false},
  };
  for (const Caso& c : casos) {
    dialecto::Fecha f;
    EXPECT_EQ(dialecto::LeeFecha(c.texto, c.sin_ano, &f), c.vale) << c.texto;
    // A refused text has no day, month or year to compare.
    if (!c.vale) continue;
    EXPECT_EQ(f.dia, c.dia) << c.texto;
    EXPECT_EQ(f.mes, c.mes) << c.texto;
    EXPECT_EQ(f.ano, c.ano) << c.texto;
    EXPECT_EQ(f.corto, c.corto) << c.texto;
  }
}

TEST(Dialecto, ARowOfEmptyCellsIsEmpty) {
  EXPECT_TRUE(dialecto::Vacia({"", "", "", ""}));
  // A no-break space, C2 A0 in UTF-8, counts as blank just like a plain one.
  EXPECT_TRUE(dialecto::Vacia({" ", "", "\xC2\xA0"}));
  // A row with no cells at all is empty too, whereas a single "0" among blanks is content and
  // keeps the row.
  EXPECT_TRUE(dialecto::Vacia({}));
  EXPECT_FALSE(dialecto::Vacia({"", "0", ""}));
}

}  // namespace
