/*
 * Tests how a list card is turned into the Fortran record format that reads the data rows,
 * together with the names and weights of its variables. Each case fills a Card, whose read() hands
 * DESFMT a first piece of text and a supply of further ones, and then compares the format, the
 * names, the status and the console listing. Three forms are covered: bracketed descriptions, name
 * lists followed by a format, and external bases resolved through a dictionary. A faulty card
 * gives status 1, while a few overruns and bad intervals end the run with ProcessStop. Places in
 * the output arrays are filled with marks beforehand, so that untouched ones can be told apart.
 */
#include "cards/liste.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../support/plan_places.h"
#include "cards/reader_state.h"
#include "../support/unit_support.h"
#include "state/run_state.h"
#include "runtime/stop.h"
#include "runtime/units.h"

using namespace cards;

namespace {

using plan_places::card_of;
using ListCard = plan_places::PlanPlace;

constexpr ListCard ANCORR_LISTE = card_of("ANCORR", STANDARD_CARDS, "LISTE");
constexpr ListCard ACPPON_LISTE = card_of("ACPPON", STANDARD_CARDS, "LISTE");
constexpr ListCard REREZI_LISTE = card_of("REREZI", REREZI_CARDS, "LISTE");
constexpr ListCard AIDAFC_LISTE_I = card_of("AIDAFC", AID_CARDS, "LISTE_I");
constexpr ListCard AFMULT_LISTE_POIDS = card_of("AFMULT", AFMULT_CARDS, "LISTE_POIDS");
constexpr ListCard NUEDYN_LISTE = card_of("NUEDYN", NUEDYN_CARDS, "LISTE");
constexpr ListCard NUEDYN_LISTE_ETALONS = card_of("NUEDYN", NUEDYN_CARDS, "LISTE_ETALONS");
constexpr ListCard CLACAH_LISTE = card_of("CLACAH", CLACAH_CARDS, "LISTE");
constexpr ListCard ANADIS_VAR = card_of("ANADIS", ANADIS_CARDS, "VAR");
constexpr ListCard ZODAR2_LISTE_SORTIE = card_of("ZODAR2", ZODAR2_CARDS, "LISTE_SORTIE");
constexpr ListCard VADOR3_LISTE_TEST = card_of("VADOR3", VADOR3_CARDS, "LISTE_TEST");
constexpr ListCard VADOR3_LISTE_ANON = card_of("VADOR3", VADOR3_CARDS, "LISTE_ANON");
constexpr ListCard VADAZ1_LISTE_SORTIE = card_of("VADAZ1", VADAZ1_CARDS, "LISTE_SORTIE");
constexpr ListCard VEDUZI_LISTE_SORTIE = card_of("VEDUZI", VEDUZI_CARDS, "LISTE_SORTIE");

// The format stands in a long text filled up with blanks; they are removed so that it can be
// compared with a short literal.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// One list card read through DESFMT, with the listing on the console stream.
struct Card : unit_test::ConsoleRun {
  // By default the card is ANCORR's LISTE: five names expected besides the identifier, list unit
  // 11, a single weight place. Tests change the members they need before calling read().
  int noprg = ANCORR_LISTE.noprg;
  int nocart = ANCORR_LISTE.nocart;
  int expected = 5;
  int list_unit = 11;
  int nweights = 1;
  // One flag per list unit: the tests use place 0 with unit 11 and place 1 with unit 12. A set
  // flag says that the card was given as FLISTE.
  std::array<bool, 4> fliste{};
  bool name_list = false;
  // First four letters of the word the card was given with, such as LIST, FLIS or SASX.
  std::string given = "LIST";

  std::string fmt = std::string(1200, ' ');
  // "OLD " and the weight -7.0 are marks: where they are still found after read(), DESFMT has
  // written nothing.
  std::vector<std::string> names = std::vector<std::string>(10, "OLD ");
  std::vector<double> weights = std::vector<double>(10, -7.0);
  std::deque<std::string> more;  // the statement reader's next pieces
  std::string piece;
  int status = -1;

