// RAZUD2's refusals and edge cases, each run as a protocol step followed by a sound step:
// the message that the case must print, whether the program ends normally, and that the
// run goes on with the next step.
#include "analyses/discriminant/razud2.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

// Six base rows, two variables, two groups of three.
constexpr const char* ROWS =
    "B1      0.    5.\nB2      4.    1.\nB3      8.    3.\n"
    "B4     12.    2.\nB5     16.    6.\nB6     20.    4.\n";
// Each item gives a first column and a width: the identifier takes columns 1-4, V1 5-10 and V2
// 11-16. Rows supplied to a case must keep to these columns; in "B4     12.    2." the 12. ends at
// column 10.
constexpr const char* LISTE2 = "LISTE IDEN(1,4) V1(5,6) V2(11,6);\n";

// The rows follow the cards in the same stream, while file assignments must stand before $PAR=. to
// stay out of the cards. The text has no $END, so it is complete only once next_step() is
// appended.
std::string step(const std::string& cards, const std::string& rows = ROWS,
                 const std::string& files = "") {
  return "$RUN RAZUD2\n$PRT=case.lis\n" + files + "$PAR=.\nTITRE cas;\n" + cards + rows;
}

// The sound step that follows every case.
std::string next_step() {
  // A listing of its own keeps this step's closing message apart from the case's, so neither can
  // satisfy the other's check.
  return "$RUN RAZUD2\n$PRT=next.lis\n$PAR=.\nTITRE suite;\n"
         "PARAM NIB=6 NJ=2 LECIB=2;\nGRBASE 3 3;\n" +
         std::string(LISTE2) + ROWS + "$END\n";
}

// One refusal or edge case. A case that is expected to run to its end must set normal, since the
// default is a stop.
struct Case {
  const char* name;
  std::string protocol;            // the case's step
  std::vector<std::string> lines;  // lines the case's listing must hold
  bool normal = false;             // the program ends normally
  std::vector<std::pair<std::string, std::string>> files{};
};

// GRBASE must add up to NIB (3 + 2 is not 6) and GRTEST to NIT (1 + 2 is not 2). The memory need
// of 40001399999 words exceeds a 32-bit int, so a narrower count would print another figure. A1's
// 2.057 comes from V1 alone: group means 4 and 16, total variance 280/6, coefficient -12 / (280/6)
// = -0.2571, times 2 - 10, the distance from the midpoint; being positive, it goes to group 1. In
// the tie, the means are 4 and 14 for V1, -4 and -14 for V2: equal squared gaps.
std::vector<Case> cases() {
  const std::string P = "PARAM NIB=6 NJ=2 LECIB=2;\n";
  return {
      {"base sizes",
       step("PARAM NIB=6 NJ=2 LECIB=2;\nGRBASE 3 2;\n" + std::string(LISTE2)),
       {" ERREUR DANS LES EFFECTIFS DES GROUPES DE BASE"}},
      {"test sizes",
       step("PARAM NIB=6 NIT=2 NJ=2 LECIB=2 LECIT=2;\nGRBASE 3 3;\nGRTEST 1 2;\n" +
            std::string(LISTE2)),
       {" ERREUR DANS LES EFFECTIFS DES GROUPES-TESTS"}},
      {"no LISTE card", step(P + "GRBASE 3 3;\n", ""), {" FIN PREMATUREE DES PARAMETRES"}},
      {"no variable",
       step("PARAM NIB=6 NJ=0 LECIB=2;\nGRBASE 3 3;\n" + std::string(LISTE2)),
       {" NOMBRE DE VARIABLES NJ NUL OU NEGATIF :       0"}},
      {"empty group",
       step("PARAM NIB=6 NJ=2 LECIB=2;\nGRBASE 0 6;\n" + std::string(LISTE2)),
       {" EFFECTIF NUL OU NEGATIF POUR LE GROUPE  1 :       0"}},
      {"negative test count",
       step("PARAM NIB=6 NIT=-2 NJ=2 LECIB=2;\nGRBASE 3 3;\n" + std::string(LISTE2)),
       {" NOMBRE D'ELEMENTS-TESTS NEGATIF :      -2"}},
      {"need beyond any work array",
       step("PARAM NIB=6 NJ=100000 LECIB=2;\nGRBASE 3 3;\n" + std::string(LISTE2)),
       {" PLACE MEMOIRE NECESSAIRE :         40001399999 MOTS"}},
      {"base switch",
       step("PARAM NIB=6 NJ=2 LECIB=4;\nGRBASE 3 3;\n" + std::string(LISTE2)),
       {" VALEUR DE LECIB NON PREVUE (1, 2 OU 3) :    4"}},
      {"no spread",
       step(P + "GRBASE 3 3;\n" + LISTE2,
            "B1      1.    5.\nB2      1.    1.\nB3      1.    3.\n"
            "B4      1.    2.\nB5      1.    6.\nB6      1.    4.\n"),
       {" IL Y A AU MOINS UNE VARIABLE D'ECART-TYPE",
        " NUL POUR LA TOTALITE DES INDIVIDUS : STOP"}},
      {"empty file",
       step("PARAM NIB=6 NJ=2;\nGRBASE 3 3;\n" + std::string(LISTE2), "", "$F11=empty.dat\n"),
       {" ON A LU     0 ENREGISTREMENTS SUR LE FICHIER DES ELEMENTS DE BASE",
        " (UNITE 11 ) - STOP"},
       false,
       {{"empty.dat", ""}}},
      {"short base file",
       step("PARAM NIB=6 NJ=2;\nGRBASE 3 3;\n" + std::string(LISTE2), "", "$F11=short.dat\n"),
       {" ON A LU     4 ENREGISTREMENTS SUR LE FICHIER DES ELEMENTS DE BASE",
        " (UNITE 11 ) - STOP"},
       false,
       {{"short.dat", "B1      0.    5.\nB2      4.    1.\nB3      8.    3.\nB4     12.    2.\n"}}},
      {"short test sample",
       step("PARAM NIB=6 NIT=3 NJ=2 LECIB=2 LECIT=1;\nGRBASE 3 3;\nGRTEST 2 1;\n" +
                std::string(LISTE2),
            ROWS, "$F12=test.dat\n"),
       {" ON A LU     2 ENREGISTREMENTS SUR LE FICHIER DES ELEMENTS-TESTS", " (UNITE 12 ) - STOP"},
       false,
       {{"test.dat", "T1      1.    4.\nT2     11.    2.\n"}}},
      {"short anonymous sample is kept",
       step("PARAM NIB=6 NIA=5 NJ=2 LECIB=2 LECIA=1;\nGRBASE 3 3;\n" + std::string(LISTE2), ROWS,
            "$F13=anon.dat\n"),
       {"   A1                1           2.057", " FIN NORMALE DU PROGRAMME RAZUD2"},
       true,
       {{"anon.dat", "A1      2.    2.\n"}}},
      {"text in a numeric field",
       step(P + "GRBASE 3 3;\n" + LISTE2,
            "B1      0.    5.\nB2      4.    1.\nB3     xx.    3.\n"
            "B4     12.    2.\nB5     16.    6.\nB6     20.    4.\n"),
       {" ARRET DU PROGRAMME"}},
      // V2 = -V1: equal criteria at step 1, the higher variable enters; V1 is then a
      // combination of V2 and no step 2 can be made: the steps end on the last one made.
      {"tie and collinear variable",
       step("PARAM NIB=6 NJ=2 LECIB=2;\nGRBASE 3 3;\n" + std::string(LISTE2),
            "B1      0.    0.\nB2      4.   -4.\nB3      8.   -8.\n"
            "B4      6.   -6.\nB5     16.  -16.\nB6     20.  -20.\n"),
       {" VARIABLES ENTREES :      V2  ",
        " AUCUNE VARIABLE NE PEUT ENTRER AU PAS   2 : LES VARIABLES RESTANTES SONT "
        "COMBINAISONS LINEAIRES",
        " DES VARIABLES ENTREES - FIN DES PAS", " FIN NORMALE DU PROGRAMME RAZUD2"},
       true},
  };
}

