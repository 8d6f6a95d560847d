// The workbook reader and writer: what the writer makes reads back cell for
// cell; workbooks built here part by part show each kind of cell; hostile
// files are refused with their reason, in bounded time and memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hoja_calculo.h"

namespace {

using hoja::Tipo;

// ------------------------------------------------------- building zips

// A part made of `cabeza`, then `relleno` repeated `veces` times, then
// `cola`, handed to libzip piece by piece so that a part of any size is
// deflated without being held.
struct Generada {
  std::string cabeza, relleno, cola;
  uint64_t veces = 0;
  uint64_t pos = 0;  // bytes handed over
  // This is also the size told to libzip, so it must agree exactly with the bytes that En and the
  // block copy in Fuente produce. The arithmetic is in 64 bits, as a filler can run to hundreds of
  // MiB.
  uint64_t Total() const { return cabeza.size() + relleno.size() * veces + cola.size(); }
  // The byte at offset i, which must be below Total(). With cabeza "ab", relleno "xy" twice and
  // cola "c", En(4) takes off 2 and gives relleno[2 % 2], 'x'; En(6) takes off 2, finds 4 not
  // below 4 and gives cola[0], 'c'. An empty relleno makes the product 0, so the remainder by zero
  // is not reached.
  char En(uint64_t i) const {
    if (i < cabeza.size()) return cabeza[i];
    i -= cabeza.size();
    if (i < relleno.size() * veces) return relleno[i % relleno.size()];
    return cola[i - relleno.size() * veces];
  }
};

// The callback through which libzip pulls a part. `datos` is the Generada itself, whose `pos` is
// the state kept between calls, so one Generada can serve one source at a time.
zip_int64_t Fuente(void* datos, void* buf, zip_uint64_t n, zip_source_cmd_t cmd) {
  auto* g = static_cast<Generada*>(datos);
  switch (cmd) {
    // Each opening starts again from the first byte, so a part that libzip opens more than once
    // yields the same bytes.
    case ZIP_SOURCE_OPEN:
      g->pos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // No more than what is left is handed over. Once pos reaches Total() this is 0, which libzip
      // takes as the end of the part.
      const uint64_t k = std::min<uint64_t>(n, g->Total() - g->pos);
      auto* b = static_cast<char*>(buf);
      uint64_t i = 0;
      // The filler in blocks: most of a large part is filler.
      while (i < k) {
        const uint64_t p = g->pos + i;
        // Just a filler of one byte can go through memset, as a longer one would have to keep its
        // phase from block to block. Head, tail and longer fillers go byte by byte through En.
        if (p >= g->cabeza.size() && p < g->cabeza.size() + g->relleno.size() * g->veces &&
            g->relleno.size() == 1) {
          // The block ends where the buffer or the filler does, whichever comes first: with 8192
          // bytes of buffer left and 100 of filler, 100 are set and the loop goes on into the
          // tail.
          const uint64_t fin =
              std::min<uint64_t>(k - i, g->cabeza.size() + g->relleno.size() * g->veces - p);
          std::memset(b + i, g->relleno[0], fin);
          i += fin;
        } else {
          b[i] = g->En(p);
          ++i;
        }
      }
      g->pos += k;
      return static_cast<zip_int64_t>(k);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    // Size is the one field declared valid. The answer to this command is the length of the
    // structure filled in, not 0.
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(buf);
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE;
      st->size = g->Total();
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return 2 * sizeof(int);
    // Nothing to release: the Generada belongs to the vector in Zip, not to the source.
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // The list ends with -1. It names reading commands and no seek or write, so libzip must take
      // the part from front to back.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      return -1;
  }
}

// A zip of the named parts, deflated, as bytes.
std::string Zip(std::vector<std::pair<std::string, Generada>> partes) {
  // A writable array and not a literal, since mkstemp puts the name it chose in place of the X's.
  // The file is needed because the archive is written to a path and then read back as bytes.
  char plantilla[] = "/tmp/test_hojas.XXXXXX";
  const int fd = ::mkstemp(plantilla);
  EXPECT_GE(fd, 0);
  ::close(fd);
  int err = 0;
  // mkstemp has already made the file, empty. ZIP_TRUNCATE has libzip start a new archive over
  // whatever is there instead of reading it as one.
  zip_t* z = zip_open(plantilla, ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr);
  // By reference, because each source keeps the address of its Generada until zip_close. A copy
  // made in the loop would be gone by the time its bytes are asked for, and so would these if the
  // vector grew meanwhile.
  for (auto& [nombre, g] : partes) {
    zip_source_t* s = zip_source_function(z, Fuente, &g);
    EXPECT_NE(s, nullptr);
    EXPECT_GE(zip_file_add(z, nombre.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
  }
  // The parts are pulled through Fuente, deflated and written here, not when they are added. The
  // file holds no archive before this call, so reading it back must come after.
  EXPECT_EQ(zip_close(z), 0);
  std::string bytes;
  if (FILE* f = std::fopen(plantilla, "rb")) {
    char b[65536];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) bytes.append(b, n);
    std::fclose(f);
  }
  ::unlink(plantilla);
  return bytes;
}

// A part held whole: its filler is empty and repeated 0 times, so Total() is just the length of
// `xml`.
Generada Parte(std::string xml) { return {std::move(xml), "", "", 0}; }

// The way into the package: this relationship leads to the workbook, whose own relationships
// (kLibroRels) lead to the sheet, the texts and the styles.
constexpr char kRels[] =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
// The sheet is tied to its part by r:id alone: rId1 here must be the Id of the worksheet
// relationship in kLibroRels.
constexpr char kLibro[] =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Uno" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// Targets come in both forms: relative to the workbook's directory, as worksheets/sheet1.xml, and
// absolute within the package, as /xl/sharedStrings.xml. A reader that handled one form would miss
// a part.
constexpr char kLibroRels[] =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/sharedStrings.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";
// A cell's s attribute counts from 0 within cellXfs: 1 is the built-in date format 14, 2 the
// custom DD/MM/YYYY, 3 a number format with a quoted "day". The xf in cellStyleXfs must not be
// counted; if it were, s="3" would land on format 164 and turn a number into a date.
constexpr char kEstilos[] =
    R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="DD/MM/YYYY"/><numFmt numFmtId="165" formatCode="&quot;day&quot;\ 0.00"/></numFmts>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>)"
    R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)";
