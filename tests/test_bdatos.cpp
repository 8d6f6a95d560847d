// The record file: its bytes after each kind of change, opening, reading,
// rewriting, the counters and the error table.
#include "test_bdatos.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>

using namespace testing_support;
using namespace bdatos_test;

namespace {

class RecordFile : public BDatosTest {};

// Compares the four raw bytes, matching the record size used in these tests; the records have no
// closing NUL, so a string comparison would run past them.
int Compare4(const void* a, const void* b) { return std::memcmp(a, b, 4); }

// Slots of 4-byte records as hex: "20 00000000 41414141" is a live entry
// naming area 0, followed by that slot's area holding "AAAA".
Bytes File4(int32_t nreg, int32_t ntotal, const std::string& slots) {
  return Cat({HeaderBytes(nreg, ntotal, 4), Hex(slots)});
}

// ------------------------------------------------------------- format

TEST_F(RecordFile, NewFileIsTheHeaderAlone) {
  BDatos db;
  ASSERT_EQ(db.AbrirReg("GastosI.025", 38, Opciones()), 0);
  // Sixteen bytes of signature and version, 217 zero bytes, then the live count, the slot count
  // and the record size, 0x26 = 38: 16 + 217 + 12 = 245 bytes.
  EXPECT_EQ(ReadFile("GastosI.025"), Cat({Hex("42 44 61 74 6f 73 3a 3a 4b 57 3a 3a 00 1a 01 00"),
                                          Bytes(217, 0), Hex("00000000 00000000 26000000")}));
  EXPECT_EQ(db.Registros(), 0);
  EXPECT_EQ(db.NRegTotal(), 0);
  char rec[38];
  // An empty file has no position 0, so even the first read is refused.
  EXPECT_EQ(db.LeeReg(rec, 0), 1);
  EXPECT_EQ(db.lError, 4);
}

// MyHeader must be filled in before AbrirReg, which copies it into a file it creates. Its version
// numbers are the using program's and sit at offsets 31 and 32, apart from the format's own at 14
// and 15.
TEST_F(RecordFile, NewFileCarriesTheUsingProgramsHeader) {
  BDatos db;
  std::memcpy(db.MyHeader.ProgName, "Torvenia", 9);
  db.MyHeader.VerHi = 2;
  db.MyHeader.VerLow = 3;
  db.MyHeader.Other[199] = 'z';
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  Bytes f = ReadFile("f");
  ASSERT_EQ(f.size(), 245u);
  EXPECT_EQ(Bytes(f.begin() + 16, f.begin() + 33),
            Hex("54 6f 72 76 65 6e 69 61 00 00 00 00 00 00 00  02 03"));
  // Other starts at offset 33, so its last byte, 199, lies at 232, just before the live count at
  // 233.
  EXPECT_EQ(f[232], 'z');
}

TEST_F(RecordFile, ThreeInsertionsThenADeletionByteForByte) {
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  // Inserting at Registros() with 1 appends: the sum is one past the count and is brought back to
  // the count.
  ASSERT_EQ(db.InsReg("AAAA", db.Registros(), 1), 0);
  EXPECT_EQ(ReadFile("f"), File4(1, 1, "20 00000000 41414141"));
  ASSERT_EQ(db.InsReg("BBBB", db.Registros(), 1), 0);
  EXPECT_EQ(ReadFile("f"), File4(2, 2, "20 00000000 41414141  20 01000000 42424242"));
  ASSERT_EQ(db.InsReg("CCCC", db.Registros(), 1), 0);
  EXPECT_EQ(ReadFile("f"),
            File4(3, 3, "20 00000000 41414141  20 01000000 42424242  20 02000000 43434343"));
  ASSERT_EQ(db.DelReg(1), 0);
  // Only index entries move. C's entry, naming area 2, closes the gap at position 1, and B's,
  // naming area 1, goes behind the live ones marked 2a. The three record areas stay where they
  // were, B's old bytes included.
  EXPECT_EQ(ReadFile("f"),
            File4(2, 3, "20 00000000 41414141  20 02000000 42424242  2a 01000000 43434343"));
  EXPECT_EQ(db.RegActual(), 1);
}

TEST_F(RecordFile, DeletionKeepsTheLengthAndParksTheEntry) {
  BDatos db;
  ASSERT_EQ(db.AbrirReg("GastosI.025", 38, Opciones()), 0);
  char rec[38];
  for (char c : {'a', 'b', 'c'}) {
    std::memset(rec, c, sizeof rec);
    ASSERT_EQ(db.InsReg(rec, db.Registros(), 1), 0);
  }
  // 245 + 3 * (5 + 38) = 374. The deletion below must not change this, because the slot is kept
  // for reuse.
  EXPECT_EQ(ReadFile("GastosI.025").size(), 374u);
  EXPECT_EQ(db.Registros(), 3);
  EXPECT_EQ(db.NRegTotal(), 3);

  ASSERT_EQ(db.DelReg(0), 0);
  Bytes f = ReadFile("GastosI.025");
  ASSERT_EQ(f.size(), 374u);
  Image im = Parse(f);
  EXPECT_EQ(im.nreg, 2);
  EXPECT_EQ(im.ntotal, 3);
  // Two records remain live, so the parked entry sits at index 2, the first place after them. It
  // still names area 0.
  EXPECT_EQ(im.index[2], (Entry{0x2A, 0}));
  EXPECT_EQ(im.areas[0], Bytes(38, 'a'));
  EXPECT_EQ(db.Registros(), 2);
  EXPECT_EQ(db.NRegTotal(), 3);
}

// One byte changed in an otherwise valid header, with the result AbrirReg must give.
struct HeaderCase {
  const char* what;
  size_t offset;
  uint8_t value;
  int result;
};
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.what; }