  // Returns DESFMT's status, 0 for an accepted card and 1 for a refused one; a ProcessStop passes
  // through to the test. The console text is not cleared, so tests that compare the whole listing
  // use a new Card for each case.
  int read(const std::string& first, std::deque<std::string> following = {}) {
    piece = first;
    more = std::move(following);
    // Stands in for the statement reader: it hands out the prepared pieces in order and returns 1
    // once they are used up, which DESFMT takes as the end of the card input. It holds a pointer
    // to the Card, which is fine as it lives no longer than the call.
    PieceReader next = [this](std::string& p) {
      if (more.empty()) return 1;
      p = more.front();
      more.pop_front();
      return 0;
    };
    DESFMT(rs, given, piece, next, fmt, names,
           {.expected = expected,
            .noprg = noprg,
            .nocart = nocart,
            .list_unit = list_unit,
            .iimpr = rt::CONSOLE_UNIT,
            .nweights = nweights},
           fliste, name_list, weights, status);
    return status;
  }
  std::string format() const { return rtrim(fmt); }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(console.str());
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // Searches the raw console text, so a text may be part of a line or, with a newline inside, run
  // over several.
  bool listed(const std::string& text) const {
    return console.str().find(text) != std::string::npos;
  }
};

// The generated record formats of bracketed lists.
TEST(ListeBracketed, GeneratedFormats) {
  // Each description is (first column, width, decimals), and the format must lead from one field
  // to the next. X1(6,8,2) after IDEN(1,4) leaves column 5 out, hence 1X; X1 ends in column 13 and
  // X2 starts in 15, again one column, so both fold into 2(1X,F8.2). A field that starts before
  // the last one ends needs a T: B(9,8,2) after A(5,8,2), which ends in 12, gives T9.
  struct Case {
    ListCard at;
    int expected;
    std::string list, format;
  };
  // The type letter comes from the card: REREZI reads I, AIDAFC cuts each field into single
  // characters (4A1). A slash ends the record, so the next field is placed with T1 and counted
  // from column 1 again.
  const Case cases[] = {
      {ANCORR_LISTE, 5, "IDEN(1,4) V1(5,8,2) V2(13,8,2) V3(21,8,2) V4(29,8,2) V5(37,8,2);",
       "(A4,5F8.2)"},
      {ANCORR_LISTE, 5, "IDEN(1,4) V 1 ( 5 , 8 , 2 ) V2(13,8,2) V3(21,8,2) V4(29,8,2) V5(37,8,2);",
       "(A4,5F8.2)"},
      {ANCORR_LISTE, 2, "IDEN(1,4) X1(6,8,2) X2(15,8,2);", "(A4,2(1X,F8.2))"},
      {ANCORR_LISTE, 1, "IDEN(3,4) X(10,5);", "(2X,A4,3X,F5.0)"},
      {ANCORR_LISTE, 1, "IDEN(1,8) X(9,15,E);", "(A8,E15.8)"},
      {ANCORR_LISTE, 3, "IDEN(1,4) A(5,8,2) / B(1,8,2) C(9,8,2);", "(A4,F8.2,/T1,2F8.2)"},
      {REREZI_LISTE, 3, "IDEN(1,4) P1(5,2) P2(7,2) P3(9,2);", "(A4,3I2)"},
      {AIDAFC_LISTE_I, 1, "IDEN(1,4);", "(4A1)"},
      {AIDAFC_LISTE_I, 1, "A(1,4) B(5,4);", "(2(4A1))"},
      {ANCORR_LISTE, 3, "IDEN(1,4) A(7,6,1) B(15,6,1) C(23,6,1);", "(A4,3(2X,F6.1))"},
      {ANCORR_LISTE, 2, "IDEN(1,4) A(5,8,2) B(9,8,2);", "(A4,F8.2,T9,F8.2)"},
      {ANCORR_LISTE, 1, "IDEN(1,4) A(5,8,2) /;", "(A4,F8.2,/)"},
      {ANCORR_LISTE, 2, "IDEN(1,4) A(5,8,2) // B(1,8,2);", "(A4,F8.2,//T1,F8.2)"},
      {ANCORR_LISTE, 1, "IDEN(1,4) X(5);", "(A4,F1.0)"},
      // More variables than names expected: all of them are read by the format.
      {ANCORR_LISTE, 2, "IDEN(1,4) A(5,8,2) B(13,8,2) C(21,8,2);", "(A4,3F8.2)"},
      // The identifier of a list without one is an ordinary value.
      {AFMULT_LISTE_POIDS, 1, "IDEN(1,4) A(5,8,2);", "(F4.0,F8.2)"},
  };
  for (const auto& c : cases) {
    Card card;
    card.noprg = c.at.noprg;
    card.nocart = c.at.nocart;
    card.expected = c.expected;
    EXPECT_EQ(card.read(c.list), 0) << c.list << "\n" << card.console.str();
    EXPECT_EQ(card.format(), c.format) << c.list;
    // The generated text is written into the caller's area, which keeps its length of 1200.
    EXPECT_EQ(card.fmt.size(), 1200u);
  }
}

// Two names are expected and three are described: the first two come back, cut or padded to four
// characters, and the third has no place in the array. The format still covers all three, since it
// has to describe the whole row. Without a third number in the brackets the decimals are 0.
TEST(ListeBracketed, NamesAreCutToFourAndReturned) {
  Card card;
  card.expected = 2;
  ASSERT_EQ(card.read("IDEN(1,4) POIDS(5,8) AGE(13,8) EXTRA(21,8);"), 0);
  EXPECT_EQ(card.names[0], "POID");
  EXPECT_EQ(card.names[1], "AGE ");
  EXPECT_EQ(card.names[2], "OLD ");  // beyond the expected count: untouched
  EXPECT_EQ(card.format(), "(A4,3F8.0)");
}

// A list that the program does not take names from leaves the array alone but the first place.
TEST(ListeBracketed, ListWithoutReturnedNames) {
  Card card;
  card.noprg = NUEDYN_LISTE.noprg;
  card.nocart = NUEDYN_LISTE.nocart;
  // One name is expected and two variables are described, which on this card is no error and
  // writes no trace line.
  card.expected = 1;
  ASSERT_EQ(card.read("IDEN(1,4) A(5,8,2) B(13,8,2);"), 0);
  // The first place is blanked although no name is returned; the second keeps its mark.
  EXPECT_EQ(card.names[0], "    ");
  EXPECT_EQ(card.names[1], "OLD ");
  EXPECT_EQ(card.format(), "(A4,2F8.2)");
  EXPECT_FALSE(card.listed("erreur de liste"));
}

TEST(ListeBracketed, ListsThatStoreNoNamesWriteTheTrace) {
  Card card;
  card.noprg = CLACAH_LISTE.noprg;
  card.nocart = CLACAH_LISTE.nocart;
  // One variable is expected and none comes after IDEN. For this card that is accepted with status
  // 0, and the difference shows only in the trace line.
  card.expected = 1;
  ASSERT_EQ(card.read("IDEN(1,4);"), 0);
  EXPECT_EQ(card.format(), "(A4)");
  EXPECT_TRUE(card.listed(" erreur de liste: attendu=           1  trouve=           0  lisvar= F"))
      << card.console.str();
}

TEST(ListeBracketed, Weights) {
  // A number before a name is its weight, with or without the star: 2*A and 2A mean the same, and
  // .5 needs no leading 0. A name without a number weighs 1, and so does one given a weight of 0,
  // as the last case shows.
  struct Case {
    std::string list;
    std::vector<double> weights;
  };
  const Case cases[] = {
      {"IDEN(1,4) 2*A(5,8,2) B(13,8,2) 0.5*C(21,8,2);", {2.0, 1.0, 0.5}},
      {"IDEN(1,4) 2A(5,8,2) .5*B(13,8,2) 12.25C(21,8,2);", {2.0, 0.5, 12.25}},
      {"IDEN(1,4) 0*A(5,8,2) B(13,8,2) C(21,8,2);", {1.0, 1.0, 1.0}},
  };
  for (const auto& c : cases) {
    Card card;
    card.noprg = ACPPON_LISTE.noprg;  // ACPPON passes as many weight slots as names
    card.expected = 3;
    card.nweights = 3;
    ASSERT_EQ(card.read(c.list), 0) << card.console.str();
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(card.weights[i], c.weights[i]) << c.list;
    // The weight is taken off before the name is stored, and leaves the format unchanged.
    EXPECT_EQ(card.names[0], "A   ");
    EXPECT_EQ(card.format(), "(A4,3F8.2)");
  }
}

// Ten records per observation are the most. The list begins on the first record and each of its
// nine slashes opens another, which makes ten; one more slash makes eleven and is refused even
// though no variable follows it.
TEST(ListeBracketed, RecordLimit) {
  std::string ten = "IDEN(1,4)";
  for (int i = 1; i <= 9; ++i) ten += " / V" + std::to_string(i) + "(1,8)";
  Card ok;
  ok.expected = 9;
  ASSERT_EQ(ok.read(ten + ";"), 0) << ok.console.str();
  EXPECT_EQ(ok.format(),
            "(A4,/T1,F8.0,/T1,F8.0,/T1,F8.0,/T1,F8.0,/T1,F8.0,/T1,F8.0,/T1,F8.0,"
            "/T1,F8.0,/T1,F8.0)");
  Card eleven;
  eleven.expected = 9;
  EXPECT_EQ(eleven.read(ten + " /;"), 1);
  EXPECT_TRUE(eleven.listed(" PLUS DE 10 ENREGISTREMENTS POUR UNE OBSERVATION\n"));
}

// 298 variables are allowed, the identifier included, so 297 names can come back. list(n) makes n
// variables: IDEN in columns 1 to 4 and then V1 in column 5, V2 in column 6 and so on, each one
// column wide. Fields that follow each other this way fold together, so the length of the format
// does not get in the way first.
TEST(ListeBracketed, VariableLimit) {
  auto list = [](int n) {
    std::string s = "IDEN(1,4)";
    for (int i = 1; i < n; ++i) s += " V" + std::to_string(i) + "(" + std::to_string(4 + i) + ",1)";
    return s + ";";
  };
  Card ok;
  ok.expected = 297;
  ok.names.assign(297, "    ");
  ASSERT_EQ(ok.read(list(298)), 0) << ok.console.str();
  EXPECT_EQ(ok.names[296], "V297");
  Card over;
  over.expected = 297;
  over.names.assign(297, "    ");
  EXPECT_EQ(over.read(list(299)), 1);
  EXPECT_TRUE(over.listed(" PLUS DE 298 VARIABLES DECRITES\n"));
}

// Every rejected card: its message on the listing and status 1.
TEST(ListeBracketed, RejectedCards) {
  // The whole listing is compared, so an extra message would fail as well. X is called variable 2
  // because IDEN is counted as the first; in the message about the number of variables, however,
  // IDEN is left out, and 1 is found where 5 are expected. The last case has no ";" and no further
  // piece, so it is the reader's return of 1 that ends it.
  struct Case {
    std::string list;
    std::vector<std::string> message;
  };
  const Case cases[] = {
      {"IDEN(1,4) X(5,8,2,1);", {" DANS LA VARIABLE   2 IL Y A TROP DE PARAMETRES DE DESCRIPTION"}},
      {"IDEN(1,4) X(5,E);", {" DANS LA VARIABLE   2 ON A TROUVE LE CARACTERE E A LA POSITION  2"}},
      {"IDEN(1,4) X(5,A);", {" DANS LA VARIABLE   2 ON ATTEND UN CHIFFRE", " A LA PLACE DE A"}},
      {"IDEN(1,4) X(,8);", {" DANS LA VARIABLE   2, PAS DE COLONNE DE DEPART"}},
      {"IDEN(1,4) X);", {" PARENTHESE FERMEE SANS PARENTHESE OUVERTE AVANT"}},
      {"ID(1,4) X(5,8);",
       {" LA PREMIERE VARIABLE NOMMEE N'EST PAS IDEN",
        " ALORS QU'ELLE EST OBLIGATOIRE pour liste."}},
      {"IDEN(1,4) X(5,8;", {" LE NOMBRE DE PARENTHESES OUVERTES ET FERMEES N'EST PAS EQUILIBRE"}},
      {";", {" ON N'A TROUVE AUCUNE VARIABLE"}},
      {"IDEN(1,4) 2X(5,8);",
       {" POIDS DE VARIABLE INTERDIT POUR CE PROGRAMME",
        "  (NOTE: depuis la version 93N les noms de variables ne peuvent "
        "commencer par un chiffre!"}},
      {"IDEN(1,4) X(5,8);",
       {" noprg=         201", " DESFMT: ERREUR: trouvee liste de            1  variables",
        "                 attendue liste de            5", "    (non comptee la variable IDEN)"}},
      // A name that never gets its description, and numbers the format cannot hold.
      {"IDEN(1,4) X;", {" DANS LA VARIABLE   2, PAS DE COLONNE DE DEPART"}},
      {"IDEN(1,4) X(1000,8);",
       {" DANS LA VARIABLE   2, NOMBRE SUPERIEUR A 999 DANS LA DESCRIPTION"}},
      {"IDEN(1,4) X(5,8,E2);", {" DANS LA VARIABLE   2, CHIFFRE APRES LE E DE LA DESCRIPTION"}},
      {"IDEN(1,4) (5,8);", {" PARENTHESE OUVERTE SANS NOM DE VARIABLE AVANT"}},
      // The statement ends without its ";": the card input runs out.
      {"IDEN(1,4) X(5,8)", {" ERREUR DANS LA LECTURE DES PARAMETRES"}},
  };
  for (const auto& c : cases) {
    Card card;
    EXPECT_EQ(card.read(c.list), 1) << c.list;
    std::vector<std::string> got = card.lines();
    EXPECT_EQ(got, c.message) << c.list;
  }
}

TEST(ListeBracketed, UnknownProgramCard) {
  Card card;
  // No value type can be found for this place, so an otherwise correct list is refused with a
  // message about the program instead of one about the card.
  card.noprg = ANADIS_VAR.noprg;  // ANADIS has no list card
  card.nocart = ANADIS_VAR.nocart;
  EXPECT_EQ(card.read("IDEN(1,4) X(5,8);"), 1);
  EXPECT_EQ(card.lines(), (std::vector<std::string>{" erreur interne typemod pas trouve!",
                                                    " ERREUR DANS LE PROGRAMME"}));
}

// The output list of ZODAR2 takes its value type from the mark its caller puts in the text.
TEST(ListeBracketed, TypeMarkOfTheWrittenTable) {
  // DESFMT must read the mark from the first four characters of the text before it writes the
  // format over them: the same area carries the type in and the format out. FLOA gives F8.0 and
  // INTE gives I8 for the same description.
  for (auto [mark, format] : {std::pair{"FLOA", "(A4,F8.0)"}, std::pair{"INTE", "(A4,I8)"}}) {
    Card card;
    card.noprg = ZODAR2_LISTE_SORTIE.noprg;
    card.nocart = ZODAR2_LISTE_SORTIE.nocart;
    card.expected = 1;
    card.fmt.replace(0, 4, mark);
    ASSERT_EQ(card.read("IDEN(1,4) X(5,8);"), 0);
    EXPECT_EQ(card.format(), format);
    EXPECT_TRUE(card.listed(std::string(" nom typ==") + mark)) << card.console.str();
  }
}

// A program's own text of 800 characters: the format is written there, the text keeps its size.
TEST(ListeBracketed, ShorterTextOfTheCaller) {
  Card card;
  card.expected = 2;
  // Filled with x and not with blanks, so that the comparison of the trimmed format also shows
  // that the rest of the text was blanked.
  card.fmt = std::string(800, 'x');
  ASSERT_EQ(card.read("IDEN(1,4) A(5,8,2) B(13,8,2);"), 0);
  EXPECT_EQ(card.fmt.size(), 800u);
  EXPECT_EQ(card.format(), "(A4,2F8.2)");
}

TEST(ListeBracketed, ListGoesOnOverSeveralPieces) {
  Card card;
  card.expected = 2;
  // The first piece breaks off inside a bracket. The pieces are read as one text, and the ";"
  // alone ends the list, even when it comes by itself.
  ASSERT_EQ(card.read("IDEN(1,4) A(5,", {"8,2) B(13,8,2)", ";"}), 0);
  EXPECT_EQ(card.format(), "(A4,2F8.2)");
}

// ---- GENFMT helpers ------------------------------------------------------------------------

TEST(ListeGenfmt, AppendNumber) {
  Card card;
  // The number is appended at len, which moves on by the number of digits. 0 appends nothing, so a
  // caller that wants a 0 in the format cannot get it from here.
  for (auto [value, digits] : {std::pair{0, ""}, std::pair{5, "5"}, std::pair{27, "27"},
                               std::pair{100, "100"}, std::pair{999, "999"}}) {
    std::string text(1200, ' ');
    int len = 0;
    AJONUM(card.rs, rt::CONSOLE_UNIT, text, len, value);
    EXPECT_EQ(text.substr(0, len), digits);
  }
}

TEST(ListeGenfmt, TextLimitIs1200) {
  Card card;
  std::string text(1200, 'x');
  // One place is free: the bracket fills it and brings len to 1200, and the next character no
  // longer fits. The full text is listed before the stop, 1200 / 80 = 15 lines between the message
  // and the last line, which makes 17. The fifteenth ends with the bracket that was accepted; the
  // comma is nowhere.
  int len = 1199;
  AJOCAR(card.rs, rt::CONSOLE_UNIT, text, len, ')');
  EXPECT_EQ(len, 1200);
  EXPECT_THROW(AJOCAR(card.rs, rt::CONSOLE_UNIT, text, len, ','), rt::ProcessStop);
  std::vector<std::string> got = card.lines();
  ASSERT_EQ(got.size(), 17u);
  EXPECT_EQ(got[0], " le format genere depasse         1200");
  EXPECT_EQ(got[1], " " + std::string(80, 'x'));
  EXPECT_EQ(got[15], " " + std::string(79, 'x') + ")");
  EXPECT_EQ(got[16], " execution abandonnee");
}

TEST(ListeGenfmt, LongListStopsTheProcess) {
  // Every variable needs its own tabulation: about 20 characters each.
  std::string list = "IDEN(1,4)";
  // The starting column goes down by one each time (899, 898, ...) while the fields are 99 wide,
  // so each lies back over the one before it and nothing can be folded into a repeat. The number
  // of variables stays below its own limit, so it is the length of the format that stops the run.
  for (int i = 1; i <= 150; ++i)
    list += " V" + std::to_string(i) + "(" + std::to_string(900 - i) + ",99,9)";
  Card card;
  card.expected = 150;
  card.names.assign(150, "    ");
  EXPECT_THROW(card.read(list + ";"), rt::ProcessStop);
  EXPECT_TRUE(card.listed(" le format genere depasse         1200"));
}

// ---- name lists ----------------------------------------------------------------------------

void as_fliste(Card& card, int expected) {
  // Word and flag have to go together: the flag at place 0 belongs to unit 11, the Card's default
  // list unit.
  card.given = "FLIS";
  card.fliste[0] = true;
  card.expected = expected;
}

TEST(ListeNameList, FlisteTakesTheFollowingStatementAsFormat) {
  Card card;
  as_fliste(card, 5);
  // The first statement gives the names and the next one the format, which is taken over as
  // written, blanks and ";" included, and not generated. The identifier is covered by A4 in the
  // format but is not named.
  ASSERT_EQ(card.read("A B C D E ;", {"(1X,A4,5F8.2) ;"}), 0) << card.console.str();
  EXPECT_TRUE(card.name_list);
  EXPECT_EQ((std::vector<std::string>(card.names.begin(), card.names.begin() + 5)),
            (std::vector<std::string>{"A   ", "B   ", "C   ", "D   ", "E   "}));
  EXPECT_EQ(card.format(), "(1X,A4,5F8.2) ;");
  EXPECT_EQ(card.lines(), std::vector<std::string>{" Lecture du format fortran:"});
}

TEST(ListeNameList, FlisteSkipsStarStatementsBeforeTheFormat) {
  Card card;
  as_fliste(card, 2);
  // A statement that starts with a star is passed over up to its ";", even across several pieces.
  // The format after it may be spread over pieces too and is joined again.
  ASSERT_EQ(card.read("A B;", {"* une note", "sur deux lignes;", "(A4,", "2F8.2);"}), 0);
  EXPECT_EQ(card.format(), "(A4,2F8.2);");
}

TEST(ListeNameList, FlisteNamingTheIdentifierWarns) {
  // IDEN in a name list is taken as an ordinary first name, so it counts among the three expected.
  // The card is accepted with a warning.
  Card card;
  as_fliste(card, 3);
  ASSERT_EQ(card.read("IDEN A B;", {"(A4,3F8.2);"}), 0);
  EXPECT_EQ(card.names[0], "IDEN");
  EXPECT_TRUE(
      card.listed(" Attention: pour FLISTE on n'indique pas l'identificateur\n"
                  " le traitement continue avec nom(1)=IDEN ! \n"));
}

TEST(ListeNameList, FlisteFormatLength) {
  // 4 characters at the start, 1194 blanks and 2 at the end make exactly 1200, the ";" included,
  // and are kept unchanged. One blank more in front gives 1201 and stops the run.
  std::string body = "(A4," + std::string(1200 - 6, ' ') + ");";
  ASSERT_EQ(body.size(), 1200u);
  Card ok;
  as_fliste(ok, 1);
  ASSERT_EQ(ok.read("A;", {body}), 0);
  EXPECT_EQ(ok.fmt, body);
  Card over;
  as_fliste(over, 1);
  EXPECT_THROW(over.read("A;", {" " + body}), rt::ProcessStop);
  EXPECT_TRUE(over.listed(" Format fortran depasse max=        1200"));
}

// Fewer names than expected: the places past the last name are blank, not left over.
TEST(ListeNameList, ShortListBlanksTheRest) {
  Card card;
  as_fliste(card, 4);
  ASSERT_EQ(card.read("A B;", {"(A4,2F8.2);"}), 0);
  // The blanking goes as far as the expected count of four; the fifth place is outside it and
  // keeps its mark.
  EXPECT_EQ((std::vector<std::string>(card.names.begin(), card.names.begin() + 5)),
            (std::vector<std::string>{"A   ", "B   ", "    ", "    ", "OLD "}));
}

TEST(ListeNameList, RootIntervals) {
  // An interval gives each name between its ends, with or without blanks around the dash, and
  // other names may follow it. The number may gain a digit as long as root and number fit in four
  // characters: X8 - X11 passes from X9 to X10, and AB9 - AB10 just fits.
  struct Case {
    std::string list;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"X1-X5;", {"X1  ", "X2  ", "X3  ", "X4  ", "X5  "}},
      {"X1 - X5;", {"X1  ", "X2  ", "X3  ", "X4  ", "X5  "}},
      {"X1 -X5;", {"X1  ", "X2  ", "X3  ", "X4  ", "X5  "}},
      {"X8 - X11 A;", {"X8  ", "X9  ", "X10 ", "X11 ", "A   "}},
      {"AB9 - AB10 B C D;", {"AB9 ", "AB10", "B   ", "C   ", "D   "}},
      {"V18-V21 Z;", {"V18 ", "V19 ", "V20 ", "V21 ", "Z   "}},
  };
  for (const auto& c : cases) {
    Card card;
    as_fliste(card, 5);
    ASSERT_EQ(card.read(c.list, {"(A4,5F8.2);"}), 0) << c.list << card.console.str();
    EXPECT_EQ((std::vector<std::string>(card.names.begin(), card.names.begin() + 5)), c.names)
        << c.list;
  }
}

