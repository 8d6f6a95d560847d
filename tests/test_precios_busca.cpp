// The article search of the price list: the matching rule, the search form,
// and the searches and their repeats on the screen.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/caja.h"
#include "kit/raton.h"
#include "libros/libros.h"
#include "precios.h"
#include "support.h"
#include "test_precios.h"

using namespace testing_support;
namespace script = pc::script;
using namespace precios_test;
namespace key = pc::key;

namespace {

// A Ctrl letter arrives as its place in the alphabet, and F is the sixth letter.
constexpr int kCtrlF = 6;

// A name right-aligned in the 42 cells of its column.
std::string Nombre(const std::string& s) { return std::string(42 - s.size(), ' ') + s; }

// The highlighted field of the search form (0..2), or -1.
int CampoActual() {
  // A second highlighted row turns the result into 9, which is no field number, so a form that
  // lights two rows at once fails the comparison instead of passing on the first one. With rows 9
  // and 11 lit, r goes from -1 to 0 and then to 9.
  int r = -1;
  for (int i = 0; i < 3; ++i)
    if (Bg(36, 9 + i) == 4) r = r == -1 ? i : 9;
  return r;
}

// The title alone would not do: the search form carries the same "Comando: Buscar" on row 6, so
// the two lines of text below it tell the message from the form.
bool MensajeNoEncontrado() {
  return Row(6, 35, 15) == "Comando: Buscar" && Row(9, 36, 14) == "No se encontró" &&
         Row(10, 33, 20) == "ninguna coincidencia";
}

// Types one criterion into the form and accepts it.
void Busca(const std::function<void()>& criterio) {
  // Only queues the steps; nothing runs until the test enters the screen. A criterion that types
  // into a field has to end with Enter, so that the editor is closed and Alt-A reaches the form
  // itself.
  script::key(kCtrlF);
  criterio();
  script::alt('A');
}

// Adds nothing to its base; it gives the search tests a suite name of their own, with the
// temporary directory and the clean-up of PantallaPrecios.
class Busqueda : public PantallaPrecios {};

// ------------------------------------------------------------ matching

struct MatchCase {
  // The name becomes the suffix of the test name, so gtest needs it unique within the list and
  // made of letters, digits and underscores.
  const char* name;
  INFO_ARTICULOS registro, patron;
  int resultado;
};

class Coincidencia : public ::testing::TestWithParam<MatchCase> {};

// The argument order matters: the pattern is a prefix of the record, not the reverse. Record
// "LECHE" with pattern "le" gives 1, while record "L" with the same pattern gives 0.
TEST_P(Coincidencia, OneFieldOfThePatternDecides) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(Match_Precios(c.registro, c.patron), c.resultado);
}