class HeaderCheck : public RecordFile, public ::testing::WithParamInterface<HeaderCase> {};

// Only VerHi and SizeReg decide; the signature, the end-of-file byte, the
// minor version, the using program's part and the counts are not examined.
TEST_P(HeaderCheck, OnlyMajorVersionAndRecordSizeAreChecked) {
  const HeaderCase& c = GetParam();
  // The seven slots are filled with 0x55, which marks neither a live nor a free entry. Opening
  // still succeeds in the accepted cases, so the index is not examined at that point.
  Bytes f = Cat({HeaderBytes(7, 7, 38), Bytes(7 * 43, 0x55)});
  f[c.offset] = c.value;
  WriteFile("f", f);
  BDatos db;
  EXPECT_EQ(db.AbrirReg("f", 38, Opciones()), c.result) << c.what;
  EXPECT_EQ(ReadFile("f"), f);
  // Holds for the refused files as well: the count has been taken from the header even though the
  // object stays closed.
  EXPECT_EQ(db.Registros(), 7);
  if (c.result) {
    EXPECT_EQ(db.lError, 3);
    EXPECT_STREQ(db.cError, "Version de fich. incompatible");
    char rec[38];
    EXPECT_EQ(db.LeeReg(rec, 0), 1);
    EXPECT_EQ(db.lError, 5);  // the object stays closed
  }
}

// The multi-byte fields are stored lowest byte first. A 1 at offset 242 makes the record size 38 +
// 256 = 294, and a 1 at 238 makes the slot count 7 + 256 = 263, far beyond the file's end, which
// opening accepts.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderCheck,
                         ::testing::Values(HeaderCase{"major version 2", 14, 2, 1},
                                           HeaderCase{"major version 0", 14, 0, 1},
                                           HeaderCase{"record size 39", 241, 39, 1},
                                           HeaderCase{"record size 38 + 256", 242, 1, 1},
                                           HeaderCase{"damaged signature", 0, 'X', 0},
                                           HeaderCase{"signature without NUL", 12, 'X', 0},
                                           HeaderCase{"no end-of-file byte", 13, 0, 0},
                                           HeaderCase{"minor version 9", 15, 9, 0},
                                           HeaderCase{"program's header", 40, 0xFF, 0},
                                           HeaderCase{"slot count beyond the file", 238, 1, 0}));

