// The copies kept of the books and what undoes a mistake or mends a
// damaged book: the copies' names, their making and pruning (dos/copias.h),
// the mending of every fault check reports on books built byte by byte
// (libros/repara.h), and bdatos copias, restaura, copia -o and repara run
// as the built binary.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "dos/archivo.h"
#include "dos/copias.h"
#include "herramienta.h"
#include "libros/construye.h"
#include "libros/formato_fichero.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "libros/repara.h"
#include "support.h"

using namespace testing_support;
using Bytes = std::vector<uint8_t>;

namespace {

// Tests here swap entries of the global table dos::calls for functions that fail, so the fixture
// puts the system's own back after each test, before the temporary folder is left.
class Copias : public InTempDir {
 protected:
  void TearDown() override {
    // An ASSERT can leave a test while failing calls are still in the table. Without this the next
    // test in the same process would make its copies with them.
    dos::calls = dos::kSystemCalls;
    InTempDir::TearDown();
  }
};

// A folder that does not exist gives an empty list rather than an exception, so a test may ask for
// "copias" before a copy has been made.
std::vector<std::string> Nombres(const std::string& carpeta) {
  std::vector<std::string> v;
  if (!std::filesystem::exists(carpeta)) return v;
  for (const auto& e : std::filesystem::directory_iterator(carpeta))
    v.push_back(e.path().filename().string());
  // directory_iterator promises no order. Sorting lets the tests compare whole lists, and since
  // the moment in a copy's name runs from year to second, it also puts the copies of one book from
  // oldest to newest.
  std::sort(v.begin(), v.end());
  return v;
}

// Builds a moment from local time with the numbers as a person writes them: 2026 and 12 become
// tm_year 126 and tm_mon 11. The -1 in tm_isdst makes mktime work out for itself whether summer
// time holds on that date; a fixed 0 would shift summer moments by an hour where clocks change.
std::time_t Momento(int ano, int mes, int dia, int h, int m, int s) {
  std::tm tm{};
  tm.tm_year = ano - 1900, tm.tm_mon = mes - 1, tm.tm_mday = dia;
  tm.tm_hour = h, tm.tm_min = m, tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// A record of the price list's size whose bytes tell which it is.
constexpr int32_t kS = sizeof(INFO_ARTICULOS);
// A record taken as bare bytes, so that libro::Vivos hands back what was stored without giving any
// field a meaning.
struct Reg {
  uint8_t b[kS];
};
// Fills the whole record with one letter: record 0 is all 'a', record 3 all 'd'. The letter goes
// with the record wherever its area lies, so a mended book tells which records survived.
void Llena(int32_t k, uint8_t* p) { std::memset(p, 'a' + k, kS); }

// Seven slots: five live records 0..4 whose areas are not in their order,
// then two free.
Bytes Base() { return libro::Construye(kS, 5, 2, Llena, {4, 2, 0, 6, 1, 3, 5}); }

// Undoes Llena: the first byte of each live record less 'a', in the order of the entries. Base()
// gives 0, 1, 2, 3, 4 although its areas are 4, 2, 0, 6, 1, because the entries set the order and
// not the areas.
std::vector<int> Letras(const Bytes& f) {
  std::vector<int> v;
  for (const Reg& r : libro::Vivos<Reg>(f)) v.push_back(r.b[0] - 'a');
  return v;
}

// ------------------------------------------------------------ names

TEST_F(Copias, ACopysNameTellsItsBookAndMoment) {
  struct Caso {
    const char* nombre;
    bool es;
    const char* libro;
    int n;
  };
  // The five refusals each break one part of the name: no moment at all, something after the
  // moment that is not a number, month 13, a dash where the underscore goes, and no book before
  // the moment. A name without a final number must give n = 0.
  const Caso casos[] = {
      {"Socios.026.2026-12-25_093012", true, "Socios.026", 0},
      {"Articulo.dbf.2026-01-02_000000.2", true, "Articulo.dbf", 2},
      {"GastosI.025.2025-06-30_235959.17", true, "GastosI.025", 17},
      {"Socios.026", false, "", 0},
      {"Socios.026.2026-12-25_093012.part", false, "", 0},
      {"Socios.026.2026-13-25_093012", false, "", 0},
      {"Socios.026.2026-12-25-093012", false, "", 0},
      {".2026-12-25_093012", false, "", 0},
  };
  for (const Caso& c : casos) {
    dos::Copy x;
    ASSERT_EQ(dos::parse_copy_name(c.nombre, &x), c.es) << c.nombre;
    // A refused name promises nothing about x, so its fields are left alone.
    if (!c.es) continue;
    EXPECT_EQ(x.book, c.libro) << c.nombre;
    EXPECT_EQ(x.n, c.n) << c.nombre;
  }
  dos::Copy x;
  ASSERT_TRUE(dos::parse_copy_name("Socios.026.2026-12-25_093012", &x));
  // Momento goes through mktime, so this also holds the name to local time: were it read as UTC,
  // the test would fail wherever the zone is not UTC.
  EXPECT_EQ(x.when, Momento(2026, 12, 25, 9, 30, 12));
}

// The same t is passed three times, so the time alone would give one name. The first copy takes
// the plain name and the next ones .1 and .2, and each must hold the whole book.
TEST_F(Copias, TwoCopiesAtTheSameMomentNeverShareAName) {
  const Bytes libro = Base();
  WriteFile("Articulo.dbf", libro);
  const std::time_t t = Momento(2026, 12, 25, 9, 30, 12);
  std::vector<std::string> rutas;
  for (int i = 0; i < 3; ++i) {
    std::string ruta, error, aviso;
    ASSERT_TRUE(dos::keep_copy("./Articulo.dbf", t, &ruta, &error, &aviso)) << error;
    EXPECT_EQ(aviso, "");
    rutas.push_back(ruta);
    EXPECT_EQ(ReadFile(ruta), libro);
  }
  EXPECT_EQ(rutas, (std::vector<std::string>{"./copias/Articulo.dbf.2026-12-25_093012",
                                             "./copias/Articulo.dbf.2026-12-25_093012.1",
                                             "./copias/Articulo.dbf.2026-12-25_093012.2"}));
  std::vector<dos::Copy> lista;
  std::string error;
  ASSERT_TRUE(dos::list_copies(".", &lista, &error));
  ASSERT_EQ(lista.size(), 3u);
  // Copies of the same moment are told apart by n, and the highest comes last in the list.
  EXPECT_EQ(lista[2].n, 2);
}

// A copy goes when it is both older than thirty days and outside its book's newest three. Of the
// five of Articulo.dbf, 12-15 and the two of 01-03 are the newest three, so 01-01 and 01-02 go.
// Socios.026 has four, all old, and loses just 01-01. The file "notacopy" has no copy's name and
// must be left where it is.
TEST_F(Copias, CopiesOlderThanThirtyDaysGoButTheNewestThreeOfEachBookStay) {
  WriteFile("Articulo.dbf", Base());
  ASSERT_EQ(::mkdir("copias", 0777), 0);
  // Of Articulo.dbf: four old ones and one of ten days ago; of Socios.026
  // only old ones.
  for (const char* n : {"Articulo.dbf.2026-01-01_080000", "Articulo.dbf.2026-01-02_080000",
                        "Articulo.dbf.2026-01-03_080000", "Articulo.dbf.2026-01-03_080000.1",
                        "Articulo.dbf.2026-12-15_080000", "Socios.026.2026-01-01_080000",
                        "Socios.026.2026-01-02_080000", "Socios.026.2026-01-03_080000",
                        "Socios.026.2026-01-04_080000", "notacopy"})
    WriteFile(std::string("copias/") + n, Bytes{1});
  // The moment is passed in and not taken from the clock, so the ages are the same whenever the
  // test runs: 12-15 is ten days old and the January ones almost a year.
  const std::time_t ahora = Momento(2026, 12, 25, 9, 0, 0);
  std::string error;
  ASSERT_TRUE(dos::prune_copies("./copias", "Articulo.dbf", ahora, &error)) << error;
  ASSERT_TRUE(dos::prune_copies("./copias", "Socios.026", ahora, &error)) << error;
  EXPECT_EQ(Nombres("copias"),
            (std::vector<std::string>{
                "Articulo.dbf.2026-01-03_080000", "Articulo.dbf.2026-01-03_080000.1",
                "Articulo.dbf.2026-12-15_080000", "Socios.026.2026-01-02_080000",
                "Socios.026.2026-01-03_080000", "Socios.026.2026-01-04_080000", "notacopy"}));
  // A copy made now prunes its book's: the ten-day-old one and this one stay,
  // with the newest old one.
  std::string ruta, aviso;
  ASSERT_TRUE(dos::keep_copy("./Articulo.dbf", ahora, &ruta, &error, &aviso)) << error;
  EXPECT_EQ(aviso, "");
  // The newest three are now 12-25, 12-15 and 01-03 with .1. The plain 01-03 has the same moment
  // but a lower number, so it counts as older and goes. Socios.026 is untouched, since keeping a
  // copy prunes that book alone.
  EXPECT_EQ(Nombres("copias"),
            (std::vector<std::string>{
                "Articulo.dbf.2026-01-03_080000.1", "Articulo.dbf.2026-12-15_080000",
                "Articulo.dbf.2026-12-25_090000", "Socios.026.2026-01-02_080000",
                "Socios.026.2026-01-03_080000", "Socios.026.2026-01-04_080000", "notacopy"}));
}

// Stands in for a file system that cannot clone. The copy must then go on to the next way instead
// of giving up.
int SinClon(int, int) {
  errno = EOPNOTSUPP;
  return -1;
}
// EXDEV is what copy_file_range may answer between two file systems. Together with SinClon it
// leaves reading and writing as the way to copy.
ssize_t SinCopia(int, off_t, int, off_t, size_t) {
  errno = EXDEV;
  return -1;
}
// A full disk in the last way of copying: there is nothing left to try, so the copy has to fail
// and clean up after itself.
ssize_t EscrituraFalla(int, const void*, size_t, off_t) {
  errno = ENOSPC;
  return -1;
}
// The bytes may have been written, but it is not known that they reached the disk, so the copy
// must not be given its final name.
int SyncFalla(int) {
  errno = EIO;
  return -1;
}

// Each row starts from the system's calls and breaks those ahead of the way it wants to reach. A
// copy that succeeds has the bytes and the mode of the book; one that fails leaves neither the
// name asked for nor its .part.
TEST_F(Copias, ACopyIsWholeByEveryWayOfCopyingOrLeavesNothingUnderItsName) {
  // Larger than a block of the read-and-write way.
  const Bytes libro = libro::Construye(kS, 20000, 5, Llena);
  WriteFile("Articulo.dbf", libro);
  // A mode new files do not usually get, so finding it on the copy shows that it was taken from
  // the book and not from the umask.
  ASSERT_EQ(::chmod("Articulo.dbf", 0640), 0);
  struct Via {
    const char* que;
    std::function<void(dos::Calls&)> pon;
    bool sale;
  };
  const Via vias[] = {
      {"the system's", [](dos::Calls&) {}, true},
      {"in the kernel", [](dos::Calls& c) { c.clone = SinClon; }, true},
      {"read and written",
       [](dos::Calls& c) {
         c.clone = SinClon;
         c.copy_range = SinCopia;
       },
       true},
      {"a write fails",
       [](dos::Calls& c) {
         c.clone = SinClon;
         c.copy_range = SinCopia;
         c.pwrite = EscrituraFalla;
       },
       false},
      {"the sync fails", [](dos::Calls& c) { c.fdatasync = SyncFalla; }, false},
  };
  int i = 0;
  for (const Via& v : vias) {
    // Each row must begin from the real calls, or the failures of the row before would add to its
    // own. The table is put back again straight after the copy, before the results are looked at.
    dos::calls = dos::kSystemCalls;
    v.pon(dos::calls);
    const std::string to = "copia" + std::to_string(i++);
    std::string tomado;
    const int r = dos::copy_new("Articulo.dbf", to, &tomado);
    dos::calls = dos::kSystemCalls;
    EXPECT_EQ(r == 0, v.sale) << v.que;
    if (v.sale) {
      EXPECT_EQ(tomado, to) << v.que;
      EXPECT_EQ(ReadFile(to), libro) << v.que;
      struct stat st;
      ASSERT_EQ(::stat(to.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0640u) << v.que;
    } else {
      EXPECT_EQ(tomado, "") << v.que;
      EXPECT_FALSE(std::filesystem::exists(to)) << v.que;
    }
    // Checked after success too: by then the unfinished name must have become the final one, not
    // been left beside it.
    EXPECT_FALSE(std::filesystem::exists(to + ".part")) << v.que;
  }
}

// ------------------------------------------------------------ mending

// Each fault of check, built into the base book, and the records (by the
// letter they hold) the mended book keeps.
struct Dano {
  // The damage is done in place on a fresh Base(). The rule named must be among those check
  // reports, though one damage may break several. The letters kept are in the order of the mended
  // book's entries.
  const char* que;
  libro::Regla regla;
  std::function<void(Bytes&)> hace;
  std::vector<int> quedan;
};

// Rewrites the code and the area number of entry k and leaves the rest of slot k as it was,
// including the record bytes in the area there, which may belong to another entry.
void Entrada(Bytes& f, int k, uint8_t codigo, int32_t area) {
  uint8_t* e = f.data() + libro::PosSlot(kS, k);
  e[0] = codigo;
  libro::Pon32(e + libro::kPosNumeroArea, area);
}

// What is kept follows from Base(), whose entries 0 to 6 name areas 4, 2, 0, 6, 1, 3, 5. Cutting
// the file at slot 6 takes away area 6 and so record 3. Giving entry 3 the area 2 repeats that of
// entry 1; the first to name it keeps it and record 3 is dropped. Where just free entries clash,
// as with area 3 under entries 5 and 6, no record is lost.
const std::vector<Dano>& Danos() {
  using libro::Regla;
  static const std::vector<Dano> d = {
      {"shorter than a header", Regla::kCorta, [](Bytes& f) { f.resize(100); }, {}},
      {"signature", Regla::kSignatura, [](Bytes& f) { f[3] = 'x'; }, {0, 1, 2, 3, 4}},
      {"byte 13", Regla::kMarcaFin, [](Bytes& f) { f[libro::kPosFin] = 0; }, {0, 1, 2, 3, 4}},
      {"version", Regla::kVersion, [](Bytes& f) { f[libro::kPosVersion] = 2; }, {0, 1, 2, 3, 4}},
      {"revision", Regla::kRevision, [](Bytes& f) { f[libro::kPosRevision] = 1; }, {0, 1, 2, 3, 4}},
      {"record size out of range",
       Regla::kTamano,
       [](Bytes& f) { libro::Pon32(&f[libro::kPosTamano], -5); },
       {0, 1, 2, 3, 4}},
      {"record size of no book",
       Regla::kLongitud,
       [](Bytes& f) { libro::Pon32(&f[libro::kPosTamano], kS + 1); },
       {0, 1, 2, 3, 4}},
      {"NRegistros negative",
       Regla::kCuentas,
       [](Bytes& f) { libro::Pon32(&f[libro::kPosRegistros], -1); },
       {0, 1, 2, 3, 4}},
      {"NRegTotal negative",
       Regla::kCuentas,
       [](Bytes& f) { libro::Pon32(&f[libro::kPosTotal], -1); },
       {0, 1, 2, 3, 4}},
      {"NRegistros above NRegTotal",
       Regla::kCuentas,
       [](Bytes& f) { libro::Pon32(&f[libro::kPosTotal], 4); },
       {0, 1, 2, 3, 4}},
      {"a part of a slot at the end",
       Regla::kLongitud,
       [](Bytes& f) { f.resize(f.size() + 10, 7); },
       {0, 1, 2, 3, 4}},
      {"NRegTotal beyond the end",
       Regla::kLongitud,
       [](Bytes& f) { f.resize(static_cast<size_t>(libro::PosSlot(kS, 6))); },
       {0, 1, 2, 4}},
      {"NRegistros beyond the end: the run coded live",
       Regla::kLongitud,
       [](Bytes& f) {
         // A count of 9 cannot be true of seven slots, so the entries coded live from the start
         // decide. Coding entry 3 free ends that run after 0, 1 and 2; record 4 is lost although
         // its own entry is still sound.
         libro::Pon32(&f[libro::kPosRegistros], 9);
         Entrada(f, 3, libro::kLibre, 6);
       },
       {0, 1, 2}},
      {"a live entry's code",
       Regla::kCodigo,
       [](Bytes& f) { f[libro::PosSlot(kS, 2)] = 0; },
       {0, 1, 2, 3, 4}},
      {"a free entry's code",
       Regla::kCodigo,
       [](Bytes& f) { f[libro::PosSlot(kS, 6)] = libro::kVivo; },
       {0, 1, 2, 3, 4}},
      {"an area outside the slots",
       Regla::kArea,
       [](Bytes& f) { Entrada(f, 1, libro::kVivo, 99); },
       {0, 2, 3, 4}},
      {"an area beyond the end",
       Regla::kArea,
       [](Bytes& f) {
         // With the total raised to 9, area 8 is within the count but past the seven slots the
         // file really has. The area has to be held against the file's length too, and record 4 is
         // dropped.
         libro::Pon32(&f[libro::kPosTotal], 9);
         Entrada(f, 4, libro::kVivo, 8);
       },
       {0, 1, 2, 3}},
      {"an area named twice",
       Regla::kPermutacion,
       [](Bytes& f) { Entrada(f, 3, libro::kVivo, 2); },
       {0, 1, 2, 4}},
      {"an area named by none",
       Regla::kPermutacion,
       [](Bytes& f) { Entrada(f, 6, libro::kLibre, 3); },
       {0, 1, 2, 3, 4}},
  };
  return d;
}

// The damaged book must first fail check under the expected rule, then its mended form must pass
// check with no fault left. The first half keeps a row from passing with a damage that check does
// not see.
TEST_F(Copias, MendingEveryFaultOfCheckKeepsExactlyTheReadableLiveRecords) {
  std::set<libro::Regla> reglas;
  for (const Dano& d : Danos()) {
    Bytes f = Base();
    ASSERT_EQ(Letras(f), (std::vector<int>{0, 1, 2, 3, 4}));
    d.hace(f);
    libro::Fichero lf;
    libro::EnMemoria(f, &lf);
    libro::Examen x;
    std::string error;
    ASSERT_TRUE(libro::Examina(lf, &x, &error)) << d.que;
    ASSERT_FALSE(x.fallos.empty()) << d.que << ": the fault is not one check sees";
    // One damage can break more than one rule, so the expected one is looked for among all the
    // faults and not just in the first.
    bool vista = false;
    for (const libro::Fallo& fallo : x.fallos) vista |= fallo.regla == d.regla;
    EXPECT_TRUE(vista) << d.que << ": " << x.fallos[0].texto;
    reglas.insert(d.regla);

    Bytes out;
    libro::Reparacion r;
    // The record size is given from outside, so the rows that spoil the size in the header can be
    // mended as well.
    ASSERT_TRUE(libro::Repara(f, kS, &out, &r, &error)) << d.que << ": " << error;
    libro::Fichero lo;
    libro::EnMemoria(out, &lo);
    libro::Examen y;
    ASSERT_TRUE(libro::Examina(lo, &y, &error)) << d.que;
    EXPECT_TRUE(y.fallos.empty()) << d.que << ": " << y.fallos[0].texto;
    EXPECT_EQ(Letras(out), d.quedan) << d.que;
    EXPECT_EQ(r.vivos, static_cast<int32_t>(d.quedan.size())) << d.que;
    // A book is a header and whole slots, so its length leaves the same remainder by the slot size
    // as the header alone. This holds for any number of slots, even none, and catches a part of a
    // slot left at the end.
    EXPECT_EQ(out.size() % static_cast<size_t>(libro::TamanoSlot(kS)),
              static_cast<size_t>(libro::kCabecera % libro::TamanoSlot(kS)))
        << d.que;
  }
  // Adding a rule to check calls for a row in Danos() that breaks it and a higher number here; a
  // rule that loses its last row shows up as a lower count.
  EXPECT_EQ(reglas.size(), 11u) << "every rule of check";
}

TEST_F(Copias, MendingTellsWhatItDroppedMendedAndCut) {
  Bytes f = Base();
  Entrada(f, 1, libro::kVivo, 99);  // dropped
  // Area 6 is the one entry 3 already had, so its record can still be reached and the code alone
  // is put right. It counts as mended and not as dropped, which leaves four of the five records.
  Entrada(f, 3, 0x00, 6);           // a wrong code on a sound area: kept
  f.resize(f.size() + 10, 7);       // cut
  Bytes out;
  libro::Reparacion r;
  std::string error;
  ASSERT_TRUE(libro::Repara(f, kS, &out, &r, &error)) << error;
  EXPECT_EQ(r.vivos, 4);
  EXPECT_EQ(r.descartadas, 1);
  EXPECT_EQ(r.enmendadas, 1);
  EXPECT_EQ(r.cortados, 10);
  EXPECT_EQ(Letras(out), (std::vector<int>{0, 2, 3, 4}));
}

// The size is missing from both places it could come from: the header says -1 and the caller
// passes 0. Slots cannot be found without it, so mending must fail and say why.
TEST_F(Copias, WithoutARecordSizeNothingCanBeMended) {
  Bytes f = Base();
  libro::Pon32(&f[libro::kPosTamano], -1);
  Bytes out;
  libro::Reparacion r;
  std::string error;
  EXPECT_FALSE(libro::Repara(f, 0, &out, &r, &error));
  EXPECT_NE(error, "");
}

// ------------------------------------------------------------ bdatos

class Herramienta : public InTempDir {};

// Finds the oldest copy of a book, since Nombres is sorted, or gives "" when there is none. The
// dot added to the name keeps a book from matching another whose name merely begins the same.
std::string PrimeraCopia(const std::string& libro) {
  for (const std::string& n : Nombres("copias"))
    if (n.rfind(libro + ".", 0) == 0) return "copias/" + n;
  return "";
}

TEST_F(Herramienta, ImportReplacingWithTheWrongFileIsUndoneByRestoringItsCopy) {
  WriteFile("Articulo.dbf", Base());
  const Bytes antes = ReadFile("Articulo.dbf");
  WriteFile("mal.csv", {'A', 'r', 't', 'i', 'c', 'u',  'l', 'o', ',', 'P', 'r', 'e', 'c', 'i', 'o',
                        ',', 'U', 'b', 'i', 'c', 'a',  'c', 'i', 'o', 'n', ',', 'P', 'r', 'e', 'c',
                        'i', 'o', 'A', 'r', 't', '\n', 'X', ',', '1', ',', ',', '1', '\n'});
  Salida s = Bdatos({"import", "--replace", "Articulo.dbf", "mal.csv"});
  ASSERT_EQ(s.status, 0) << s.err;
  ASSERT_NE(ReadFile("Articulo.dbf"), antes);

  s = Bdatos({"copias"});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find("Articulo.dbf"), std::string::npos) << s.out;
  // Five is the count of the book that was replaced; the imported one has a single row. So the
  // line listed is that of the copy made before the import.
  EXPECT_NE(s.out.find("      5 "), std::string::npos) << s.out;
  EXPECT_NE(s.out.find(": sound"), std::string::npos) << s.out;

  const std::string copia = PrimeraCopia("Articulo.dbf");
  ASSERT_NE(copia, "");
  s = Bdatos({"restaura", copia});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(ReadFile("Articulo.dbf"), antes);
  // The imported book was kept too: the restore can itself be undone.
  EXPECT_EQ(Nombres("copias").size(), 2u);
}

// Each refusal must come before the book is touched: the end of the test finds the same bytes, the
// same three copies and no leftover file. Status 1 is a refusal, and 2 here a file that cannot be
// found.
TEST_F(Herramienta, RestoreRefusesADamagedCopyACopyOfAnotherBookAndABookInUse) {
  WriteFile("Articulo.dbf", Base());
  const Bytes libro = ReadFile("Articulo.dbf");
  ASSERT_EQ(::mkdir("copias", 0777), 0);
  Bytes danada = Base();
  danada[libro::kPosVersion] = 3;
  WriteFile("copias/Articulo.dbf.2026-12-01_100000", danada);
  // A sound book, but with records of another size than the price list its name promises, so
  // passing check is not enough to be restored.
  WriteFile("copias/Articulo.dbf.2026-12-02_100000",
            libro::Construye(sizeof(INFO_PRECIOS), 2, 0, [](int32_t, uint8_t*) {}));
  WriteFile("copias/Articulo.dbf.2026-12-03_100000", Base());
  struct Caso {
    const char* copia;
    int status;
    const char* dice;
  };
  const Caso casos[] = {
      {"copias/Articulo.dbf.2026-12-01_100000", 1, "damaged"},
      {"copias/Articulo.dbf.2026-12-02_100000", 1, "not the price list"},
      {"copias/nothing", 2, "No such file"},
      {"Articulo.dbf", 1, "neither a copy"},
  };
  for (const Caso& c : casos) {
    const Salida s = Bdatos({"restaura", c.copia});
    EXPECT_EQ(s.status, c.status) << c.copia << ": " << s.err;
    EXPECT_NE(s.err.find(c.dice), std::string::npos) << c.copia << ": " << s.err;
  }
  {
    // The book is held open by this process while bdatos runs as another. The copy offered is a
    // sound one, so the open book is the one reason left to refuse.
    BDatos b;  // the program has the book open
    ASSERT_EQ(b.AbrirReg("Articulo.dbf", kS), 0);
    const Salida s = Bdatos({"restaura", "copias/Articulo.dbf.2026-12-03_100000"});
    EXPECT_EQ(s.status, 1) << s.err;
    EXPECT_NE(s.err.find("another program has the file open"), std::string::npos) << s.err;
    b.CerrarReg();
  }
  EXPECT_EQ(ReadFile("Articulo.dbf"), libro);
  // Still the three written above: a refused restore does not keep a copy of the present book
  // either.
  EXPECT_EQ(Nombres("copias").size(), 3u);
  EXPECT_EQ(Nombres("."), (std::vector<std::string>{"Articulo.dbf", "copias"}));
}

TEST_F(Herramienta, ACommandThatCannotKeepItsCopyChangesNothing) {
  WriteFile("Articulo.dbf", Base());
  const Bytes antes = ReadFile("Articulo.dbf");
  WriteFile("copias", Bytes{1});  // a file where the folder would be
  Bytes danado = Base();
  danado[libro::kPosVersion] = 2;
  WriteFile("GastosI.026", libro::Construye(sizeof(INFO_PRECIOS), 1, 1, [](int32_t, uint8_t*) {}));
  const std::string csv = "Fecha,Articulo,Proveedor,Precio,Cantidades\n";
  WriteFile("gastos.csv", Bytes(csv.begin(), csv.end()));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compact", "GastosI.026"},
        std::vector<std::string>{"import", "--replace", "GastosI.026", "gastos.csv"}}) {
    // Read again for each command, so each is held to the bytes it found.
    const Bytes g = ReadFile("GastosI.026");
    const Salida s = Bdatos(args);
    // Failing to keep the copy gives status 2, and the command stops there instead of going on
    // without one.
    EXPECT_EQ(s.status, 2) << args[0] << ": " << s.err;
    EXPECT_EQ(ReadFile("GastosI.026"), g) << args[0];
  }
  WriteFile("Socios.026", danado);
  const Salida s = Bdatos({"repara", "Socios.026"});
  EXPECT_EQ(s.status, 2) << s.err;
  EXPECT_NE(s.err.find("nothing changed"), std::string::npos) << s.err;
  EXPECT_EQ(ReadFile("Socios.026"), danado);
  EXPECT_EQ(ReadFile("Articulo.dbf"), antes);
}

