// The record file under adverse conditions: files it may not open, files
// held by another owner, failing reads and writes, a killed process, and
// damaged files.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "test_bdatos.h"

using namespace testing_support;
using namespace bdatos_test;

namespace {

class Robust : public BDatosTest {};

int Compare4(const void* a, const void* b) { return std::memcmp(a, b, 4); }

Bytes File4(int32_t nreg, int32_t ntotal, const std::string& slots) {
  return Cat({HeaderBytes(nreg, ntotal, 4), Hex(slots)});
}

// Three live records C B A in areas 2 0 1, and a free entry naming area 3.
Bytes Sample() {
  return File4(3, 4,
               "20 02000000 42424242  20 00000000 41414141  20 01000000 43434343"
               "2a 03000000 44444444");
}

// Runs `child` in a forked process and returns its exit status.
int InChild(const std::function<int()>& child) {
  pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// ---------------------------------------------- never truncate a book

TEST_F(Robust, ReadOnlyFileIsRefusedAndUntouched) {
  const Bytes f = Sample();
  WriteFile("Socios.025", f);
  ASSERT_EQ(chmod("Socios.025", 0444), 0);
  ASSERT_EQ(chmod(".", 0755), 0);
  // Permissions do not bind root; the check then runs as nobody.
  const int status = InChild([] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
    BDatos db;
    if (db.AbrirReg("Socios.025", 4, Opciones()) != 1) return 11;
    if (db.lError != 1 || std::strcmp(db.cError, "Imposible inicializar base de datos")) return 12;
    if (db.AbrirReg("socios.025", 4, Opciones()) != 1) return 13;  // nor under another case
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile("Socios.025"), f);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

class OpenRefused : public Robust, public ::testing::WithParamInterface<int> {};

TEST_P(OpenRefused, ExistingFileThatCannotBeOpenedIsNeverCreatedAnew) {
  const Bytes f = Sample();
  WriteFile("GastosI.025", f);
  faults.open_errno = GetParam();
  BDatos db;
  EXPECT_EQ(db.AbrirReg("gastosi.025", 4, Opciones()), 1);
  EXPECT_EQ(db.lError, 1);
  EXPECT_EQ(faults.opens_with_create, 0);
  EXPECT_EQ(ReadFile("GastosI.025"), f);
  EXPECT_FALSE(std::filesystem::exists("gastosi.025"));
}

INSTANTIATE_TEST_SUITE_P(Errors, OpenRefused,
                         ::testing::Values(EACCES, EROFS, EPERM, ETXTBSY, EBUSY, EIO, EMFILE));

TEST_F(Robust, DirectoryOrMissingFolderIsRefused) {
  ASSERT_TRUE(std::filesystem::create_directory("Articulo.dbf"));
  BDatos db;
  EXPECT_EQ(db.AbrirReg("Articulo.dbf", 69, Opciones()), 1);
  EXPECT_EQ(db.lError, 1);
  EXPECT_TRUE(std::filesystem::is_directory("Articulo.dbf"));
  EXPECT_EQ(db.AbrirReg("no/such/folder", 69, Opciones()), 1);
  EXPECT_EQ(db.lError, 1);
}

// A journal under the new book's name that cannot be removed would be
// replayed over it at its next opening: the book is not created.
TEST_F(Robust, NewBookBesideAJournalThatCannotBeRemovedIsRefused) {
  ASSERT_TRUE(std::filesystem::create_directories("f.jrn/dentro"));
  BDatos db;
  EXPECT_EQ(db.AbrirReg("f", 4, Opciones()), 1);
  EXPECT_EQ(db.lError, 1);
  EXPECT_FALSE(db.AbiertoEnOtro());
  EXPECT_FALSE(std::filesystem::exists("f"));
  EXPECT_FALSE(std::filesystem::exists("f.new"));
}

TEST_F(Robust, NewFileWhoseHeaderCannotBeWrittenIsRemoved) {
  for (bool partly : {false, true}) {
    faults.writes_left = 0;
    faults.write_broken = false;
    faults.short_write = partly;
    BDatos db;
    EXPECT_EQ(db.AbrirReg("f", 4, Opciones()), 1);
    EXPECT_EQ(db.lError, 1);
    EXPECT_FALSE(std::filesystem::exists("f"));
  }
}

// -------------------------------------- no failure reported as success

struct Operation {
  const char* name;
  std::function<int(BDatos&)> run;
  std::function<int(BDatos&)> setup = nullptr;  // before the faults are armed
  bool on_file = false;                         // its book is sorted on the file
};

// The options of the book `op` works on, with its changes synced one by one
// or not.
BDatosOpciones OpcionesDe(const Operation& op, bool synced = false) {
  BDatosOpciones o = BDatosTest::Opciones();
  o.sync_changes = synced;
  if (op.on_file) o.sort_copy_limit = 0;
  return o;
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> ops = {
      {"LeeReg",
       [](BDatos& db) {
         char r[4];
         return db.LeeReg(r, 1);
       }},
      {"EscribeReg", [](BDatos& db) { return db.EscribeReg("XXXX", 1); }},
      {"InsReg reusing", [](BDatos& db) { return db.InsReg("XXXX", 0, 0); }},
      {"InsReg growing", [](BDatos& db) { return db.InsReg("YYYY", 1, 1); },
       [](BDatos& db) { return db.InsReg("XXXX", 0, 0); }},
      {"DelReg", [](BDatos& db) { return db.DelReg(0); }},
      {"ShortReg", [](BDatos& db) { return db.ShortReg(); }},
      {"SortReg", [](BDatos& db) { return db.SortReg(Compare4); }},
      {"SortReg on file", [](BDatos& db) { return db.SortReg(Compare4); }, nullptr, true},
      {"SalvaDatosUsuario",
       [](BDatos& db) {
         char d[200] = {1};
         db.lError = 0;
         db.SalvaDatosUsuario(d);
         return db.lError ? 1 : 0;
       }},
  };
  return ops;
}

// Each operation is run with its first, second, ... transfer failing until
// it needs no more; every failure must be reported with error 4, and the
// book, once closed, must hold what it held before the operation.
TEST_F(Robust, EveryFailedWriteIsReportedAndUndone) {
  for (const Operation& op : Operations()) {
    for (bool partly : {false, true}) {
      int failures = 0;
      for (int k = 0;; ++k) {
        SCOPED_TRACE(std::string(op.name) + " write " + std::to_string(k));
        WriteFile("f", Sample());
        BDatos db;
        ASSERT_EQ(db.AbrirReg("f", 4, OpcionesDe(op)), 0);
        faults = Faults{};
        if (op.setup) {
          ASSERT_EQ(op.setup(db), 0);
        }
        const Bytes before = ReadFile("f");
        faults = Faults{};
        faults.writes_left = k;
        faults.short_write = partly;
        const int result = op.run(db);
        if (!faults.write_broken) {
          EXPECT_EQ(result, 0);
          break;
        }
        ++failures;
        EXPECT_EQ(result, 1);
        EXPECT_EQ(db.lError, 4);
        faults = Faults{};
        db.CerrarReg();
        EXPECT_EQ(ReadFile("f"), before);
        EXPECT_FALSE(std::filesystem::exists("f.jrn"));
        ASSERT_LT(k, 50);
      }
      if (std::string(op.name) != "LeeReg") {
        EXPECT_GT(failures, 0) << op.name;
      }
    }
  }
}

// A sort on the mapped book reads nothing through the calls; a sort whose
// read fails keeps what it sorted so far, so only the others must leave the
// book as it was.
TEST_F(Robust, EveryFailedReadIsReported) {
  for (const Operation& op : Operations()) {
    const std::string name = op.name;
    int failures = 0;
    for (int k = 0;; ++k) {
      SCOPED_TRACE(name + " read " + std::to_string(k));
      WriteFile("f", Sample());
      BDatos db;
      ASSERT_EQ(db.AbrirReg("f", 4, OpcionesDe(op)), 0);
      if (op.setup) {
        ASSERT_EQ(op.setup(db), 0);
      }
      const Bytes before = ReadFile("f");
      faults = Faults{};
      faults.reads_left = k;
      const int result = op.run(db);
      const bool failed = faults.reads > k;
      faults = Faults{};
      if (!failed) {
        EXPECT_EQ(result, 0);
        break;
      }
      ++failures;
      EXPECT_EQ(result, 1);
      EXPECT_EQ(db.lError, 4);
      db.CerrarReg();
      if (name.rfind("SortReg", 0) != 0) {
        EXPECT_EQ(ReadFile("f"), before);
      }
      ASSERT_LT(k, 50);
    }
    if (name != "SalvaDatosUsuario" && name != "SortReg") {
      EXPECT_GT(failures, 0) << name;
    }
  }
}

TEST_F(Robust, UnreadableHeaderIsReported) {
  WriteFile("f", Sample());
  faults.reads_left = 0;
  BDatos db;
  EXPECT_EQ(db.AbrirReg("f", 4, Opciones()), 1);
  EXPECT_EQ(db.lError, 1);
  faults.reads_left = -1;
  char r[4];
  EXPECT_EQ(db.LeeReg(r, 0), 1);
  EXPECT_EQ(db.lError, 5);
}

TEST_F(Robust, RecordCutShortWhileOpenIsReported) {
  const Bytes f = File4(2, 2, "20 01000000 41414141  20 00000000 42424242");
  WriteFile("f", f);
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(truncate("f", static_cast<off_t>(f.size() - 1)), 0);
  char r[4];
  EXPECT_EQ(db.LeeReg(r, 0), 1);  // area 1, now three bytes long
  EXPECT_EQ(db.lError, 4);
  db.lError = 0;
  EXPECT_EQ(db.LeeReg(r, 1), 0);
  EXPECT_EQ(db.lError, 0);
}

// The sort reads the book through a mapping: a book cut short under it by
// someone else is an error, not a crash, and the sort writes nothing.
TEST_F(Robust, BookCutShortUnderASortIsReported) {
  Image im;
  im.size = 4;
  im.nreg = im.ntotal = 3000;
  for (int32_t k = 0; k < im.nreg; ++k) {
    im.index.push_back({0x20, k});
    im.areas.push_back(Le32(im.nreg - k));
  }
  WriteFile("f", Build(im));
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(truncate("f", 245 + 1000 * 9), 0);
  const Bytes cut = ReadFile("f");
  EXPECT_EQ(db.SortReg(Compare4), 1);
  EXPECT_EQ(db.lError, 4);
  EXPECT_EQ(ReadFile("f"), cut);
}

TEST_F(Robust, FailedSyncOnCloseIsReported) {
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  faults.fail_sync = true;
  db.CerrarReg();
  EXPECT_EQ(db.lError, 4);
  faults.fail_sync = false;
  EXPECT_EQ(db.AbrirReg("f", 4, Opciones()), 0);  // closed all the same
}

// A change that failed and whose undo failed too leaves the book torn until
// its journal is replayed: the close says so, and the next opening mends it.
TEST_F(Robust, CloseThatCannotUndoAFailedChangeIsReported) {
  WriteFile("f", Sample());
  const Bytes before = ReadFile("f");
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  faults.writes_left = 1;  // the journal is written, the book's first write fails
  faults.short_write = true;
  ASSERT_EQ(db.InsReg("XXXX", 0, 0), 1);
  ASSERT_TRUE(faults.write_broken);  // and so does every write after it
  db.lError = 0;
  db.CerrarReg();
  EXPECT_EQ(db.lError, 4);
  EXPECT_TRUE(std::filesystem::exists("f.jrn"));
  faults = Faults{};
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  db.CerrarReg();
  EXPECT_EQ(ReadFile("f"), before);
}

TEST_F(Robust, BuffersThatCannotBeAllocatedChangeNothing) {
  struct Case {
    const char* name;
    int allocs_before_failure;
    std::function<int(BDatos&)> run;
  };
  const Case cases[] = {
      {"sort pivot", 0, [](BDatos& db) { return db.SortReg(Compare4); }},
      {"sort record", 1, [](BDatos& db) { return db.SortReg(Compare4); }},
      {"compaction record", 0, [](BDatos& db) { return db.ShortReg(); }},
      {"compaction index", 1, [](BDatos& db) { return db.ShortReg(); }},
      {"compaction owners", 2, [](BDatos& db) { return db.ShortReg(); }},
      {"compaction plan", 3, [](BDatos& db) { return db.ShortReg(); }},
  };
  for (const Case& c : cases) {
    WriteFile("f", Sample());
    BDatos db;
    ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
    faults.allocs_left = c.allocs_before_failure;
    EXPECT_EQ(c.run(db), 1) << c.name;
    EXPECT_EQ(db.lError, 7) << c.name;
    EXPECT_STREQ(db.cError, "Memoria insuficiente. Operaci\xa2n cancelada");
    EXPECT_EQ(ReadFile("f"), Sample()) << c.name;
    faults.allocs_left = -1;
  }
}

TEST_F(Robust, SortWithoutMemoryForACopyWorksOnTheFile) {
  WriteFile("f", Sample());
  WriteFile("g", Sample());
  BDatos db, other;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(other.AbrirReg("g", 4, Opciones()), 0);
  ASSERT_EQ(other.SortReg(Compare4), 0);
  faults.allocs_left = 2;  // the pivot and the record, then nothing
  ASSERT_EQ(db.SortReg(Compare4), 0);
  EXPECT_EQ(ReadFile("f"), ReadFile("g"));
  EXPECT_EQ(db.RegActual(), other.RegActual());
}

TEST_F(Robust, FileStaysWithin32BitOffsets) {
  // Records of 65535 bytes: 32765 slots end below 2^31, one more would not.
  for (int32_t slots : {32765, 32764}) {
    {
      std::remove("f");
      WriteFile("f", HeaderBytes(slots, slots, 65535));
      ASSERT_EQ(truncate("f", 245 + int64_t{slots} * 65540), 0);  // sparse
    }
    BDatos db;
    ASSERT_EQ(db.AbrirReg("f", 65535, Opciones()), 0);
    std::vector<char> rec(65535, 'x');
    const int result = db.InsReg(rec.data(), slots, 1);
    db.CerrarReg();
    const auto len = std::filesystem::file_size("f");
    if (slots == 32765) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(db.lError, 4);
      EXPECT_EQ(len, 245 + uint64_t{32765} * 65540);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(len, 245 + uint64_t{32765} * 65540);
      EXPECT_LE(len, uint64_t{INT32_MAX});
    }
  }
}

// ------------------------------------------ every change reaches the OS

TEST_F(Robust, KilledProcessLosesNothingAcknowledged) {
  auto work = [](BDatos& db) {
    return db.InsReg("AAAA", 0, 1) | db.InsReg("CCCC", 1, 1) | db.InsReg("BBBB", 2, 1) |
           db.EscribeReg("DDDD", 1) | db.DelReg(0) | db.SortReg(Compare4) | db.InsReg("EEEE", 0, 0);
  };
  const int status = InChild([&] {
    BDatos db;
    if (db.AbrirReg("f", 4, Opciones()) || work(db)) return 1;
    raise(SIGKILL);  // no close, no destructor
    return 2;
  });
  ASSERT_EQ(status, 128 + SIGKILL);
  {
    BDatos db;
    ASSERT_EQ(db.AbrirReg("g", 4, Opciones()), 0);
    ASSERT_EQ(work(db), 0);
  }
  EXPECT_EQ(ReadFile("f"), ReadFile("g"));
}

// A whole, valid journal left beside a book it cannot belong to (the book
// is shorter than the change's lengths say, or its runs of entries reach
// past the book's end) is another book's: it is not replayed, and the book
// opens as it was.
TEST_F(Robust, JournalOfALongerBookIsNotReplayedIntoAShorterOne) {
  struct Case {
    const char* name;
    std::function<int(BDatos&)> change;
  };
  const Case cases[] = {
      {"a run of entries past the end", [](BDatos& db) { return db.DelReg(0); }},
      {"the header only",
       [](BDatos& db) {
         const std::vector<char> otros(200, 'x');
         db.SalvaDatosUsuario(otros.data());
         return int{db.lError};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("largo", File4(6, 6,
                             "20 00000000 41414141  20 01000000 42424242  20 02000000 43434343"
                             "20 03000000 44444444  20 04000000 45454545  20 05000000 46464646"));
    Bytes diario;
    {
      BDatos db;
      ASSERT_EQ(db.AbrirReg("largo", 4, BDatosOpciones{}), 0);
      ASSERT_EQ(c.change(db), 0);
      diario = ReadFile("largo.jrn");
      db.CerrarReg();
    }
    ASSERT_FALSE(diario.empty());
    const Bytes corto = File4(2, 2, "20 01000000 59595959  20 00000000 5a5a5a5a");
    WriteFile("corto", corto);
    WriteFile("corto.jrn", diario);
    BDatos db;
    EXPECT_EQ(db.AbrirReg("corto", 4, BDatosOpciones{}), 0);
    EXPECT_EQ(ReadFile("corto"), corto);
    EXPECT_FALSE(std::filesystem::exists("corto.jrn"));
    db.CerrarReg();
  }
}

TEST_F(Robust, WithoutSyncingChangesOnlyClosingSyncs) {
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  ASSERT_EQ(db.InsReg("AAAA", 0, 1), 0);
  ASSERT_EQ(db.SortReg(Compare4), 1);
  EXPECT_EQ(faults.syncs, 0);
  db.CerrarReg();
  EXPECT_EQ(faults.syncs, 1);
  db.CerrarReg();
  EXPECT_EQ(faults.syncs, 1);
}

// With changes synced, each one writes and syncs its journal before the
// book's first write, and syncs the book after its last one before it
// returns; a new journal's folder is synced before the journal is relied on.
TEST_F(Robust, EachChangeSyncsItsJournalBeforeTheBookAndTheBookBeforeReturning) {
  for (const Operation& op : Operations()) {
    if (std::string(op.name) == "LeeReg") continue;
    SCOPED_TRACE(op.name);
    WriteFile("f", Sample());
    BDatos db;
    ASSERT_EQ(db.AbrirReg("f", 4, OpcionesDe(op, /*synced=*/true)), 0);
    if (op.setup) {
      ASSERT_EQ(op.setup(db), 0);
    }
    faults.logging = true;
    faults.log.clear();
    ASSERT_EQ(op.run(db), 0);
    faults.logging = false;
    const std::vector<std::string>& log = faults.log;
    std::string text;
    for (const std::string& e : log) text += e + "; ";
    SCOPED_TRACE(text);

    const auto first_book = std::find_if(log.begin(), log.end(), [](const std::string& e) {
      return e == "write f" || e == "cut f";
    });
    ASSERT_NE(first_book, log.end());
    const auto last_journal =
        std::find(std::make_reverse_iterator(first_book), log.rend(), std::string("write f.jrn"));
    ASSERT_NE(last_journal, log.rend());
    EXPECT_NE(std::find(last_journal.base(), first_book, std::string("sync f.jrn")), first_book);
    if (!op.setup) {  // the first change of the object created the journal
      const auto created = std::find(log.begin(), log.end(), std::string("sync ."));
      EXPECT_LT(created - log.begin(), last_journal.base() - log.begin());
    }
    const auto last_book = std::find_if(log.rbegin(), log.rend(), [](const std::string& e) {
      return e == "write f" || e == "cut f";
    });
    EXPECT_NE(std::find(log.rbegin(), last_book, std::string("sync f")), last_book);
  }
}

// A new book's header is synced under its temporary name before the book
// takes its name, and the folder is synced after that.
TEST_F(Robust, NewBookIsSyncedBeforeItTakesItsNameAndItsFolderAfter) {
  faults.logging = true;
  BDatos db;
  BDatosOpciones o;
  ASSERT_EQ(db.AbrirReg("f", 4, o), 0);
  faults.logging = false;
  const std::vector<std::string>& log = faults.log;
  std::string text;
  for (const std::string& e : log) text += e + "; ";
  SCOPED_TRACE(text);
  auto at = [&](const std::string& e) {
    return std::find(log.begin(), log.end(), e) - log.begin();
  };
  const auto n = std::ssize(log);
  ASSERT_LT(at("write f.new"), n);
  EXPECT_LT(at("write f.new"), at("sync f.new"));
  ASSERT_LT(at("link f.new f"), n);
  EXPECT_LT(at("sync f.new"), at("link f.new f"));
  EXPECT_LT(at("link f.new f"), at("sync ."));
  EXPECT_LT(at("sync ."), n);
  db.CerrarReg();
  EXPECT_EQ(ReadFile("f"), HeaderBytes(0, 0, 4));
}

// A journal left by a book of that name that is gone is removed, and the
// folder synced, before the new book takes the name: a power cut must not
// leave the new book beside the old journal, which would be replayed into it.
TEST_F(Robust, OldJournalIsGoneFromTheDiskBeforeANewBookTakesItsName) {
  WriteFile("f.jrn", Text("a journal of another book"));
  faults.logging = true;
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, BDatosOpciones{}), 0);
  faults.logging = false;
  const std::vector<std::string>& log = faults.log;
  std::string text;
  for (const std::string& e : log) text += e + "; ";
  SCOPED_TRACE(text);
  const auto quitado = std::find(log.begin(), log.end(), std::string("unlink f.jrn"));
  const auto nombrado = std::find(log.begin(), log.end(), std::string("link f.new f"));
  ASSERT_NE(quitado, log.end());
  ASSERT_NE(nombrado, log.end());
  EXPECT_NE(std::find(quitado, nombrado, std::string("sync .")), nombrado);
  EXPECT_FALSE(std::filesystem::exists("f.jrn"));
}

// take_name: the name, then the folder synced; a failed sync gives the
// file its old name back and is reported.
TEST_F(Robust, DurableRenameSyncsTheFolderAfterTheNewName) {
  WriteFile("a", Text("uno"));
  faults.logging = true;
  ASSERT_EQ(dos::take_name("a", "b"), 0);
  faults.logging = false;
  EXPECT_EQ(faults.log, (std::vector<std::string>{"rename a b", "sync ."}));
  EXPECT_EQ(ReadFile("b"), Text("uno"));
  EXPECT_FALSE(std::filesystem::exists("a"));
}

TEST_F(Robust, DurableRenameWhoseFolderSyncFailsKeepsTheOldName) {
  WriteFile("a", Text("uno"));
  faults.fail_sync = true;
  errno = 0;
  EXPECT_EQ(dos::take_name("a", "b"), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(ReadFile("a"), Text("uno"));
  EXPECT_FALSE(std::filesystem::exists("b"));
}

TEST_F(Robust, DurableRenameOfAMissingFileFails) {
  faults.logging = true;
  errno = 0;
  EXPECT_EQ(dos::take_name("a", "b"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(faults.log, (std::vector<std::string>{"rename a b"}));
}

TEST_F(Robust, FailedSyncOfAChangeIsReportedAndUndone) {
  for (const Operation& op : Operations()) {
    if (std::string(op.name) == "LeeReg") continue;
    SCOPED_TRACE(op.name);
    WriteFile("f", Sample());
    BDatos db;
    ASSERT_EQ(db.AbrirReg("f", 4, OpcionesDe(op, /*synced=*/true)), 0);
    if (op.setup) {
      ASSERT_EQ(op.setup(db), 0);
    }
    const Bytes before = ReadFile("f");
    faults.fail_sync = true;
    EXPECT_EQ(op.run(db), 1);
    EXPECT_EQ(db.lError, 4);
    faults.fail_sync = false;
    db.CerrarReg();
    EXPECT_EQ(ReadFile("f"), before);
  }
}

// ---------------------------------------------------- one owner per book

TEST_F(Robust, SecondObjectOnTheSameFileIsRefused) {
  WriteFile("Socios.025", Sample());
  BDatos first, second;
  ASSERT_EQ(first.AbrirReg("Socios.025", 4, Opciones()), 0);
  for (const char* name : {"Socios.025", "socios.025", "SOCIOS.025"}) {
    EXPECT_EQ(second.AbrirReg(name, 4, Opciones()), 1) << name;
    EXPECT_EQ(second.lError, 1);
    EXPECT_STREQ(second.cError, "Imposible inicializar base de datos");
    EXPECT_TRUE(second.AbiertoEnOtro()) << name;
  }
  EXPECT_EQ(ReadFile("Socios.025"), Sample());
  EXPECT_EQ(first.InsReg("XXXX", 3, 1), 0);  // the owner carries on
  first.CerrarReg();
  ASSERT_EQ(second.AbrirReg("socios.025", 4, Opciones()), 0);
  EXPECT_EQ(second.Registros(), 4);
}

TEST_F(Robust, FileHeldByAnotherProcessIsRefused) {
  WriteFile("f", Sample());
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  if (pid == 0) {
    BDatos db;
    char c = db.AbrirReg("f", 4, Opciones()) == 0 ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    if (read(done[0], &c, 1) != 1) _exit(1);  // holds the file until told
    db.CerrarReg();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  BDatos db;
  EXPECT_EQ(db.AbrirReg("f", 4, Opciones()), 1);
  EXPECT_EQ(db.lError, 1);
  EXPECT_TRUE(db.AbiertoEnOtro());
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status;
  waitpid(pid, &status, 0);
  EXPECT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  EXPECT_FALSE(db.AbiertoEnOtro());

  // And the other way round.
  EXPECT_EQ(InChild([] {
              BDatos other;
              return other.AbrirReg("f", 4, Opciones()) == 1 && other.lError == 1 &&
                             other.AbiertoEnOtro()
                         ? 0
                         : 1;
            }),
            0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// A book another creator is making: its "<book>.new" is locked.
TEST_F(Robust, BookBeingCreatedElsewhereIsInUse) {
  const int fd = open("nuevo.new", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  BDatos db;
  EXPECT_EQ(db.AbrirReg("nuevo", 4, Opciones()), 1);
  EXPECT_EQ(db.lError, 1);
  EXPECT_TRUE(db.AbiertoEnOtro());
  EXPECT_FALSE(std::filesystem::exists("nuevo"));
  close(fd);
  EXPECT_EQ(db.AbrirReg("nuevo", 4, Opciones()), 0);
  EXPECT_FALSE(db.AbiertoEnOtro());
}

struct Rechazo {
  const char* name;
  std::function<void()> prepara;
  const char* fichero;
  int32_t tamano;
  int error;
};
void PrintTo(const Rechazo& r, std::ostream* os) { *os << r.name; }

class NotInUse : public Robust, public ::testing::WithParamInterface<Rechazo> {};

// Every other refusal keeps its error and is not taken for a book in use,
// even right after one that was.
TEST_P(NotInUse, OtherRefusalsAreNotABookInUse) {
  const Rechazo& r = GetParam();
  WriteFile("retenido", Sample());
  BDatos dueno, db;
  ASSERT_EQ(dueno.AbrirReg("retenido", 4, Opciones()), 0);
  ASSERT_EQ(db.AbrirReg("retenido", 4, Opciones()), 1);
  ASSERT_TRUE(db.AbiertoEnOtro());
  r.prepara();
  EXPECT_EQ(db.AbrirReg(r.fichero, r.tamano, Opciones()), 1);
  EXPECT_EQ(db.lError, r.error);
  EXPECT_FALSE(db.AbiertoEnOtro());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotInUse,
    ::testing::Values(
        Rechazo{"a_folder", [] { std::filesystem::create_directory("carpeta"); }, "carpeta", 4, 1},
        Rechazo{"no_name", [] {}, nullptr, 4, 1},
        Rechazo{"size_out_of_range", [] {}, "otro", 70000, 1},
        Rechazo{"another_record_size", [] { WriteFile("f", Sample()); }, "f", 8, 3},
        Rechazo{"shorter_than_a_header", [] { WriteFile("f", Hex("01 02 03")); }, "f", 4, 3},
        Rechazo{"failed_open", [] { faults.open_errno = EIO; }, "retenido", 4, 1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ------------------------------------------------------- damaged files

enum Op { kRead, kWrite, kInsert, kDelete, kCompact, kSort };

struct Step {
  Op op;
  int32_t pos;
  int result;
  int error;
  bool untouched = true;  // the file keeps its bytes
};

struct Damage {
  const char* name;
  Bytes file;
  std::vector<Step> steps;
};
void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

class Damaged : public Robust, public ::testing::WithParamInterface<Damage> {};

TEST_P(Damaged, RefusedWithoutWritingOutsideTheSlots) {
  const Damage& d = GetParam();
  WriteFile("f", d.file);
  BDatos db;
  ASSERT_EQ(db.AbrirReg("f", 4, Opciones()), 0);
  for (const Step& s : d.steps) {
    SCOPED_TRACE("op " + std::to_string(s.op) + " at " + std::to_string(s.pos));
    db.lError = 0;
    char r[4] = {'X', 'X', 'X', 'X'};
    int result = -1;
    switch (s.op) {
      case kRead:
        result = db.LeeReg(r, s.pos);
        break;
      case kWrite:
        result = db.EscribeReg(r, s.pos);
        break;
      case kInsert:
        result = db.InsReg(r, s.pos, 1);
        break;
      case kDelete:
        result = db.DelReg(s.pos);
        break;
      case kCompact:
        result = db.ShortReg();
        break;
      case kSort:
        result = db.SortReg(Compare4);
        break;
    }
    EXPECT_EQ(result, s.result);
    EXPECT_EQ(db.lError, s.error);
    Bytes now = ReadFile("f");
    EXPECT_LE(now.size(), d.file.size());
    if (s.untouched) {
      EXPECT_EQ(now, d.file);
    }
  }
}

const std::string kTwo = "20 00000000 41414141  20 01000000 42424242";

INSTANTIATE_TEST_SUITE_P(
    Cases, Damaged,
    ::testing::Values(
        Damage{"LiveCountAboveSlotCount",
               File4(3, 2, kTwo),
               {{kRead, 1, 0, 0},
                {kRead, 2, 1, 4},
                {kWrite, 2, 1, 4},
                {kInsert, 3, 1, 4},
                {kDelete, 0, 1, 4},
                {kCompact, 0, 0, 0},
                {kSort, 0, 1, 4}}},
        Damage{"CountsBeyondTheFile",
               File4(5, 5, kTwo),
               {{kRead, 1, 0, 0},
                {kRead, 3, 1, 4},
                {kWrite, 4, 1, 4},
                {kInsert, 5, 1, 4},
                {kDelete, 4, 1, 4},
                {kCompact, 0, 0, 0},
                {kSort, 0, 1, 4}}},
        Damage{"NegativeArea",
               File4(2, 2, "20 00000000 41414141  20 ffffffff 42424242"),
               {{kRead, 1, 1, 4}, {kWrite, 1, 1, 4}, {kRead, 0, 0, 0}, {kSort, 0, 1, 4}}},
        Damage{"AreaBeyondTheSlots",
               File4(2, 2, "20 00000000 41414141  20 e8030000 42424242"),
               {{kRead, 1, 1, 4}, {kWrite, 1, 1, 4}, {kSort, 0, 1, 4}}},
        Damage{"AreaAtTheLargestPosition",
               File4(2, 2, "20 00000000 41414141  20 ffffff7f 42424242"),
               {{kRead, 1, 1, 4}, {kWrite, 1, 1, 4}}},
        Damage{"LastSlotCutShort",
               File4(2, 2, "20 00000000 41414141  20 01000000 4242"),
               {{kRead, 0, 0, 0},
                {kRead, 1, 1, 4},
                {kWrite, 1, 1, 4},
                {kInsert, 2, 1, 4},
                {kDelete, 0, 1, 4},
                {kCompact, 0, 0, 0},
                {kSort, 0, 1, 4}}},
        Damage{"FreeEntryNamesNoArea",
               File4(1, 2, "20 00000000 41414141  2a 07000000 42424242"),
               {{kInsert, 1, 1, 4}, {kCompact, 0, 1, 4}, {kRead, 0, 0, 0}}},
        Damage{"NegativeCounts",
               File4(-1, -5, kTwo),
               {{kRead, 0, 1, 4},
                {kWrite, 0, 1, 4},
                {kInsert, 0, 1, 4},
                {kDelete, 0, 1, 4},
                {kCompact, 0, 0, 0},
                {kSort, 0, 1, 4}}},
        Damage{"NegativeLiveCount",
               File4(-3, 2, kTwo),
               {{kInsert, 0, 1, 4}, {kCompact, 0, 1, 4}, {kSort, 0, 1, 4}}},
        Damage{"IndexNotAPermutation",
               File4(1, 3, "20 00000000 41414141  2a 00000000 42424242  2a 02000000 43434343"),
               {{kCompact, 0, 1, 4}, {kRead, 0, 0, 0}}},
        Damage{"HugeSlotCount",
               File4(0, INT32_MAX, ""),
               {{kCompact, 0, 1, 4}, {kInsert, 0, 1, 4}, {kRead, 0, 1, 4}}},
        Damage{"LiveEntryMarkedFree",
               File4(2, 2, "20 00000000 41414141  2a 01000000 42424242"),
               {{kRead, 1, 1, 4}, {kWrite, 1, 1, 4}, {kSort, 0, 1, 4}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Robust, HeaderCutShortIsRefused) {
  for (size_t len : {size_t{0}, size_t{100}, size_t{244}}) {
    Bytes f = HeaderBytes(0, 0, 4);
    f.resize(len);
    WriteFile("f", f);
    BDatos db;
    EXPECT_EQ(db.AbrirReg("f", 4, Opciones()), 1) << len;
    EXPECT_EQ(db.lError, 3) << len;
    EXPECT_EQ(ReadFile("f"), f) << len;
  }
}

TEST_F(Robust, RecordSizeOutsideSixteenBitsIsRefused) {
  BDatos db;
  for (int32_t size : {-1, 65536, INT32_MIN}) {
    EXPECT_EQ(db.AbrirReg("f", size, Opciones()), 1) << size;
    EXPECT_EQ(db.lError, 1);
  }
  EXPECT_FALSE(std::filesystem::exists("f"));
}

}  // namespace
