// The working-year dialog at start-up and the year roll-over.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "ano.h"
#include "bdatos/bdatos.h"
#include "dos/archivo.h"
#include "kit/caja.h"
#include "kit/raton.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "support.h"

using namespace testing_support;
namespace script = pc::script;

namespace {

// Builds a member whose purchases are recognisable by position: purchase i holds i + 1, 3 and 1000
// * (i + 1). The first value is one byte, so compras must stay at or below 255, and within the
// length of CSocios.
INFO_SOCIOS Socio(int n, const char* apellido, int compras) {
  INFO_SOCIOS s;
  // Clears padding and unused purchases too, because the roll-over test compares whole records
  // with memcmp.
  std::memset(&s, 0, sizeof s);
  s.NSocio = n;
  std::strcpy(s.Nombre.Bytes(), "Ana");
  std::strcpy(s.Apellido.Bytes(), apellido);
  std::strcpy(s.Direccion.Bytes(), "Calle Mayor");
  s.Num = static_cast<int16_t>(n);
  std::strcpy(s.Piso.Bytes(), "2B");
  s.NCompras = static_cast<int16_t>(compras);
  for (int i = 0; i < compras; ++i) s.CSocios[i] = ComprasSocios{uint8_t(i + 1), 3, 1000 * (i + 1)};
  return s;
}

// Appends the members in the order given, without sorting. A failed ASSERT leaves this function
// only; the calling test goes on.
void Escribe(const char* nombre, const std::vector<INFO_SOCIOS>& socios) {
  BDatos f;
  ASSERT_EQ(f.AbrirReg(nombre, sizeof(INFO_SOCIOS)), 0);
  for (const auto& s : socios) ASSERT_EQ(f.InsReg(&s, f.Registros(), 1), 0);
  f.CerrarReg();
}

// Reads positions upwards until LeeReg refuses one, which is how the end of the live records
// shows. AbrirReg creates a file that is not there, so a test that cares whether the file exists
// must check that before calling this.
std::vector<INFO_SOCIOS> Lee(const char* nombre) {
  BDatos f;
  std::vector<INFO_SOCIOS> out;
  // EXPECT, since ASSERT can only be used in a function returning void.
  EXPECT_EQ(f.AbrirReg(nombre, sizeof(INFO_SOCIOS)), 0);
  INFO_SOCIOS s;
  for (int32_t i = 0; f.LeeReg(&s, i) == 0; ++i) out.push_back(s);
  f.CerrarReg();
  return out;
}

// Runs the dialog with files limited to `bytes`: a write past it fails as on
// a full disk.
void PideAnoConDiscoLleno(rlim_t bytes) {
  // The default action of SIGXFSZ ends the process; once it is ignored, the write itself returns
  // an error. Both the signal setting and the limit hold for the whole process, and the hard limit
  // is lowered as well, so call this only inside EXPECT_EXIT, which runs it in a child.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit lim{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &lim);
  PideAnoActual();
}

class Ano : public InTempDir {
 protected:
  // Replaces the field's text "26" with `ano`, then Enter.
  void Teclea(const std::string& ano) {
    // Two backspaces, one for each digit of "26". The keys are queued, so this must be called
    // before the dialog runs.
    script::key(8);
    script::key(8);
    script::text(ano);
    script::key(13);
  }
};

TEST_F(Ano, BoxAndFieldStandWhereTheyBelong) {
  // No key is queued, so the dialog draws itself and Ended leaves it at its first wait, with the
  // screen still there to examine.
  EXPECT_THROW(PideAnoActual(), script::Ended);  // waits in the year field
  // find counts UTF-8 bytes, which equal cells only while the text before the match is plain
  // ASCII.
  EXPECT_EQ(Row(6, 22, 41).find("Transacción en curso"), 11u);
  EXPECT_EQ(Row(9, 41, 3), "·-·");
  EXPECT_EQ(Row(10, 30, 4), "Año:");
  EXPECT_EQ(Row(10, 40, 2), "26");
  // Bg and Fg take x first while Row takes y first: this is the cell that Row(10, 40, 2) starts
  // at.
  EXPECT_EQ(Bg(40, 10), 7);  // the input field: black on light grey
  EXPECT_EQ(Fg(40, 10), 0);
  Optar(3, nullptr);
}

TEST_F(Ano, YearWithItsFileAsksNothing) {
  Escribe("Socios.026", {Socio(1, "Abad", 1)});
  script::key(13);
  PideAnoActual();
  EXPECT_EQ(AnoActual, 26);
  // The single Enter was used and nothing else was waited for, so no second question came up.
  EXPECT_EQ(script::steps_left(), 0);
  EXPECT_EQ(Row(10, 30, 4), "    ");  // the box is gone
}

TEST_F(Ano, MixedCaseFileNameIsFound) {
  Escribe("SOCIOS.097", {Socio(1, "Abad", 1)});
  Teclea("97");
  PideAnoActual();
  EXPECT_EQ(AnoActual, 97);
  EXPECT_FALSE(std::filesystem::exists("socios.097"));
}

// The field holds "9" when Escape arrives. The "8" typed next is added to it, giving 98; had the
// field gone back to "26" or been emptied, another year would result.
TEST_F(Ano, EscapeReopensTheFieldWithTheTextTypedSoFar) {
  Escribe("Socios.098", {Socio(1, "Abad", 1)});
  script::key(8);
  script::key(8);
  script::key('9');
  script::key(27);
  script::key('8');
  script::key(13);
  PideAnoActual();
  EXPECT_EQ(AnoActual, 98);
}

// An empty text counts as year 0. Neither year 0 nor the year before it, 99, has a file here, so
// there is nothing to copy and the notice appears.
TEST_F(Ano, EmptyFieldGivesYearZeroAndNeitherFileShowsTheNotice) {
  Teclea("");
  script::key('G');  // closes the notice and stays for the menu
  PideAnoActual();
  EXPECT_EQ(AnoActual, 0);
  ASSERT_TRUE(pc::key_waiting());
  EXPECT_EQ(pc::getch(), 'G');
  EXPECT_FALSE(std::filesystem::exists("socios.000"));
}

TEST_F(Ano, NoticeShowsItsFourLines) {
  Teclea("50");
  // The notice waits for a key that never comes, which leaves it on the screen.
  EXPECT_THROW(PideAnoActual(), script::Ended);
  EXPECT_EQ(Row(6, 22, 41).find("ATENCION"), 17u);
  EXPECT_NE(Row(9, 22, 41).find("No existen datos para ese"), std::string::npos);
  EXPECT_NE(Row(10, 22, 41).find("año, se creará una nueva base"), std::string::npos);
  EXPECT_NE(Row(11, 22, 41).find("de datos, (a partir de cero)"), std::string::npos);
  Optar(3, nullptr);
}

// Year 26 has no file but year 25 has, so the dialog offers the roll-over; Alt+C declines it and
// must not leave a file behind.
TEST_F(Ano, CancelledRollOverLeavesTheNewYearEmpty) {
  Escribe("Socios.025", {Socio(1, "Abad", 2)});
  script::key(13);
  script::alt('C');
  PideAnoActual();
  EXPECT_FALSE(dos::file_exists("socios.026"));
}

TEST_F(Ano, RollOverCopiesEveryMemberWithPurchasesCleared) {
  std::vector<INFO_SOCIOS> viejos = {Socio(7, "Garcia", 3), Socio(2, "Abad", 1),
                                     Socio(9, "Zapata", 240)};
  Escribe("Socios.025", viejos);
  script::key(13);
  script::alt('A');
  PideAnoActual();
  // Checked before Lee, whose AbrirReg would create the missing file.
  ASSERT_TRUE(std::filesystem::exists("socios.026"));
  auto nuevos = Lee("socios.026");
  ASSERT_EQ(nuevos.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    INFO_SOCIOS esperado = viejos[i];
    // Only the purchases are blanked. NCompras keeps its old value, so Garcia still has 3 there
    // with every entry of CSocios at zero.
    for (auto& c : esperado.CSocios) c = ComprasSocios{0, 0, 0};
    EXPECT_EQ(std::memcmp(&nuevos[i], &esperado, sizeof esperado), 0) << i;
    EXPECT_EQ(nuevos[i].NCompras, viejos[i].NCompras);
  }
  auto bytes = ReadFile("socios.026");
  // Exactly the header and three slots, with no spare slot at the end.
  EXPECT_EQ(std::ssize(bytes), libro::PosSlot(sizeof(INFO_SOCIOS), 3));
  EXPECT_FALSE(std::filesystem::exists("socios.026.nuevo"));
  EXPECT_EQ(Lee("Socios.025").size(), 3u);  // the old year untouched
}

// The year before 0 is 99, not -1: the two-digit year wraps round.
TEST_F(Ano, YearZeroRollsOverFromYear99) {
  Escribe("Socios.099", {Socio(1, "Abad", 1)});
  Teclea("0");
  script::alt('A');
  PideAnoActual();
  EXPECT_EQ(AnoActual, 0);
  EXPECT_EQ(Lee("socios.000").size(), 1u);
}

TEST_F(Ano, FailedAppendEndsWithStatus2AndNoNewYear) {
  Escribe("Socios.025", {Socio(1, "A", 1), Socio(2, "B", 1), Socio(3, "C", 1)});
  script::key(13);
  script::alt('A');
  // Two whole slots fit under the limit and the third breaks off after 100 bytes, so the failure
  // comes midway through the copy. The child works in the same folder, which lets the checks below
  // see what it left.
  EXPECT_EXIT(PideAnoConDiscoLleno(libro::PosSlot(sizeof(INFO_SOCIOS), 2) + 100),
              ::testing::ExitedWithCode(2), "");
  EXPECT_FALSE(dos::file_exists("socios.026"));
  EXPECT_FALSE(std::filesystem::exists("socios.026.nuevo"));
}

}  // namespace