TEST_F(Herramienta, RepairMendsADamagedBookKeepingACopyAndLeavesASoundOneAlone) {
  Bytes f = Base();
  Entrada(f, 1, libro::kVivo, 99);
  // A fault in the header as well as the one in entry 1. It is mended too, but the summary counts
  // entries, codes and bytes, so it still says 0 codes mended.
  f[libro::kPosFin] = 0;
  WriteFile("Articulo.dbf", f);
  Salida s = Bdatos({"repara", "Articulo.dbf"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find("mended: 4 records kept; 1 entries dropped; 0 codes mended; 0 bytes cut"),
            std::string::npos)
      << s.out;
  EXPECT_EQ(Letras(ReadFile("Articulo.dbf")), (std::vector<int>{0, 2, 3, 4}));
  ASSERT_EQ(Nombres("copias").size(), 1u);
  // The copy holds the damaged bytes as they were, so nothing the repair drops is beyond recovery.
  EXPECT_EQ(ReadFile(PrimeraCopia("Articulo.dbf")), f);
  EXPECT_EQ(Bdatos({"check", "Articulo.dbf"}).status, 0);

  // A second run on the mended book must find nothing to do: same bytes, and no second copy made
  // for a change that does not happen.
  const Bytes sano = ReadFile("Articulo.dbf");
  s = Bdatos({"repara", "Articulo.dbf"});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, "Articulo.dbf: sound: nothing to mend\n");
  EXPECT_EQ(ReadFile("Articulo.dbf"), sano);
  EXPECT_EQ(Nombres("copias").size(), 1u);
}

