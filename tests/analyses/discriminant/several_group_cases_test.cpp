// VADOR3's and REREZ3's refusals and edge cases of their cards and samples, each run as a
// protocol step followed by a sound step: the lines the case must print, whether the
// program ends normally, and that the run goes on with the next step.
#include "analyses/discriminant/rerez3.h"
#include "analyses/discriminant/vador3.h"
#include "../ancorr_harness.h"

#include <cstdio>

namespace {

using namespace ancorr_test;

// Six base rows of two questions of two modalities each, two groups of three.
constexpr const char* ROWS =
    "B1   1 0 1 0\nB2   1 0 0 1\nB3   1 0 1 0\n"
    "B4   0 1 0 1\nB5   0 1 1 0\nB6   0 1 0 1\n";
// The same for REREZ3: values that vary within each group.
constexpr const char* RROWS =
    "B1   1 2 3 1\nB2   2 1 2 3\nB3   3 3 1 2\n"
    "B4   5 6 7 5\nB5   6 5 6 7\nB6   7 7 5 6\n";
constexpr const char* LISTE4 = "LISTE IDEN(1,4) A1(5,2) A2(7,2) B1(9,2) B2(11,2);\n";

struct Case {
  const char* name;
  std::string program;             // VADOR3 or REREZ3
  std::string cards;               // the cards after TITRE
  std::string rows;                // lines after the cards
  std::vector<std::string> lines;  // lines the case's listing must hold
  bool normal = false;             // the program ends normally
  std::vector<std::pair<std::string, std::string>> files{};
  std::string units{};  // $F lines of the step
};

std::string step(const Case& c) {
  return "$RUN " + c.program + "\n$PRT=case.lis\n" + c.units + "$PAR=.\nTITRE cas;\n" + c.cards +
         c.rows;
}

std::string next_step(const std::string& program) {
  if (program == "VADOR3")
    return "$RUN VADOR3\n$PRT=next.lis\n$PAR=.\nTITRE suite;\n"
           "PARAM NIB=6 NJ=4 NG=2 NF=2 LECIB=2 LECIT=-1 LECIA=-1;\nOPTIONS;\nGROUPES A B;\n"
           "GRBASE 3 3;\n" +
           std::string(LISTE4) + ROWS + "$END\n";
  return "$RUN REREZ3\n$PRT=next.lis\n$PAR=.\nTITRE suite;\n"
         "PARAM NIB=6 NJ=4 NG=2 LECIB=2;\nGROUPES A B;\nGRBASE 3 3;\n" +
         std::string(LISTE4) + RROWS + "$END\n";
}

// Two rows a group for twenty groups, the group's number plus or minus a quarter.
std::string twenty_groups() {
  std::string rows;
  char line[64];
  for (int g = 1; g <= 20; ++g)
    for (int k = 0; k < 2; ++k) {
      std::snprintf(line, sizeof line, "R%02d%c%4.1f\n", g, k ? 'B' : 'A', g + (k ? 0.25 : -0.25));
      rows += line;
    }
  return rows;
}

std::vector<Case> cases() {
  const std::string V = "VADOR3", R = "REREZ3";
  const std::string groups = "GROUPES A B;\nGRBASE 3 3;\n";
  const std::string tail = groups + LISTE4;
  // The cases one to a few lines, as they read best.
  // clang-format off
  return {
      // VADOR3
      {"nine groups", V, "PARAM NIB=6 NJ=4 NG=9 LECIB=2 LECIT=-1 LECIA=-1;\n", "",
       {" LE NOMBRE DE GROUPES (NG =  9) EST SUPERIEUR A 8", " ARRET DU PROGRAMME"}},
      {"no group", V, "PARAM NIB=6 NJ=4 NG=0 LECIB=2 LECIT=-1 LECIA=-1;\n", "",
       {" NOMBRE DE GROUPES NG NUL OU NEGATIF :       0"}},
      {"one column", V, "PARAM NIB=6 NJ=1 NG=2 LECIB=2 LECIT=-1 LECIA=-1;\n", "",
       {" IL FAUT AU MOINS DEUX COLONNES (NJ) :       1"}},
      {"as many factors as columns", V, "PARAM NIB=6 NJ=4 NG=2 NF=4 LECIB=2 LECIT=-1 LECIA=-1;\n", "",
       {" NOMBRE DE FACTEURS NF =     4 : IL DOIT ETRE INFERIEUR A NJ =     4"}},
      {"negative test count", V, "PARAM NIB=6 NIT=-1 NJ=4 NG=2 LECIB=2 LECIA=-1;\n", "",
       {" NOMBRE D'ELEMENTS-TESTS NEGATIF :      -1"}},
      {"negative anonymous count", V, "PARAM NIB=6 NIA=-3 NJ=4 NG=2 LECIB=2 LECIT=-1;\n", "",
       {" NOMBRE D'ELEMENTS ANONYMES NEGATIF :      -3"}},
      {"base switch -1", V, "PARAM NIB=6 NJ=4 NG=2 LECIB=-1 LECIT=-1 LECIA=-1;\n", "",
       {" VALEUR DE LECIB NON PREVUE (1, 2 OU 3) :   -1"}},
      {"test switch 5", V, "PARAM NIB=6 NJ=4 NG=2 LECIB=2 LECIT=5 LECIA=-1;\n", "",
       {" VALEUR DE LECIT NON PREVUE (-1, 1, 2 OU 3) :    5"}},
      {"negative NGR", V, "PARAM NIB=6 NJ=4 NG=2 LECIB=2 LECIT=-1 LECIA=-1;\nOPTIONS NGR=-1;\n", "",
       {" NOMBRE DE DEMANDES DE GRAPHIQUE NGR NEGATIF :      -1"}},
      {"rejected card", V, "PARAM NIB=6 NJ=4 NG=2 LECIB=2 LECIT=-1 LECIA=-1 NIX=3;\n", "", {}},
      {"base sizes", V, "PARAM NIB=6 NJ=4 NG=2 LECIB=2 LECIT=-1 LECIA=-1;\nOPTIONS;\nGROUPES A B;\nGRBASE 3 2;\n",
       "", {" ERREUR DANS LES EFFECTIFS DES GROUPES DE BASE - STOP"}},
      {"test sizes", V,
       "PARAM NIB=6 NIT=2 NJ=4 NG=2 LECIB=2 LECIT=2 LECIA=-1;\nOPTIONS;\n" + groups + "GRTEST 1 2;\n", "",
       {" ERREUR DANS LES EFFECTIFS DES GROUPES TEST - STOP"}},
      {"empty base group", V,
       "PARAM NIB=6 NJ=4 NG=2 LECIB=2 LECIT=-1 LECIA=-1;\nOPTIONS;\nGROUPES A B;\nGRBASE 0 6;\n", "",
       {" EFFECTIF NUL OU NEGATIF POUR LE GROUPE  1 :       0"}},
      {"unknown GRAPHE keyword", V,
       "PARAM NIB=6 NJ=4 NG=2 LECIB=2 LECIT=-1 LECIA=-1;\nOPTIONS NGR=1;\n" + groups + "GRAPHE X=1 Z=2;\n", "", {}},
      {"text in a numeric field", V, "PARAM NIB=6 NJ=4 NG=2 LECIB=2 LECIT=-1 LECIA=-1;\nOPTIONS;\n" + tail,
       "B1   1 0 1 0\nB2   1 x 0 1\nB3   1 0 1 0\nB4   0 1 0 1\nB5   0 1 1 0\nB6   0 1 0 1\n",
       {" ARRET DU PROGRAMME"}},
      {"empty anonymous file", V, "PARAM NIB=6 NIA=2 NJ=4 NG=2 LECIB=2 LECIT=-1;\nOPTIONS;\n" + tail, ROWS,
       {" ON A LU     0 ENREGISTREMENTS SUR LE FICHIER DES ELEMENTS ANONYMES", " (UNITE 13 ) - STOP"},
       false, {{"anon.dat", ""}}, "$F13=anon.dat\n"},
      {"short anonymous file", V, "PARAM NIB=6 NIA=2 NJ=4 NG=2 LECIB=2 LECIT=-1;\nOPTIONS;\n" + tail, ROWS,
       {" ON A LU     1 ENREGISTREMENTS SUR LE FICHIER DES ELEMENTS ANONYMES", " (UNITE 13 ) - STOP"},
       false, {{"anon.dat", "A1   1 0 1 0\n"}}, "$F13=anon.dat\n"},
      {"short base file", V, "PARAM NIB=6 NJ=4 NG=2 LECIT=-1 LECIA=-1;\nOPTIONS;\n" + tail, "",
       {" ON A LU     4 ENREGISTREMENTS SUR LE FICHIER DES ELEMENTS DE BASE", " (UNITE 11 ) - STOP"},
       false, {{"base.dat", "B1   1 0 1 0\nB2   1 0 0 1\nB3   1 0 1 0\nB4   0 1 0 1\n"}},
       "$F11=base.dat\n"},
      {"short test file", V,
       "PARAM NIB=6 NIT=3 NJ=4 NG=2 LECIB=2 LECIA=-1;\nOPTIONS;\n" + groups + "GRTEST 1 2;\n" + LISTE4,
       ROWS,
       {" ON A LU     2 ENREGISTREMENTS SUR LE FICHIER DES ELEMENTS-TESTS", " (UNITE 12 ) - STOP"},
       false, {{"test.dat", "T1   1 0 1 0\nT2   0 1 1 0\n"}}, "$F12=test.dat\n"},
      // Test rows after the base rows on the card input, group 1 without test rows; an
      // anonymous row of zeros.
      {"test rows on the base unit", V,
       "PARAM NIB=6 NIT=3 NIA=1 NJ=4 NG=2 NF=2 LECIB=2 LECIT=-1 LECIA=-1;\nOPTIONS IMPFI=1;\n" +
           groups + "GRTEST 0 3;\n" + LISTE4,
       std::string(ROWS) + "T1   1 0 1 0\nT2   0 1 0 1\nT3   0 1 1 0\nA1   0 0 0 0\n",
       {"     !BASE! QLT POID INR!  1#F  COR CTR!  2#F  COR CTR!",
        "    1!A1  !   0    0   0!    0    0   0!    0    0   0!",
        " FIN NORMALE DU PROGRAMME VADOR3"},
       true},
      // REREZ3
      {"twenty-one groups", R, "PARAM NIB=6 NJ=4 NG=21 LECIB=2;\n", "",
       {" LE NOMBRE DE GROUPES (NG = 21) EST SUPERIEUR A 20", " ARRET DU PROGRAMME"}},
      {"twenty groups", R,
       "PARAM NIB=40 NJ=1 NG=20 LECIB=2;\nGROUPES A B C D E F G H I J K L M N O P Q R S T;\n"
       "GRBASE 20*2;\nLISTE IDEN(1,4) V(5,4);\n",
       twenty_groups(), {" FIN NORMALE DU PROGRAMME REREZ3"}, true},
      {"REREZ3 no group", R, "PARAM NIB=6 NJ=4 NG=0 LECIB=2;\n", "",
       {" NOMBRE DE GROUPES NG NUL OU NEGATIF :       0"}},
      {"REREZ3 no variable", R, "PARAM NIB=6 NJ=0 NG=2 LECIB=2;\n", "",
       {" NOMBRE DE VARIABLES NJ NUL OU NEGATIF :       0"}},
      {"REREZ3 anonymous switch", R, "PARAM NIB=6 NIA=1 NJ=4 NG=2 LECIB=2 LECIA=7;\n", "",
       {" VALEUR DE LECIA NON PREVUE (-1, 1, 2 OU 3) :    7"}},
      {"REREZ3 sizes", R, "PARAM NIB=6 NJ=4 NG=2 LECIB=2;\nGROUPES A B;\nGRBASE 4 3;\n", "",
       {" ERREUR DANS LES EFFECTIFS DES GROUPES : STOP"}},
      {"REREZ3 empty base group", R, "PARAM NIB=6 NJ=4 NG=2 LECIB=2;\nGROUPES A B;\nGRBASE 6 0;\n",
       "", {" EFFECTIF NUL OU NEGATIF POUR LE GROUPE  2 :       0"}},
      {"REREZ3 short test file", R,
       "PARAM NIB=6 NIT=3 NJ=4 NG=2 LECIB=2;\n" + groups + "GRTEST 1 2;\n" + LISTE4, RROWS,
       {" ON A LU     1 ENREGISTREMENTS SUR LE FICHIER DES ELEMENTS TESTS", " (UNITE 12 ) - STOP"},
       false, {{"test.dat", "T1   1 0 1 0\n"}}, "$F12=test.dat\n"},
      {"REREZ3 short anonymous file is kept", R,
       "PARAM NIB=6 NIA=3 NJ=4 NG=2 LECIB=2 LECIA=1;\n" + tail, RROWS,
       {" FIN NORMALE DU PROGRAMME REREZ3"}, true, {{"anon.dat", "A1   1 0 1 0\n"}},
       "$F13=anon.dat\n"},
      {"REREZ3 empty file", R, "PARAM NIB=6 NJ=4 NG=2;\n" + tail, "",
       {" ON A LU     0 ENREGISTREMENTS SUR LE FICHIER DES ELEMENTS DE BASE", " (UNITE 11 ) - STOP"},
       false, {{"rows.dat", ""}}, "$F11=rows.dat\n"},
      {"REREZ3 text in a numeric field", R, "PARAM NIB=6 NJ=4 NG=2 LECIB=2;\n" + tail,
       "B1   1 2 3 1\nB2   2 1 2 3\nB3   3 3 1 2\nB4   5 6 ! 5\nB5   6 5 6 7\nB6   7 7 5 6\n",
       {" ARRET DU PROGRAMME"}},
      // No test sample and no LECIT: no test file is opened (none is named).
      {"REREZ3 no test file", R, "PARAM NIB=6 NJ=4 NG=2 LECIB=2;\n" + tail, RROWS,
       {" FIN NORMALE DU PROGRAMME REREZ3"}, true},
  };
  // clang-format on
}

TEST(SeveralGroupCases, MessagesAndTheNextStep) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    ProtocolRun run;
    run.programs = {{"VADOR3", VADOR3}, {"REREZ3", REREZ3}};
    for (const auto& [name, text] : c.files) run.write(name, text);
    run.run(step(c) + next_step(c.program));
    const auto lines = run.lines("case.lis");
    for (const auto& want : c.lines) EXPECT_TRUE(has_line(lines, want)) << want;
    EXPECT_EQ(has_line(lines, " FIN NORMALE DU PROGRAMME " + c.program), c.normal);
    EXPECT_TRUE(has_line(run.lines("next.lis"), " FIN NORMALE DU PROGRAMME " + c.program));
  }
}