// Text 0 is "0012", digits that must stay text. Text 1 is "Ñandú " in two runs, its last space
// kept by xml:space, followed by a phonetic run "x" that is no part of the text.
constexpr char kTextos[] =
    R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<si><t>0012</t></si><si><r><t>Ñan</t></r><r><rPr><b/></rPr><t xml:space="preserve">dú </t></r><rPh><t>x</t></rPh></si></sst>)";

// A workbook of one sheet whose sheetData holds `datos`, with the parts
// above.
std::string Libro(const std::string& datos, const std::string& workbook = kLibro) {
  // The sheet's elements carry the prefix x:, so `datos` must use it too. The other parts use the
  // default namespace, which makes the reader go by namespace and not by the spelling of a tag.
  return Zip(
      {{"_rels/.rels", Parte(kRels)},
       {"xl/workbook.xml", Parte(workbook)},
       {"xl/_rels/workbook.xml.rels", Parte(kLibroRels)},
       {"xl/styles.xml", Parte(kEstilos)},
       {"xl/sharedStrings.xml", Parte(kTextos)},
       {"xl/worksheets/sheet1.xml",
        Parte(
            R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)" +
            datos + "</x:sheetData></x:worksheet>")}});
}

// The cell at a row and column, both counted from 1, of the first sheet, or nullptr when the row
// or the cell is not there. The pointer goes into `hojas` and is dead once that vector is read
// into again or cleared.
const hoja::Celda* En(const std::vector<hoja::Hoja>& hojas, int32_t fila, int32_t columna) {
  for (const hoja::Fila& f : hojas.at(0).filas)
    if (f.numero == fila)
      for (const hoja::Celda& c : f.celdas)
        if (c.columna == columna) return &c;
  return nullptr;
}

