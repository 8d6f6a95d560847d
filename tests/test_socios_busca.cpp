// The members search, the ordering of the register and the monthly totals
// of a member, driven through the scripted back-end.
#include <cstring>
#include <string>
#include <vector>

#include "kit/caja.h"
#include "kit/config.h"
#include "libros/construye.h"
#include "libros/libros.h"
#include "socios.h"
#include "support.h"
#include "test_socios.h"

using namespace testing_support;
using namespace socios_test;
namespace script = pc::script;
namespace k = pc::key;

namespace {

// Extended codes of Alt with a letter. On the main screen Alt+B opens the search form, Alt+R the
// sort dialog, Alt+S the monthly totals, and Alt+C gives the focus to the purchases panel. Inside
// the search form Alt+A accepts and Alt+C cancels; in the sort dialog Alt+A chooses the address
// order instead.
constexpr int kAltA = 30, kAltB = 48, kAltC = 46, kAltR = 19, kAltS = 31;

// Only queues the key in the script. Nothing runs until the test calls GestionSocios, directly or
// through HastaFinDelGuion.
void Alt(int scan) { script::ext(scan); }

// ----------------------------------------------------------- matching

struct MatchCase {
  const char* name;
  INFO_SOCIOS registro;
  INFO_SOCIOS patron;
  // 1 for a match, 0 for none, compared exactly with the return value.
  int resultado;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of a dump of the
// bytes of both records.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class Coincide : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Coincide, OneCriterionDecides) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(Match_Socios(c.registro, c.patron), c.resultado);
}

// Records with a single text filled in, usable as member or as pattern. The number stays 0, which
// a pattern does not count as a criterion: otherwise the 0 in both records would decide these
// cases.
INFO_SOCIOS Apellido(const char* s) { return Socio(0, "", s); }
INFO_SOCIOS Nombre(const char* s) { return Socio(0, s); }
INFO_SOCIOS Direccion(const char* s) { return Socio(0, "", "", s); }

// The first filled criterion decides alone, in the order number, surname, first name. Member 7
// Garcia fails against 25 plus Gar although the surname fits, and Ana Lopez fails against Ana plus
// Gar. Numbers must be equal, while texts match as prefixes with ASCII case ignored. Bytes 0xA5
// and 0xA4, the capital and small eñe of the DOS code pages, stay different.
INSTANTIATE_TEST_SUITE_P(
    Cases, Coincide,
    ::testing::Values(
        MatchCase{"gar_matches_GARCIA", Apellido("GARCIA"), Apellido("gar"), 1},
        MatchCase{"gar_matches_Garrido", Apellido("Garrido"), Apellido("gar"), 1},
        MatchCase{"gar_not_G", Apellido("G"), Apellido("gar"), 0},
        MatchCase{"gar_not_Bogarde", Apellido("Bogarde"), Apellido("gar"), 0},
        MatchCase{"whole_surname", Apellido("Gar"), Apellido("GAR"), 1},
        MatchCase{"enye_not_ENYE",
                  Apellido("\xA5"
                           "O"),
                  Apellido("\xA4"), 0},
        MatchCase{"enye_matches_enye", Apellido("\xA4o"), Apellido("\xA4"), 1},
        MatchCase{"number_25", Socio(25, "Ana"), Socio(25), 1},
        MatchCase{"number_25_not_250", Socio(250), Socio(25), 0},
        MatchCase{"number_before_surname", Socio(7, "", "Garcia"), Socio(25, "", "Gar"), 0},
        MatchCase{"surname_before_first_name", Socio(0, "Ana", "Lopez"), Socio(0, "Ana", "Gar"), 0},
        MatchCase{"first_name_prefix", Nombre("Anabel"), Nombre("ana"), 1},
        MatchCase{"address_prefix", Direccion("Calle Mayor 3"), Direccion("CALLE M"), 1},
        MatchCase{"address_is_not_the_surname", Apellido("Calle"), Direccion("Calle"), 0},
        MatchCase{"empty_pattern_matches_nothing", Socio(0), Socio(0), 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The surname field is filled to its last byte, so no terminator stops the read and the comparison
// has to keep to the field's size. The pattern leaves its number at 0, so member number 1 plays no
// part.
TEST(CoincideSinNul, SurnameWithoutItsNulIsReadWithinItsField) {
  INFO_SOCIOS r = Socio(1);
  std::memset(r.Apellido.Bytes(), 'G', sizeof r.Apellido);
  EXPECT_EQ(Match_Socios(r, Apellido("gg")), 1);
}

// -------------------------------------------------------- the search form

// The register of the search tests.
std::vector<INFO_SOCIOS> Registro() {
  // Only records 3 and 4, numbers 25 and 250, begin with "gar": Bogarde holds it in the middle and
  // G is too short. A member with n purchases shows 99 + n as its last amount, so 104 on the panel
  // tells member 25 and 108 member 250.
  return {
      Socio(1, "Ana", "Lopez", "Calle Mayor", 0, "", Compras(2)),
      Socio(2, "Luis", "Bogarde", "", 0, "", Compras(3)),
      Socio(3, "Pepe", "G", "", 0, "", Compras(4)),
      Socio(25, "Juan", "GARCIA", "", 0, "", Compras(5)),
      Socio(250, "Eva", "Garrido", "", 0, "", Compras(9)),
      Socio(6, "Bea", "Zapata", "", 0, "", Compras(1)),
  };
}

// The form on the surname field with `texto` typed and accepted.
void BuscaApellido(const std::string& texto) {
  // The form opens on the number field, so two Tabs reach the surname. Typing starts the edit by
  // itself, Enter takes the text into the field, and Alt+A then starts the search. All of it is
  // only queued here.
  Alt(kAltB);
  script::key(k::kTab);
  script::key(k::kTab);
  script::text(texto);
  script::key(k::kEnter);
  Alt(kAltA);
}

// The script ends while the form is still open, so the rows read afterwards show the form itself.
// The highlight at column 35 of row 9 is the field cursor on the number.
TEST_F(Socios, SearchFormShowsItsFourFields) {
  Escribe(Registro());
  Alt(kAltB);
  HastaFinDelGuion();
  EXPECT_NE(Row(6).find("Comando: Buscar"), std::string::npos);
  EXPECT_EQ(Row(9, 25, 35), "Nº Socio:          0               ");
  EXPECT_EQ(Row(10, 25, 35), "Nombre:" + std::string(28, ' '));
  EXPECT_EQ(Row(11, 25, 35), "Apellido:" + std::string(26, ' '));
  EXPECT_EQ(Row(12, 25, 35), "Dirección:" + std::string(25, ' '));
  EXPECT_EQ(Row(15, 22, 9), " Aceptar ");
  EXPECT_EQ(Row(15, 51, 9), " Cancelar");
  EXPECT_EQ(ColumnaResaltada(9), 35);
  // Tests whose script runs out inside a dialog or message box end with this call; those that are
  // back on the main screen do not make it.
  Optar(3, nullptr);
}

struct FormCase {
  const char* name;
  // The sign picks the script call: a negative entry is negated and sent through script::ext, so
  // plain and extended keys can be mixed in one list.
  std::vector<int> teclas;  // > 0 plain, < 0 extended
  int fila;                 // the field cursor's screen row
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// Socios is not a parameterized fixture, so WithParamInterface adds GetParam to it while its
// folder and state reset are kept.
class FormMoves : public Socios, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormMoves, MoveTheFieldCursor) {
  const FormCase& c = GetParam();
  Escribe(Registro());
  Alt(kAltB);
  for (int t : c.teclas) t > 0 ? script::key(t) : script::ext(-t);
  HastaFinDelGuion();
  EXPECT_EQ(ColumnaResaltada(c.fila), 35);
  Optar(3, nullptr);
}

// The fields stand on rows 9 to 12, number first and address last. Four steps forward from row 9
// therefore wrap round to 9, and one step back from it lands on 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormMoves,
    ::testing::Values(
        FormCase{"tab", {k::kTab}, 10}, FormCase{"right", {-k::kRight}, 10},
        FormCase{"down", {-k::kDown}, 10},
        FormCase{"tab_on_the_last_goes_to_the_first", {k::kTab, k::kTab, k::kTab, k::kTab}, 9},
        FormCase{
            "down_on_the_last_goes_to_the_first", {-k::kDown, -k::kDown, -k::kDown, -k::kDown}, 9},
        FormCase{"shift_tab_on_the_first_goes_to_the_last", {-k::kShiftTab}, 12},
        FormCase{"left_on_the_first_goes_to_the_last", {-k::kLeft}, 12},
        FormCase{"up_on_the_first_goes_to_the_last", {-k::kUp}, 12},
        FormCase{"other_extended_keys_do_nothing", {-k::kPgDn, -k::kHome}, 9}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class FormEditKeys : public Socios, public ::testing::WithParamInterface<int> {};

// Tab first moves to the first name on row 10. Enter and Escape both open the editor there, seen
// by the block cursor and by the field taking the normal text colour as its background. The mask
// keeps the low three bits of that colour.
TEST_P(FormEditKeys, StartAnEditOfTheCurrentField) {
  Escribe(Registro());
  Alt(kAltB);
  script::key(k::kTab);
  script::key(GetParam());
  HastaFinDelGuion();  // in the field's editor
  EXPECT_EQ(pc::cursor_shape(), pc::Cursor::Block);
  EXPECT_EQ(Bg(35, 10), Config.TxtFgN & 7);
  EXPECT_NE(Row(6).find("Comando: Buscar"), std::string::npos);
  Optar(3, nullptr);
}

INSTANTIATE_TEST_SUITE_P(EnterAndEscape, FormEditKeys, ::testing::Values(k::kEnter, k::kEsc));

// The scan passes Bogarde and G and stops at record 3. The page then starts at the hit, with
// records 4 and 5 below it and blank rows after them, although earlier members could have filled
// the page. The panel starts on entry 4, amount 104, and has nothing under it.
TEST_F(Socios, SurnameSearchPutsTheHitOnThePagesFirstRow) {
  Escribe(Registro());
  BuscaApellido("gar");
  HastaFinDelGuion();
  EXPECT_EQ(NumeroEnFila(13), "0025");
  EXPECT_EQ(NumeroEnFila(14), "0250");
  EXPECT_EQ(NumeroEnFila(15), "0006");
  EXPECT_EQ(Row(16, 1, 8), "│      │");
  EXPECT_EQ(ColumnaResaltada(13), 2);
  EXPECT_EQ(SSocios.NSocio, 25);
  // The panel on the found member's last purchase.
  EXPECT_EQ(Row(3, 13, 11), "        104");
  EXPECT_EQ(Row(4, 1, 26), "│          │             │");
  // The form's box is gone.
  EXPECT_EQ(Row(9).find("Socio:"), std::string::npos);
}

// Delete scans from the record after the cursor, so the first repeat goes from 25 to 250 and the
// second finds only Zapata left and opens the message box.
TEST_F(Socios, RepeatForwardFindsTheNextHitThenNothing) {
  Escribe(Registro());
  BuscaApellido("gar");
  script::ext(k::kDel);  // " --&>"
  HastaFinDelGuion();
  EXPECT_EQ(NumeroEnFila(13), "0250");
  EXPECT_EQ(Row(3, 13, 11), "        108");
  // The script ended by an exception inside the screen, which leaves the members file open. It is
  // closed here before the screen is run again in the same test.
  BSocios.CerrarReg();

  BuscaApellido("gar");
  script::ext(k::kDel);
  script::ext(k::kDel);
  HastaFinDelGuion();  // in the message box
  EXPECT_NE(Row(9).find("No se encontró"), std::string::npos);
  EXPECT_NE(Row(10).find("ninguna coincidencia"), std::string::npos);
  EXPECT_NE(Row(6).find("Comando: Buscar"), std::string::npos);
  Optar(3, nullptr);
  BSocios.CerrarReg();

  // A click closes the message: cursor, page and panel as they were, and
  // the cursor member read back.
  BuscaApellido("gar");
  script::ext(k::kDel);
  script::ext(k::kDel);
  script::click(40, 20);
  HastaFinDelGuion();
  EXPECT_EQ(NumeroEnFila(13), "0250");
  EXPECT_EQ(ColumnaResaltada(13), 2);
  EXPECT_EQ(Row(3, 13, 11), "        108");
  EXPECT_EQ(SSocios.NSocio, 250);
}

// Insert starts one record above the cursor and reads on towards the end of the file. After the
// hit on record 3 it tries record 2, which fails, and then meets record 3 again.
TEST_F(Socios, RepeatBackRightAfterAHitFindsItAgain) {
  Escribe(Registro());
  BuscaApellido("gar");
  script::ext(k::kIns);  // " &<--": from member 3 (G), which does not match
  HastaFinDelGuion();
  EXPECT_EQ(NumeroEnFila(13), "0025");
  EXPECT_EQ(ColumnaResaltada(13), 2);
}

// The two buttons on row 5 must give the same results as the keys: the right one finds 250 as
// Delete does, the left one finds 25 again as Insert does.
TEST_F(Socios, RepeatButtonsAnswerToTheMouse) {
  Escribe(Registro());
  BuscaApellido("gar");
  script::click(75, 5);  // " --&>"
  HastaFinDelGuion();
  EXPECT_EQ(NumeroEnFila(13), "0250");
  BSocios.CerrarReg();

  BuscaApellido("gar");
  script::click(52, 5);  // " &<--"
  HastaFinDelGuion();
  EXPECT_EQ(NumeroEnFila(13), "0025");
}

struct BordeCase {
  const char* name;
  // Home or End. It runs after the search, so the pattern is set and a repeat would really have
  // something to look for.
  int lugar;  // extended key that places the cursor after the hit
  int tecla;  // the repeat
  int fila;   // the cursor's screen row
  int32_t socio;
};
void PrintTo(const BordeCase& c, std::ostream* os) { *os << c.name; }

class RepeatAtTheEnds : public Socios, public ::testing::WithParamInterface<BordeCase> {};

// After the hit on member 3 the cursor goes to the first or the last
// member. Any scan from there would change the page (a hit on member 3) or
// show the message (no member after the last matches).
TEST_P(RepeatAtTheEnds, ReturnsSilently) {
  // With six members the whole register fits on one page, so Home and End both put record 0 on row
  // 13. The last member, record 5, is then on row 18.
  const BordeCase& c = GetParam();
  Escribe(Registro());
  BuscaApellido("gar");
  script::ext(c.lugar);
  script::ext(c.tecla);
  HastaFinDelGuion();
  EXPECT_EQ(ColumnaResaltada(c.fila), 2);
  EXPECT_EQ(NumeroEnFila(13), "0001");
  EXPECT_EQ(SSocios.NSocio, c.socio);
  EXPECT_EQ(Row(9).find("No se encontr"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatAtTheEnds,
                         ::testing::Values(BordeCase{"back_on_member_0", k::kHome, k::kIns, 13, 1},
                                           BordeCase{"forward_on_the_last_member", k::kEnd, k::kDel,
                                                     18, 6}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The search is started with the panel's amount column selected. The new member's purchases must
// appear with that column still highlighted, and no cell of the members table may take the
// highlight.
TEST_F(Socios, HitWhileThePanelHasTheFocusKeepsTheFocus) {
  Escribe(Registro());
  Alt(kAltC);
  script::ext(k::kRight);  // the amount column
  BuscaApellido("gar");
  HastaFinDelGuion();
  EXPECT_EQ(NumeroEnFila(13), "0025");
  EXPECT_EQ(ColumnaResaltada(3), 13);
  EXPECT_EQ(ColumnaResaltada(13), 0);
  EXPECT_EQ(Row(3, 13, 11), "        104");
  BSocios.CerrarReg();

  // Up then moves in the panel, not in the members table.
  Alt(kAltC);
  BuscaApellido("gar");
  // The panel started on entry 4, the last one. After Up, rows 3 to 7 hold entries 0 to 4, so 100
  // is on top and the cursor is on 104 in row 7. The members page stays on 25, which shows that
  // the key went to the panel.
  script::ext(k::kUp);  // from panel row 0 on entry 4: the page before
  HastaFinDelGuion();
  EXPECT_EQ(Row(3, 13, 11), "        100");
  EXPECT_EQ(Row(7, 13, 11), "        104");
  EXPECT_EQ(ColumnaResaltada(7), 2);
  EXPECT_EQ(NumeroEnFila(13), "0025");
}

// The form opens on the number field, so no Tab is needed. Record 250 directly follows 25 and
// would be the next hit if numbers were matched by prefix as texts are.
TEST_F(Socios, NumberSearchFindsExactlyThatNumber) {
  Escribe(Registro());
  Alt(kAltB);
  script::text("25");
  script::key(k::kEnter);
  Alt(kAltA);
  HastaFinDelGuion();
  EXPECT_EQ(NumeroEnFila(13), "0025");
  BSocios.CerrarReg();

  Alt(kAltB);
  script::text("25");
  script::key(k::kEnter);
  Alt(kAltA);
  script::ext(k::kDel);
  HastaFinDelGuion();  // 250 is not 25
  EXPECT_NE(Row(9).find("No se encontró"), std::string::npos);
  Optar(3, nullptr);
}

// Accepting a second field empties the first, so the form holds one criterion at a time. The first
// run sees this on screen, where "lop" also appears capitalized and right-aligned in its twenty
// columns. The second run confirms that the surname alone decides: Lopez is found, not Ana.
TEST_F(Socios, FirstNameThenSurnameLeavesOnlyTheSurname) {
  std::vector<INFO_SOCIOS> v = {Socio(1, "Ana", "Zapata"), Socio(2, "Bea", "Lopez")};
  Escribe(v);
  Alt(kAltB);
  script::key(k::kTab);
  script::text("ana");
  script::key(k::kEnter);
  script::key(k::kTab);
  script::text("lop");
  script::key(k::kEnter);
  HastaFinDelGuion();  // in the form
  EXPECT_EQ(Row(10, 35, 15), std::string(15, ' '));
  EXPECT_EQ(Row(11, 35, 20), "                 Lop");
  Optar(3, nullptr);
  BSocios.CerrarReg();

  Alt(kAltB);
  script::key(k::kTab);
  script::text("ana");
  script::key(k::kEnter);
  script::key(k::kTab);
  script::text("lop");
  script::key(k::kEnter);
  Alt(kAltA);
  HastaFinDelGuion();
  EXPECT_EQ(NumeroEnFila(13), "0002");
}

// Escape drops the text being typed and leaves the other fields alone. Had "calle" been taken as
// the criterion, member 1 of Calle Mayor would head the page instead of 25.
TEST_F(Socios, EscapeInAFieldKeepsTheEarlierCriterion) {
  Escribe(Registro());
  Alt(kAltB);
  script::key(k::kTab);
  script::key(k::kTab);
  script::text("gar");
  script::key(k::kEnter);
  script::key(k::kTab);
  script::text("calle");
  script::key(k::kEsc);
  Alt(kAltA);
  HastaFinDelGuion();
  EXPECT_EQ(NumeroEnFila(13), "0025");
}

// The first run stores all 25 screen rows after a plain hit. The second adds a form that is filled
// and cancelled, and must end with the same rows, so neither the box nor the typed "zz" leaves a
// trace.
TEST_F(Socios, CancelledFormChangesNothingAndLeavesNoCriterion) {
  Escribe(Registro());
  BuscaApellido("gar");
  HastaFinDelGuion();
  std::vector<std::string> antes;
  for (int y = 1; y <= 25; ++y) antes.push_back(Row(y));
  BSocios.CerrarReg();

  BuscaApellido("gar");
  Alt(kAltB);
  script::key(k::kTab);
  script::text("zz");
  script::key(k::kEnter);
  Alt(kAltC);  // " &Cancelar"
  HastaFinDelGuion();
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(Row(y), antes[y - 1]) << "row " << y;
  EXPECT_EQ(SSocios.NSocio, 25);
  BSocios.CerrarReg();

  // The cancelled form emptied the pattern: a repeat finds nothing.
  BuscaApellido("gar");
  Alt(kAltB);
  Alt(kAltC);
  // With "gar" still in the pattern this key would find member 25 again, as a repeat back right
  // after a hit does. The message can only come from an empty pattern.
  script::ext(k::kIns);
  HastaFinDelGuion();
  EXPECT_NE(Row(9).find("No se encontró"), std::string::npos);
  Optar(3, nullptr);
}

// A pattern without criteria matches no member, so accepting the untouched form gives the message.
// The cursor is moved to record 1 beforehand so that the second run can tell a kept position, row
// 14 and number 2, from a reset to the first record.
TEST_F(Socios, EmptyFormFindsNothing) {
  Escribe(Registro());
  script::ext(k::kDown);
  Alt(kAltB);
  Alt(kAltA);
  HastaFinDelGuion();
  EXPECT_NE(Row(9).find("No se encontró"), std::string::npos);
  Optar(3, nullptr);
  BSocios.CerrarReg();

  script::ext(k::kDown);
  Alt(kAltB);
  Alt(kAltA);
  script::click(40, 20);
  HastaFinDelGuion();
  EXPECT_EQ(ColumnaResaltada(14), 2);
  EXPECT_EQ(SSocios.NSocio, 2);
}

// The message box does not consume the key that closes it. The same Escape goes on to the members
// table, where it opens the cell editor, hence the block cursor.
TEST_F(Socios, KeyThatClosesTheNoMatchBoxReachesTheScreen) {
  Escribe(Registro());
  Alt(kAltB);
  Alt(kAltA);
  script::key(k::kEsc);  // closes the box, then opens the cell editor
  HastaFinDelGuion();
  EXPECT_EQ(pc::cursor_shape(), pc::Cursor::Block);
  EXPECT_EQ(Row(9).find("No se encontr"), std::string::npos);
}

// The page is not filled up with earlier members: the last record stands on row 13 and the rows
// under it are blank.
TEST_F(Socios, HitOnTheLastMemberShowsItAlone) {
  Escribe(Registro());
  BuscaApellido("zap");
  HastaFinDelGuion();
  EXPECT_EQ(NumeroEnFila(13), "0006");
  EXPECT_EQ(Row(14),
            "│      │                                    │                         │   │    │");
  EXPECT_EQ(Row(3, 13, 11), "        100");
}

// A register past 32767 members: page starts and record positions are 32
// bits wide.
TEST_F(Socios, SearchAndEndBeyondRecord32767) {
  // Enough records for the hit and the last page to lie above 32767, the largest signed 16-bit
  // value, where a narrower index would go wrong.
  constexpr int32_t kMuchos = 32800;
  {
    // The inner block frees the file image before the screen runs. Numbers are the record index
    // modulo 10000 so that they fit the four-character cell: record 32789 shows as 2789. The one
    // Zapata is record 32797, third from the end.
    const std::vector<uint8_t> b = libro::Construye(kTam, kMuchos, 0, [](int32_t i, uint8_t* r) {
      const INFO_SOCIOS s =
          Socio(i % 10000, "", i == kMuchos - 3 ? "Zapata" : "Lopez", "", 0, "", Compras(1));
      std::memcpy(r, &s, sizeof s);
    });
    ASSERT_TRUE(libro::EscribeFichero(kNombre, b.data(), b.size()));
  }
  script::ext(k::kEnd);
  HastaFinDelGuion();
  // End fills the eleven rows 13 to 23 with the last records, 32789 to 32799.
  EXPECT_EQ(NumeroEnFila(13), "2789");  // record 32789
  EXPECT_EQ(NumeroEnFila(23), "2799");
  EXPECT_EQ(SSocios.NSocio, 2789);
  BSocios.CerrarReg();

  BuscaApellido("zap");
  script::ext(k::kDown);
  HastaFinDelGuion();
  EXPECT_EQ(NumeroEnFila(13), "2797");  // record 32797
  EXPECT_EQ(NumeroEnFila(14), "2798");
  EXPECT_EQ(NumeroEnFila(15), "2799");
  EXPECT_EQ(Row(16, 1, 8), "│      │");
  EXPECT_EQ(ColumnaResaltada(14), 2);
  EXPECT_EQ(SSocios.NSocio, 2798);
}

// ------------------------------------------------------ ordering

struct ComparaCase {
  const char* name;
  // Value given to OrdenaSocios: 1 compares by number, 2 by first name and then surname, 3 by
  // address.
  int orden;
  INFO_SOCIOS a, b;
  int signo;  // of the comparison of a with b
};
void PrintTo(const ComparaCase& c, std::ostream* os) { *os << c.name; }

class Compara : public ::testing::TestWithParam<ComparaCase> {};

// Each pair is compared both ways, and the swapped result must have the opposite sign. Only signs
// are checked, since the size of the result carries no meaning here.
TEST_P(Compara, GivesTheOrder) {
  const ComparaCase& c = GetParam();
  OrdenaSocios = c.orden;
  const int r = ComparaRegistrosSocios(&c.a, &c.b);
  EXPECT_EQ((r > 0) - (r < 0), c.signo);
  const int s = ComparaRegistrosSocios(&c.b, &c.a);
  EXPECT_EQ((s > 0) - (s < 0), -c.signo);
  // OrdenaSocios is global and this fixture does not reset the program's state, so the order is
  // put back by hand for the tests that follow.
  OrdenaSocios = 0;
}

// Number 3 comes before 20 although its text would not, and names do not break a tie of numbers.
// Texts ignore ASCII case. Byte 0x90 must sort after both Z and z, which needs bytes compared as
// unsigned values: as a signed char it would be negative and come first.
INSTANTIATE_TEST_SUITE_P(
    Cases, Compara,
    ::testing::Values(
        ComparaCase{"number", 1, Socio(3), Socio(20), -1},
        ComparaCase{"negative_number", 1, Socio(-5), Socio(2), -1},
        ComparaCase{"equal_numbers", 1, Socio(7, "B"), Socio(7, "A"), 0},
        ComparaCase{"first_name_first", 2, Socio(0, "ana", "Zapata"), Socio(0, "Bea", "Abad"), -1},
        ComparaCase{"same_first_name_surname_decides", 2, Socio(0, "ana", "Lopez"),
                    Socio(0, "ANA", "Abad"), 1},
        ComparaCase{"same_name_and_surname", 2, Socio(0, "ana", "lopez"), Socio(0, "ANA", "LOPEZ"),
                    0},
        ComparaCase{"accented_capital_after_Z", 2, Socio(0, "\x90mile"), Socio(0, "Zoe"), 1},
        ComparaCase{"accented_capital_after_z", 2, Socio(0, "\x90mile"), Socio(0, "zoe"), 1},
        ComparaCase{"prefix_first", 2, Socio(0, "Ana"), Socio(0, "Anabel"), -1},
        ComparaCase{"address_prefix_first", 3, Direccion("Calle Mayor"), Direccion("calle mayor 2"),
                    -1},
        ComparaCase{"address_ignores_number_and_floor", 3, Socio(0, "", "", "Mayor", 3, "1A"),
                    Socio(0, "", "", "MAYOR", 9, "2B"), 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Order 6 gives -1 whichever record comes first, so it cannot be a row of the table above, which
// expects the sign to turn when the pair is swapped.
TEST(CompareOrder6, AnswersMinusOneToEveryPair) {
  OrdenaSocios = 6;
  INFO_SOCIOS a = Socio(1), b = Socio(2);
  EXPECT_EQ(ComparaRegistrosSocios(&a, &b), -1);
  EXPECT_EQ(ComparaRegistrosSocios(&b, &a), -1);
  OrdenaSocios = 0;
}

// Read from the file on disk and not from the screen, so it shows the order that was really
// stored.
std::vector<int32_t> Numeros() {
  std::vector<int32_t> v;
  for (const INFO_SOCIOS& s : Lee()) v.push_back(s.NSocio);
  return v;
}

// The three orders give three different results, and none of them is the order written here. The
// purchase counts 2 to 5 also differ, so the panel's last amount tells which member it shows.
std::vector<INFO_SOCIOS> ParaOrdenar() {
  return {
      Socio(30, "Bea", "Abad", "calle mayor 2", 0, "", Compras(2)),
      Socio(10, "\x90mile", "Roux", "Avenida", 0, "", Compras(3)),
      Socio(20, "ana", "Zapata", "Calle Mayor", 0, "", Compras(4)),
      Socio(5, "Zoe", "Abad", "Plaza", 0, "", Compras(5)),
  };
}

struct OrdenCase {
  const char* name;
  std::vector<int> teclas;  // in the dialog; < 0 extended
  std::vector<int32_t> numeros;
  int orden;
};
void PrintTo(const OrdenCase& c, std::ostream* os) { *os << c.name; }

class OrdenSocios : public Socios, public ::testing::WithParamInterface<OrdenCase> {};

// The cursor is first moved to record 2 and to the second column, so the return to record 0 and
// column 0 is visible. The cancelling cases expect that return as well, with the file and the
// order unchanged.
TEST_P(OrdenSocios, SortsTheFileAndReturnsToTheFirstRecord) {
  const OrdenCase& c = GetParam();
  Escribe(ParaOrdenar());
  script::ext(k::kDown);
  script::ext(k::kDown);
  script::ext(k::kRight);
  Alt(kAltR);
  for (int t : c.teclas) t > 0 ? script::key(t) : script::ext(-t);
  HastaFinDelGuion();
  EXPECT_EQ(Numeros(), c.numeros);
  EXPECT_EQ(OrdenaSocios, c.orden);
  // Record 0, column 0, and the panel on its last purchase.
  EXPECT_EQ(ColumnaResaltada(13), 2);
  char num[8];
  std::snprintf(num, sizeof num, "%04d", c.numeros[0]);
  EXPECT_EQ(NumeroEnFila(13), num);
  EXPECT_EQ(SSocios.NSocio, c.numeros[0]);
  // The last of n purchases has amount 100 + (n - 1). Member 5, with five purchases, shows 104.
  EXPECT_EQ(Row(3, 13, 11), "        " + std::to_string(99 + SSocios.NCompras));
  EXPECT_EQ(Row(4, 1, 26), "│          │             │");
}

// By name the order is ana, Bea, Zoe and then the name beginning with byte 0x90: 20, 30, 5, 10. By
// address it is Avenida, Calle Mayor, calle mayor 2 and Plaza: 10, 20, 30, 5, the shorter of two
// equal beginnings coming first.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrdenSocios,
    ::testing::Values(OrdenCase{"number_by_digit", {'1'}, {5, 10, 20, 30}, 1},
                      OrdenCase{"n_is_number", {'n'}, {5, 10, 20, 30}, 1},
                      OrdenCase{"name_by_digit", {'2'}, {20, 30, 5, 10}, 2},
                      OrdenCase{"address_by_digit", {'3'}, {10, 20, 30, 5}, 3},
                      OrdenCase{"address_by_its_red_letter", {'d'}, {10, 20, 30, 5}, 3},
                      OrdenCase{"alt_a_is_address", {-kAltA}, {10, 20, 30, 5}, 3},
                      OrdenCase{"alt_c_cancels", {-kAltC}, {30, 10, 20, 5}, 0},
                      OrdenCase{"escape_cancels", {k::kEsc}, {30, 10, 20, 5}, 0},
                      OrdenCase{"c_cancels", {'c'}, {30, 10, 20, 5}, 0},
                      OrdenCase{
                          "other_keys_are_dropped", {'x', -k::kDown, '2'}, {20, 30, 5, 10}, 2}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Socios, MembersSortDialogShowsItsFourButtons) {
  Escribe(ParaOrdenar());
  Alt(kAltR);
  HastaFinDelGuion();
  EXPECT_NE(Row(6).find("Elija orden a seguir"), std::string::npos);
  EXPECT_EQ(Row(9, 32, 20), " Número de Socio    ");
  EXPECT_EQ(Row(11, 32, 20), " Nombre y Apellidos ");
  EXPECT_EQ(Row(13, 32, 20), " Dirección          ");
  EXPECT_EQ(Row(15, 32, 20), " Cancelar operacion ");
  Optar(3, nullptr);
}

// Alt+M leaves the screen, so GestionSocios returns normally and is called without expecting the
// end of the script. Whole records are compared, purchases included, and not just their order.
TEST_F(Socios, SortKeepsEveryMembersBytes) {
  std::vector<INFO_SOCIOS> v = ParaOrdenar();
  Escribe(v);
  Alt(kAltR);
  script::key('1');
  script::alt('M');
  GestionSocios();
  EXPECT_TRUE(FicheroEs({v[3], v[1], v[2], v[0]}));
}

// ------------------------------------------------------ monthly totals

// The box's six lines, as shown from column 22 to 62.
std::vector<std::string> Lineas() {
  // The frame stands on columns 21 and 63, so these 41 columns are the whole inside of the box.
  std::vector<std::string> v;
  for (int y = 9; y <= 14; ++y) v.push_back(Row(y, 22, 41));
  return v;
}
std::string Centrada(const std::string& s) {
  // Pads to 41 columns, with the odd space on the left: a line of 40 gets one space before it and
  // none after. The text must not be longer than 41, because the unsigned subtraction would wrap.
  const std::size_t izq = (42 - s.size()) / 2;
  return std::string(izq, ' ') + s + std::string(41 - izq - s.size(), ' ');
}

struct TotalesCase {
  const char* name;
  std::vector<Compra> compras;
  // Overrides the count that Socio derives from the list, so a record can hold entries beyond its
  // own count.
  int ncompras;  // 0: as many as the purchases
  std::vector<std::string> lineas;
};
void PrintTo(const TotalesCase& c, std::ostream* os) { *os << c.name; }

class Totales : public Socios, public ::testing::WithParamInterface<TotalesCase> {};

// With an empty list Socio still sets the count to 1, which leaves one zeroed entry of month 0.
// The totals have to skip it and show twelve zeros.
TEST_P(Totales, ShowTheTwelveMonths) {
  const TotalesCase& c = GetParam();
  INFO_SOCIOS s = Socio(1, "", "", "", 0, "", c.compras);
  if (c.ncompras) s.NCompras = static_cast<int16_t>(c.ncompras);
  Escribe({s});
  Alt(kAltS);
  HastaFinDelGuion();  // in the message box
  EXPECT_NE(Row(6).find("Ratreo concluido"), std::string::npos);
  std::vector<std::string> esperadas;
  for (const std::string& l : c.lineas) esperadas.push_back(Centrada(l));
  EXPECT_EQ(Lineas(), esperadas);
  // Checks the frame on all its rows: top on 5, divider on 7, bottom on 17 and plain sides
  // between. A sum too wide for its line would overwrite the right side.
  for (int y = 5; y <= 17; ++y) {
    EXPECT_EQ(Row(y, 21, 1), y == 5 ? "┌" : y == 7 ? "├" : y == 17 ? "└" : "│") << "row " << y;
    EXPECT_EQ(Row(y, 63, 1), y == 5 ? "┐" : y == 7 ? "┤" : y == 17 ? "┘" : "│") << "row " << y;
  }
  Optar(3, nullptr);
}

// Line i holds month i + 1 on the left and month i + 7 on the right, with full month names.
const std::vector<std::string> kCeros = {
    "Enero:           0 Julio:               0", "Febrero:         0 Agosto:              0",
    "Marzo:           0 Septiembre:          0", "Abril:           0 Octubre:             0",
    "Mayo:            0 Noviembre:           0", "Junio:           0 Diciembre:           0"};

// The layout for wide sums: shorter names leave more room for the figures. It applies to all six
// lines at once, even when a single month needs it.
const std::vector<std::string> kCortos = {
    "Ene:              0   Jul:              0", "Feb:              0   Ago:              0",
    "Mar:              0   Sep:              0", "Abr:              0   Oct:              0",
    "May:              0   Nov:              0", "Jun:              0   Dic:              0"};

// Takes the list by value, so the shared constant lines stay as they are and only the copy gets
// the changed line.
std::vector<std::string> Con(std::vector<std::string> v, int i, const std::string& l) {
  v[static_cast<std::size_t>(i)] = l;
  return v;
}

// Ten characters, 99.999.999, still fit the long lines. 240 purchases of 999999 give 239.999.760,
// eleven characters, and switch to the short ones. The sum is kept in 32 bits: INT32_MAX plus 1
// becomes -2.147.483.648. January adds 1000 and 250 into 1.250, and a count of 1 keeps the second
// June entry out.
INSTANTIATE_TEST_SUITE_P(
    Cases, Totales,
    ::testing::Values(TotalesCase{"blank_only_member", {}, 0, kCeros},
                      TotalesCase{"january_and_july",
                                  {{1, 1, 1000}, {3, 7, 40}, {20, 1, 250}},
                                  0,
                                  Con(kCeros, 0, "Enero:       1.250 Julio:              40")},
                      TotalesCase{"negative_month",
                                  {{1, 2, 100}, {2, 2, -150}},
                                  0,
                                  Con(kCeros, 1, "Febrero:       -50 Agosto:              0")},
                      TotalesCase{"months_0_and_13_are_skipped",
                                  {{1, 0, 5}, {1, 13, 7}, {1, 12, 9}},
                                  0,
                                  Con(kCeros, 5, "Junio:           0 Diciembre:           9")},
                      TotalesCase{"entries_past_the_count_are_not_counted",
                                  {{1, 6, 5}, {1, 6, 7}},
                                  1,
                                  Con(kCeros, 5, "Junio:           5 Diciembre:           0")},
                      TotalesCase{"ten_characters_keep_the_long_lines",
                                  {{1, 3, 99999999}},
                                  0,
                                  Con(kCeros, 2, "Marzo:  99.999.999 Septiembre:          0")},
                      TotalesCase{"a_wider_sum_switches_to_short_lines",
                                  std::vector<Compra>(240, {1, 3, 999999}), 0,
                                  Con(kCortos, 2, "Mar:    239.999.760   Sep:              0")},
                      TotalesCase{"the_widest_sums_fit",
                                  {{1, 4, INT32_MIN}, {1, 10, INT32_MAX}},
                                  0,
                                  Con(kCortos, 3, "Abr: -2.147.483.648   Oct:  2.147.483.647")},
                      TotalesCase{"sums_wrap_at_32_bits",
                                  {{1, 5, INT32_MAX}, {1, 5, 1}},
                                  0,
                                  Con(kCortos, 4, "May: -2.147.483.648   Nov:              0")}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Unlike the no-match message, this box consumes the key that closes it. A hidden cursor on
// leaving shows that the Escape opened no cell editor.
TEST_F(Socios, TotalsBoxClosesOnAKeyThatTheScreenNeverSees) {
  Escribe({Socio(1, "Ana", "", "", 0, "", {{1, 1, 5}})});
  Alt(kAltS);
  script::key(k::kEsc);  // would open the cell editor if it reached the screen
  script::alt('M');
  GestionSocios();
  EXPECT_EQ(pc::cursor_shape(), pc::Cursor::Hidden);
  EXPECT_EQ(Row(9).find("Enero"), std::string::npos);
  EXPECT_EQ(Row(13, 1, 8), "│ 0001 │");
}

TEST_F(Socios, TotalsBoxClosesOnAClick) {
  Escribe({Socio(1, "Ana", "", "", 0, "", {{1, 1, 5}})});
  Alt(kAltS);
  script::click(40, 20);
  HastaFinDelGuion();
  EXPECT_EQ(Row(9).find("Enero"), std::string::npos);
}

// The members have different January sums, 5 and 7, so the 7 proves that the totals follow the
// cursor and not the first record. The second run closes the box and finds the panel still
// highlighted on row 3, with member 2 still loaded.
TEST_F(Socios, TotalsAreOfTheCursorMemberAndKeepTheFocus) {
  Escribe({Socio(1, "", "", "", 0, "", {{1, 1, 5}}), Socio(2, "", "", "", 0, "", {{1, 1, 7}})});
  script::ext(k::kDown);
  Alt(kAltC);
  Alt(kAltS);
  HastaFinDelGuion();
  EXPECT_EQ(Lineas()[0], Centrada("Enero:           7 Julio:               0"));
  Optar(3, nullptr);
  BSocios.CerrarReg();

  script::ext(k::kDown);
  Alt(kAltC);
  Alt(kAltS);
  script::key(k::kEsc);
  HastaFinDelGuion();
  EXPECT_EQ(ColumnaResaltada(3), 2);
  EXPECT_EQ(SSocios.NSocio, 2);
}

}  // namespace
