// The step-file generator and the step procedures' frame: the step file's lines, the work
// regions, the checks of a step against what its program accepts, the list accessors, and
// the cards of ANCORR and ANCOMP.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "interface/steps/frame.h"
#include "interface/steps/ancorr_ancomp_steps.h"
#include "interface_harness.h"

using interface_test::Harness;

namespace {

const std::string kStop = " ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN";

std::vector<std::string> file_lines(const Harness& h, const std::string& name) {
  std::vector<std::string> out;
  std::ifstream in(h.path(name));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Parses the first step of text, lets `before` adjust the tables, then runs SASAVA.
// Returns the stop's status, or -1 when SASAVA returned.
struct Generated {
  int status = -1;
  // SASAVA receives these fields by reference, so what it set before a stop can still be read; the
  // starting values show that it did not get that far.
  int iapres = -1, idv1 = 0, idv2 = 0, idv3 = 0;
};
// Runs a step in the order parse, adjust, generate. The hook acts after the parser's checks and
// before those of SASAVA, so a test can set up tables directly instead of finding a program that
// leads to them. A stop anywhere in the sequence ends it and gives the status.
Generated generate(Harness& h, const std::string& text,
                   const std::function<void(RunState&)>& before = {}) {
  Generated g;
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(h.dir.c_str()), 0);
  WorkArea area(4000);
  std::vector<std::string> names(4000, std::string(8, ' '));
  g.status = h.stop_of([&] {
    h.sysin(text);
    h.rs.iface.ficsas.step = 1;
    h.rs.iface.ficsas.digits = step_digits(1);
    int st = 0;
    INIFVS(h.rs, st);
    PASER(h.rs, st);
    // The hook is optional, and calling an empty std::function throws.
    if (before) before(h.rs);
    SASAVA(h.rs, area, 4000, g.iapres, g.idv1, g.idv2, g.idv3, names);
  });
  // Closes the files after a stop as well as after a normal return, so that the tests can read
  // them through streams of their own.
  h.units.close_all();
  EXPECT_EQ(chdir(here), 0);
  return g;
}

std::string trimmed(const std::string& s) {
  const std::size_t n = s.find_last_not_of(' ');
  return n == std::string::npos ? "" : s.substr(0, n + 1);
}

// The listing's lines without their trailing blanks.
std::vector<std::string> listing(const Harness& h) {
  std::vector<std::string> out;
  for (const std::string& l : h.lines()) out.push_back(trimmed(l));
  return out;
}

bool has_line(const Harness& h, const std::string& line) {
  for (const std::string& l : listing(h)) {
    if (l == line) return true;
  }
  return false;
}

// The wanted lines are on the listing in this order.
void in_order(const Harness& h, const std::vector<std::string>& wanted, const std::string& what) {
  // Other lines may stand between the wanted ones. Once a line is not found the position is at the
  // end of the listing, so the wanted lines after it fail too.
  const std::vector<std::string> lines = listing(h);
  std::size_t at = 0;
  for (const std::string& want : wanted) {
    while (at < lines.size() && lines[at] != want) ++at;
    EXPECT_LT(at, lines.size()) << what << ": [" << want << "]\n" << h.console.str();
  }
}

// Without LARG, or with 0, the width is 80. The widths 80 and 132 have short forms, 100 is written
// as $LAR=100, and 1000 does not fit three digits and shows as *00. A PRT name is put in capitals;
// a plain one gets .OUT, while one with a point or a colon is kept and filled to eight characters.
TEST(StepGenerator, WidthAndListingLines) {
  struct Case {
    std::string options;  // the OPTIONS statement's words
    std::string width, listing;
  } cases[] = {
      {"", "$L080   ", "$F06=."},
      {"LARG=132", "$L132   ", "$F06=."},
      {"LARG=100", "$LAR=100", "$F06=."},
      {"LARG=80", "$L080   ", "$F06=."},
      {"LARG=0", "$L080   ", "$F06=."},
      {"LARG=1000", "$LAR=*00", "$F06=."},
      {"PRT=LISTE", "$L080   ", "$F06=LISTE.OUT"},
      {"PRT=res.lst", "$L080   ", "$F06=RES.LST "},
      {"PRT=PRN:", "$L080   ", "$F06=PRN:    "},
      {"PRT=ABCDEFGH", "$L080   ", "$F06=ABCDEFGH.OUT"},
  };
  for (const Case& c : cases) {
    Harness h;
    std::filesystem::copy_file(std::string(ZEVAN_TEST_DATA) + "/interface/fixtures/trees/usa12.xpt",
                               h.path("usa12.xpt"));
    const std::string program =
        "LIBNAME D XPORT 'usa12.xpt';\nPROC ZEVAN MEMBER1=CAH2CO DATA=D.USA12 IDRANG;\nVAR MURDER;"
        " OPTIONS " +
        c.options + ";\nRUN;\n";
    const Generated g = generate(h, program);
    EXPECT_EQ(g.status, -1) << c.options << h.console.str();
    EXPECT_EQ(g.iapres, 3);
    // The options under test change the third and fifth lines; the other five are the same in all
    // cases.
    EXPECT_EQ(file_lines(h, "$$$$$001.zvn"),
              (std::vector<std::string>{"$run CAH2CO  ", "$usr=$$$$$", c.width, "$F05=001.5",
                                        c.listing, "$F11=001.L1", "$END"}))
        << c.options;
    // The wide flag goes with LARG=132 alone: neither 100 nor 1000 sets it.
    EXPECT_EQ(h.rs.iface.ficsas.wide, c.options == "LARG=132");
    EXPECT_EQ(h.rs.iface.ficsas.steps_left_out, 0);
    EXPECT_TRUE(std::filesystem::exists(h.path("$$$$$001.5")));
  }
}

// The PRINT step is generated without a stop, but its step file is then reduced to a $run naming
// no program and an $END, so it leaves no analysis to start.
TEST(StepGenerator, PrintStepIsEmptied) {
  Harness h;
  h.write("t.txt", "ID A\nX1 1\n");
  EXPECT_EQ(generate(h,
                     "LIBNAME E ZEVANXCL 't.txt';\n"
                     "PROC ZEVAN MEMBER1=PRINT DATA=E.T OUT1=E.R; VAR A; IDEN ID; RUN;")
                .status,
            -1)
      << h.console.str();
  EXPECT_EQ(file_lines(h, "$$$$$001.zvn"), (std::vector<std::string>{"$run ", "$END"}));
}

TEST(StepGenerator, CardListingUnderTest) {
  Harness h;
  ASSERT_EQ(h.units.open(44, {h.path("001.5"), rt::Status::Replace, rt::Action::ReadWrite,
                              rt::Form::Formatted, 0}),
            0);
  card_text(h.rs, "TITRE");
  card_integers(h.rs, {1, 2});
  LISCAR(h.rs, 44);
  const std::vector<std::string> lines = h.lines();
  ASSERT_EQ(lines.size(), 2u);
  // A listed card is one blank and then 80 columns: 1 + 5 + 75 = 81 characters. Integers take five
  // columns, so the next line is 1 + 10 + 70.
  EXPECT_EQ(lines[0], " TITRE" + std::string(75, ' '));
  EXPECT_EQ(lines[1], "     1    2" + std::string(70, ' '));
  // The card file is left rewound for the program.
  std::string first;
  EXPECT_EQ(h.units.read_line(44, first), 0);
  EXPECT_EQ(first, "TITRE");
}

// The expected starts follow from a first region of L = max(500, total + 1) elements: idv2 = 1 + L
// and idv3 = idv2 + L / 2 in whole numbers. For 600, L = 601, giving 602 and 602 + 300 = 902. For
// 1599, L = 1600, giving 1601 and 2401, the last total that fits the 4000 elements handed to
// SASAVA. At 1600 the step is refused and its starts are not compared.
TEST(StepGenerator, RegionsAndTheirLimit) {
  struct Case {
    int total;  // elements of the step's lists
    int idv2, idv3;
    bool refused;
  } cases[] = {{0, 501, 751, false},
               {600, 602, 902, false},
               {1599, 1601, 2401, false},
               {1600, 1601, 2401, true}};
  for (const Case& c : cases) {
    Harness h;
    const Generated g = generate(h, "PROC ZEVAN MEMBER1=CAH2CO; RUN;", [&](RunState& rs) {
      // The total is spread over lists 1 and 8 to show that they are summed: 1599 is 799 + 800.
      // Were the 500 of list 9 added, that case would be refused.
      rs.iface.parsas.counts[0] = c.total / 2;
      rs.iface.parsas.counts[7] = c.total - c.total / 2;
      rs.iface.parsas.counts[8] = 500;  // list 9 does not count
    });
    if (c.refused) {
      EXPECT_EQ(g.status, 1);
      EXPECT_TRUE(
          has_line(h, "      NOTE: LES LISTES DE L'ETAPE ONT  1600 VARIABLES, LA PLACE DE TRAVAIL"))
          << h.console.str();
      EXPECT_TRUE(has_line(h, "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN"));
      continue;
    }
    // The regions fit; the step's own checks then refuse the made-up lists.
    EXPECT_EQ(g.status, 1);
    EXPECT_FALSE(
        has_line(h, "      NOTE: LES LISTES DE L'ETAPE ONT  1600 VARIABLES, LA PLACE DE TRAVAIL"));
    // These were set before the stop and are still in g.
    EXPECT_EQ(g.idv1, 1);
    EXPECT_EQ(g.idv2, c.idv2);
    EXPECT_EQ(g.idv3, c.idv3);
  }
}

// TABPRC numbers the statements after PROC from zero and skips TITRE, so PARAM is 0 and GRAPHE 1.
// The name cah2coX is listed as CAH2CO, and the TEST option brings the two extra lines checked at
// the end.
TEST(StepGenerator, StatementsRecordedAndTestListing) {
  Harness h;
  const Generated g = generate(
      h,
      "PROC ZEVAN MEMBER1=cah2coX TEST; TITRE essai;\nPARAM NF=3 IMPVP; GRAPHE X=1 Y=2 IP; RUN;");
  // The statements are recorded before the step's checks refuse them.
  EXPECT_EQ(g.status, 1) << h.console.str();
  const TABPRC& t = h.rs.iface.tabprc;
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(t.kinds[0], KIND_PARAM);
  EXPECT_EQ(t.kinds[1], KIND_GRAPHE);
  // Here the statement comes first and the parameter second, both from zero: [0][17] is NF,
  // parameter 18 of PARAM, and [1][1] is Y of GRAPHE.
  EXPECT_EQ(value_real(t.values[0][17]), 3.0);
  EXPECT_EQ(t.options[0][0], 1);
  EXPECT_EQ(value_real(t.values[1][1]), 2.0);
  EXPECT_EQ(t.options[1][0], 1);
  EXPECT_TRUE(has_line(h, " TEST: (DURIRODU-VAZUD 89)"));
  EXPECT_TRUE(has_line(h, "0PROGRAMME APPELE : CAH2CO - VERIFICATION DES CARTES PARAMETRES"));
}

// Except for the unknown program FOO, the faults are put into the parsed tables by the hook: an
// identifier list beside IDRANG, a blank program name, an unknown statement name. The closing line
// differs: the second and third cases stop in the preparation, the first and last in the
// procedure.
TEST(StepGenerator, RefusedSteps) {
  struct Case {
    std::string program;
    std::function<void(RunState&)> before;
    std::vector<std::string> lines;  // found on the listing, in this order
  } cases[] = {
      {"PROC ZEVAN MEMBER1=FOO; RUN;",
       {},
       {"Rappel: liste des programmes zevansas:",
        "      NOTE: LE PARAMETRE MEMBER1 NE PEUT PAS CONTENIR LA VALEUR   FOO",
        "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN"}},
      {"PROC ZEVAN MEMBER1=CAHVOR IDRANG; RUN;",
       [](RunState& rs) { rs.iface.parsas.counts[3] = 1; },
       {" SASAVA: ERREUR  liste IDEN et option IDRANG incompatibles.",
        " ARRET ANORMAL DANS LA PREPARATION DUDIDAVE"}},
      {"PROC ZEVAN NI=3; RUN;",
       [](RunState& rs) { rs.iface.paser.program = std::string(8, ' '); },
       {"      ERREUR: PAS DE MEMBER1= SUR PROC ZEVAN",
        " ARRET ANORMAL DANS LA PREPARATION DUDIDAVE"}},
      {"PROC ZEVAN MEMBER1=CAHVOR; RUN;",
       [](RunState& rs) { rs.iface.parsas.names[2] = "XYZW    "; },
       {"      NOTE: L'INSTRUCTION COMMENCANT PAR XYZW N'EXISTE PAS",
        "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN"}},
  };
  for (const Case& c : cases) {
    Harness h;
    const Generated g = generate(h, c.program, c.before);
    EXPECT_EQ(g.status, 1) << c.program << h.console.str();
    in_order(h, c.lines, c.program);
  }
}

// ANCORR's checks, before any data set is read.
TEST(StepFrame, ChecksOfAncorr) {
  // A note too long for its line is cut even inside a word and goes on after five blanks, as in
  // INTERD and ITS, so the pieces are wanted as separate lines in sequence. No case names a data
  // set: the checks have to stop the step before one is needed.
  struct Case {
    std::string program;
    std::vector<std::string> lines;
  } cases[] = {
      // Forbidden PROC parameters are only reported; NJ=0 is not given.
      {"PROC ZEVAN MEMBER1=ANCORR NJ=10 NIB=2 NJ2=0 IDRANG; RUN;",
       {" le parametre            4  NIB      est interdit           1",
        " le parametre            7  NJ       est interdit           2",
        "      NOTE: LES PARAMETRES SUIVANTS SONT INTERDITS DANS LA PROC ZEVAN :",
        "                   NIB        NJ",
        "      NOTE: LA LISTE VAR EST OBLIGATOIRE DANS CE PROGRAMME",
        "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN"}},
      {"PROC ZEVAN MEMBER1=ANCORR; PARAM NPLACE=3 NF=2; RUN;",
       {"      NOTE: DANS L'INSTRUCTION PARAM  , LES PARAMETRES SUIVANTS SONT INTERD",
        "     ITS :", "            NPLACE", "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN"}},
      {"PROC ZEVAN MEMBER1=ANCORR; GRAPHE X=1 CONTRI; RUN;",
       {"      NOTE: DANS L'INSTRUCTION GRAPHE , LES OPTIONS SUIVANTES SONT INTERDIT",
        "     ES :", "            CONTRI", "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN"}},
      {"PROC ZEVAN MEMBER1=ANCORR; REGRES TYPREG=1; RUN;",
       {"      NOTE: LES SEULES INSTRUCTIONS PERMISES SONT LES SUIVANTES :",
        "               TITRE   PARAM  GRAPHE",
        "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN"}},
      // The list notes are collected, then the stop.
      {"PROC ZEVAN MEMBER1=ANCORR; RUN;",
       {"      NOTE: LA LISTE VAR EST OBLIGATOIRE DANS CE PROGRAMME",
        "      NOTE: LA LISTE IDEN EST OBLIGATOIRE DANS CE PROGRAMME SI L'OPTION IDR",
        "     ANG EST ABSENTE", "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN"}},
  };
  for (const Case& c : cases) {
    Harness h;
    EXPECT_EQ(generate(h, c.program).status, 1) << c.program;
    in_order(h, c.lines, c.program);
  }
}

// A data set of slot 1 with the given variables (name, type) and the step's lists.
void dictionary(RunState& rs, const std::vector<std::pair<std::string, char>>& vars,
                const std::vector<std::vector<int>>& lists) {
  rs.extdic.BASDIC[0] = 0;
  rs.extdic.NVADIC[0] = static_cast<int>(vars.size());
  for (std::size_t k = 0; k < vars.size(); ++k) {
    // Adding eight blanks before cutting at eight both fills short names and shortens long ones.
    rs.dicext.NOMDIC[k] = (vars[k].first + "        ").substr(0, 8);
    rs.dicext.TYPDIC[k] = vars[k].second;
    // A character variable has a negative length. A blank type is not 'A' and gets 8.
    rs.dicext.LONDIC[k] = static_cast<int16_t>(vars[k].second == 'A' ? -8 : 8);
  }
  DEBSAS& d = rs.iface.debsas;
  d.total = 0;
  // The lists lie end to end in index, which holds variable numbers counted from 1. With lists of
  // 3, 0, 0, 1, 0 and 5 entries the starts are 0, 3, 3, 3, 4 and 4, and the total is 9. An empty
  // list shares its start with the next one, so its count of zero is what tells it apart.
  for (std::size_t l = 0; l < lists.size(); ++l) {
    d.starts[l] = d.total;
    rs.iface.parsas.counts[l] = static_cast<int>(lists[l].size());
    for (int p : lists[l]) d.index[static_cast<std::size_t>(d.total++)] = p;
  }
  rs.iface.debsas.members[0] = "T       ";
  // Makes slot 1 the current data set, which NAMES requires.
  SETDSN(rs, 1);
}

TEST(StepFrame, ListAccessors) {
  Harness h;
  RunState& rs = h.rs;
  dictionary(rs, {{"A1", 'N'}, {"B2", 'N'}, {"C", 'A'}, {"_NUM", 'N'}, {"_P", 'N'}, {"ID", ' '}},
             {{1, 2, 3}, {}, {}, {6}, {}, {4, 5, 1, 2, 3}});
  std::string name;
  int type = 0, length = 0;
  // Entry 3 of list 1 is variable 3, C. Type 2 is character and 1 numeric; the length keeps its
  // sign.
  NAMES(rs, 1, 3, name, type, length);
  EXPECT_EQ(name, "C       ");
  EXPECT_EQ(type, 2);
  EXPECT_EQ(length, -8);
  NAMES(rs, 4, 1, name, type, length);  // a blank type in the identifier list: character
  EXPECT_EQ(type, 2);
  // List 0 stands for the dictionary itself. This is the same variable ID as just above, but
  // outside the identifier list its blank type counts as numeric.
  NAMES(rs, 0, 6, name, type, length);
  EXPECT_EQ(type, 1);
  std::array<std::string, 5> labels;
  NAMEV(rs, 1, 2, name, labels);
  EXPECT_EQ(name, "B2      ");
  EXPECT_EQ(labels[4], std::string(8, ' '));

  std::vector<std::string> store(10, std::string(8, ' '));
  NameView names(store, 1);
  // Asks for three names of type 1. The result counts the entries of another type, here C alone,
  // which is also reported on the listing; the two numeric names are stored.
  EXPECT_EQ(RECNOM(rs, 1, 3, 1, names, 1), 1);  // the third is character
  EXPECT_EQ(names.word4(1), "A1  ");
  EXPECT_EQ(names.word4(2), "B2  ");
  EXPECT_TRUE(has_line(
      h, " Liste            1           3  eme var:C       :           2  <>            1"))
      << h.console.str();
  // List 6 holds _NUM, _P, A1, B2 and C. The result becomes 5, the length of the list, once the
  // last three also have names starting with an underscore and C has become numeric; until then it
  // is 0.
  EXPECT_EQ(VERCAH(rs, 6), 0);
  rs.dicext.NOMDIC[0] = "_A      ";
  rs.dicext.NOMDIC[1] = "_B      ";
  rs.dicext.NOMDIC[2] = "_D      ";
  EXPECT_EQ(VERCAH(rs, 6), 0);  // _D is character
  rs.dicext.TYPDIC[2] = 'N';
  EXPECT_EQ(VERCAH(rs, 6), 5);
  EXPECT_EQ(LISDON(rs), 1);
  SETDSN(rs, 5);
  EXPECT_EQ(LISDON(rs), 0);

  struct Misuse {
    int slot, list, j;
    std::string message;
  } misuses[] = {
      {5, 1, 1, "      erreur prog: NAMES utilisable seulement pour DATA="},
      {1, 2, 1, "      NAMES: erreur: liste n°   2 pas donnée dans PROC ..."},
      {1, 1, 4, "      erreur interne: demande de var. au dela de la liste"},
      {1, 0, 7, "      erreur interne: demande de var. au dela du dict"},
  };
  // A stop ends the call, so each misuse gets its own harness and tables. There are three
  // variables and one list of three: slot 5 is not the DATA= one, list 2 is absent, entry 4 is
  // past the list and 7 past the dictionary.
  for (const Misuse& m : misuses) {
    Harness k;
    dictionary(k.rs, {{"A1", 'N'}, {"B2", 'N'}, {"C", 'A'}}, {{1, 2, 3}});
    SETDSN(k.rs, m.slot);
    EXPECT_EQ(k.stop_of([&] { NAMES(k.rs, m.list, m.j, name, type, length); }), 1);
    EXPECT_TRUE(has_line(k, m.message)) << k.console.str();
  }
}

// The cards of a step of ANCORR with 10 active and 2 supplementary variables, 50 rows, both
// factor outputs, and one of ANCOMP with weights and plot requests.
TEST(StepFrame, CardsOfAncorrAndAncomp) {
  Harness h;
  const std::string file = h.path("001.5");
  ASSERT_EQ(
      h.units.open(44, {file, rt::Status::Replace, rt::Action::ReadWrite, rt::Form::Formatted, 0}),
      0);
  WorkArea area(100);
  std::vector<std::string> store(100, std::string(8, ' '));
  NameView names(store, 3);
  P201Values v;
  v.NJ1 = 10, v.NJ2 = 2, v.NJ = 12, v.NI = 50, v.NF = 7, v.row_code = 1, v.column_code = 1;
  for (int k = 1; k <= 12; ++k) names.set_word4(k, "V" + std::to_string(k));
  const std::string title = "ENQUETE";
  // Both calls write to unit 44 without closing it, so the ANCOMP cards follow those of ANCORR in
  // one file.
  p201_cards(StepFor<"ANCORR">{}, h.rs, title, v, WorkView(area, 1), names);

  P201Values w;
  // Twenty names of four columns fill a card of 80, so the 21st shows the passage to a second
  // card. With no supplementary variable here, no card of ones and zeros is expected.
  w.variant = 1, w.NJ1 = 21, w.NJ = 21, w.NI = 7, w.NF = 3, w.IPOND = 1, w.NGR = 2, w.graphe = true,
  w.IMPFI = 3;
  // A request takes two columns for each of its first two numbers and one for each of the other
  // six. This one gives " 1 2134310", the next "1011002311", and the two share one card.
  w.requests[0] = {1, 2, 1, 3, 4, 3, 1, 0};
  w.requests[1] = {10, 11, 0, 0, 2, 3, 1, 1};
  for (int k = 1; k <= 21; ++k) names.set_word4(k, "X" + std::to_string(k));
  p201_cards(StepFor<"ANCOMP">{}, h.rs, "", w, WorkView(area, 1), names);
  h.units.close(44);

  // One digit per variable: 1 for the ten active ones, 0 for the two supplementary ones.
  std::string organ = std::string(10, '1') + "00";
  EXPECT_EQ(
      file_lines(h, "001.5"),
      (std::vector<std::string>{
          "ENQUETE" + std::string(73, ' '), "   50   12    7    0    2    3    1    1",
          "    0    0    0    0    0", organ, "V1  V2  V3  V4  V5  V6  V7  V8  V9  V10 V11 V12 ",
          "*", std::string(80, ' '), "    7   21    3    0    0    1    3    0    0",
          "    0    0    3    0    2", " 1 21343101011002311",
          "X1  X2  X3  X4  X5  X6  X7  X8  X9  X10 X11 X12 X13 X14 X15 X16 X17 X18 X19 X20 ",
          "X21 ", "*"}));

  // A count wider than its field (100,000 rows, a page number of six digits) is not written
  // as asterisks for the program to stumble on: the note names it and the step is refused.
  struct Wide {
    // Each case changes one value of w and leaves the other as it was: 100000 has six digits for
    // five columns, and 123456 goes to the one-column page field of the second request.
    int NI, npage;
    std::string note;
  } wide[] = {{100000, 1, "NOTE: VALEUR 100000 NE TIENT PAS DANS SON CHAMP DE 5 COLONNES"},
              {7, 123456, "NOTE: VALEUR 123456 NE TIENT PAS DANS SON CHAMP DE 1 COLONNE"}};
  for (const Wide& c : wide) {
    Harness g;
    ASSERT_EQ(g.units.open(44, {g.path("001.5"), rt::Status::Replace, rt::Action::ReadWrite,
                                rt::Form::Formatted, 0}),
              0);
    P201Values x = w;
    x.NI = c.NI;
    x.requests[1][6] = c.npage;
    bool stopped = false;
    // p201_cards is called outside stop_of, so the refusal arrives as an exception and is caught
    // here, leaving the console to be searched for the note.
    try {
      p201_cards(StepFor<"ANCOMP">{}, g.rs, "", x, WorkView(area, 1), names);
    } catch (const StepRefused&) {
      stopped = true;
    }
    EXPECT_TRUE(stopped) << c.note;
    EXPECT_NE(g.console.str().find(c.note), std::string::npos) << g.console.str();
  }
}

}  // namespace