TEST(ListeNameList, RootIntervalWeightsFollowTheStart) {
  // The weight before the start of an interval holds for each name it generates, here X1, X2 and
  // X3. Y comes after the interval and gets 1 again. ACPPON's number is set since weights are
  // refused for ANCORR.
  Card card;
  as_fliste(card, 4);
  card.noprg = ACPPON_LISTE.noprg;
  card.nweights = 4;
  ASSERT_EQ(card.read("2*X1-X3 Y;", {"(A4,4F8.2);"}), 0) << card.console.str();
  EXPECT_EQ(card.weights[0], 2.0);
  EXPECT_EQ(card.weights[1], 2.0);
  EXPECT_EQ(card.weights[2], 2.0);
  EXPECT_EQ(card.weights[3], 1.0);
}

TEST(ListeNameList, RejectedNameLists) {
  // An interval that gives more names than expected returns status 1, after listing the names that
  // found a place. In the last case ABC10 would have five characters; it is cut to ABC1, no longer
  // continues ABC9, and the interval is refused.
  struct Case {
    std::string list;
    int expected;
    std::vector<std::string> message;
  };
  const Case cases[] = {
      {"A (B;",
       5,
       {" c) ERREUR au caractere            3  : (", " caractere invalide dans liste \"FLIS\""}},
      {"A .B;", 5, {" trouve car=.", " ERREUR: Premier caracatere de variable non lettre"}},
      {"A 2B;",
       5,
       {" POIDS DE VARIABLE INTERDIT POUR CE PROGRAMME",
        "  (NOTE: depuis la version 93N les noms de variables ne peuvent "
        "commencer par un chiffre!"}},
      {"A ---B;", 5, {" erreur dans liste a -- ...."}},
      {"X - Y;", 5, {" - suit un nom de variable sans chiffre"}},
      {"X1 - X4;",
       3,
       {" LISTE  a-b nv=           4  depasse NJ=           3",
        " var enregistrees:", " X1   X2   X3  "}},
      {"ABC9 - ABC12;",
       5,
       {" en cours generation --> ABC1", " erreur impossible depasser newnom=ABC9"}},
  };
  for (const auto& c : cases) {
    Card card;
    as_fliste(card, c.expected);
    EXPECT_EQ(card.read(c.list, {"(A4,5F8.2);"}), 1) << c.list;
    EXPECT_EQ(card.lines(), c.message) << c.list;
  }
}