// A plot request for a factor beyond NF stops the whole run after four lines; the next
// step never runs.
TEST(SeveralGroupCases, PlotBeyondTheFactorsStopsTheRun) {
  ProtocolRun run;
  run.programs = {{"VADOR3", VADOR3}};
  const int status = run.run(
      "$RUN VADOR3\n$PRT=case.lis\n$PAR=.\nTITRE cas;\n"
      "PARAM NIB=6 NJ=4 NG=2 LECIB=2 LECIT=-1 LECIA=-1 NF=2;\nOPTIONS NGR=2;\nGROUPES A B;\nGRBASE "
      "3 3;\n"
      "GRAPHE X=1 Y=2;\nGRAPHE X=1 Y=3;\n" +
      std::string(LISTE4) + ROWS + next_step("VADOR3"));
  EXPECT_NE(status, 0);
  const auto lines = run.lines("case.lis");
  ASSERT_GE(lines.size(), 4u);
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "", " VADOR389:", " ERREUR: ci dessus graphe demande facteur > NF", ""}));
  EXPECT_FALSE(run.exists("next.lis"));
}

// One word short of the need: the program is run again with its need, ends normally and
// reports the need as the words used.
TEST(SeveralGroupCases, ShortWorkArrayRerun) {
  for (const std::string program : {"VADOR3", "REREZ3"}) {
    SCOPED_TRACE(program);
    // VADOR3: NG 2, NJ 4, NF 2, NPAS 2, NIB 6: W0 = 47; the engine's end, 47 + 2 + 12 + 4 +
    // 2 + 32 + 14 + 1 + 8 + 6 + 12 = 140, beats the factor stage's 47 + 6 + 3 * 12 = 89.
    // REREZ3: NPAS 4: W9 = 59, E = 12 + 14 + 4 + 156 - 1 = 185, NEED = 244.
    const int need = program == "VADOR3" ? 140 : 244;
    ProtocolRun run;
    run.programs = {{"VADOR3", VADOR3}, {"REREZ3", REREZ3}};
    std::string protocol = "$MEM=" + std::to_string(need - 1) + "\n" + next_step(program);
    run.run(protocol);
    const auto lines = run.lines("next.lis");
    char used[64];
    std::snprintf(used, sizeof used, " PLACE MEMOIRE UTILISEE   :%10d", need);
    EXPECT_TRUE(has_line(lines, used)) << used;
    EXPECT_TRUE(has_line(lines, " FIN NORMALE DU PROGRAMME " + program));
  }
}

}  // namespace