// ------------------------------------------------------------ the cells

TEST(Hojas, WhatTheWriterWritesReadsBackCellForCell) {
  hoja::HojaNueva h{"Gastos",
                    {{"Texto", hoja::Formato::kTexto},
                     {"Importe", hoja::Formato::kEntero},
                     {"Fecha", hoja::Formato::kFecha},
                     {"Nº", hoja::Formato::kNumero}},
                    {}};
  // Texts that a spreadsheet would take for a formula, a fraction, a percentage or a number if
  // they were typed in, one with a leading quote, one outside ASCII, an empty one, and one of
  // 32767 characters, the most an Excel cell holds.
  const std::vector<std::string> textos = {
      "0012", "=1+1", "1/2", "50%", "3e5", "'x", "Ñandú € ░", "", std::string(32767, 'a')};
  double serie = 0;
  ASSERT_TRUE(hoja::SerieFecha(2026, 3, 5, &serie));
  for (size_t i = 0; i < textos.size(); ++i)
    h.filas.push_back({hoja::Valor::Texto(textos[i]), hoja::Valor::Numero(-1234567.0 * double(i)),
                       i % 2 ? hoja::Valor::Nada() : hoja::Valor::Numero(serie),
                       hoja::Valor::Numero(double(i))});
  hoja::HojaNueva segunda{"Compras", {{"A", hoja::Formato::kTexto}}, {{hoja::Valor::Texto("b")}}};
  std::string bytes, error;
  ASSERT_TRUE(hoja::Escribe({h, segunda}, "/tmp", &bytes, &error)) << error;

  std::vector<hoja::Hoja> hojas;
  ASSERT_TRUE(hoja::Lee(bytes, &hojas, &error)) << error;
  ASSERT_EQ(hojas.size(), 2u);
  EXPECT_EQ(hojas[0].nombre, "Gastos");
  EXPECT_EQ(hojas[1].nombre, "Compras");
  // One row more than was given, for the headings that the writer puts first.
  ASSERT_EQ(hojas[0].filas.size(), textos.size() + 1);
  EXPECT_EQ(hojas[0].filas[0].celdas.at(3).texto, "Nº");
  for (size_t i = 0; i < textos.size(); ++i) {
    SCOPED_TRACE(i);
    const hoja::Fila& f = hojas[0].filas[i + 1];
    // Rows count from 1 and the headings take row 1, so the text at index 0 is in row 2.
    EXPECT_EQ(f.numero, int32_t(i + 2));
    const hoja::Celda* t = En(hojas, f.numero, 1);
    if (textos[i].empty()) {
      // libxlsxwriter writes no cell for an empty text.
      EXPECT_TRUE(t == nullptr || t->texto.empty());
    } else {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->tipo, Tipo::kTexto);
      EXPECT_EQ(t->texto, textos[i]);
    }
    const hoja::Celda* n = En(hojas, f.numero, 2);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->tipo, Tipo::kNumero);
    EXPECT_EQ(n->numero, -1234567.0 * double(i));
    const hoja::Celda* d = En(hojas, f.numero, 3);
    // Odd rows were given Valor::Nada() as their date, and that must come back as no cell at all,
    // not as an empty or zero one.
    if (i % 2) {
      EXPECT_EQ(d, nullptr);
    } else {
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->tipo, Tipo::kFecha);
      std::string iso;
      EXPECT_TRUE(hoja::FechaIso(d->numero, &iso));
      EXPECT_EQ(iso, "2026-03-05");
    }
    ASSERT_NE(En(hojas, f.numero, 4), nullptr);
    EXPECT_EQ(En(hojas, f.numero, 4)->tipo, Tipo::kNumero);
  }
  // Only the first sheet when asked; the names of all.
  ASSERT_TRUE(hoja::Lee(bytes, &hojas, &error, {}, 1)) << error;
  ASSERT_EQ(hojas.size(), 2u);
  EXPECT_TRUE(hojas[1].filas.empty());
}