// Names given one by one behave differently from an interval when there are too many: the third
// name for two places ends the run with ProcessStop instead of returning status 1.
TEST(ListeNameList, MoreNamesThanExpectedStopTheProcess) {
  Card card;
  as_fliste(card, 2);
  EXPECT_THROW(card.read("A B C;", {"(A4,3F8.2);"}), rt::ProcessStop);
  EXPECT_EQ(card.lines(), (std::vector<std::string>{
                              " Erreur: Zavovo89: DESFMT",
                              "  le nombre de noms trouves depasse la  dimension attendue=   "
                              "        2",
                              " nva=           2", " Execution abandonnee"}));
}

TEST(ListeNameList, DirectFormOnAListWithoutNames) {
  Card card;
  card.noprg = NUEDYN_LISTE.noprg;
  card.nocart = NUEDYN_LISTE.nocart;
  card.expected = 1;
  card.fliste[0] = true;
  card.given = "FLIS";
  // A card that returns no names has no name list to wait for, so the first statement is already
  // the format and name_list stays false. The closing ";" is removed here, whereas a format that
  // follows a name list keeps it.
  ASSERT_EQ(card.read("(A4,5F8.2);"), 0);
  EXPECT_EQ(card.format(), "(A4,5F8.2)");
  EXPECT_FALSE(card.name_list);
}