namespace {

// The engine's ends: a variable that is a combination of those entered ends the steps on
// the last one made; factors asked beyond those of non-null inertia are not kept.
TEST(SeveralGroupCases, EngineEndsEarly) {
  {
    // V3 = V1 + V2: after V1 and V2 no step 3 can be made.
    ProtocolRun run;
    run.programs = {{"REREZ3", REREZ3}};
    run.run(
        "$RUN REREZ3\n$PRT=case.lis\n$PAR=.\nTITRE combinaison;\n"
        "PARAM NIB=6 NJ=3 NG=2 LECIB=2;\nGROUPES A B;\nGRBASE 3 3;\n"
        "LISTE IDEN(1,4) V1(5,3) V2(8,3) V3(11,3);\n"
        "B1   1  4  5\nB2   3  1  4\nB3   5  3  8\nB4   4  2  6\nB5   6  6 12\nB6   2  5  "
        "7\n$END\n");
    const auto lines = run.lines("case.lis");
    EXPECT_TRUE(has_line(lines,
                         " AUCUNE VARIABLE NE PEUT ENTRER AU PAS   3 : LES VARIABLES "
                         "RESTANTES SONT COMBINAISONS LINEAIRES"));
    EXPECT_TRUE(has_line(lines, "          ANALYSE FACTORIELLE DISCRIMINANTE AU PAS  2"));
    EXPECT_TRUE(has_line(lines, " FIN NORMALE DU PROGRAMME REREZ3"));
  }
  {
    // NF 0 gives NJ - 1 = 3 factors, but two questions of two modalities leave the table
    // two factors of inertia: NF and NPAS come down to 2 with a note, and the model holds
    // two factors.
    ProtocolRun run;
    run.programs = {{"VADOR3", VADOR3}};
    run.run(
        "$RUN VADOR3\n$PRT=case.lis\n$F21=model.txt\n$PAR=.\nTITRE modele;\n"
        "PARAM NIB=6 NJ=4 NG=2 LECIB=2 LECIT=-1 LECIA=-1 STCOEF=1;\nOPTIONS;\n"
        "GROUPES A B;\nGRBASE 3 3;\n" +
        std::string(LISTE4) + ROWS + "$END\n");
    const auto lines = run.lines("case.lis");
    EXPECT_TRUE(has_line(lines,
                         " NOMBRE DE FACTEURS NF RAMENE DE   3 A   2 : LES AUTRES "
                         "FACTEURS SONT D'INERTIE NULLE"));
    EXPECT_TRUE(has_line(lines, " FIN NORMALE DU PROGRAMME VADOR3"));
    std::istringstream model(run.read("model.txt"));
    std::vector<std::string> rows;
    for (std::string l; std::getline(model, l);) rows.push_back(l);
    EXPECT_EQ(rows.size(), 1u + 2u + 2u);  // IENT, two groups, two rows of the inverse
  }
}

}  // namespace