TEST_F(Herramienta, AnArchiveRestoresByteForByteAndOneChangedByteIsRefusedFirst) {
  ASSERT_EQ(::mkdir("libros", 0777), 0);
  WriteFile("libros/Articulo.dbf", Base());
  WriteFile("libros/GastosI.026",
            libro::Construye(sizeof(INFO_PRECIOS), 3, 1,
                             [](int32_t k, uint8_t* p) { p[0] = static_cast<uint8_t>(k); }));
  WriteFile("libros/Socios.025",
            libro::Construye(sizeof(INFO_SOCIOS), 2, 0, [](int32_t, uint8_t*) {}));
  // Not a book, so it must be missing both from the count of three and from the restored folder.
  WriteFile("libros/otro.txt", Bytes{1, 2, 3});
  Salida s = Bdatos({"copia", "libros", "-o", "copia.tgz"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find("copia.tgz: 3 books"), std::string::npos) << s.out;

  ASSERT_EQ(::mkdir("vacia", 0777), 0);
  s = Bdatos({"restaura", "copia.tgz", "vacia"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(Nombres("vacia"),
            (std::vector<std::string>{"Articulo.dbf", "GastosI.026", "Socios.025"}));
  for (const char* n : {"Articulo.dbf", "GastosI.026", "Socios.025"})
    EXPECT_EQ(ReadFile(std::string("vacia/") + n), ReadFile(std::string("libros/") + n)) << n;

  // One byte changed, at points through the archive (the compressed
  // stream's start, its middle, its sum at the end), and the archive cut
  // short: refused, the folder as it was. A change deflate's slack hides
  // (every byte it holds the same) may only restore the same books.
  const Bytes a = ReadFile("copia.tgz");
  struct Mala {
    std::string que;
    Bytes b;
    bool siempre;  // refused whatever the compressor made of it
  };
  std::vector<Mala> malas;
  for (const size_t i : {size_t{0}, size_t{12}, a.size() / 3, a.size() / 2, 2 * a.size() / 3,
                         a.size() - 8, a.size() - 2}) {
    Bytes b = a;
    b[i] ^= 0x01;
    // Byte 0 belongs to the gzip signature and the last eight bytes are its checksum and length,
    // so a change there must always be refused. In between, a flipped bit may fall where it alters
    // nothing that is unpacked.
    malas.push_back({"byte " + std::to_string(i), b, i == 0 || i + 8 >= a.size()});
  }
  malas.push_back({"cut short", Bytes(a.begin(), a.begin() + std::ssize(a) / 2), true});
  int rehusadas = 0;
  for (size_t i = 0; i < malas.size(); ++i) {
    const std::string otra = "otra" + std::to_string(i);
    ASSERT_EQ(::mkdir(otra.c_str(), 0777), 0);
    // The folder already has a book with one record, unlike the archive's of the same name, so a
    // restore that stopped halfway would show.
    WriteFile(otra + "/Articulo.dbf", libro::Construye(kS, 1, 0, Llena));
    const Bytes suyo = ReadFile(otra + "/Articulo.dbf");
    WriteFile("mala.tgz", malas[i].b);
    s = Bdatos({"restaura", "mala.tgz", otra});
    const std::string& que = malas[i].que;
    // Success is accepted just for the changes that may be harmless, and then the three books must
    // equal the originals byte for byte.
    if (s.status == 0 && !malas[i].siempre) {
      for (const char* n : {"Articulo.dbf", "GastosI.026", "Socios.025"})
        EXPECT_EQ(ReadFile(otra + "/" + n), ReadFile(std::string("libros/") + n)) << que << n;
      continue;
    }
    ++rehusadas;
    EXPECT_EQ(s.status, 1) << que << ": " << s.err;
    EXPECT_NE(s.err.find("nothing changed"), std::string::npos) << que << ": " << s.err;
    // Just the book that was there: neither a restored one nor a temporary file was left behind.
    EXPECT_EQ(Nombres(otra), std::vector<std::string>{"Articulo.dbf"}) << que;
    EXPECT_EQ(ReadFile(otra + "/Articulo.dbf"), suyo) << que;
  }
  // Four of the eight spoiled archives must always be refused: byte 0, the two near the end and
  // the one cut short. Asking for five makes sure that at least one change inside the compressed
  // data was caught as well.
  EXPECT_GE(rehusadas, 5);
}

// With no folder named, the archive takes the current one, which is why the message has "./"
// before the book. One open book refuses the whole archive, and neither it nor its .part may
// remain.
TEST_F(Herramienta, AnArchiveRefusesABookTheProgramHasOpenByName) {
  WriteFile("Articulo.dbf", Base());
  BDatos b;
  ASSERT_EQ(b.AbrirReg("Articulo.dbf", kS), 0);
  const Salida s = Bdatos({"copia", "-o", "copia.tgz"});
  b.CerrarReg();
  EXPECT_EQ(s.status, 1) << s.err;
  EXPECT_NE(s.err.find("./Articulo.dbf: another program has the file open"), std::string::npos)
      << s.err;
  EXPECT_FALSE(std::filesystem::exists("copia.tgz"));
  EXPECT_FALSE(std::filesystem::exists("copia.tgz.part"));
}

}  // namespace