TEST(ListeNameList, DirectFormOverSeveralLines) {
  Card card;
  // A list read from unit 12: its flag is at place 1, and both have to be set together with the
  // card's number for the format to be taken directly.
  card.noprg = NUEDYN_LISTE_ETALONS.noprg;  // unit 12
  card.nocart = NUEDYN_LISTE_ETALONS.nocart;
  card.list_unit = 12;
  card.expected = 1;
  card.fliste[1] = true;
  card.given = "FLIS";
  ASSERT_EQ(card.read("(A4,", {"5F8.2);"}), 0);
  EXPECT_EQ(card.format(), "(A4,5F8.2)");
}

// ---- external bases ------------------------------------------------------------------------

void as_external(Card& card, const std::string& given, std::vector<std::string> dictionary) {
  // Prepares the state that reading a base's header would leave: the kind of base and a dictionary
  // of names. Entries start at place 1, after one that belongs to another unit, so a lookup that
  // forgets the offset in BASDIC would find OTHER and fail. Place 0 of BASDIC and NVADIC goes with
  // unit 11.
  card.given = given;
  card.name_list = true;
  card.rs.extuni.EXTTYP = base_kind_of_word(given);
  std::vector<std::string>& names = card.rs.dicext.NOMDIC;
  names[0] = "OTHER   ";  // an earlier unit's entries come first
  for (std::size_t i = 0; i < dictionary.size(); ++i) names[1 + i] = dictionary[i];
  card.rs.extdic.BASDIC[0] = 1;
  card.rs.extdic.NVADIC[0] = static_cast<int>(dictionary.size());
  // The readers do nothing here; that they are set is enough for a base of that kind to be
  // accepted. None is set for SPSS, which the last test of this group relies on.
  auto reader = [](RunState&, int, int&, int&, std::string&) {};
  card.rs.external.DXPORT = reader;
  card.rs.external.DEXCEL = reader;
}