// The cases pin down the order of the criteria. Equal names "le" with prices 7 and 8 give 0, so a
// price in the pattern is not outweighed by the name; equal places "A1" with names "Pan" and "x"
// give 0, so the name goes before the place. Names and places match as prefixes with A-Z folded
// but not accented letters, prices as whole numbers: 1500 does not match 150. An empty pattern
// matches nothing, not even an empty record.
INSTANTIATE_TEST_SUITE_P(
    Cases, Coincidencia,
    ::testing::Values(MatchCase{"name_upper", Art("LECHE"), Art("le"), 1},
                      MatchCase{"name_mixed", Art("Lentejas"), Art("le"), 1},
                      MatchCase{"name_shorter_than_pattern", Art("L"), Art("le"), 0},
                      MatchCase{"name_not_at_the_start", Art("aceite le"), Art("le"), 0},
                      MatchCase{"accent_not_folded", Art("Éclair"_cp), Art("é"_cp), 0},
                      MatchCase{"accent_equal", Art("éclair"_cp), Art("é"_cp), 1},
                      MatchCase{"enye_not_folded", Art("ñame"_cp), Art("Ñ"_cp), 0},
                      MatchCase{"price_exact", Art("x", 150, "", 7), Art("", 150), 1},
                      MatchCase{"price_of_members_not_a_criterion", Art("x", 1500, "", 150),
                                Art("", 150), 0},
                      MatchCase{"price_as_number_not_text", Art("x", 1500), Art("", 150), 0},
                      MatchCase{"price_first_of_all", Art("le", 7), Art("le", 8), 0},
                      MatchCase{"name_before_place", Art("Pan", 0, "A1"), Art("x", 0, "A1"), 0},
                      MatchCase{"place_prefix", Art("Pan", 0, "A10"), Art("", 0, "a1"), 1},
                      MatchCase{"place_shorter", Art("Pan", 0, "A"), Art("", 0, "a1"), 0},
                      MatchCase{"empty_pattern", Art(""), Art(""), 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Fills both names to the last byte, leaving no terminating zero. The prices differ, 150 against
// 0, so the name has to decide alone, by its size and not by a terminator.
TEST(Coincidencia, TextWithoutNulIsComparedWithinItsField) {
  INFO_ARTICULOS r = Art("", 150), p = Art("");
  std::memset(r.Articulo.Bytes(), 'A', sizeof r.Articulo);
  std::memset(p.Articulo.Bytes(), 'a', sizeof p.Articulo);
  EXPECT_EQ(Match_Precios(r, p), 1);
  // One differing byte this far in has to break the match, although the name column on the screen
  // is just 42 cells wide.
  r.Articulo.Bytes()[45] = 'B';
  EXPECT_EQ(Match_Precios(r, p), 0);
}

// ------------------------------------------------------------ the form

class Formulario : public Busqueda {};

TEST_F(Formulario, BoxLabelsEmptyValuesAndButtons) {
  // Old contents in the pattern show that the form clears it: "viejo" must not appear in the name
  // field below.
  INFO_ARTICULOS m = Art("viejo", 5, "x");
  // The script is empty, so the form throws as soon as it waits for a key. That leaves the box
  // standing just as drawn, ready to be read cell by cell.
  EXPECT_THROW(ObtenMatchPrecios(&m), script::Ended);
  EXPECT_EQ(Row(6, 35, 15), "Comando: Buscar");
  EXPECT_EQ(Row(9, 25, 10), "Articulo: ");
  EXPECT_EQ(Row(10, 25, 10), "Precio:   ");
  EXPECT_EQ(Row(11, 25, 10), "Ubicación:");
  // Only the current field is drawn, from the pattern, which starts empty.
  EXPECT_EQ(Row(9, 35, 15), std::string(15, ' '));
  EXPECT_EQ(CampoActual(), 0);
  EXPECT_EQ(Fg(36, 9), 0);
  EXPECT_EQ(Row(15, 22, 10), " Aceptar  ");
  EXPECT_EQ(Row(15, 51, 10), " Cancelar ");
  // The exception skipped the form's own closing, so the box is removed here before the second
  // form opens over the same place.
  CierraCaja();

  // Tab moves to the price, which is now drawn as a number right-aligned in ten cells, while the
  // name field goes back to white on black.
  script::key(key::kTab);
  EXPECT_THROW(ObtenMatchPrecios(&m), script::Ended);
  EXPECT_EQ(Row(10, 35, 10), "         0");
  EXPECT_EQ(CampoActual(), 1);
  EXPECT_EQ(Fg(36, 9), 15);
  EXPECT_EQ(Bg(36, 9), 0);
  CierraCaja();
}

// The keys are a function because the case list is built before the tests run; calling it inside
// the test puts the steps into that test's script.
struct NavCase {
  const char* name;
  std::function<void()> teclas;
  int campo;
};

class Navegacion : public Formulario, public ::testing::WithParamInterface<NavCase> {};

// The keys are queued first, since the form reads them as soon as it opens. Once they are used up
// it throws, and the highlighted row shows where they led.
TEST_P(Navegacion, MovesTheFieldCursorRoundTheThreeFields) {
  INFO_ARTICULOS m{};
  GetParam().teclas();
  EXPECT_THROW(ObtenMatchPrecios(&m), script::Ended);
  EXPECT_EQ(CampoActual(), GetParam().campo);
  CierraCaja();
}

void Veces(int n, const std::function<void()>& f) {
  for (int i = 0; i < n; ++i) f();
}

// Fields count from 0 and the form opens on 0. Three Tabs go 0, 1, 2 and back to 0; one step back
// from 0 lands on 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Navegacion,
    ::testing::Values(
        NavCase{"tab", [] { script::key(key::kTab); }, 1},
        NavCase{"tab_after_the_last", [] { Veces(3, [] { script::key(key::kTab); }); }, 0},
        NavCase{"right", [] { script::ext(key::kRight); }, 1},
        NavCase{"down_after_the_last", [] { Veces(3, [] { script::ext(key::kDown); }); }, 0},
        NavCase{"shift_tab_before_the_first", [] { script::ext(key::kShiftTab); }, 2},
        NavCase{"up_before_the_first", [] { script::ext(key::kUp); }, 2},
        NavCase{"left_before_the_first", [] { script::ext(key::kLeft); }, 2},
        NavCase{"down_then_up",
                [] {
                  // Goes 0, 1, 2 and back to 1, so the step up is seen away from the wrap at the
                  // ends.
                  script::ext(key::kDown);
                  script::ext(key::kDown);
                  script::ext(key::kUp);
                },
                1},
        NavCase{"other_extended_keys_do_nothing",
                [] {
                  script::ext(key::kPgDn);
                  script::ext(key::kHome);
                },
                0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The result is what the form returns, 0 when accepted and 1 when cancelled; patron is what it
// must leave in the caller's record.
struct FormCase {
  const char* name;
  std::function<void()> teclas;
  int resultado;
  INFO_ARTICULOS patron;
};

class Criterio : public Formulario, public ::testing::WithParamInterface<FormCase> {};

// The record starts with old values in three fields, so a field the form failed to clear would
// show up against the expected pattern.
TEST_P(Criterio, KeepsOnlyTheFieldEditedLast) {
  const FormCase& c = GetParam();
  INFO_ARTICULOS m = Art("viejo", 5, "x");
  c.teclas();
  EXPECT_EQ(ObtenMatchPrecios(&m), c.resultado);
  EXPECT_STREQ(m.Articulo.Bytes(), c.patron.Articulo.Bytes());
  // EXPECT_EQ takes its arguments by reference; the unary plus hands it a temporary value instead
  // of a reference into the record.
  EXPECT_EQ(+m.Precio, +c.patron.Precio);
  EXPECT_STREQ(m.Ubicacion.Bytes(), c.patron.Ubicacion.Bytes());
  EXPECT_EQ(+m.PrecioArt, 0);
  // Keys left over would mean that the form returned before the last step, for instance on an
  // earlier Enter or Escape.
  EXPECT_EQ(script::steps_left(), 0);
}

// An edit accepted with Enter empties the other criteria, whichever came first: "le" then 150
// leaves just the price, 150 then "le" just the name. An edit dropped with Escape changes nothing,
// so the earlier criterion stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, Criterio,
    ::testing::Values(FormCase{"name_then_price",
                               [] {
                                 // The first letter both opens the editor and is typed into it, as
                                 // a capital: "le" is stored as "Le". Matching ignores this, since
                                 // it folds A-Z.
                                 script::text("le\r");
                                 script::key(key::kTab);
                                 script::text("150\r");
                                 script::alt('A');
                               },
                               0, Art("", 150)},
                      FormCase{"price_then_name",
                               [] {
                                 script::key(key::kTab);
                                 script::text("150\r");
                                 script::ext(key::kShiftTab);
                                 script::text("le\r");
                                 script::alt('A');
                               },
                               0, Art("Le")},
                      FormCase{"place",
                               [] {
                                 // Up from the first field wraps to the third, the place.
                                 script::ext(key::kUp);
                                 script::text("a1\r");
                                 script::alt('A');
                               },
                               0, Art("", 0, "A1")},
                      FormCase{"escape_keeps_the_earlier_criterion",
                               [] {
                                 script::text("le\r");
                                 script::text("x\x1b");
                                 script::alt('A');
                               },
                               0, Art("Le")},
                      FormCase{"escape_in_another_field_keeps_it",
                               [] {
                                 script::text("le\r");
                                 script::key(key::kTab);
                                 // The 9 opens the price editor and Escape drops it, so the name
                                 // is not cleared by a price that was never accepted.
                                 script::text("9\x1b");
                                 script::alt('A');
                               },
                               0, Art("Le")},
                      FormCase{"enter_opens_the_editor",
                               [] {
                                 // Enter opens the editor without typing a letter, so the word
                                 // stays as typed, "pan" and not "Pan".
                                 script::text("\rpan\r");
                                 script::alt('A');
                               },
                               0, Art("pan")},
                      FormCase{"escape_opens_the_editor",
                               [] {
                                 // The hex escape ends at the p, which is no hex digit. A word
                                 // starting with a to f would be swallowed into the escape and
                                 // need a split literal.
                                 script::text("\x1bpan\r");
                                 script::alt('A');
                               },
                               0, Art("pan")},
                      FormCase{"name_of_at_most_20",
                               [] {
                                 // Of 22 letters typed 20 are kept, the first as a capital; the
                                 // two beyond the limit are dropped and Enter still accepts.
                                 script::text(std::string(22, 'a') + "\r");
                                 script::alt('A');
                               },
                               0, Art(("A" + std::string(19, 'a')).c_str())},
                      FormCase{"place_of_at_most_14",
                               [] {
                                 script::ext(key::kLeft);
                                 script::text(std::string(16, 'b') + "\r");
                                 script::alt('A');
                               },
                               0, Art("", 0, ("B" + std::string(13, 'b')).c_str())},
                      FormCase{"accepted_at_once_is_empty", [] { script::alt('A'); }, 0, Art("")},
                      FormCase{"cancelled",
                               [] {
                                 // The name typed stays in the record although the form returns 1,
                                 // so a caller has to go by the result and not by the pattern.
                                 script::text("le\r");
                                 script::alt('C');
                               },
                               1, Art("Le")},
                      FormCase{"accepted_by_the_mouse",
                               [] {
                                 // Switches the mouse on for this case; SetUp sets it back to 0
                                 // before the next test.
                                 RATON = 1;
                                 script::text("le\r");
                                 // Column 25 lies within " Aceptar  ", which covers columns 22 to
                                 // 31 of row 15; the cancelling click at 55 lies within 51 to 60.
                                 script::click(25, 15);
                               },
                               0, Art("Le")},
                      FormCase{"cancelled_by_the_mouse",
                               [] {
                                 RATON = 1;
                                 script::click(55, 15);
                               },
                               1, Art("")}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Clearing the name has to show on the screen too, not just in the record: row 9 goes blank when
// the price is accepted, and the cursor stays on the price.
TEST_F(Formulario, NameThenPriceShowsTheNameFieldEmpty) {
  INFO_ARTICULOS m{};
  script::text("le\r");
  script::key(key::kTab);
  script::text("150\r");
  EXPECT_THROW(ObtenMatchPrecios(&m), script::Ended);
  EXPECT_EQ(Row(9, 35, 15), std::string(15, ' '));
  EXPECT_EQ(Row(10, 35, 10), "       150");
  EXPECT_EQ(CampoActual(), 1);
  CierraCaja();
}

// Paints the rectangle the box will cover, columns 21 to 63 and rows 5 to 17. The letters shift by
// one from row to row, so a restore that is off by a row or a column shows up.
TEST_F(Formulario, ClosingRestoresTheScreenUnderTheBox) {
  pc::textcolor(2);
  for (int y = 5; y <= 17; ++y) {
    pc::gotoxy(21, y);
    for (int x = 0; x < 43; ++x) pc::putch_glyph(static_cast<uint8_t>('a' + (x + y) % 26));
  }
  std::vector<std::string> antes;
  for (int y = 5; y <= 17; ++y) antes.push_back(pc::text_at(21, y, 43));
  INFO_ARTICULOS m{};
  script::text("le\r");
  script::alt('A');
  ObtenMatchPrecios(&m);
  for (int y = 5; y <= 17; ++y) EXPECT_EQ(pc::text_at(21, y, 43), antes[y - 5]) << y;
  // The texts compared above carry no colour, so one cell is checked for the foreground set before
  // painting.
  EXPECT_EQ(Fg(30, 10), 2);
}

// ---------------------------------------------------- on the screen

// Every rule of the matching, in one list.
const std::vector<INFO_ARTICULOS> kLista = {
    Art("Arroz", 100, "C3"), Art("aceite le", 150, "B1"), Art("L", 1500, "A2", 77),
    Art("LECHE", 80, "A1"),  Art("Lentejas", 150, "A10"),
};

// The hit is an index into kLista, counted from 0.
struct HitCase {
  const char* name;
  std::function<void()> criterio;
  int32_t hit;
};

class Acierto : public Busqueda, public ::testing::WithParamInterface<HitCase> {};

TEST_P(Acierto, HitBecomesTheFirstRowWithTheCursor) {
  const HitCase& c = GetParam();
  Crea(kLista);
  script::key(key::kTab);  // the cursor column stays as it was
  Busca(c.criterio);
  HastaEspera();
  const INFO_ARTICULOS& h = kLista[static_cast<std::size_t>(c.hit)];
  EXPECT_EQ(Row(6, 2, 42), Nombre(h.Articulo.Bytes()));
  EXPECT_EQ(Cursor(), std::make_pair(1, 0));
  EXPECT_STREQ(SPrecios.Articulo.Bytes(), h.Articulo.Bytes());  // the cursor record read back
  // The page runs on from the hit in file order: record i stands on screen row 6 + i - hit. With
  // hit 3, "Lentejas", record 4, is on row 7.
  for (std::size_t i = static_cast<std::size_t>(c.hit) + 1; i < kLista.size(); ++i)
    EXPECT_EQ(Row(6 + static_cast<int>(i) - c.hit, 2, 42), Nombre(kLista[i].Articulo.Bytes()));
  // The rest of the page down to row 23 has to be blank, with no rows left from the page shown
  // before the search. With hit 3 and five records that starts at row 8.
  for (int y = 6 + static_cast<int>(kLista.size()) - c.hit; y <= 23; ++y)
    EXPECT_EQ(Row(y), kVacia) << y;
}

// For "le" the search passes "aceite le", where it is not at the start, and "L", which is too
// short, and stops at 3. For 150 it stops at 1, and for "a1" at 3, before "A10".
INSTANTIATE_TEST_SUITE_P(
    Cases, Acierto,
    ::testing::Values(HitCase{"name_le", [] { script::text("le\r"); }, 3},
                      HitCase{"price_150",
                              [] {
                                script::key(key::kTab);
                                script::text("150\r");
                              },
                              1},
                      HitCase{"place_a1",
                              [] {
                                script::ext(key::kUp);
                                script::text("a1\r");
                              },
                              3},
                      HitCase{"last_record_alone", [] { script::text("lent\r"); }, 4},
                      HitCase{"first_record", [] { script::text("arr\r"); }, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct MissCase {
  const char* name;
  std::function<void()> criterio;
};

class SinAcierto : public Busqueda, public ::testing::WithParamInterface<MissCase> {};

TEST_P(SinAcierto, ShowsTheMessageAndKeepsTheCursor) {
  Crea(kLista);
  // Moves off the first row, so that a cursor kept in place can be told from one reset to the top.
  script::ext(key::kDown);
  Busca(GetParam().criterio);
  HastaEspera();
  EXPECT_TRUE(MensajeNoEncontrado());
  CierraCaja();
  // The exception cut the first run short, so the message box and the price list are closed by
  // hand, as TearDown does, before the screen is opened again.
  BPrecios.CerrarReg();

  // Once more, with a key that closes the message and then does nothing.
  script::ext(key::kDown);
  Busca(GetParam().criterio);
  script::ext(key::kF1);
  HastaEspera();
  EXPECT_EQ(Row(6, 2, 42), Nombre("Arroz"));
  EXPECT_EQ(Cursor(), std::make_pair(0, 1));
  EXPECT_STREQ(SPrecios.Articulo.Bytes(), "aceite le");  // the cursor record read back
}

// Accepting an empty form searches with an empty pattern, which matches nothing, and a price of 0
// comes to the same. 77 is stored in "L", but as PrecioArt, which is no criterion.
INSTANTIATE_TEST_SUITE_P(Cases, SinAcierto,
                         ::testing::Values(MissCase{"no_such_name", [] { script::text("zz\r"); }},
                                           MissCase{"nothing_entered", [] {}},
                                           MissCase{"price_0",
                                                    [] {
                                                      script::key(key::kTab);
                                                      // The first Enter opens the price editor, the second
                                                      // accepts the 0 in it.
                                                      script::text("\r\r");
                                                    }},
                                           MissCase{"member_price_only",
                                                    [] {
                                                      script::key(key::kTab);
                                                      script::text("77\r");
                                                    }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The key that closes the message stays for the screen: after " &Buscar"
// nothing flushes it, so Enter opens the editor on the cursor cell.
TEST_F(Busqueda, KeyClosingTheMessageIsTheScreensNextCommand) {
  Crea(kLista);
  Busca([] { script::text("zz\r"); });
  script::key(key::kEnter);
  script::text("q\r");
  // Alt-M leaves the screen, so ListaPrecios returns here instead of throwing, and the file can
  // then be read back through a separate BDatos.
  script::alt('M');
  ListaPrecios();
  EXPECT_EQ(script::steps_left(), 0);
  EXPECT_STREQ(Lee()[0].Articulo.Bytes(), "Arrozq");
}

// The first search puts "LECHE" on the top row. Opening the form again and cancelling it has to
// leave both that page and the cursor as they were.
TEST_F(Busqueda, CancelledFormChangesNothingAndEmptiesTheCriterion) {
  Crea(kLista);
  Busca([] { script::text("le\r"); });
  script::key(kCtrlF);
  script::alt('C');
  HastaEspera();
  EXPECT_EQ(Row(6, 2, 42), Nombre("LECHE"));
  EXPECT_EQ(Cursor(), std::make_pair(0, 0));
  EXPECT_STREQ(SPrecios.Articulo.Bytes(), "LECHE");
}

// With "le" the repeat would find Lentejas; after a cancelled form, even one
// with "le" typed in it, it finds nothing. The key that closes the message is flushed after the
// repeat, so Alt-M does not leave the screen.
TEST_F(Busqueda, RepeatAfterACancelledFormFindsNothing) {
  Crea(kLista);
  Busca([] { script::text("le\r"); });
  script::key(kCtrlF);
  script::text("le\r");  // typed, then cancelled
  script::alt('C');
  script::ext(key::kDel);
  script::alt('M');
  HastaEspera();
  // Alt-M was taken by the message and not left waiting: with HastaEspera seeing the script run
  // out, the screen must still have been open.
  EXPECT_EQ(script::steps_left(), 0);
  EXPECT_EQ(Row(6, 2, 42), Nombre("LECHE"));
  EXPECT_EQ(Cursor(), std::make_pair(0, 0));
}

struct RepCase {
  const char* name;
  std::function<void()> antes;  // after the search for "le", which hits LECHE
  int tecla;                    // Ins or Del
  bool mensaje;
  const char* primero;  // the article on the first row afterwards
  int fila;             // the cursor row afterwards
};

class Repeticion : public Busqueda, public ::testing::WithParamInterface<RepCase> {};

// Starts from the hit on "LECHE", record 3, which is then the first row of the page; antes moves
// the cursor from there before the repeat key is pressed.
TEST_P(Repeticion, RepeatsTheLastSearchFromBesideTheCursor) {
  const RepCase& c = GetParam();
  Crea(kLista);
  Busca([] { script::text("le\r"); });
  c.antes();
  script::ext(c.tecla);
  HastaEspera();
  if (c.mensaje) {
    EXPECT_TRUE(MensajeNoEncontrado());
    // The box covers columns 21 to 63, part of the name column, so it has to go before the first
    // row can be read.
    CierraCaja();
  } else {
    EXPECT_FALSE(MensajeNoEncontrado());
    EXPECT_EQ(Cursor(), std::make_pair(0, c.fila));
  }
  EXPECT_EQ(Row(6, 2, 42), Nombre(c.primero));
}

void Inicio() { script::ext(key::kHome); }
// Home first brings the page back to the start of the list, so that End leaves "Arroz" on the
// first row and the cursor on record 4, page row 4.
void Fin() {
  script::ext(key::kHome);
  script::ext(key::kEnd);
}

// "le" matches records 3 and 4. Del looks from the record after the cursor: from 0 it finds 3,
// from 3 it finds 4. Ins starts one record before the cursor and still looks forward: from 4 it
// tries 3 and hits, from 3 it tries "L" and then finds 3 again. Ins on the first record and Del on
// the last have no record beside them, so they change nothing and show no message.
INSTANTIATE_TEST_SUITE_P(
    Cases, Repeticion,
    ::testing::Values(
        RepCase{"ins_on_the_first_record", Inicio, key::kIns, false, "Arroz", 0},
        RepCase{"del_on_the_first_record", Inicio, key::kDel, false, "LECHE", 0},
        RepCase{"del_on_the_last_record", Fin, key::kDel, false, "Arroz", 4},
        RepCase{"ins_on_the_last_record", Fin, key::kIns, false, "LECHE", 0},
        RepCase{"ins_after_a_hit_finds_it_again", [] {}, key::kIns, false, "LECHE", 0},
        RepCase{"del_after_a_hit_finds_the_next", [] {}, key::kDel, false, "Lentejas", 0},
        RepCase{"del_after_the_last_hit", [] { script::ext(key::kDel); }, key::kDel, false,
                "Lentejas", 0},
        RepCase{"never_wraps_to_the_first",
                [] {
                  // A new search replaces "le" and hits record 0. End and Up then put the cursor
                  // on record 3, not on the last one, where Del would do nothing silently. Del
                  // tries record 4, fails and shows the message, without going round to "Arroz".
                  script::key(kCtrlF);
                  script::text("arr\r");
                  script::alt('A');
                  script::ext(key::kEnd);
                  script::ext(key::kUp);
                },
                key::kDel, true, "Arroz", 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
