// A file written whole through the file layer (dos::write_whole): the order
// of its steps, each step failing, the temporary's name and lock, the new
// file's permissions and a name it must not take over.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/archivo.h"
#include "fallos_archivo.h"
#include "support.h"

using namespace testing_support;
namespace fs = std::filesystem;
using dos::Step;

namespace {

using Bytes = std::vector<uint8_t>;

// The characters alone, without a closing NUL, as they stand in a file.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Names in the current folder, which is the test's own. Comparing the whole set shows a leftover
// temporary whatever its name.
std::set<std::string> Ficheros() {
  std::set<std::string> s;
  for (const auto& e : fs::directory_iterator(".")) s.insert(e.path().filename().string());
  return s;
}

class WholeWrite : public InTempDir {
 protected:
  // A test that stops at an ASSERT may leave its hooks installed; restoring them here keeps them
  // out of the next test and out of the base class's clean-up.
  void TearDown() override {
    dos::calls = dos::kSystemCalls;
    InTempDir::TearDown();
  }
};

// The calls that change a file or a folder, as "open NAME", "write NAME",
// "sync NAME" (".", the folder), "rename FROM TO".
std::vector<std::string> g_log;
// Finds the name through the descriptor's link in /proc, which is specific to Linux. The link
// gives the name at the time of the call, so a write or sync before the rename shows the
// temporary's name.
std::string Nombre(int fd) {
  if (fallos_archivo::EsCarpeta(fd)) return ".";
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).filename().string();
}
int AbreAnotado(const char* p, int f, mode_t m) {
  const int fd = dos::kSystemCalls.open(p, f, m);
  // Opening the folder is only preparation for syncing it, so it is left out of the log.
  if (!(f & O_DIRECTORY)) g_log.push_back(std::string("open ") + p);
  return fd;
}
ssize_t EscribeAnotado(int fd, const void* b, size_t n, off_t off) {
  g_log.push_back("write " + Nombre(fd));
  return dos::kSystemCalls.pwrite(fd, b, n, off);
}
int SyncAnotado(int fd) {
  g_log.push_back("sync " + Nombre(fd));
  return dos::kSystemCalls.fsync(fd);
}
int RenombraAnotado(const char* a, const char* b) {
  g_log.push_back(std::string("rename ") + a + " " + b);
  return dos::kSystemCalls.rename(a, b);
}

// The order protects the old content. The new bytes are synced before they take the name, so a
// power cut cannot leave "f" naming a half-written file, and the folder is synced last so that the
// rename itself lasts.
TEST_F(WholeWrite, WritesUnderATemporarySyncsItTakesTheNameThenSyncsTheFolder) {
  WriteFile("f", Text("viejo"));
  g_log.clear();
  dos::calls.open = AbreAnotado;
  dos::calls.pwrite = EscribeAnotado;
  dos::calls.fsync = SyncAnotado;
  dos::calls.rename = RenombraAnotado;
  const dos::Written w = dos::write_whole("f", "nuevo");
  dos::calls = dos::kSystemCalls;
  ASSERT_TRUE(w) << w.error;
  const std::string& t = w.temporary;
  EXPECT_EQ(t.rfind("f.", 0), 0u) << t;
  // "f." and six drawn characters.
  EXPECT_EQ(t.size(), 8u) << t;
  EXPECT_EQ(t.find('X'), std::string::npos) << t;
  // The five bytes go out in one write; a second one would add a line to the log and fail here.
  EXPECT_EQ(g_log, (std::vector<std::string>{"open " + t, "write " + t, "sync " + t,
                                             "rename " + t + " f", "sync ."}));
  EXPECT_EQ(ReadFile("f"), Text("nuevo"));
  EXPECT_EQ(Ficheros(), std::set<std::string>{"f"});
}

// One failing step. The two error numbers differ only where the call gives no reason of its own.
struct FalloCase {
  const char* name;
  Step paso;
  int error;     // what the call reports
  int esperado;  // what write_whole reports
};
void PrintTo(const FalloCase& c, std::ostream* os) { *os << c.name; }

class PasoFallido : public WholeWrite, public ::testing::WithParamInterface<FalloCase> {};