TEST(ListeExternal, DictionaryIntervalBuildsTheMarkerText) {
  Card card;
  as_external(card, "SASX", {"ID      ", "AGE     ", "SEX     ", "INCOME  ", "REG     "});
  card.expected = 3;
  // The double dash follows the order of the dictionary, not numbers in the names: from AGE it
  // passes SEX and ends at INCOME, which INCO matches on four letters.
  ASSERT_EQ(card.read("ID AGE -- INCO ;"), 0) << card.console.str();
  // In place of a Fortran format the text holds ###, one letter for the kind of base and then four
  // characters per name. ID is part of it but not among the returned names, nor is it counted in
  // the three expected.
  EXPECT_EQ(card.format(), "###XID  AGE SEX INCO");
  EXPECT_EQ(card.fmt.size(), 1200u);
  EXPECT_EQ((std::vector<std::string>(card.names.begin(), card.names.begin() + 3)),
            (std::vector<std::string>{"AGE ", "SEX ", "INCO"}));
}

// The card's words are kept whole beside their four bytes, for the names longer than four
// bytes; an interval over a portable file's names that share four letters (GROUPA, GROUPB,
// GROUPC, each GROU in the dictionary) keeps each whole name, so that each reads its own.
TEST(ListeExternal, WordsKeptWholeBesideTheirFourBytes) {
  Card card;
  as_external(card, "SPSS", {"ID      ", "GROU    ", "GROU    ", "GROU    "});
  // Must come after as_external(), which sets the DXPORT reader that is copied here.
  card.rs.external.DSPP = card.rs.external.DXPORT;
  // The places are those of the dictionary: ID is at 1, so the three GROU entries are at 2, 3 and
  // 4.
  card.rs.dicext.WHOLE[2] = "GROUPA", card.rs.dicext.WHOLE[3] = "GROUPB";
  card.rs.dicext.WHOLE[4] = "GROUPC";
  card.expected = 4;
  ASSERT_EQ(card.read("ID GROUPA -- GROUPC 体长;"), 0) << card.console.str();
  // Each 4-byte name is cut at a whole character: 体长 has six bytes in UTF-8, so 体 with its three
  // bytes and a blank is what fits, and format() trims the blank. The whole words are found in
  // LISWORDS.
  EXPECT_EQ(card.format(), "###SID  GROUGROUGROU体");
  EXPECT_EQ(card.rs.dicext.LISWORDS[0],
            (std::vector<std::string>{"ID", "GROUPA", "GROUPB", "GROUPC", "体长"}));
}