TEST(Hojas, EachKindOfCellIsReadByItsType) {
  // The second row and its cells have no r attribute, so their place comes from counting: the row
  // after row 1, the cells from column 1 on. The last row jumps to 5 by its own r, leaving rows 3
  // and 4 out.
  const std::string datos =
      R"(<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="B1" t="s"><x:v>1</x:v></x:c>)"
      R"(<x:c r="C1" t="inlineStr"><x:is><x:r><x:t>in</x:t></x:r><x:r><x:t>line</x:t></x:r></x:is></x:c>)"
      R"(<x:c r="D1"><x:v>1234.5</x:v></x:c><x:c r="E1" s="1"><x:v>46086</x:v></x:c>)"
      R"(<x:c r="F1" s="2"><x:v>46086</x:v></x:c><x:c r="G1" s="3"><x:v>7</x:v></x:c></x:row>)"
      R"(<x:row><x:c><x:f>1+1</x:f><x:v>2</x:v></x:c><x:c t="str"><x:f>A1</x:f><x:v>0012</x:v></x:c>)"
      R"(<x:c><x:f>B9</x:f></x:c><x:c t="e"><x:f>1/0</x:f><x:v>#DIV/0!</x:v></x:c>)"
      R"(<x:c t="b"><x:v>1</x:v></x:c><x:c s="2"/><x:c t="d"><x:v>2026-03-05</x:v></x:c></x:row>)"
      R"(<x:row r="5"><x:c r="C5"><x:v>-5</x:v></x:c></x:row>)";
  std::vector<hoja::Hoja> hojas;
  std::string error;
  ASSERT_TRUE(hoja::Lee(Libro(datos), &hojas, &error)) << error;
  struct Caso {
    int32_t fila, columna;
    Tipo tipo;
    std::string texto;
    double numero;
    bool formula;
  };
  const Caso casos[] = {
      {1, 1, Tipo::kTexto, "0012", 0, false},
      {1, 2, Tipo::kTexto, "Ñandú ", 0, false},  // runs joined, phonetic left out
      {1, 3, Tipo::kTexto, "inline", 0, false},
      {1, 4, Tipo::kNumero, "", 1234.5, false},
      {1, 5, Tipo::kFecha, "", 46086, false},  // built-in date format
      {1, 6, Tipo::kFecha, "", 46086, false},  // DD/MM/YYYY
      {1, 7, Tipo::kNumero, "", 7, false},     // "day" is quoted
      {2, 1, Tipo::kNumero, "", 2, true},
      {2, 2, Tipo::kTexto, "0012", 0, true},
      {2, 3, Tipo::kVacia, "", 0, true},  // a formula without its value
      {2, 4, Tipo::kError, "#DIV/0!", 0, true},
      {2, 5, Tipo::kNumero, "", 1, false},
      {2, 7, Tipo::kFecha, "", 46086, false},
      {5, 3, Tipo::kNumero, "", -5, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(hoja::LetrasColumna(c.columna) + std::to_string(c.fila));
    const hoja::Celda* x = En(hojas, c.fila, c.columna);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->tipo, c.tipo);
    EXPECT_EQ(x->texto, c.texto);
    EXPECT_EQ(x->numero, c.numero);
    EXPECT_EQ(x->formula, c.formula);
  }
  // The cell yields nothing yet still takes its place: the date after it, without a reference of
  // its own, is found in column 7 and not in 6.
  EXPECT_EQ(En(hojas, 2, 6), nullptr);  // styled, empty
  std::string iso;
  ASSERT_TRUE(hoja::FechaIso(46086, &iso));
  EXPECT_EQ(iso, "2026-03-05");

  // A workbook in the 1904 system counts its days from 1904.
  std::string w = kLibro;
  // A replacement of length 0 is an insertion, so the workbook's properties go in just before the
  // sheets and the rest stays as it was.
  w.replace(w.find("<sheets>"), 0, R"(<workbookPr date1904="1"/>)");
  ASSERT_TRUE(
      hoja::Lee(Libro(R"(<x:row><x:c s="1"><x:v>44624</x:v></x:c></x:row>)", w), &hojas, &error))
      << error;
  // The two systems lie 1462 days apart, and 44624 + 1462 = 46086, the serial of the same day
  // above. The reader must have added them already, since FechaIso gets a bare number and cannot
  // know which system the workbook used.
  ASSERT_TRUE(hoja::FechaIso(En(hojas, 1, 1)->numero, &iso));
  EXPECT_EQ(iso, "2026-03-05");
}

