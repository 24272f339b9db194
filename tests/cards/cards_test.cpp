// The parameter-card reader driven directly: cards on unit 45, listing on unit 46.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cards/cards.h"
#include "cards/reader_state.h"
#include "../support/unit_support.h"
#include "../support/plan_places.h"
#include "state/run_state.h"
#include "runtime/stop.h"
#include "runtime/units.h"

using namespace cards;
using plan_places::card_of;
using plan_places::PlanPlace;

namespace fs = std::filesystem;

namespace {

// Fixture that runs LECCAR against real files in a directory made for each test. A test writes
// card text with cards() or next_program(), calls card() once per expected card in the order of
// the text, then checks the returned code, the value tables and the listing. The run state lives
// as long as the fixture, so what one program of a run leaves behind can be seen by the next one.
class CardsTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = unit_test::make_test_dir("cards"); }
  void TearDown() override {
    // The units are closed before the directory goes, so that no unit still holds an open file
    // inside it when it is removed.
    units_.close_all();
    fs::remove_all(dir_);
  }

  // Starts a program run on the given card text.
  void cards(const std::string& text) {
    {
      // The inner block ends the stream's life, which writes its buffer out; without it unit 45
      // could be opened on a file whose text has not arrived yet.
      std::ofstream out(dir_ / "cards.txt", std::ios::binary);
      out << text;
    }
    // Unit 45 may still be open on the previous card file. It has to be let go before the open
    // below, which then reads the new text from its first line.
    units_.close(45);
    ASSERT_EQ(units_.open(45, {(dir_ / "cards.txt").string(), rt::Status::Old, rt::Action::Read}),
              0);
    // The listing is opened with Status::Replace, so it is opened only when no listing is open: a
    // further cards() call in the same test goes on in the same listing instead of wiping it.
    // next_program() closes the unit first just to get past this test.
    if (!units_.opened(46)) {
      ASSERT_EQ(units_.open(
                    46, {(dir_ / "listing.txt").string(), rt::Status::Replace, rt::Action::Write}),
                0);
    }
    // Called once the units are ready, as the start of each program of a run. It clears what
    // belongs to one program, such as the rest of a line or an open comment, but keeps the run's
    // latches (NOIM, TEST, fixed-column form), as the later tests check.
    reader_state(rs_).cards.start_program();
  }
  // A re-run: the card input is read again from its start.
  void rerun() {
    // The file is not written again: only the reading position and the reader's per-program state
    // go back, so anything still buffered from the earlier pass would show up in the values.
    units_.rewind(45);
    reader_state(rs_).cards.start_program();
  }
  // The next program of the run, on new cards, with a fresh listing.
  void next_program(const std::string& text) {
    // Closing unit 46 makes cards() open it anew, so checks made after this call see the lines of
    // the new program alone. The run state is not renewed.
    units_.close(46);
    fs::remove(dir_ / "listing.txt");
    cards(text);
  }

  std::string listing() {
    // The unit is still open for writing while a second stream reads the same file, so its
    // buffered lines must reach the file first.
    units_.flush(46);
    std::ifstream in(dir_ / "listing.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The whole listing is read again at each call, so a copy taken earlier does not grow. A final
  // newline adds no empty element, which is why back() is the last line the reader wrote; lines
  // are kept with their trailing blanks.
  std::vector<std::string> listing_lines() {
    std::vector<std::string> lines;
    std::istringstream in(listing());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Compares whole lines, leading and trailing blanks included; a part of a line does not count as
  // found.
  bool listing_has(const std::string& line) {
    for (const auto& l : listing_lines())
      if (l == line) return true;
    return false;
  }

  // One LECCAR call; returns ierr.
  int card(std::string_view code_label, PlanPlace at, int nival = 0, int nrval = 0,
           int nnames = 0) {
    ival.assign(std::max(nival, 1), -99);
    rval.assign(std::max(nrval, 1), -99.0);
    names.assign(std::max(nnames, 1), "????");
    int ierr = -1;
    // The counts passed here are those the test asked for, not the sizes of the tables, which may
    // be one larger than a count of 0. Program and card numbers come from the PlanPlace, while the
    // label is passed separately, so a test can combine a label with another card's place.
    LECCAR(rs_, code_label,
           {.batch = true,
            .nival = nival,
            .nrval = nrval,
            .nnames = nnames,
            .ientr = 45,
            .iimpr = 46,
            .noprg = at.noprg,
            .nocart = at.nocart},
           ival, rval, names, text, ierr);
    return ierr;
  }
  // The title is the first 80 characters of the shared text. That buffer is not refilled between
  // calls, unlike the value tables.
  std::string title() const { return text.substr(0, 80); }
  // Needs n no larger than the count given to the last card() call, since that call sized the
  // table.
  std::vector<int> ints(int n) const { return {ival.begin(), ival.begin() + n}; }
  CardState& state() { return reader_state(rs_).cards; }

  fs::path dir_;
  // The order of these members matters: the unit table is built on the two streams and the run
  // state on the unit table, and C++ initialises members in the order of declaration and destroys
  // them in reverse.
  std::ostringstream console_;
  std::istringstream keyboard_;
  rt::UnitTable units_{console_, keyboard_};
  RunState rs_{units_};

  std::vector<int> ival;
  std::vector<double> rval;
  std::vector<std::string> names;
  // The reader's text area has 1200 characters; a title uses the first 80, a record format may use
  // them all.
  std::string text = std::string(1200, ' ');
};

// Places of cards in the programs' plans, each a program number with a card number. They are
// looked up by name at compile time from the same card tables the reader is built with, so a test
// does not depend on a card's position written out by hand.
constexpr PlanPlace AIDAFC_DUZERI = card_of("AIDAFC", cards::AID_CARDS, "DUZERI");
constexpr PlanPlace AIDAFC_RESUME = card_of("AIDAFC", cards::AID_CARDS, "RESUME");
constexpr PlanPlace AIDAFC_TITRE = card_of("AIDAFC", cards::AID_CARDS, "TITRE");
constexpr PlanPlace ANCORR_GRAPHE = card_of("ANCORR", cards::STANDARD_CARDS, "GRAPHE");
constexpr PlanPlace ANCORR_LISTE = card_of("ANCORR", cards::STANDARD_CARDS, "LISTE");
constexpr PlanPlace ANCORR_OPTIONS = card_of("ANCORR", cards::STANDARD_CARDS, "OPTIONS");
constexpr PlanPlace ANCORR_ORGAN = card_of("ANCORR", cards::STANDARD_CARDS, "ORGAN");
constexpr PlanPlace ANCORR_PARAM = card_of("ANCORR", cards::STANDARD_CARDS, "PARAM");
constexpr PlanPlace ANCORR_TITRE = card_of("ANCORR", cards::STANDARD_CARDS, "TITRE");
constexpr PlanPlace NUEDYN_LISTE = card_of("NUEDYN", cards::NUEDYN_CARDS, "LISTE");
constexpr PlanPlace REGQOX_SEUILS = card_of("REGQOX", cards::REGQOX_CARDS, "SEUILS");
constexpr PlanPlace REGQOX_TITRE = card_of("REGQOX", cards::REGQOX_CARDS, "TITRE");
constexpr PlanPlace VADOR3_GRAPHE = card_of("VADOR3", cards::VADOR3_CARDS, "GRAPHE");
constexpr PlanPlace VADOR3_TITRE = card_of("VADOR3", cards::VADOR3_CARDS, "TITRE");
constexpr PlanPlace VIZURU_QUANT = card_of("VIZURU", cards::VIZURU_CARDS, "QUANT");
constexpr PlanPlace VIZURU_TITRE = card_of("VIZURU", cards::VIZURU_CARDS, "TITRE");
// A place past the last card of ANADIS's plan, which has no list card.
constexpr PlanPlace ANADIS_PAST_ITS_PLAN = {program_code("ANADIS"), 7};

// The first four characters of a label are a format code (A80 with a blank, 16I5, 80I1, 8F10,
// 20A4, LIST); the card's name starts at the fifth. The listing shows the label from there on,
// hence the substr(4) in the tests.
constexpr std::string_view TITRE = "A80 TITRE :";
// The names after the colon fix the order of the values: NI goes to ival[0], NF to ival[2], STFJ
// to ival[7]. Tests that read this card in keyword form ask for 8 values to match.
constexpr std::string_view PARAM =
    "16I5PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NI2,NJ2,LECIJ,STFI,STFJ";
// Five names, so IOUT is read from ival[0] and NGR from ival[4].
constexpr std::string_view OPTIONS = "16I5OPTIONS : IOUT,IMPVP,IMPFI,IMPFJ,NGR";
constexpr std::string_view GRAPHE =
    "80I1GRAPHE (NGR DEMANDES DE GRAPHIQUES) : X,Y,GI,GJ,NCHAR,OPT,NPAGE,CADRE";

// Also cuts a longer text to 80 characters, since resize works both ways.
std::string pad80(std::string s) {
  s.resize(80, ' ');
  return s;
}

// Commas, blanks and line ends between the pairs make no difference, nor does the order. In the
// third case "N I" is read as NI, and of the three values given to it (5, 1, 2) the last one
// stays. Keywords that are not given come back as 0, not as the mark -99 set before the call.
TEST_F(CardsTest, KeywordCardsGiveTheSameValuesInAnyOrderAndSpelling) {
  struct Case {
    const char* card;
    std::vector<int> want;  // NI NJ NF NI2 NJ2 LECIJ STFI STFJ
  } cases[] = {
      {"PARAM NI=120, NJ=12 NF=5 LECIJ=1;", {120, 12, 5, 0, 0, 1, 0, 0}},
      {"PARAM NJ = 12 NI=120 LECIJ=1 NF=5;", {120, 12, 5, 0, 0, 1, 0, 0}},
      {"PARAMETRES N I=5 NI=1 NI=2 STFJ=-3;", {2, 0, 0, 0, 0, 0, 0, -3}},
      {"PARAM NI=7 /* a comment\n that ends */ NJ=\n 8\n;", {7, 8, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    // TITRE comes first in each case because the first card of a run settles the form: a title
    // line that does not start with the word TITRE puts the reader into fixed columns, where
    // keywords are not read.
    next_program(std::string("TITRE T;\n") + c.card + "\n");
    ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
    ASSERT_EQ(card(PARAM, ANCORR_PARAM, 8), CARD_OK);
    EXPECT_EQ(ints(8), c.want);
  }
}

TEST_F(CardsTest, ListingShowsLabelEchoAndTitle) {
  cards("titre analyse des ventes;PARAM NI=10;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  EXPECT_EQ(title(), pad80("ANALYSE DES VENTES"));
  ASSERT_EQ(card(PARAM, ANCORR_PARAM, 8), CARD_OK);
  EXPECT_EQ(ival[0], 10);
  // Each card lists an empty line, its number and its label; an input line is echoed once, in
  // capitals, when it is read. PARAM stands on the line already echoed with TITRE, so the second
  // card adds its label but no second echo.
  std::string want = "\n INS.  1 - " + pad80(std::string(TITRE.substr(4))) + "\n" +
                     std::string(11, ' ') + pad80("TITRE ANALYSE DES VENTES;PARAM NI=10;") +
                     "\n\n INS.  2 - " + pad80(std::string(PARAM.substr(4))) + "\n";
  EXPECT_EQ(listing(), want);
}

TEST_F(CardsTest, TitleWithoutSemicolonStopsAtColumn79) {
  // Without a ";" the title ends at column 79. The Y put at index 78 is in column 79 and the Z in
  // column 80; the title begins after "TITRE " (6 characters), so Y lands at index 78 - 6 = 72 and
  // Z is dropped. The next card is then taken from the following line.
  cards(pad80("TITRE ABC").replace(78, 2, "YZ") + "\nPARAM NF=3;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  EXPECT_EQ(title(), pad80(pad80("ABC").replace(72, 1, "Y").substr(0, 73)));
  ASSERT_EQ(card(PARAM, ANCORR_PARAM, 8), CARD_OK);
  EXPECT_EQ(ival[2], 3);
}

// OPTION and OPTIX both match the label's OPTIONS because only OPTI is compared. The second call
// passes ORGAN's place with the OPTIONS label and still succeeds, so the name expected comes from
// the label and not from the place.
TEST_F(CardsTest, CardNameMatchesOnFourLetters) {
  cards("TITRE T;\nOPTION IOUT=1;\nOPTIX NGR=2;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  ASSERT_EQ(card(OPTIONS, ANCORR_OPTIONS, 5), CARD_OK);
  EXPECT_EQ(ival[0], 1);
  ASSERT_EQ(card(OPTIONS, ANCORR_ORGAN, 5), CARD_OK);
  EXPECT_EQ(ival[4], 2);
}

TEST_F(CardsTest, WrongCardNameIsReported) {
  cards("TITRE T;\nOPTIONS IOUT=1;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  // A wrong name gives CARD_NAME, a code of its own, different from the CARD_VALUES of a card that
  // has the right name but bad contents.
  EXPECT_EQ(card(PARAM, ANCORR_PARAM, 8), CARD_NAME);
  auto lines = listing_lines();
  // The lines are counted back from the end, so a listing that is too short must stop the test
  // here: the unsigned subtraction below would otherwise wrap round. The two names are shown in
  // fields of 10 characters, "PARAM" with five blanks after it.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4], "");
  EXPECT_EQ(lines[lines.size() - 3], " ENTETE DEMANDEE PARAM     ");
  EXPECT_EQ(lines[lines.size() - 2], " ENTETE DONNEE   OPTIONS   ");
  EXPECT_EQ(lines[lines.size() - 1], " NOM DE L'INSTRUCTION INCORRECT");
}

TEST_F(CardsTest, BadValuesEndTheCardWithTheirLines) {
  const char* const TOO_LARGE =
      " VALEUR DE MOT-CLE TROP GRANDE : LES VALEURS VONT DE -2147483648 A 2147483647";
  // The second case shows that assignments are counted, not distinct keywords: the label has eight
  // names, and a second NI makes nine. The limits of an integer are tested from both sides,
  // 2147483648 and -2147483649 each being one step too far.
  struct Case {
    const char* card;
    const char* line;  // the value reader's own line
  } cases[] = {
      {"PARAM NX=1;", " MOT-CLE INVALIDE"},
      {"PARAM NI=1 NJ=2 NF=3 NI2=4 NJ2=5 LECIJ=6 STFI=7 STFJ=8 NI=9;", " TROP DE MOTS-CLES ENTRES"},
      {"PARAM NI=A;", " VALEUR DE MOT-CLE NON NUMERIQUE"},
      // A number beyond the integers is told as such, however many digits it has.
      {"PARAM NI=9999999999;", TOO_LARGE},
      {"PARAM NI=2147483648;", TOO_LARGE},
      {"PARAM NI=-2147483649;", TOO_LARGE},
      {"PARAM NI=99999999999 NJ=2;", TOO_LARGE},
      {"PARAM NI=1 NJ=100000000000000000000000000000000000000000000000000000000000009;", TOO_LARGE},
      {"PARAM NI= ;", " IL MANQUE DES CARACTERES AVANT OU APRES UN SIGNE ="},
      {"PARAM =5;", " IL MANQUE DES CARACTERES AVANT OU APRES UN SIGNE ="},
      {"PARAM NI=5 NJ;", " IL MANQUE DES CARACTERES AVANT OU APRES UN SIGNE ="},
      // A missing ";" runs into the next card.
      {"PARAM NI=5\nOPTIONS NGR=1;", " MOT-CLE INVALIDE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    next_program(std::string("TITRE T;\n") + c.card + "\n");
    ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
    EXPECT_EQ(card(PARAM, ANCORR_PARAM, 8), CARD_VALUES);
    // The reader's own line alone: no second message after it.
    auto lines = listing_lines();
    // Two lines at least are needed, because the check looks at the last one and at the one before
    // it.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), c.line);
    EXPECT_NE(lines[lines.size() - 2], c.line);
  }
}

// NINININININ has 11 letters. A keyword this long ends the whole run with ProcessStop instead of
// returning an error code, and the message has to be in the listing by the time the exception
// arrives.
TEST_F(CardsTest, LongKeywordStopsTheRun) {
  cards("TITRE T;\nPARAM NINININININ=1;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  EXPECT_THROW(card(PARAM, ANCORR_PARAM, 8), rt::ProcessStop);
  EXPECT_TRUE(listing_has(" Zavovo89, decrip: ci dessus trop long"));
}

TEST_F(CardsTest, RealKeywordValues) {
  constexpr std::string_view SEUILS = "8F10SEUILS : FENTR,FSORT";
  // A real needs no digit before the point (.25) or after it (5.), and may have no point at all
  // (12). An exponent or a sign inside the number is refused with CARD_VALUES. FENTR is not given
  // in the second case and comes back as 0.
  struct Case {
    const char* card;
    int ierr;
    double fentr, fsort;
  } cases[] = {
      {"SEUILS FENTR=-1.5 FSORT=.25;", CARD_OK, -1.5, 0.25},
      {"SEUILS FSORT=5.;", CARD_OK, 0.0, 5.0},
      {"SEUILS FENTR=-.05 FSORT=12;", CARD_OK, -0.05, 12.0},
      {"SEUILS FENTR=1.2E3;", CARD_VALUES, 0, 0},
      {"SEUILS FENTR=1.-2;", CARD_VALUES, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    next_program(std::string("TITRE T;\n") + c.card + "\n");
    ASSERT_EQ(card(TITRE, REGQOX_TITRE), CARD_OK);
    ASSERT_EQ(card(SEUILS, REGQOX_SEUILS, 0, 2), c.ierr);
    // After an error the contents of rval are not part of what is promised, so they are compared
    // for accepted cards only.
    if (c.ierr == CARD_OK) {
      EXPECT_DOUBLE_EQ(rval[0], c.fentr);
      EXPECT_DOUBLE_EQ(rval[1], c.fsort);
    }
  }
}

// The values of a TEST run are listed as F10.5 fields: the zero before the point stays, a
// value too wide for the field shows asterisks. Fixed-column reals take their implied
// decimals exactly (3 with five implied decimals is 3e-5, not a rounding of 3 x 10^-5).
TEST_F(CardsTest, RealValuesListedInTenColumns) {
  // The TEST statement before the title turns the listing of values on. The fields follow each
  // other without a gap: 9999.99999 and -999.99999 fill their ten columns exactly, while
  // 99999.50000 would need eleven and so gives ten asterisks.
  next_program("TEST; TITRE T;\nSEUILS FENTR=.5 FSORT=-.05 X=9999.99999 Y=-999.99999 Z=99999.5;\n");
  ASSERT_EQ(card(TITRE, REGQOX_TITRE), CARD_OK);
  ASSERT_EQ(card("8F10SEUILS : FENTR,FSORT,X,Y,Z", REGQOX_SEUILS, 0, 5), CARD_OK);
  EXPECT_EQ(listing_lines().back(),
            std::string(11, ' ') + "   0.50000  -0.050009999.99999-999.99999**********");
}

TEST_F(CardsTest, FixedColumnRealsAreExact) {
  // The first line does not begin with TITRE, so the reader goes over to fixed columns: each real
  // is ten columns wide. A number with its own point, like -.25 or 1234.5, ignores the implied
  // decimals.
  cards("ESSAI FIXE\n         3      -.25    1234.5\n");
  ASSERT_EQ(card(TITRE, REGQOX_TITRE), CARD_OK);
  ASSERT_EQ(card("8F10SEUILS : FENTR,FSORT,X", REGQOX_SEUILS, 0, 3), CARD_OK);
  // Compared with EXPECT_EQ and not EXPECT_DOUBLE_EQ, since a result a few units off in the last
  // place is just what must not happen.
  EXPECT_EQ(rval[0], 3e-5);
  EXPECT_EQ(rval[1], -0.25);
  EXPECT_EQ(rval[2], 1234.5);
}

TEST_F(CardsTest, IntegerLists) {
  constexpr std::string_view ORGAN = "16I5ORGAN :";
  // n*v repeats a value and a-b counts up, so "1 - 3, 5" gives 1 2 3 5 and the two places left of
  // six become 0. A list may run over a line end. Intervals starting at 0 and negative values are
  // refused, as is a number of 11 digits; one of 21 digits fails earlier with a message about its
  // length.
  struct Case {
    const char* card;
    int nival;
    int ierr;
    std::vector<int> want;
    const char* line;  // the reader's line, when in error
  } cases[] = {
      {"ORGAN 12*1 8*0;",
       20,
       CARD_OK,
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
       ""},
      {"ORGAN 1 - 3, 5;", 6, CARD_OK, {1, 2, 3, 5, 0, 0}, ""},
      {"ORGAN 2 * 7\n 4;", 4, CARD_OK, {7, 7, 4, 0}, ""},
      {"ORGAN 3-1;",
       4,
       CARD_VALUES,
       {},
       " DANS UN INTERVALLE, LA 1ERE VALEUR DONNEE EST SUPERIEURE A LA DERNIERE VALEUR"},
      {"ORGAN 0-2;", 4, CARD_VALUES, {}, " VALEUR NON NUMERIQUE DANS UNE LISTE NUMERIQUE"},
      {"ORGAN -2;", 4, CARD_VALUES, {}, " VALEUR NON NUMERIQUE DANS UNE LISTE NUMERIQUE"},
      {"ORGAN 1 X;", 4, CARD_VALUES, {}, " VALEUR NON NUMERIQUE DANS UNE LISTE NUMERIQUE"},
      {"ORGAN 99999999999;", 4, CARD_VALUES, {}, " VALEUR NON NUMERIQUE DANS UNE LISTE NUMERIQUE"},
      {"ORGAN 123456789012345678901;", 4, CARD_VALUES, {}, " CHAINE DE CARACTERES TROP LONGUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    next_program(std::string("TITRE T;\n") + c.card + "\n");
    ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
    ASSERT_EQ(card(ORGAN, ANCORR_ORGAN, c.nival), c.ierr);
    if (c.ierr == CARD_OK) {
      EXPECT_EQ(ints(c.nival), c.want);
    } else {
      EXPECT_EQ(listing_lines().back(), c.line);
    }
  }
}

TEST_F(CardsTest, IntegerListLongerThanTheTableStopsTheRun) {
  // Too many values stop the run; they do not give an error code. In the last case the 2 takes one
  // of the four places and the interval of four values no longer fits in the other three; for an
  // interval the message also gives a length in a field of 12 columns.
  struct Case {
    const char* card;
    std::string line;  // the last line before the stop
  } cases[] = {
      {"ORGAN 1 2 3 4 5;", " Liste en cours trop longue"},
      {"ORGAN 3*1 2*2;", " Liste en cours trop longue"},
      {"ORGAN 2 1-4;",
       " Liste en cours trop longue longueur attendue: " + std::string(11, ' ') + "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    next_program(std::string("TITRE T;\n") + c.card + "\n");
    ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
    EXPECT_THROW(card("16I5ORGAN :", ANCORR_ORGAN, 4), rt::ProcessStop);
    EXPECT_EQ(listing_lines().back(), c.line);
  }
  // Exactly as many values as the table holds is no error.
  next_program("TITRE T;\nORGAN 2*1 3-4;\n");
  // The limit itself: 2*1 gives two values and 3-4 two more, filling the table of four.
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  EXPECT_EQ(card("16I5ORGAN :", ANCORR_ORGAN, 4), CARD_OK);
  EXPECT_EQ(ints(4), (std::vector<int>{1, 1, 3, 4}));
}

TEST_F(CardsTest, IntegerListLongerThanTheTableIsCountedWhenTheProgramAsks) {
  // With count_excess set, the reader keeps the first values that fit and goes on counting. "1
  // 1-2000000000" counts 1 + 2000000000 = 2000000001. Two repeats of 2000000000 would make
  // 4000000000, beyond an int, so the count stays at 2147483647.
  struct Case {
    const char* card;
    int given;              // list_count after the card
    std::vector<int> kept;  // the table's 4 places
  } cases[] = {
      {"ORGAN 1 2 3 4 5;", 5, {1, 2, 3, 4}},
      {"ORGAN 3*1 2*2;", 5, {1, 1, 1, 2}},
      {"ORGAN 2 1-4;", 5, {2, 1, 2, 3}},
      {"ORGAN 1 1-2000000000;", 2000000001, {1, 1, 2, 3}},
      {"ORGAN 2000000000*7 2000000000*7;", 2147483647, {7, 7, 7, 7}},
      {"ORGAN 1 2;", 2, {1, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    next_program(std::string("TITRE T;\n") + c.card + "\n");
    ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
    // Set after the title and cleared straight after the list, so the request covers this one
    // card; the state is shared by the cases of the loop.
    reader_state(rs_).cards.count_excess = true;
    EXPECT_EQ(card("16I5ORGAN :", ANCORR_ORGAN, 4), CARD_OK);
    reader_state(rs_).cards.count_excess = false;
    EXPECT_EQ(reader_state(rs_).cards.list_count, c.given);
    EXPECT_EQ(ints(4), c.kept);
    EXPECT_FALSE(listing_has(" Liste en cours trop longue"));
  }
}

TEST_F(CardsTest, NameLists) {
  constexpr std::string_view QUANT = "20A4QUANT :";
  // Names are cut to four characters and padded with blanks. For an interval the root gives way to
  // the number: AGE8-AGE10 needs two digits at its end, which leaves two letters, and so gives
  // AG8, AG9 and AG10. Both ends must have the same root and rising numbers up to 999, and unlike
  // an integer list a name list must give exactly the number asked for.
  struct Case {
    const char* card;
    int nnames;
    int ierr;
    std::vector<std::string> want;
    const char* line;
  } cases[] = {
      {"QUANT V1-V3 POIDS;", 4, CARD_OK, {"V1  ", "V2  ", "V3  ", "POID"}, ""},
      {"QUANT AGE1 - AGE3, V9-V11;",
       6,
       CARD_OK,
       {"AGE1", "AGE2", "AGE3", "V9  ", "V10 ", "V11 "},
       ""},
      {"QUANT AGE8-AGE10;", 3, CARD_OK, {"AG8 ", "AG9 ", "AG10"}, ""},
      {"QUANT A;",
       2,
       CARD_VALUES,
       {},
       " LA LISTE DES VARIABLES NE CONTIENT PAS LE NOMBRE ATTENDU DE VALEURS"},
      {"QUANT A1-B3;", 3, CARD_VALUES, {}, " OU LA BORNE SUPERIEURE EST PLUS GRANDE QUE 999"},
      {"QUANT V1-V1000;", 3, CARD_VALUES, {}, " OU LA BORNE SUPERIEURE EST PLUS GRANDE QUE 999"},
      {"QUANT V3-V1;", 3, CARD_VALUES, {}, " EST SUPERIEURE A LA DERNIERE VALEUR"},
      {"QUANT A B C;", 2, CARD_VALUES, {}, " LA LISTE COMPTE PLUS DE VARIABLE QUE ATTENDU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    next_program(std::string("TITRE T;\n") + c.card + "\n");
    ASSERT_EQ(card(TITRE, VIZURU_TITRE), CARD_OK);
    ASSERT_EQ(card(QUANT, VIZURU_QUANT, 0, 0, c.nnames), c.ierr);
    if (c.ierr == CARD_OK) {
      // The table may hold one element more than nnames when that is 0, so only the places asked
      // for are compared.
      EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + c.nnames), c.want);
    } else {
      EXPECT_EQ(listing_lines().back(), c.line);
    }
  }
}

// The plot requests of the several-group discriminant analysis on factor coordinates
// (VADOR3's GRAPHE card): 10 words per request, X Y GI GJ into words 1 to 4, NCHAR OPT NPAGE
// CADRE into words 6 to 9, words 5 and 10 left 0; the caller passes 10 x NGR.
TEST_F(CardsTest, DiscriminantPlotRequests) {
  cards("TITRE T;\nGRAPHE X=1 Y=2 GI=1 GJ=0 NCHAR=4 OPT=3 NPAGE=2 CADRE=1;\nGRAPHE Y=3 X=2;\n");
  ASSERT_EQ(card(TITRE, VADOR3_TITRE), CARD_OK);
  ASSERT_EQ(card(GRAPHE, VADOR3_GRAPHE, 20, 2), CARD_OK);
  // The second card gives Y before X, yet 2 and 3 land in words 11 and 12 in the label's order;
  // the places not given in either request are 0.
  EXPECT_EQ(ints(20),
            (std::vector<int>{1, 2, 1, 0, 0, 4, 3, 2, 1, 0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(rval[0], -99.0);
}

TEST_F(CardsTest, RequestCards) {
  // Two plot requests of ANCORR, the second spread over two lines.
  cards("TITRE T;\nGRAPHE X=1 Y=2 GI=1 GJ=1 NPAGE=1 CADRE=1;\nGRAPHE X=3\n Y=4 NCHAR=2 OPT=3;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  ASSERT_EQ(card(GRAPHE, ANCORR_GRAPHE, 20, 3), CARD_OK);
  // Word 5 and word 10 of each request stay 0, so NPAGE and CADRE of the first request are words 8
  // and 9. The second request starts at word 11, with NCHAR=2 and OPT=3 in words 16 and 17.
  EXPECT_EQ(ints(20),
            (std::vector<int>{1, 2, 1, 1, 0, 0, 0, 1, 1, 0, 3, 4, 0, 0, 0, 2, 3, 0, 0, 0}));
  EXPECT_EQ(rval[0], -99.0);  // the real values are not touched

  // Summary requests of AIDAFC: NBRE in three digits; requests in groups of five.
  next_program(
      "TITRE T;\nRESUME KF=2 ORDRE=1 GI=1 GJ=0 CLAIR=1 NBRE=125;\n"
      "DUZERI KF=1 NPAGE=2 GI=1 GJ=1; DUZERI KF=3;\n");
  ASSERT_EQ(card(TITRE, AIDAFC_TITRE), CARD_OK);
  ASSERT_EQ(card("80I1RESUME (NTR DEMANDES) : KF,ORDRE,GI,GJ,CLAIR,NBRE", AIDAFC_RESUME, 10),
            CARD_OK);
  // NBRE=125 is spread over words 7, 8 and 9 as 1, 2 and 5, after CLAIR in word 6. Words 5 and 10
  // stay 0.
  EXPECT_EQ(ints(10), (std::vector<int>{2, 1, 1, 0, 0, 1, 1, 2, 5, 0}));
  ASSERT_EQ(card("80I1DUZERI (NDU DEMANDES) : KF,NPAGE,GI,GJ", AIDAFC_DUZERI, 10), CARD_OK);
  // Ten words at five per request make two requests, and they may share one input line. The second
  // gives KF alone, so its other four words are 0.
  EXPECT_EQ(ints(10), (std::vector<int>{1, 2, 1, 1, 0, 3, 0, 0, 0, 0}));

  // A further request that is not named as the card is a card error.
  next_program("TITRE T;\nGRAPHE X=1 Y=2;\nPARAM NI=1;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  // Twenty words call for two GRAPHE cards. The first is read correctly, so the PARAM found in
  // place of the second is reported as CARD_VALUES, not as CARD_NAME.
  EXPECT_EQ(card(GRAPHE, ANCORR_GRAPHE, 20), CARD_VALUES);
  EXPECT_EQ(listing_lines().back(), " NOM DE L'INSTRUCTION INCORRECT");
}

TEST_F(CardsTest, EndOfCardsIsPremature) {
  cards("");
  // The code depends on where the cards run out: CARD_END when no card has begun, CARD_VALUES in
  // the second part of the test, where PARAM was under way. In the latter case the listing also
  // tells that a comment is still open and that a ";" may be missing.
  EXPECT_EQ(card(TITRE, ANCORR_TITRE), CARD_END);
  EXPECT_EQ(listing_lines().back(), " FIN PREMATUREE DES PARAMETRES");

  next_program("TITRE T;\nPARAM NI=1 /* open\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  EXPECT_EQ(card(PARAM, ANCORR_PARAM, 8), CARD_VALUES);
  auto lines = listing_lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4], " lecrep: ERREUR: fin prematuree du fichier parametre");
  EXPECT_EQ(lines[lines.size() - 3], "        NOTE: commentaire par /* en cours!");
  EXPECT_EQ(lines[lines.size() - 2], "     peut-etre manque-t-il un ; en fin de ligne!");
  EXPECT_EQ(lines[lines.size() - 1], " FIN PREMATUREE DES PARAMETRES");
}

TEST_F(CardsTest, TextBeyondColumn80IsRefused) {
  // The padding places NJ=2; from column 81 on. The line is refused as a whole and ends the
  // reading with CARD_END, so nothing is taken quietly from beyond the card.
  cards("TITRE T;\n" + pad80("PARAM NI=1") + "NJ=2;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  EXPECT_EQ(card(PARAM, ANCORR_PARAM, 8), CARD_END);
  EXPECT_TRUE(listing_has(" lecrep: ERREUR: ligne de plus de 80 colonnes"));
  // Blanks beyond column 80 are harmless.
  next_program("TITRE T;\n" + pad80("PARAM NI=1;") + "     \n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  EXPECT_EQ(card(PARAM, ANCORR_PARAM, 8), CARD_OK);
}

TEST_F(CardsTest, NoimAndTestLatchesLastForTheRun) {
  cards("NOIM;\nTEST; TITRE T;\nPARAM NI=3 NJ=4;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  ASSERT_EQ(card(PARAM, ANCORR_PARAM, 8), CARD_OK);
  // The NOIM line is still echoed, because it has to be read before it can take effect; the next
  // line is not. The title and the values of PARAM appear because of TEST, the integers in fields
  // of six columns. PARAM's label is missing, as NOIM silences labels too.
  std::string want = "\n INS.  1 - " + pad80("TITRE :") + "\n" + std::string(11, ' ') +
                     pad80("NOIM;") + "\n" + std::string(11, ' ') + pad80("T") + "\n" +
                     std::string(11, ' ') + "     3     4     0     0     0     0     0     0\n";
  EXPECT_EQ(listing(), want);
  EXPECT_FALSE(state().etacar.IMPCAR);
  EXPECT_TRUE(state().etacar.TESCAR);
  // The next program lists its values too, and echoes nothing.
  next_program("TITRE U;\nSEUILS FENTR=1.5;\n");
  ASSERT_EQ(card(TITRE, REGQOX_TITRE), CARD_OK);
  ASSERT_EQ(card("8F10SEUILS : FENTR,FSORT", REGQOX_SEUILS, 0, 2), CARD_OK);
  // Neither NOIM nor TEST is given again, yet the listing has the title and the reals (fields of
  // ten columns) and no label or echo.
  EXPECT_EQ(listing(), std::string(11, ' ') + pad80("U") + "\n" + std::string(11, ' ') +
                           "   1.50000   0.00000\n");
}

TEST_F(CardsTest, EachProgramRunStartsWithACleanReader) {
  // What is left on the line after a run's last card is not met by the next run.
  cards("TITRE A; PARAM NI=1; PARAM NI=2;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  ASSERT_EQ(card(PARAM, ANCORR_PARAM, 8), CARD_OK);
  EXPECT_EQ(ival[0], 1);
  rerun();
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  EXPECT_EQ(title(), pad80("A"));
  ASSERT_EQ(card(PARAM, ANCORR_PARAM, 8), CARD_OK);
  EXPECT_EQ(ival[0], 1);
  // A comment left open by a run does not swallow the next run's cards.
  next_program("TITRE B; /* open\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  next_program("TITRE C;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  EXPECT_EQ(title(), pad80("C"));
}

// Faults in the label, that is in the calling program, return CARD_NAME and leave a numbered line
// that starts with a form feed: number 3 when the label has no colon or names no values for a real
// card, number 2 when the format code (16I6) is not one the reader has.
TEST_F(CardsTest, ProgramErrorsReturnANonZeroWord) {
  cards("TITRE T;\nPARAM NI=1;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  // A label without ":" cannot be parsed; the values stay unread.
  EXPECT_EQ(card("16I5PARAM NI,NJ", ANCORR_PARAM, 2), CARD_NAME);
  // Still the mark set by card(), so the reader gave up before touching the table.
  EXPECT_EQ(ival[0], -99);
  EXPECT_EQ(listing_lines().back(), "\fARRET DU PROGRAMME - ERREUR-PROGRAMME NUMERO  3");
  EXPECT_EQ(card("16I6PARAM : NI", ANCORR_PARAM, 1), CARD_NAME);
  EXPECT_EQ(listing_lines().back(), "\fARRET DU PROGRAMME - ERREUR-PROGRAMME NUMERO  2");
  // A real card whose label names no values.
  EXPECT_EQ(card("8F10PARAM :", ANCORR_PARAM, 0, 1), CARD_NAME);
  EXPECT_EQ(listing_lines().back(), "\fARRET DU PROGRAMME - ERREUR-PROGRAMME NUMERO  3");
}

TEST_F(CardsTest, ListCardsGoToTheListReader) {
  cards(
      "TITRE T;\nLISTE IDEN(1,4) V1(5,8,2) V2(13,8,2) V3(21,8,2) V4(29,8,2) V5(37,8,2);\n"
      "SASXLISTE A B;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  ASSERT_EQ(card("LISTLISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :", ANCORR_LISTE, 1, 1, 5),
            CARD_OK);
  // Eleven characters are compared, one more than the format has, to make sure that a blank
  // follows it. The four columns of IDEN become A4, and the five values, each starting where the
  // last one ends, fold into 5F8.2.
  EXPECT_EQ(text.substr(0, 11), "(A4,5F8.2) ");
  EXPECT_EQ(names[4], "V5  ");
  EXPECT_FALSE(state().FLIUNI[0]);
  // An external base on a card of a program without a list unit stops the run.
  EXPECT_THROW(card("LISTLISTE :", ANADIS_PAST_ITS_PLAN, 1, 1, 2), rt::ProcessStop);
  auto lines = listing_lines();
  EXPECT_EQ(lines[lines.size() - 2], " lenum=           0");
  EXPECT_EQ(lines.back(), " ERREUR INTERNE allocation fichier numero ????");
}

TEST_F(CardsTest, WrongNamesAroundListCards) {
  // An external-base name where another card is expected is a wrong name.
  cards("TITRE T;\nSASXLISTE A;\nPARAM NI=1;\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  EXPECT_EQ(card(PARAM, ANCORR_PARAM, 8), CARD_NAME);
  // A wrong name where a list is expected also names the accepted exceptions.
  EXPECT_EQ(card("LISTLISTE :", ANCORR_LISTE, 1, 1, 1), CARD_NAME);
  auto lines = listing_lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4], " ENTETE DEMANDEE LISTE     ");
  EXPECT_EQ(lines[lines.size() - 3], " ENTETE DONNEE   PARAM     ");
  EXPECT_EQ(lines[lines.size() - 2], " Exceptions autorisees: SASXLISTE EXCELLISTE SPSSLISTE");
  EXPECT_EQ(lines[lines.size() - 1], " NOM DE L'INSTRUCTION INCORRECT");
}

TEST_F(CardsTest, FixedColumnForm) {
  std::string c =
      "ANALYSE DES VENTES\n"
      "  120   12    5    0    0    1    0    0    1    2    3    4    5    6    7    8\n"
      "    9   10   11   12\n"
      "0102110011030400000\n"
      "       1.5      -2.0       125\n"
      "IDENv1  V2\n"
      "(A4,2F8.2)\n"
      "(A4)\n";
  cards(c);
  // The first line does not begin with TITRE: FORLIB goes false and the whole line is the title.
  // From here each card is read by columns, following the format code of its label.
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  EXPECT_FALSE(state().etacar.FORLIB);
  EXPECT_EQ(title(), pad80("ANALYSE DES VENTES"));
  // 16I5 puts 16 integers on a line, so a card of 20 goes on to a second line for the last four.
  ASSERT_EQ(card(PARAM, ANCORR_PARAM, 20), CARD_OK);
  EXPECT_EQ(ints(20),
            (std::vector<int>{120, 12, 5, 0, 0, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  ASSERT_EQ(card(GRAPHE, ANCORR_GRAPHE, 20), CARD_OK);
  // A request takes ten columns: X and Y have two each, the other six values one each.
  // "0102110011" therefore gives X=1, Y=2, GI=1, GJ=1, NCHAR=0, OPT=0, NPAGE=1, CADRE=1, which are
  // stored around the empty words 5 and 10. The rest of the line gives X=3 and Y=4.
  EXPECT_EQ(ints(20),
            (std::vector<int>{1, 2, 1, 1, 0, 0, 0, 1, 1, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(card("8F10SEUILS : FENTR,FSORT,X", REGQOX_SEUILS, 0, 3), CARD_OK);
  EXPECT_DOUBLE_EQ(rval[0], 1.5);
  EXPECT_DOUBLE_EQ(rval[1], -2.0);
  // 125 has no point, so five decimals are implied: 125 / 100000 = 0.00125.
  EXPECT_DOUBLE_EQ(rval[2], 0.00125);
  ASSERT_EQ(card("LISTLISTE :", ANCORR_LISTE, 1, 1, 3), CARD_OK);
  // Names are cut out every four columns and keep their small letters, unlike the text of keyword
  // cards. The last one is filled up with blanks where the line ends.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
            (std::vector<std::string>{"IDEN", "v1  ", "V2  "}));
  EXPECT_EQ(text, pad80("(A4,2F8.2)") + std::string(1120, ' '));
  // NUEDYN's list takes no names in this form, so its next line is the format itself. Character 81
  // is checked too: the longer reading before must leave nothing behind.
  ASSERT_EQ(card("LISTLISTE :", NUEDYN_LISTE, 1, 1, 1), CARD_OK);
  EXPECT_EQ(text.substr(0, 81), pad80("(A4)") + " ");
  EXPECT_EQ(card(OPTIONS, ANCORR_OPTIONS, 5), CARD_END);
  EXPECT_EQ(listing_lines().back(), " FIN PREMATUREE DES PARAMETRES");

  // The form lasts for the rest of the run: the next program reads positionally too.
  next_program("TITRE SUITE\n    7\nABC\n");
  ASSERT_EQ(card(TITRE, ANCORR_TITRE), CARD_OK);
  ASSERT_EQ(card(PARAM, ANCORR_PARAM, 2), CARD_OK);
  EXPECT_EQ(ints(2), (std::vector<int>{7, 0}));
  EXPECT_EQ(card(PARAM, ANCORR_PARAM, 2), CARD_VALUES);
  EXPECT_EQ(listing_lines().back(), " VALEUR NON NUMERIQUE DANS UNE LISTE NUMERIQUE");
}

// The tables behind the reader, asked directly. UNILIS gives a list card's unit and REGCHI a
// request card's regrouping; both answer 0 for a card of another kind, and UNILIS also for a place
// past the end of a program's plan.
TEST(CardTables, UnitsAndRequestCards) {
  constexpr PlanPlace NUEDYN_ETALONS = card_of("NUEDYN", cards::NUEDYN_CARDS, "LISTE_ETALONS");
  constexpr PlanPlace AIDAFC_LISTE_J = card_of("AIDAFC", cards::AID_CARDS, "LISTE_J");
  constexpr PlanPlace REPPAR_REPRES = card_of("REPPAR", cards::REPPAR_CARDS, "REPRES");
  constexpr PlanPlace AFMULT_GRAPHE = card_of("AFMULT", cards::AFMULT_CARDS, "GRAPHE");
  constexpr PlanPlace VADOR3_ANON = card_of("VADOR3", cards::VADOR3_CARDS, "LISTE_ANON");
  const auto unit = [](PlanPlace c) { return UNILIS(c.noprg, c.nocart); };
  const auto regrouping = [](PlanPlace c) { return REGCHI(c.noprg, c.nocart); };
  EXPECT_EQ(unit(ANCORR_LISTE), 11);
  EXPECT_EQ(unit(NUEDYN_ETALONS), 12);
  EXPECT_EQ(unit(AIDAFC_LISTE_J), 14);
  EXPECT_EQ(unit(ANADIS_PAST_ITS_PLAN), 0);
  EXPECT_EQ(unit(ANCORR_GRAPHE), 0);
  EXPECT_EQ(regrouping(REPPAR_REPRES), 4);
  EXPECT_EQ(regrouping(AFMULT_GRAPHE), 5);
  EXPECT_EQ(regrouping(ANCORR_LISTE), 0);
  EXPECT_TRUE(LISFOR(VADOR3_ANON.noprg, VADOR3_ANON.nocart));
  EXPECT_FALSE(LISFOR(ANCORR_LISTE.noprg, ANCORR_LISTE.nocart));
}

// CONVEN returns 0 when it has converted the text and 1 when it refuses it; an empty text counts
// as 0. Both ends of the range matter: -2147483648 still fits and 2147483648 does not. A sign in
// the middle or a leading plus is refused.
TEST(CardNumbers, ConvenRejectsWhatIsNotAnInt32) {
  int v = 0;
  EXPECT_EQ(CONVEN("", v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(CONVEN("-2147483648", v), 0);
  // Written as a subtraction because 2147483648 is no int literal, so negating it would not give
  // an int.
  EXPECT_EQ(v, -2147483647 - 1);
  EXPECT_EQ(CONVEN("2147483648", v), 1);
  EXPECT_EQ(CONVEN("1-2", v), 1);
  EXPECT_EQ(CONVEN("+3", v), 1);
}

}  // namespace