TEST(ListeExternal, FewerNamesThanExpectedAccepted) {
  // One name after ID where three are expected: unlike a bracketed list on an ordinary card, this
  // is accepted, and the places not used are blanked.
  Card card;
  as_external(card, "EXCE", {"ID      ", "AGE     "});
  card.expected = 3;
  ASSERT_EQ(card.read("ID AGE;"), 0);
  EXPECT_EQ(card.format(), "###EID  AGE");
  EXPECT_EQ(card.names[1], "    ");
}

TEST(ListeExternal, TabTextNamesMayBeginWithADigit) {
  Card card;
  // In a bracketed list a leading digit would be read as a weight; for this kind of base 1990 and
  // 100M are names and are passed on whole.
  as_external(card, "EXCE", {"PAYS    ", "1990    ", "2000    ", "100M    "});
  card.expected = 3;
  ASSERT_EQ(card.read("PAYS 1990 2000 100M;"), 0) << card.console.str();
  EXPECT_EQ(card.format(), "###EPAYS19902000100M");
}

TEST(ListeExternal, BadIntervalsStopTheProcess) {
  // Three ways for an interval to fail: its start is not in the dictionary, its end is not, or the
  // end comes before the start in dictionary order. Each stops the run after its message.
  struct Case {
    std::string list;
    std::string first_line;
  };
  const Case cases[] = {
      {"ID XX -- SEX;", " XX  "},
      {"ID AGE -- XX;", " la variable fin d'intervalle -- n'existe pas"},
      {"ID SEX -- AGE;", " intervalle a rebrousse poil"},
  };
  for (const auto& c : cases) {
    Card card;
    as_external(card, "SASX", {"ID      ", "AGE     ", "SEX     "});
    EXPECT_THROW(card.read(c.list), rt::ProcessStop) << c.list;
    // Checked before lines()[0] is taken, which on an empty listing would read outside the vector.
    ASSERT_FALSE(card.lines().empty());
    EXPECT_EQ(card.lines()[0], c.first_line) << c.list;
  }
}