TEST(Hojas, DatesConvertBothWaysAndRefuseWhatIsNoDay) {
  struct Caso {
    int a, m, d;
    // The serial in the 1900 system. That system counts a 29 February 1900 that never was, so 1
    // March 1900 is 61 and not 60; the first case sits right after that gap.
    double serie;
  } const casos[] = {{1900, 3, 1, 61},
                     {1999, 12, 31, 36525},
                     {2000, 2, 29, 36585},
                     {2026, 3, 5, 46086},
                     {9999, 12, 31, 2958465}};
  for (const Caso& c : casos) {
    double s = 0;
    ASSERT_TRUE(hoja::SerieFecha(c.a, c.m, c.d, &s));
    EXPECT_EQ(s, c.serie);
    std::string iso;
    ASSERT_TRUE(hoja::FechaIso(s, &iso));
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", c.a, c.m, c.d);
    EXPECT_EQ(iso, b);
  }
  double s = 0;
  EXPECT_FALSE(hoja::SerieFecha(2026, 2, 29, &s));
  EXPECT_FALSE(hoja::SerieFecha(2026, 13, 1, &s));
  // A real day of the calendar, unlike the two above, and refused all the same.
  EXPECT_FALSE(hoja::SerieFecha(1900, 1, 1, &s));
  std::string iso;
  // What is no whole day is refused: a serial with a time of day in its fraction, a negative one,
  // and one far too large for an integer, which must be caught before any conversion to one.
  EXPECT_FALSE(hoja::FechaIso(46086.5, &iso));
  EXPECT_FALSE(hoja::FechaIso(-1, &iso));
  EXPECT_FALSE(hoja::FechaIso(1e300, &iso));
  // Letters count in base 26 without a zero: 27 is 1·26 + 1, "AA", and 16384 is 24·676 + 6·26 + 4,
  // "XFD", the last column of an Excel sheet.
  EXPECT_EQ(hoja::LetrasColumna(1), "A");
  EXPECT_EQ(hoja::LetrasColumna(27), "AA");
  EXPECT_EQ(hoja::LetrasColumna(16384), "XFD");
}

// ------------------------------------------------------- hostile files

// Lee on `bytes` in a child process: its result, its reason, how long it
// took and the most memory it held (the pages it shares with this process
// included).
struct Medida {
  bool leido = true;
  std::string error;
  double segundos = 0;
  // As ru_maxrss gives it, which on Linux is in KiB.
  long kib = 0;
};

// The child's answer comes back through a pipe as one character, '1' or '0', followed by the
// reason. A process of its own gives each read its own peak of memory, and a crash in the reader
// becomes a failed check instead of the end of the test run.
Medida Mide(const std::string& bytes) {
  int tubo[2];
  EXPECT_EQ(::pipe(tubo), 0);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(tubo[0]);
    std::vector<hoja::Hoja> hojas;
    std::string error;
    const bool leido = hoja::Lee(bytes, &hojas, &error);
    const std::string s = (leido ? "1" : "0") + error;
    // A short write turns into exit status 1, which the parent checks. _exit skips the destructors
    // and the stdio buffers inherited from the parent, whose pending output would otherwise be
    // printed twice.
    const ssize_t w = ::write(tubo[1], s.data(), s.size());
    ::_exit(w == ssize_t(s.size()) ? 0 : 1);
  }
  ::close(tubo[1]);
  // The parent's write end has to be closed by now, or the loop below would never see the end of
  // the pipe. The pipe is emptied before waiting, so a child with a long reason cannot block on a
  // full pipe while the parent waits for it.
  std::string s;
  char b[4096];
  ssize_t n;
  while ((n = ::read(tubo[0], b, sizeof b)) > 0) s.append(b, size_t(n));
  ::close(tubo[0]);
  int st = 0;
  rusage ru{};
  // wait4 and not waitpid, because it also gives the resources used by this one child.
  EXPECT_EQ(::wait4(pid, &st, 0, &ru), pid);
  Medida m;
  m.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the reader died: " << st;
  m.kib = ru.ru_maxrss;
  // A child that died without a word counts as not read, with an empty reason, so the search for
  // the expected reason fails as well.
  m.leido = !s.empty() && s[0] == '1';
  m.error = s.empty() ? "" : s.substr(1);
  return m;
}