// A whole slot of 1516 + 5 bytes follows the header, so the file is sound and only the record size
// asked for is wrong. The refusal must not alter it, and the insertion afterwards must find no
// open file.
TEST_F(RecordFile, MembersFileRefusedWithAnotherRecordSize) {
  Bytes f = Cat({HeaderBytes(1, 1, 1516), Bytes(1521, 0)});
  WriteFile("Socios.025", f);
  BDatos db;
  EXPECT_EQ(db.AbrirReg("Socios.025", 38, Opciones()), 1);
  EXPECT_EQ(db.lError, 3);
  EXPECT_STREQ(db.cError, "Version de fich. incompatible");
  EXPECT_EQ(ReadFile("Socios.025"), f);
  EXPECT_EQ(db.InsReg(Bytes(38).data(), 0, 1), 1);
  EXPECT_EQ(db.lError, 5);
}

// --------------------------------------------------------------- access

TEST_F(RecordFile, ReadsAndRewritesGoThroughTheIndex) {
  // Position 0 lives in area 2, position 1 in area 0.
  Bytes f = File4(2, 3, "20 02000000 41414141  20 00000000 42424242  2a 01000000 43434343");
  WriteFile("f", f);
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  char rec[5] = {};
  ASSERT_EQ(db.LeeReg(rec, 0), 0);
  EXPECT_STREQ(rec, "CCCC");
  EXPECT_EQ(db.RegActual(), 0);
  ASSERT_EQ(db.LeeReg(rec, 1), 0);
  EXPECT_STREQ(rec, "AAAA");
  EXPECT_EQ(db.RegActual(), 1);
  // Position 0 names area 2, so the new bytes land in the third slot while the index stays as it
  // was.
  ASSERT_EQ(db.EscribeReg("ZZZZ", 0), 0);
  EXPECT_EQ(db.RegActual(), 0);
  EXPECT_EQ(ReadFile("f"),
            File4(2, 3, "20 02000000 41414141  20 00000000 42424242  2a 01000000 5a5a5a5a"));
}