TEST(ListeExternal, KindWithoutReaderIsACardError) {
  Card card;
  // The kind is known, but no reader was set for it. The card is refused with status 1 and the run
  // can go on, unlike the bad intervals.
  as_external(card, "SPSS", {"ID      "});
  EXPECT_EQ(card.read("ID A;"), 1);
  EXPECT_EQ(card.lines(),
            std::vector<std::string>{
                " LES BASES EXTERNES DE TYPE SPSSLISTE NE PEUVENT PAS ENCORE ETRE LUES"});
}

}  // namespace

namespace {

// Cards whose caller passes a name count of 1 and uses only the row format: the test and
// anonymous tables of the several-group discriminant analysis on factor coordinates (VADOR3)
// and the written tables of the recodings and the cross-tabulation (VADAZ1, ZODAR2, VEDUZI).
// They name every variable of the row; the format covers all of
// them and no difference from the count is reported.
TEST(ListeBracketed, OneNameCardsDescribeTheWholeRow) {
  struct Case {
    const char* name;
    ListCard at;
    const char* format;
  } cases[] = {{"VADOR3 LISTE_TEST", VADOR3_LISTE_TEST, "(A4,3F8.2)"},
               {"VADOR3 LISTE_ANON", VADOR3_LISTE_ANON, "(A4,3F8.2)"},
               {"VADAZ1 LISTE_SORTIE", VADAZ1_LISTE_SORTIE, "(A4,3I8)"},
               {"ZODAR2 LISTE_SORTIE", ZODAR2_LISTE_SORTIE, "(A4,3I8)"},
               {"VEDUZI LISTE_SORTIE", VEDUZI_LISTE_SORTIE, "(A4,3I8)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Card card;
    card.noprg = c.at.noprg;
    card.nocart = c.at.nocart;
    card.expected = 1;
    // The mark sets the type for the three written tables, whose fields become I8 with the
    // decimals of the description dropped. VADOR3's two cards get the same mark and still give
    // F8.2.
    card.fmt.replace(0, 4, "INTE");
    ASSERT_EQ(card.read("IDEN(1,4) F1(5,8,2) F2(13,8,2) F3(21,8,2);"), 0) << card.console.str();
    EXPECT_EQ(card.format(), c.format);
    EXPECT_FALSE(card.listed("ERREUR")) << card.console.str();
    EXPECT_FALSE(card.listed("erreur de liste")) << card.console.str();
    EXPECT_EQ(card.names[1], "OLD ");  // no name is returned
  }
  // A card that names no variable besides the identifier describes no value: refused.
  Card empty;
  // CLACAH's list accepts the identifier alone, so the refusal belongs to this card and is not a
  // general rule of lists.
  empty.noprg = VADOR3_LISTE_TEST.noprg;
  empty.nocart = VADOR3_LISTE_TEST.nocart;
  empty.expected = 1;
  EXPECT_NE(empty.read("IDEN(1,4);"), 0);
}

}  // namespace