TEST(Hojas, HostileWorkbooksAreRefusedInBoundedTimeAndMemory) {
  const std::string abre =
      R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  const std::string cierra = "</sheetData></worksheet>";
  // Takes a Generada and not a string, so the sheet can be a part of hundreds of MiB that is
  // deflated without being built in memory. The other parts are the same small ones as in Libro.
  auto hoja_de = [&](Generada g) {
    return Zip({{"_rels/.rels", Parte(kRels)},
                {"xl/workbook.xml", Parte(kLibro)},
                {"xl/_rels/workbook.xml.rels", Parte(kLibroRels)},
                {"xl/styles.xml", Parte(kEstilos)},
                {"xl/sharedStrings.xml", Parte(kTextos)},
                {"xl/worksheets/sheet1.xml", std::move(g)}});
  };
  // Nested entities, each ten of the one before: a billion "lol"s.
  std::string risas = R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">)";
  for (int i = 1; i <= 9; ++i)
    risas += "<!ENTITY lol" + std::to_string(i) + " \"" + [&] {
      std::string s;
      // lol1 is ten times "&lol;", without a digit; from there on each names the one before, as
      // lol2 does with ten times "&lol1;".
      for (int k = 0; k < 10; ++k) s += "&lol" + (i > 1 ? std::to_string(i - 1) : "") + ";";
      return s;
    }() + "\">";
  // A document type has to stand between the XML declaration and the root element. `risas` already
  // has its declaration, so the one in `abre` is cut off by starting from "<worksheet".
  risas += "]>" + abre.substr(abre.find("<worksheet")) +
           R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&lol9;</t></is></c></row>)" + cierra;
  // A sound workbook, used twice: cut in half as a hostile case, and whole at the end to show that
  // the refusals are not due to how these files are built.
  const std::string entero =
      hoja_de(Parte(abre + R"(<row r="1"><c r="A1"><v>1</v></c></row>)" + cierra));

  struct Caso {
    const char* nombre;
    std::string bytes;
    const char* razon;
    long kib = 64 * 1024;  // the most memory it may take, sanitizers' included
  };
  std::vector<Caso> casos;
  // A part of 256 MiB of zeros, a quarter of a MiB once deflated.
  casos.push_back({"zip bomb",
                   hoja_de({abre + R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)", "0", "",
                            uint64_t{1} << 28}),
                   "inflates to more than the 128 MiB a part may hold"});
  casos.push_back({"entity expansion", hoja_de(Parte(risas)), "document type declaration"});
  // The file holds a single row; the million is just claimed, by the dimension and by the row's
  // number. The refusal must come from the number itself, without room being made for the rows
  // before it.
  casos.push_back(
      {"a million rows",
       hoja_de(Parte(
           abre +
           R"(<dimension ref="A1:H1000000"/><row r="1000000"><c r="A1000000"><v>1</v></c></row>)" +
           cierra)),
       "row 1000000 is past the 250000 rows a sheet may have"});
  // 250 001 rows that are there.
  casos.push_back({"rows past the bound",
                   hoja_de({abre, "<row><c><v>1</v></c></row>", cierra, 250001}),
                   "row 250001 is past the 250000 rows", 160 * 1024});
  // 100 000 000 bytes are below the 128 MiB a part may hold (134 217 728), so it is the bound on
  // the cell that has to stop this one.
  casos.push_back({"a cell of 100 MB",
                   hoja_de({abre + R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)", "a",
                            "</t></is></c></row>" + cierra, 100'000'000}),
                   "cell A1: holds more than the 131068 bytes a cell may hold"});
  // A zip keeps its directory at the end, so the first half has entries but no list of them.
  casos.push_back(
      {"truncated zip", entero.substr(0, entero.size() / 2), "its zip container cannot be read"});
  // Text, as a CSV would hold, gets a reason of its own, distinct from that of a damaged zip.
  casos.push_back({"not a zip", "Articulo;Precio\r\n", "is not a workbook"});
  casos.push_back({"broken XML", hoja_de(Parte(abre + "<row><c><v>1</c></row>" + cierra)),
                   "not well-formed XML"});
  // kTextos has two texts, so 0 and 1 are the indexes that exist.
  casos.push_back({"shared string out of range",
                   hoja_de(Parte(abre + R"(<row><c t="s"><v>7</v></c></row>)" + cierra)),
                   "names shared string \"7\""});
  casos.push_back(
      {"rows out of order",
       hoja_de(Parte(abre + R"(<row r="3"><c><v>1</v></c></row><row r="2"><c><v>1</v></c></row>)" +
                     cierra)),
       "row 2 comes after row 3"});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const Medida m = Mide(c.bytes);
    EXPECT_FALSE(m.leido);
    // A piece of the reason is enough, wherever it stands, since the message also tells the part
    // and the cell.
    EXPECT_NE(m.error.find(c.razon), std::string::npos) << m.error;
    EXPECT_LT(m.segundos, 30.0);  // bounded: well under a second here
    EXPECT_LT(m.kib, c.kib);      // held no part, no cell and no row count it was refused for
    std::printf("%-28s %6.3f s %8ld KiB  %s\n", c.nombre, m.segundos, m.kib, m.error.c_str());
  }
  // The same workbook whole reads.
  const Medida m = Mide(entero);
  EXPECT_TRUE(m.leido) << m.error;
}