// Runs once with no file and once over an earlier one. The first round must leave the folder
// empty, which is also the clean start the second round needs.
TEST_P(PasoFallido, IsReportedAndLeavesTheOldFileAndNoTemporary) {
  const FalloCase& c = GetParam();
  for (bool previo : {false, true}) {
    SCOPED_TRACE(previo ? "an earlier file" : "no file");
    if (previo) WriteFile("f", Text("viejo"));
    // Installed anew in each round, because the reset after write_whole removes it.
    fallos_archivo::Falla(c.paso, c.error);
    const dos::Written w = dos::write_whole("f", std::string(10000, 'n'));
    dos::calls = dos::kSystemCalls;
    EXPECT_EQ(w.failed, c.paso);
    EXPECT_EQ(w.error, c.esperado);
    if (previo) {
      EXPECT_EQ(ReadFile("f"), Text("viejo"));
      EXPECT_EQ(Ficheros(), std::set<std::string>{"f"});
    } else {
      EXPECT_TRUE(Ficheros().empty());
    }
  }
}

// In "nothing_taken" the write accepts no bytes and sets no error; write_whole reports that as
// ENOSPC. The folder sync is not among these cases, because by then the new file already has the
// name, and it is tested separately.
INSTANTIATE_TEST_SUITE_P(Steps, PasoFallido,
                         ::testing::Values(FalloCase{"create", Step::kCreate, EACCES, EACCES},
                                           FalloCase{"write", Step::kWrite, EIO, EIO},
                                           FalloCase{"nothing_taken", Step::kWrite, 0, ENOSPC},
                                           FalloCase{"sync", Step::kSync, EIO, EIO},
                                           FalloCase{"rename", Step::kName, EXDEV, EXDEV}));

TEST_F(WholeWrite, WriterThatGivesUpLeavesTheOldFileAndNoError) {
  WriteFile("f", Text("viejo"));
  const dos::Written w =
      dos::write_whole("f", [](dos::Appender& out) { return out.put("a medias") && false; });
  EXPECT_EQ(w.failed, Step::kWrite);
  EXPECT_EQ(w.error, 0);
  EXPECT_EQ(ReadFile("f"), Text("viejo"));
  EXPECT_EQ(Ficheros(), std::set<std::string>{"f"});
}

// The sizes add up to 4 + 70000 + 5 = 70009, and size() must already count all three pieces while
// the writer is still running. The middle piece is longer than 64 KiB, so long pieces are covered
// as well.
TEST_F(WholeWrite, PiecesFollowOneAnother) {
  const dos::Written w = dos::write_whole("f", [](dos::Appender& out) {
    return out.put("uno ") && out.put(std::string(70000, 'x')) && out.put(" tres") &&
           out.size() == 70009;
  });
  ASSERT_TRUE(w);
  EXPECT_EQ(ReadFile("f"), Text("uno " + std::string(70000, 'x') + " tres"));
}

// The name is taken: only a power cut may yet undo it.
TEST_F(WholeWrite, FolderThatCannotBeSyncedIsReportedWithTheNewFileInPlace) {
  WriteFile("f", Text("viejo"));
  fallos_archivo::Falla(Step::kSyncDir, EIO);
  const dos::Written w = dos::write_whole("f", "nuevo");
  dos::calls = dos::kSystemCalls;
  // The result counts as failed although "f" already holds the new text, so a caller must look at
  // the step before assuming that the old file is still there.
  EXPECT_EQ(w.failed, Step::kSyncDir);
  EXPECT_EQ(w.error, EIO);
  EXPECT_EQ(ReadFile("f"), Text("nuevo"));
  EXPECT_EQ(Ficheros(), std::set<std::string>{"f"});
}

// A pattern's name is drawn again while a file has it.
int g_ocupados = 0;
std::vector<std::string> g_probados;
int AbreOcupado(const char* p, int f, mode_t m) {
  // Only creating opens count, so opening the folder for its sync is neither refused nor recorded.
  if (f & O_CREAT) {
    g_probados.push_back(p);
    if (g_ocupados-- > 0) {
      errno = EEXIST;
      return -1;
    }
  }
  return dos::kSystemCalls.open(p, f, m);
}

// Two names are refused and the third is accepted, hence three attempts. They must all differ,
// since trying the same name again would meet the same file.
TEST_F(WholeWrite, TemporaryNameTakenByAnotherFileIsDrawnAgain) {
  g_ocupados = 2;
  g_probados.clear();
  dos::calls.open = AbreOcupado;
  dos::WholeFile como;
  como.temporary = "f.tmp-XXXXXX";
  const dos::Written w = dos::write_whole("f", "nuevo", como);
  dos::calls = dos::kSystemCalls;
  ASSERT_TRUE(w);
  ASSERT_EQ(g_probados.size(), 3u);
  EXPECT_EQ(std::set<std::string>(g_probados.begin(), g_probados.end()).size(), 3u);
  for (const std::string& p : g_probados) {
    EXPECT_EQ(p.rfind("f.tmp-", 0), 0u) << p;
    // Six characters of "f.tmp-" and six drawn ones.
    EXPECT_EQ(p.size(), 12u) << p;
    EXPECT_EQ(p.find("XXXXXX"), std::string::npos) << p;
  }
  EXPECT_EQ(w.temporary, g_probados.back());
  EXPECT_EQ(Ficheros(), std::set<std::string>{"f"});
}