namespace {

TEST_F(Ano, RollOverOfTenThousandMembersTakesWellUnderASecond) {
  {
    BDatos f;
    BDatosOpciones sin_sincronizar;  // the set-up only: the roll-over runs as the program's
    // Left on, syncing would make ten thousand separate insertions slow; the closing brace then
    // destroys f, which closes the file before the dialog needs it.
    sin_sincronizar.sync_changes = false;
    ASSERT_EQ(f.AbrirReg("Socios.025", sizeof(INFO_SOCIOS), sin_sincronizar), 0);
    INFO_SOCIOS s = Socio(1, "Garcia", 12);
    for (int i = 0; i < 10000; ++i) {
      s.NSocio = i;
      ASSERT_EQ(f.InsReg(&s, f.Registros(), 1), 0);
    }
  }
  script::key(13);
  script::alt('A');
  auto t0 = std::chrono::steady_clock::now();
  PideAnoActual();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  RecordProperty("rollover_seconds", std::to_string(s));
  std::printf("roll-over of 10000 members: %.3f s\n", s);
  auto nuevos = Lee("socios.026");
  ASSERT_EQ(nuevos.size(), 10000u);
  EXPECT_EQ(nuevos[9999].NSocio, 9999);
  // Index 11 is the last of the twelve purchases each member was given.
  EXPECT_EQ(nuevos[9999].CSocios[11].Cantidad, 0);
  EXPECT_LT(s, 1.0);
}

// The names the roll-over gives and the folders it syncs, in order.
std::vector<std::string> g_nombres;
int RenombraAnotado(const char* de, const char* a) {
  g_nombres.push_back(std::string("rename ") + de + " " + a);
  return ::rename(de, a);
}
int SyncAnotado(int fd) {
  struct stat st;
  // Only folders are noted; syncs of ordinary files pass through unrecorded.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) g_nombres.push_back("sync folder");
  return ::fsync(fd);
}

TEST_F(Ano, NewYearTakesItsNameAndThenTheFolderIsSynced) {
  Escribe("Socios.025", {Socio(7, "Garcia", 3), Socio(2, "Abad", 1)});
  script::key(13);
  script::alt('A');
  // Cleared and hooked after Escribe, so that the set-up leaves no entries.
  g_nombres.clear();
  dos::calls.rename = RenombraAnotado;
  dos::calls.fsync = SyncAnotado;
  PideAnoActual();
  // Put back before the checks, since a failing ASSERT would return with the hooks still in place.
  dos::calls = dos::kSystemCalls;
  EXPECT_EQ(Lee("socios.026").size(), 2u);
  const std::vector<std::string> esperado = {"rename socios.026.nuevo socios.026", "sync folder"};
  ASSERT_GE(g_nombres.size(), 2u);
  // Only the last two entries count, as earlier steps may sync the folder too; the size check
  // above keeps end() - 2 within the vector.
  EXPECT_EQ(std::vector<std::string>(g_nombres.end() - 2, g_nombres.end()), esperado);
}

}  // namespace