// Two sheets, read at the same time, keep the bounds of all sheets counted
// together, and a fault is told as reading them in order tells it: the
// first sheet's before the second's.
TEST(Hojas, TwoSheetsReadAtOnceShareTheirBoundsAndTellTheFirstFault) {
  const std::string libro2 =
      R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<sheets><sheet name="Uno" sheetId="1" r:id="rId1"/><sheet name="Dos" sheetId="2" r:id="rId4"/></sheets></workbook>)";
  // The closing tag, 16 characters long, is replaced by one more relationship and the same tag
  // again. The new sheet is rId4 because kLibroRels already uses 1 to 3, and `libro2` must name it
  // the same way.
  const std::string rels2 =
      std::string(kLibroRels)
          .replace(
              std::string(kLibroRels).find("</Relationships>"), 16,
              R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/></Relationships>)");
  const std::string abre =
      R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  const std::string cierra = "</sheetData></worksheet>";
  auto libro = [&](const std::string& uno, const std::string& dos) {
    return Zip({{"_rels/.rels", Parte(kRels)},
                {"xl/workbook.xml", Parte(libro2)},
                {"xl/_rels/workbook.xml.rels", Parte(rels2)},
                {"xl/styles.xml", Parte(kEstilos)},
                {"xl/sharedStrings.xml", Parte(kTextos)},
                {"xl/worksheets/sheet1.xml", Parte(abre + uno + cierra)},
                {"xl/worksheets/sheet2.xml", Parte(abre + dos + cierra)}});
  };
  // 3 000 rows of a number and a shared string of 4 bytes ("0012").
  std::string filas;
  // No row or cell says where it is, so the places come from counting: the last text of each sheet
  // is in B3000, the cell the faults below must name.
  for (int i = 1; i <= 3000; ++i)
    filas += "<row><c><v>" + std::to_string(i) + R"(</v></c><c t="s"><v>0</v></c></row>)";
  const std::string bien = libro(filas, filas);
  // "x" is not a number, and the cell is the first of row 2, hence the A2 in the faults.
  const std::string mala = R"(<row r="2"><c><v>x</v></c></row>)";

  struct Caso {
    const char* nombre;
    std::string bytes;
    hoja::Limites limites;
    const char* error;  // "" when it reads
  };
  hoja::Limites celdas, textos;
  // Two sheets of 3000 rows with two cells make 12 000, so just the last cell of the second is one
  // too many. Neither sheet passes the bound alone, and the fault must name that cell however the
  // two reads interleave.
  celdas.celdas = 11999;  // the two sheets hold 12 000
  // 6000 cells of 4 bytes are 24 000, one more than allowed. The shared text counts once for each
  // cell that uses it, although the file holds it once.
  textos.textos = 4 * 6000 - 1;
  std::vector<Caso> casos = {
      {"both within the bounds", bien, {}, ""},
      {"cells of both past the bound", bien, celdas,
       "sheet \"Dos\" (xl/worksheets/sheet2.xml: cell B3000: the workbook holds more than the "
       "11999 cells"},
      {"texts of both past the bound", bien, textos,
       "sheet \"Dos\" (xl/worksheets/sheet2.xml: cell B3000: the workbook's texts take more"},
      {"a fault in the second",
       libro(filas, mala),
       {},
       "sheet \"Dos\" (xl/worksheets/sheet2.xml: cell A2: holds the number \"x\""},
      {"a fault in both",
       libro(mala, mala),
       {},
       "sheet \"Uno\" (xl/worksheets/sheet1.xml: cell A2: holds the number \"x\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::vector<hoja::Hoja> hojas;
    std::string error;
    const bool leido = hoja::Lee(c.bytes, &hojas, &error, c.limites);
    EXPECT_EQ(leido, *c.error == 0) << error;
    if (*c.error) {
      // From position 0, so the message has to begin with the sheet at fault: "Dos" when just the
      // second is bad, "Uno" when both are.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      continue;
    }
    ASSERT_EQ(hojas.size(), 2u);
    for (const hoja::Hoja& h : hojas) {
      ASSERT_EQ(h.filas.size(), 3000u);
      EXPECT_EQ(h.filas.back().celdas.at(1).texto, "0012");
    }
    EXPECT_EQ(hojas[1].nombre, "Dos");
    // A copy of the sheets keeps its texts.
    const std::vector<hoja::Hoja> copia = hojas;
    hojas.clear();
    EXPECT_EQ(copia[0].filas[0].celdas.at(1).texto, "0012");
  }
}

}  // namespace