TEST(Razud2Cases, MessagesAndTheNextStep) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    ProtocolRun run;
    run.programs = {{"RAZUD2", RAZUD2}};
    // The data files must exist before the run, because the $F lines of the protocol refer to them
    // by name.
    for (const auto& [name, text] : c.files) run.write(name, text);
    // Both steps go through a single run, so the second one also shows that the first left nothing
    // behind that stops it.
    run.run(c.protocol + next_step());
    const auto lines = run.lines("case.lis");
    for (const auto& want : c.lines) EXPECT_TRUE(has_line(lines, want)) << want;
    // Compared both ways: a refused case fails if it also prints the normal ending, and a kept one
    // fails if it does not.
    EXPECT_EQ(has_line(lines, " FIN NORMALE DU PROGRAMME RAZUD2"), c.normal);
    EXPECT_TRUE(has_line(run.lines("next.lis"), " FIN NORMALE DU PROGRAMME RAZUD2"));
  }
}

// With NPAS = 1 and NJ = 40 the need is set by the group standard deviations: 1880 words.
TEST(Razud2Cases, NeedOfOneStepOnFortyVariables) {
  ProtocolRun run;
  run.programs = {{"RAZUD2", RAZUD2}};
  std::string rows;
  // Rows 0 and 1 form the first group, rows 2 and 3 the second, which is shifted by j. Rows 0 and
  // 1 differ by 7 modulo 11 on every variable, so none has a null standard deviation, which would
  // stop the program.
  for (int i = 0; i < 4; ++i) {
    std::string l = "R" + std::to_string(i) + "  ";
    for (int j = 0; j < 40; ++j) {
      // The largest possible value is 10 + 39 = 49, so v has at most two characters and the
      // padding count 3 - v.size() cannot wrap below zero. Each field is three wide, as the F3.0
      // of the format card requires.
      const std::string v = std::to_string((i * 7 + j * 3) % 11 + (i >= 2 ? j : 0));
      l += std::string(3 - v.size(), ' ') + v;
    }
    rows += l + "\n";
  }
  run.write("rows.dat", rows);
  run.run(
      "$RUN RAZUD2\n$PRT=case.lis\n$F11=rows.dat\n$PAR=.\nTITRE besoin;\n"
      "PARAM NIB=4 NJ=40 NPAS=1;\nGRBASE 2 2;\nFLISTE V1-V40;\n(A4,40F3.0);\n$END\n");
  const auto lines = run.lines("case.lis");
  EXPECT_TRUE(has_line(lines, " FIN NORMALE DU PROGRAMME RAZUD2"));
  EXPECT_TRUE(has_line(lines, " PLACE MEMOIRE UTILISEE   :      1880"));
}

}  // namespace