// A temporary name without the X pattern is used as it stands. The leftover is longer than
// "nuevo", so if it were not emptied first its tail would show up in "f".
TEST_F(WholeWrite, CallersTemporaryLeftByAnEndedWriterIsReplaced) {
  WriteFile("f.mio", Text("resto de otro intento, largo"));
  dos::WholeFile como;
  como.temporary = "f.mio";
  ASSERT_TRUE(dos::write_whole("f", "nuevo", como));
  EXPECT_EQ(ReadFile("f"), Text("nuevo"));
  EXPECT_EQ(Ficheros(), std::set<std::string>{"f"});
}

TEST_F(WholeWrite, LockedTemporaryIsTakenOverEmptyOrRefusedWhileAnotherHoldsIt) {
  WriteFile("f", Text("viejo"));
  WriteFile("f.new", Text("resto de otro intento, largo"));
  dos::WholeFile como;
  como.temporary = "f.new";
  como.locked = true;
  {
    // Another writer: an open file of its own holding the lock.
    dos::Descriptor otro(::open("f.new", O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(otro.valid());
    ASSERT_EQ(::flock(otro.get(), LOCK_EX | LOCK_NB), 0);
    const dos::Written w = dos::write_whole("f", "nuevo", como);
    EXPECT_EQ(w.failed, Step::kCreate);
    EXPECT_EQ(w.error, EWOULDBLOCK);
    // The lock has to be won before the file is emptied; the other order would destroy the text of
    // the writer that holds it.
    EXPECT_EQ(ReadFile("f.new"), Text("resto de otro intento, largo"));  // its, untouched
    EXPECT_EQ(ReadFile("f"), Text("viejo"));
  }
  // The block's end closed the other descriptor and so released its lock. Now the same leftover
  // file is taken over and emptied.
  ASSERT_TRUE(dos::write_whole("f", "nuevo", como));
  EXPECT_EQ(ReadFile("f"), Text("nuevo"));
  EXPECT_EQ(Ficheros(), std::set<std::string>{"f"});
}

TEST_F(WholeWrite, NewFileHasTheUmasksModeOrWithKeepModeTheReplacedFilesMode) {
  // The umask belongs to the whole process: it is fixed here so that the modes can be foretold,
  // and put back at the end.
  const mode_t mascara = ::umask(022);
  WriteFile("f", Text("viejo"));
  ASSERT_EQ(::chmod("f", 0600), 0);
  struct stat st;
  ASSERT_TRUE(dos::write_whole("f", "nuevo"));
  ASSERT_EQ(::stat("f", &st), 0);
  // 0666 without the bits of 022 is 0644; the old file's 0600 is not carried over. The mask 07777
  // removes the file type from st_mode.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // Different from 0644, so that a kept mode can be told from a default one.
  ASSERT_EQ(::chmod("f", 0640), 0);
  dos::WholeFile guarda;
  guarda.keep_mode = true;
  ASSERT_TRUE(dos::write_whole("f", "otro", guarda));
  ASSERT_EQ(::stat("f", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_TRUE(dos::write_whole("g", "nuevo", guarda));  // nothing to keep
  ASSERT_EQ(::stat("g", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ::umask(mascara);
}

// The first write finds the name free. The second is refused only at the naming step, after its
// text has gone into a temporary, which must then be removed.
TEST_F(WholeWrite, WithoutReplacingAFileUnderTheNameIsKept) {
  dos::WholeFile sin_reemplazar;
  sin_reemplazar.replace = false;
  ASSERT_TRUE(dos::write_whole("f", "nuevo", sin_reemplazar));
  EXPECT_EQ(ReadFile("f"), Text("nuevo"));
  const dos::Written w = dos::write_whole("f", "otro", sin_reemplazar);
  EXPECT_EQ(w.failed, Step::kName);
  EXPECT_EQ(w.error, EEXIST);
  EXPECT_EQ(ReadFile("f"), Text("nuevo"));
  EXPECT_EQ(Ficheros(), std::set<std::string>{"f"});
}

}  // namespace