namespace {

TEST(Hojas, EachCellIsTheTextACsvFieldWouldHold) {
  struct Caso {
    // The values are the column, the type, the text, the number and whether there is a formula. A
    // date with a fraction is no whole day and falls back to its number, 46086.25. An empty cell
    // gives an empty text, but an empty one with a formula is a fault, since the formula's value
    // is not there to be given.
    hoja::Celda celda;
    bool vale;
    const char* texto;  // or a piece of the fault
  } const casos[] = {
      {{1, Tipo::kTexto, "0012", 0, false}, true, "0012"},
      {{1, Tipo::kNumero, "", 1234, false}, true, "1234"},
      {{1, Tipo::kNumero, "", -5, true}, true, "-5"},
      {{1, Tipo::kNumero, "", 12.5, false}, true, "12.5"},
      {{1, Tipo::kNumero, "", 1e20, false}, true, "1e+20"},
      {{1, Tipo::kFecha, "", 46086, false}, true, "2026-03-05"},
      {{1, Tipo::kFecha, "", 46086.25, false}, true, "46086.25"},
      {{1, Tipo::kVacia, "", 0, false}, true, ""},
      {{1, Tipo::kVacia, "", 0, true}, false, "does not hold"},
      {{1, Tipo::kError, "#N/A", 0, true}, false, "holds the error #N/A of a formula"},
  };
  for (const Caso& c : casos) {
    std::string t, falta;
    // `vale` tells which of the two outputs counts: the text, compared whole, or the fault,
    // searched for a piece.
    EXPECT_EQ(hoja::ComoTexto(c.celda, &t, &falta), c.vale) << c.texto;
    if (c.vale)
      EXPECT_EQ(t, c.texto);
    else
      EXPECT_NE(falta.find(c.texto), std::string::npos) << falta;
  }
}

}  // namespace