namespace {

// REREZ3 at 132 columns with NG groups of two rows on two variables (the first alone does
// not separate them).
std::vector<std::string> many_groups(int NG) {
  std::string protocol = "$RUN REREZ3\n$L132\n$PRT=case.lis\n$PAR=.\nTITRE groupes;\nPARAM NIB=" +
                         std::to_string(2 * NG) + " NJ=2 NG=" + std::to_string(NG) +
                         " LECIB=2;\nGROUPES";
  for (int g = 1; g <= NG; ++g) protocol += " G" + std::to_string(g);
  protocol += ";\nGRBASE " + std::to_string(NG) + "*2;\nLISTE IDEN(1,4) X(5,6) Y(11,6);\n";
  char line[64];
  for (int g = 1; g <= NG; ++g)
    for (int k = 0; k < 2; ++k) {
      std::snprintf(line, sizeof line, "R%02d%c%6.2f%6.2f\n", g, k ? 'B' : 'A',
                    g / 3.0 + (k ? 0.3 : -0.3), (g * g) % 7 + (k ? -0.2 : 0.2));
      protocol += line;
    }
  ProtocolRun run;
  run.programs = {{"REREZ3", REREZ3}};
  run.run(protocol + "$END\n");
  return run.lines("case.lis");
}

TEST(SeveralGroupCases, ManyGroupsAtWidth132) {
  {
    const auto lines = many_groups(12);
    EXPECT_TRUE(has_line(lines, " FIN NORMALE DU PROGRAMME REREZ3"));
    // Classification tables in blocks of 10 and 2 assigned groups.
    EXPECT_TRUE(has_line(lines,
                         "                          G1     G2     G3     G4     G5     G6 "
                         "    G7     G8     G9     G10 "));
    EXPECT_TRUE(has_line(lines, "                          G11    G12 "));
    // Plot codes of more than ten groups.
    EXPECT_TRUE(has_line(lines, " UN INDIVIDU DU GROUPE G1   EST REPRESENTE PAR 1"));
    EXPECT_TRUE(has_line(lines, "            LE RECOUVREMENT DE 2 INDIVIDUS PAR K"));
    EXPECT_TRUE(has_line(lines, " UN INDIVIDU DU GROUPE G11  EST REPRESENTE PAR A"));
    EXPECT_TRUE(has_line(lines, "            LE RECOUVREMENT DE 2 INDIVIDUS PAR U"));
  }
  {
    // Twenty groups: each individual on three lines of 7, 7 (after 30 blanks) and 6 pairs.
    const auto lines = many_groups(20);
    EXPECT_TRUE(has_line(lines, " FIN NORMALE DU PROGRAMME REREZ3"));
    size_t at = 0;
    while (at < lines.size() && lines[at].rfind("      R01A", 0) != 0) ++at;
    ASSERT_LT(at + 2, lines.size());
    auto pairs = [](const std::string& l) {
      size_t n = 0;
      for (size_t p = 0; (p = l.find(" (", p)) != std::string::npos; p += 2) ++n;
      return n;
    };
    EXPECT_EQ(pairs(lines[at]), 7u);
    EXPECT_EQ(lines[at + 1].substr(0, 30), std::string(30, ' '));
    EXPECT_EQ(pairs(lines[at + 1]), 7u);
    EXPECT_NE(lines[at + 2].substr(0, 30), std::string(30, ' '));
    EXPECT_EQ(pairs(lines[at + 2]), 6u);
  }
}

}  // namespace