// With two live records in three slots, position 2 exists in the file but holds a parked entry; it
// is refused just like a position beyond the end. The live count is the bound, not the slot count.
TEST_F(RecordFile, PositionsOutsideTheLiveRecordsAreRefused) {
  WriteFile("f", File4(2, 3, "20 00000000 41414141  20 01000000 42424242  2a 02000000 43434343"));
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  char rec[4];
  // Sets the current position to 1, so that a change made by a refused call would show.
  ASSERT_EQ(db.LeeReg(rec, 1), 0);
  for (int32_t pos : {-1, 2, 3, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(db.LeeReg(rec, pos), 1) << pos;
    EXPECT_EQ(db.lError, 4);
    EXPECT_STREQ(db.cError, "No se pudo acceder a esa posici\xa2n.");
    EXPECT_EQ(db.EscribeReg("XXXX", pos), 1) << pos;
    EXPECT_EQ(db.RegActual(), 1) << "unchanged by a refused position";
  }
}

// Position 1 is within the live count, but its entry carries the free mark. The range check passes
// and the position is set before the mark is looked at, unlike the refusals in the test above.
TEST_F(RecordFile, EntryThatIsNotLiveIsRefusedAfterSettingThePosition) {
  Bytes f = File4(2, 2, "20 00000000 41414141  2a 01000000 42424242");
  WriteFile("f", f);
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  char rec[4];
  EXPECT_EQ(db.LeeReg(rec, 1), 1);
  EXPECT_EQ(db.lError, 4);
  EXPECT_EQ(db.RegActual(), 1);
  // Moves the position back to 0, so that the 1 expected after the refused write must come from
  // that write.
  ASSERT_EQ(db.LeeReg(rec, 0), 0);
  EXPECT_EQ(db.EscribeReg("XXXX", 1), 1);
  EXPECT_EQ(db.RegActual(), 1);
  EXPECT_EQ(ReadFile("f"), f);
}

TEST_F(RecordFile, ClosedObjectRefusesRecordOperations) {
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(db.InsReg("AAAA", 0, 1), 0);
  db.CerrarReg();
  db.CerrarReg();  // closing twice does nothing
  char rec[4];
  const std::vector<std::pair<const char*, std::function<int()>>> ops = {
      {"LeeReg", [&] { return db.LeeReg(rec, 0); }},
      {"EscribeReg", [&] { return db.EscribeReg("BBBB", 0); }},
      {"InsReg", [&] { return db.InsReg("BBBB", 0, 1); }},
      {"DelReg", [&] { return db.DelReg(0); }},
      {"ShortReg", [&] { return db.ShortReg(); }},
      {"SortReg", [&] { return db.SortReg(Compare4); }},
  };
  for (auto& [name, op] : ops) {
    // Cleared each time; otherwise the 5 left by one operation would hide another that sets
    // nothing.
    db.lError = 0;
    EXPECT_EQ(op(), 1) << name;
    EXPECT_EQ(db.lError, 5) << name;
    EXPECT_STREQ(db.cError, "No hay base de datos en uso...") << name;
  }
  EXPECT_EQ(ReadFile("f"), File4(1, 1, "20 00000000 41414141"));
  // The counters keep their last values.
  EXPECT_EQ(db.Registros(), 1);
  EXPECT_EQ(db.NRegTotal(), 1);
  EXPECT_EQ(db.RegActual(), 0);
}

// The current position belongs to the object, not to the file. After "g" is opened it is still 1
// although "g" has no records, so a caller must not use RegActual() as a valid position right
// after opening.
TEST_F(RecordFile, OpeningLeavesTheCurrentPositionAsItWas) {
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(db.InsReg("AAAA", 0, 1), 0);
  ASSERT_EQ(db.InsReg("BBBB", 1, 1), 0);
  EXPECT_EQ(db.RegActual(), 1);
  db.CerrarReg();
  ASSERT_EQ(db.AbrirReg("g", 4, Opciones()), 0);
  EXPECT_EQ(db.RegActual(), 1);
  EXPECT_EQ(db.Registros(), 0);
}

// The block's end runs the destructor without a CerrarReg. The second object must then be able to
// open the file and find the inserted record.
TEST_F(RecordFile, DestroyingAnOpenObjectClosesItsFile) {
  {
    BDatos db;
    ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
    ASSERT_EQ(db.InsReg("AAAA", 0, 1), 0);
  }
  BDatos other;
  ASSERT_EQ(other.AbrirReg("f", 4, Opciones()), 0);
  EXPECT_EQ(other.Registros(), 1);
}

// Opening "g" with the same object has to let go of "f" first, which is why another object can
// open "f" while db still exists.
TEST_F(RecordFile, OpeningAnOpenObjectClosesTheFirstFile) {
  BDatos db, other;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(db.AbrirReg("g", 4, Opciones()), 0);
  EXPECT_EQ(other.AbrirReg("f", 4, Opciones()), 0);
}

TEST_F(RecordFile, NamesMatchWithoutRegardToCase) {
  WriteFile("Socios.025", File4(1, 1, "20 00000000 41414141"));
  BDatos db;
  ASSERT_EQ(db.AbrirReg("socios.025", 4, Opciones()), 0);
  EXPECT_EQ(db.Registros(), 1);
  ASSERT_EQ(db.InsReg("BBBB", 1, 1), 0);
  db.CerrarReg();
  // The insertion went into the file under its existing spelling; no second file in lower case
  // appeared next to it.
  EXPECT_FALSE(std::filesystem::exists("socios.025"));
  EXPECT_EQ(Parse(ReadFile("Socios.025")).nreg, 2);

  ASSERT_EQ(db.AbrirReg("GastosI.025", 4, Opciones()), 0);  // a new file takes the name as given
  db.CerrarReg();
  EXPECT_TRUE(std::filesystem::exists("GastosI.025"));
}

TEST_F(RecordFile, UsingProgramsDataGoesIntoTheFileHeaderOnly) {
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(db.InsReg("AAAA", 0, 1), 0);
  char datos[200];
  // Values 1 to 200, each different and none zero, so a shifted or shortened copy would show.
  for (int k = 0; k < 200; ++k) datos[k] = static_cast<char>(k + 1);
  db.SalvaDatosUsuario(datos);
  Bytes f = ReadFile("f");
  EXPECT_EQ(Bytes(f.begin() + 33, f.begin() + 233), Bytes(datos, datos + 200));
  // The user area ends at 232; the live count right after it must come through unchanged.
  EXPECT_EQ(ReadLe32(f, 233), 1);
  EXPECT_EQ(db.MyHeader.Other[0], 0);  // the object's own copy is unchanged
  db.CerrarReg();
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  f = ReadFile("f");
  // MyHeader.Other is still zero in the object. Were it written over an existing file on opening,
  // this byte would be 0.
  EXPECT_EQ(f[33], 1);  // reopening keeps the file's own header
}

TEST_F(RecordFile, UsingProgramsDataNeedsAnOpenFile) {
  BDatos db;
  char datos[200] = {};
  db.SalvaDatosUsuario(datos);
  EXPECT_EQ(db.lError, 5);
}

// ---------------------------------------------------------- error table

TEST_F(RecordFile, ErrorTableTexts) {
  const char* texts[] = {
      "No hay errores",
      "Imposible inicializar base de datos",
      "No se puede abrir el fichero",
      "Version de fich. incompatible",
      "No se pudo acceder a esa posici\xa2n.",
      "No hay base de datos en uso...",
      "Tama\xa4os de estructuras no coinciden",
      "Memoria insuficiente. Operaci\xa2n cancelada",
      "Acceso de operacion no permitida.",
  };
  BDatos db;
  EXPECT_EQ(db.lError, 0);
  EXPECT_STREQ(db.cError, "");
  for (int code = 0; code <= 8; ++code) {
    // A value outside the table, so that any write to lError would be noticed.
    db.lError = 77;
    db.ObtenError(code);
    EXPECT_STREQ(db.cError, texts[code]) << code;
    EXPECT_EQ(db.lError, 77) << "ObtenError does not set the code";
  }
  // Codes outside 0 to 8, on either side, get the last text instead of reading beyond the table.
  db.ObtenError(9);
  EXPECT_STREQ(db.cError, texts[8]);
  db.ObtenError(-1);
  EXPECT_STREQ(db.cError, texts[8]);
}

// lError and cError describe the last failure, not the last call. Whether an operation worked must
// be told from its return value.
TEST_F(RecordFile, SuccessKeepsTheLastError) {
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(db.InsReg("AAAA", 0, 1), 0);
  char rec[4];
  EXPECT_EQ(db.LeeReg(rec, 5), 1);
  EXPECT_EQ(db.LeeReg(rec, 0), 0);
  EXPECT_EQ(db.lError, 4);
  EXPECT_STREQ(db.cError, "No se pudo acceder a esa posici\xa2n.");
}

// ------------------------------------------------------------ insertion

TEST_F(RecordFile, InsertingIntoAnEmptyFile) {
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(db.InsReg("AAAA", 0, 1), 0);
  EXPECT_EQ(db.RegActual(), 0);
  EXPECT_EQ(ReadFile("f"), File4(1, 1, "20 00000000 41414141"));
}

// One insertion into A B C. The new record lands at the smaller of pos + ab and the count: {1, 0}
// and {0, 1} both give 1, while {3, 1} gives 4, brought back to 3.
struct InsertCase {
  int32_t pos;
  char ab;
  const char* order;  // the logical order after inserting X into ABC
  int32_t current;
};
void PrintTo(const InsertCase& c, std::ostream* os) {
  *os << "pos " << c.pos << " ab " << int(c.ab);
}

class Insertion : public RecordFile, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(Insertion, NewRecordTakesPositionPosPlusAbButAtMostTheCount) {
  const InsertCase& c = GetParam();
  WriteFile("f", File4(3, 3, "20 00000000 41414141  20 01000000 42424242  20 02000000 43434343"));
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(db.InsReg("XXXX", c.pos, c.ab), 0);
  EXPECT_EQ(db.RegActual(), c.current);
  std::string order;
  // Live gives the records in index order, so the first letters spell the logical order, whatever
  // areas the records occupy.
  for (const Bytes& r : Live(Parse(ReadFile("f")))) order += static_cast<char>(r[0]);
  EXPECT_EQ(order, c.order);
  // The new record went into a new fourth slot; no other area changed.
  Image im = Parse(ReadFile("f"));
  // With no free entry to reuse, X gets area 3 at the end of the file even when it comes first in
  // the order.
  EXPECT_EQ(im.areas[3], Text("XXXX"));
  EXPECT_EQ(im.areas[0], Text("AAAA"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Insertion,
                         ::testing::Values(InsertCase{0, 0, "XABC", 0}, InsertCase{0, 1, "AXBC", 1},
                                           InsertCase{1, 0, "AXBC", 1}, InsertCase{2, 0, "ABXC", 2},
                                           InsertCase{2, 1, "ABCX", 3}, InsertCase{3, 0, "ABCX", 3},
                                           InsertCase{3, 1, "ABCX", 3}));

TEST_F(RecordFile, InsertingBeyondTheCountIsRefused) {
  Bytes f = File4(3, 3, "20 00000000 41414141  20 01000000 42424242  20 02000000 43434343");
  WriteFile("f", f);
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  // pos itself is checked, not the sum: -1 with ab 1 would come to 0, a valid place, and is still
  // refused. INT32_MAX must be refused too, though adding 1 to it does not fit in 32 bits.
  for (int32_t pos : {4, -1, INT32_MAX, INT32_MIN}) {
    for (char ab : {char{0}, char{1}}) {
      EXPECT_EQ(db.InsReg("XXXX", pos, ab), 1);
      EXPECT_EQ(db.lError, 4);
      EXPECT_EQ(db.Registros(), 3);
      EXPECT_EQ(db.NRegTotal(), 3);
    }
  }
  EXPECT_EQ(ReadFile("f"), f);
}

// ------------------------------------------------------------- deletion

TEST_F(RecordFile, DeletingTheOnlyRecordThenInsertingReusesItsArea) {
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(db.InsReg("AAAA", 0, 1), 0);
  ASSERT_EQ(db.DelReg(0), 0);
  EXPECT_EQ(db.Registros(), 0);
  EXPECT_EQ(db.NRegTotal(), 1);
  EXPECT_EQ(db.RegActual(), -1);
  EXPECT_EQ(ReadFile("f"), File4(0, 1, "2a 00000000 41414141"));
  ASSERT_EQ(db.InsReg("BBBB", 0, 1), 0);
  EXPECT_EQ(ReadFile("f"), File4(1, 1, "20 00000000 42424242"));
}

// A freed entry is put in front of those already free, and an insertion takes the first one. After
// deleting areas 1 and 4 the free entries name 4, 1, so F goes into area 4 and area 1 stays free.
TEST_F(RecordFile, MostRecentlyFreedAreaIsReusedFirst) {
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  for (const char* r : {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"})
    ASSERT_EQ(db.InsReg(r, db.Registros(), 1), 0);
  ASSERT_EQ(db.DelReg(1), 0);  // B, area 1
  ASSERT_EQ(db.DelReg(3), 0);  // now E, area 4
  // The last record was deleted, so the current position falls back to the new last one.
  EXPECT_EQ(db.RegActual(), 2);
  EXPECT_EQ(ReadFile("f"), File4(3, 5,
                                 "20 00000000 41414141  20 02000000 42424242  20 03000000 43434343"
                                 "2a 04000000 44444444  2a 01000000 45454545"));
  ASSERT_EQ(db.InsReg("FFFF", db.Registros(), 1), 0);
  EXPECT_EQ(db.RegActual(), 3);
  EXPECT_EQ(ReadFile("f"), File4(4, 5,
                                 "20 00000000 41414141  20 02000000 42424242  20 03000000 43434343"
                                 "20 04000000 44444444  2a 01000000 46464646"));
}

// Position 2 holds an already parked entry. Deleting it again would lower the live count for a
// record that is not live.
TEST_F(RecordFile, DeletingOutsideTheLiveRecordsIsRefused) {
  Bytes f = File4(2, 3, "20 00000000 41414141  20 01000000 42424242  2a 02000000 43434343");
  WriteFile("f", f);
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  for (int32_t pos : {2, 3, -1, INT32_MIN}) {
    EXPECT_EQ(db.DelReg(pos), 1);
    EXPECT_EQ(db.lError, 4);
    EXPECT_EQ(db.Registros(), 2);
  }
  EXPECT_EQ(ReadFile("f"), f);
}

// ----------------------------------------------------------- compaction

TEST_F(RecordFile, CompactionKeepsTheOrderAndCutsTheFreeSlots) {
  // Live A C D in areas 0 2 3; areas 4 and 1 free.
  WriteFile("f", File4(3, 5,
                       "20 00000000 41414141  20 02000000 42424242  20 03000000 43434343"
                       "2a 04000000 44444444  2a 01000000 45454545"));
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(db.ShortReg(), 0);
  // Three slots remain, so a record must lie in areas 0 to 2. D in area 3 is copied to the free
  // area 1 and its entry is changed to name it; A and C stay put. The order is still A C D.
  EXPECT_EQ(ReadFile("f"),
            File4(3, 3, "20 00000000 41414141  20 02000000 44444444  20 01000000 43434343"));
  EXPECT_EQ(db.NRegTotal(), 3);
  EXPECT_EQ(db.RegActual(), 2);
  EXPECT_EQ(db.lError, 0);
}

// With no live record there is nothing to move, and all slots are cut. The current position
// becomes -1, as after deleting the only record.
TEST_F(RecordFile, CompactingEveryRecordAwayLeavesTheHeader) {
  WriteFile("f", File4(0, 2, "2a 01000000 41414141  2a 00000000 42424242"));
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(db.ShortReg(), 0);
  EXPECT_EQ(ReadFile("f"), HeaderBytes(0, 0, 4));
  EXPECT_EQ(db.RegActual(), -1);
}

TEST_F(RecordFile, CompactingWithoutFreeEntriesTouchesNothing) {
  // The areas stand in the order 1, 0. Compaction is not meant to tidy that, since it only removes
  // free slots.
  Bytes f = File4(2, 2, "20 01000000 41414141  20 00000000 42424242");
  WriteFile("f", f);
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  char rec[4];
  ASSERT_EQ(db.LeeReg(rec, 1), 0);
  // Reset after opening and reading, so that only writes made by ShortReg are counted.
  faults.writes = 0;
  ASSERT_EQ(db.ShortReg(), 0);
  EXPECT_EQ(faults.writes, 0);
  EXPECT_EQ(ReadFile("f"), f);
  EXPECT_EQ(db.RegActual(), 1);
}

// The record is moved and the counts are written before the file is cut. When the cut fails the
// database is already complete, so the call returns 0, and only lError tells of the failure.
TEST_F(RecordFile, CompactionThatCannotCutTheFileStillSucceeds) {
  WriteFile("f", File4(1, 2, "20 01000000 41414141  2a 00000000 42424242"));
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  faults.fail_truncate = true;
  EXPECT_EQ(db.ShortReg(), 0);
  EXPECT_EQ(db.lError, 8);
  EXPECT_STREQ(db.cError, "Acceso de operacion no permitida.");
  // Consistent, only one slot longer than needed.
  EXPECT_EQ(ReadFile("f"), File4(1, 1, "20 00000000 42424242  2a 00000000 42424242"));
  // The surplus slot is reused when the file grows again.
  faults.fail_truncate = false;
  ASSERT_EQ(db.InsReg("CCCC", 1, 1), 0);
  // With both counts at 1 the next new slot is number 1, just where the surplus lies, so it is
  // overwritten and the file has its proper length again.
  EXPECT_EQ(ReadFile("f"), File4(2, 2, "20 00000000 42424242  20 01000000 43434343"));
}

// -------------------------------------------------------------- sorting

TEST_F(RecordFile, SortingTwoRecordsExchangesTheirEntriesOnly) {
  WriteFile("f", File4(2, 2, "20 00000000 42424242  20 01000000 41414141"));
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  EXPECT_EQ(db.SortReg(Compare4), 0);
  EXPECT_EQ(ReadFile("f"), File4(2, 2, "20 01000000 42424242  20 00000000 41414141"));
  EXPECT_EQ(db.RegActual(), 1);
}

// Covers a file with only a parked slot, one with a single live record and one with no slots. Each
// is an error for SortReg, although nothing would need sorting, so callers must expect result 1
// for them.
TEST_F(RecordFile, SortingFewerThanTwoRecordsFails) {
  for (const Bytes& f : {File4(0, 1, "2a 00000000 41414141"), File4(1, 1, "20 00000000 41414141"),
                         HeaderBytes(0, 0, 4)}) {
    WriteFile("f", f);
    BDatos db;
    ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
    EXPECT_EQ(db.SortReg(Compare4), 1);
    EXPECT_EQ(db.lError, 4);
    EXPECT_EQ(ReadFile("f"), f);
  }
}

// Sorted means sorted by position, not by place in the file: following areas 2, 0, 3, 1 reads A B
// C D, so the index must not be rearranged.
TEST_F(RecordFile, SortingASortedFileMovesNothing) {
  // A B C D in logical order, held in areas 2 0 3 1.
  Bytes f = File4(4, 4,
                  "20 02000000 42424242  20 00000000 44444444  20 03000000 41414141"
                  "20 01000000 43434343");
  WriteFile("f", f);
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  EXPECT_EQ(db.SortReg(Compare4), 0);
  EXPECT_EQ(ReadFile("f"), f);
}

// The live entries name areas 2, 0, 4 and must come to name 0, 4, 2. The free areas hold X and Y;
// the parked entries keep their places and the order in which later insertions will reuse them.
TEST_F(RecordFile, SortingMovesOnlyLiveEntries) {
  // Live C A B in areas 2 0 4; free entries name areas 1 and 3.
  WriteFile("f", File4(3, 5,
                       "20 02000000 41414141  20 00000000 58585858  20 04000000 43434343"
                       "2a 01000000 59595959  2a 03000000 42424242"));
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  EXPECT_EQ(db.SortReg(Compare4), 0);
  EXPECT_EQ(ReadFile("f"), File4(3, 5,
                                 "20 00000000 41414141  20 04000000 58585858  20 02000000 43434343"
                                 "2a 01000000 59595959  2a 03000000 42424242"));
  EXPECT_EQ(db.Registros(), 3);
  EXPECT_EQ(db.NRegTotal(), 5);
}

}  // namespace
