// Multiple correspondence analysis: category codes and names, the flat counts, the passes
// that raise NJMAX and MODMAX (also over rows given after the cards), bad input, the plot
// requests, the FACT output of the supplementary categories, the page of the category
// table, the memory checks and the scaled disjunctive table.
#include <cmath>

#include "../acmult_harness.h"
#include "analyses/factorial/acm_common.h"

namespace {

using namespace acmult_test;

TEST(AcmCategory, CodeIsTheNearestInteger) {
  const struct {
    double x;
    int code;
  } cases[] = {{2.995, 3}, {2.98, 3}, {3.02, 3}, {-1.0, -1}, {-2.0, -2},        {-0.4, 0},
               {0.0, 0},   {7.0, 7},  {2.5, 3},  {-2.5, -3}, {1e12, 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(acm::category_code(c.x), c.code) << c.x;
}

TEST(AcmCategory, NameFromQuestionAndCode) {
  const struct {
    const char* question;
    int code, rank;
    const char* name;
  } cases[] = {{"SEXE", 1, 1, "SEX1"},
               {"AGE ", 12, 2, "AG12"},
               {"A   ", 3, 1, "A3  "},
               {"PRIX", 123, 3, "P123"},
               {"PRIX", 0, 1, "PRI0"},
               {"A B ", 7, 1, "AB7 "},
               // Negative codes keep their sign; codes too wide are named by their rank.
               {"PRIX", -1, 1, "PR-1"},
               {"PRIX", -10, 1, "P-10"},
               {"PRIX", 1234, 2, "P#02"},
               {"PRIX", -100, 12, "P#12"},
               {"PRIX", 10000, 123, "#03F"},
               {"PRIX", 10000, 1000, "#0RS"},
               {"PRIX", 10000, 1001, "#0RT"}};
  for (const auto& c : cases)
    EXPECT_EQ(acm::category_name(c.question, c.code, c.rank), c.name) << c.name;
}

// Twelve individuals, four questions: A (3 categories), B (B2 taken once), C (4), D (always 5).
const char* kTable =
    "R01  2  1  4  5\n"
    "R02  3  1  1  5\n"
    "R03  3  1  3  5\n"
    "R04  3  1  2  5\n"
    "R05  1  1  4  5\n"
    "R06  2  1  2  5\n"
    "R07  1  2  1  5\n"
    "R08  3  1  2  5\n"
    "R09  3  1  4  5\n"
    "R10  1  1  1  5\n"
    "R11  3  1  3  5\n"
    "R12  2  1  1  5\n";

const std::string kListe = "LISTE IDEN(1,4) A(5,3) B(8,3) C(11,3) D(14,3);\n";

// A step of ACMULT on t.dat with its listing on a.lis and FACT files i1, i2, j1, j2.
std::string step(
    const std::string& cards, const std::string& listing = "a.lis",
    const std::string& files = "$F21=i1.fac\n$F22=i2.fac\n$F23=j1.fac\n$F24=j2.fac\n") {
  return "$RUN ACMULT\n$PRT=" + listing + "\n$F11=t.dat\n" + files + "$PAR=.\nTITRE essai;\n" +
         cards;
}

const std::string kNextStep =
    "$RUN ACMULT\n$PRT=b.lis\n$F11=good.dat\n$PAR=.\nTITRE suite;\n"
    "PARAM NI=12 NQ=4 NF=2;\nOPTIONS;\n" +
    kListe;

bool ended_normally(const std::vector<std::string>& listing) {
  return has_line(listing, " FIN NORMALE DU PROGRAMME ACMULT");
}

const std::string kIncompatible = " INCOMPATIBILITE DANS LES PARAMETRES NI,NJ,NF,NI2,NJ2 :";

struct Step {
  const char* name;
  std::string cards;                // PARAM and what follows
  std::string data;                 // t.dat
  std::vector<std::string> lines;   // lines the listing must hold
  std::vector<std::string> absent;  // lines it must not hold
  bool normal = true;               // the step ends normally
};
void PrintTo(const Step& c, std::ostream* os) { *os << c.name; }

class AcmRuns : public ::testing::TestWithParam<Step> {};

// Each case runs as a step followed by a correct one, which must run whatever the first did.
TEST_P(AcmRuns, ListingHoldsItsLines) {
  const Step& c = GetParam();
  AcmRun run;
  run.write("t.dat", c.data);
  run.write("good.dat", kTable);
  ASSERT_EQ(run.run("$MEM=200000\n" + step(c.cards) + kNextStep + "$END\n"), c.normal ? 0 : 1)
      << run.console();
  const auto listing = run.lines("a.lis");
  for (const auto& l : c.lines)
    EXPECT_TRUE(has_line(listing, l)) << "missing: [" << l << "]\n" << run.read("a.lis");
  for (const auto& l : c.absent) EXPECT_FALSE(has_line(listing, l)) << "present: [" << l << "]";
  EXPECT_EQ(ended_normally(listing), c.normal) << run.read("a.lis");
  EXPECT_TRUE(ended_normally(run.lines("b.lis"))) << run.read("b.lis");
}

// 302 individuals: 301 codes of P, two of Q; 303 categories.
std::string many_categories() {
  std::string t;
  for (int i = 1; i <= 302; ++i) {
    char l[32];
    std::snprintf(l, sizeof l, "%04d%4d%4d\n", i, i <= 301 ? i : 1, i % 2 + 1);
    t += l;
  }
  return t;
}

INSTANTIATE_TEST_SUITE_P(
    Acmult, AcmRuns,
    ::testing::Values(
        // Two questions of one first letter, each with codes too wide for a name: the
        // categories named alike are noted.
        Step{"NamesAlikeAreNoted",
             "PARAM NI=6 NQ=3 NF=1;\nOPTIONS;\nLISTE IDEN(1,4) AVIS(5,2) NOTE(7,5) NIVO(12,5);\n",
             "I001 1 5000 8000\nI002 2 6000 9000\nI003 1 5000 8000\n"
             "I004 2 7000 9000\nI005 1 6000 9000\nI006 2 7000 8000\n",
             {" ATTENTION : NOM N#01 : NOTE CODE 5000 ET NIVO CODE 8000",
              " ATTENTION : NOM N#02 : NOTE CODE 6000 ET NIVO CODE 9000"},
             {}},
        // Twelve names alike: the first ten are noted, then the count.
        Step{"ManyNamesAlikeAreCounted",
             "PARAM NI=12 NQ=3 NF=1;\nOPTIONS;\nLISTE IDEN(1,4) AVIS(5,2) NOTE(7,5) NIVO(12,5);\n",
             "I001 1 5001 8001\nI002 2 5002 8002\nI003 1 5003 8003\nI004 2 5004 8004\n"
             "I005 1 5005 8005\nI006 2 5006 8006\nI007 1 5007 8007\nI008 2 5008 8008\n"
             "I009 1 5009 8009\nI010 2 5010 8010\nI011 1 5011 8011\nI012 2 5012 8012\n",
             {" ATTENTION : NOM N#10 : NOTE CODE 5010 ET NIVO CODE 8010",
              " ATTENTION : EN TOUT      12 MODALITES ONT LE NOM D'UNE AUTRE"},
             {" ATTENTION : NOM N#11 : NOTE CODE 5011 ET NIVO CODE 8011"}},
        Step{"FlatCountsOnly",
             "PARAM NI=12 NQ=4 NF=-1;\nOPTIONS;\n" + kListe,
             kTable,
             {"\fTRIS A PLAT  (LES MODALITES MISES EN SUPPLEMENTAIRES SONT PRECEDEES D'UN *)",
              " VARIABLE  MODALITE     NOM      EFFECTIF  EFFECTIF      %      % CUMULE",
              std::string(44, ' ') + "CUMULE   ", "  A   ",
              "               1       A1            3         3       25.00     25.00   ",
              "               3       A3            6        12       50.00    100.00   ",
              // A question whose data show one category: that category is supplementary.
              "               5     * D5           12        12      100.00    100.00   "},
             {" AKT corrige:   48.0000000    "}},
        Step{"CodesOfRealValues",
             "PARAM NI=6 NQ=2 NF=-1;\nOPTIONS;\nLISTE IDEN(1,4) X(5,6) Y(11,6);\n",
             "R1   2.995   1.0\nR2    2.98   2.0\nR3    -1.0   1.0\nR4    -2.0   2.0\n"
             "R5   2.995   1.0\nR6    2.98   2.0\n",
             // Nearest integers: 2.98 is 3 like 2.995, -1 stays -1 and apart from -2.
             {"              -2       X-2           1         1       16.67     16.67   ",
              "              -1       X-1           1         2       16.67     33.33   ",
              "               3       X3            4         6       66.67    100.00   "},
             {}},
        // The active individuals hold 3 active categories each (D5 takes no part) but count
        // for 4 active questions.
        Step{"TwoAktLines",
             "PARAM NI=12 NQ=4 NF=2;\nOPTIONS;\n" + kListe,
             kTable,
             {" AKT original=   36.0000000    ", " AKT corrige:   48.0000000    "},
             {}},
        Step{"NjmaxRaised",
             "PARAM NI=12 NQ=4 NF=2;\nOPTIONS NJMAX=5;\n" + kListe,
             kTable,
             {" LE NOMBRE DE MODALITES (=   18)  DEPASSE LE NOMBRE MAXIMUM DONNE =    5",
              " L'EXECUTION REPREND AVEC CETTE VALEUR"},
             {}},
        Step{"ModmaxRaised",
             "PARAM NI=12 NQ=4 NF=2;\nOPTIONS MODMAX=3;\n" + kListe,
             kTable,
             {" LE MAXIMUM DE MODALITES PAR QUESTION (=    4) DEPASSE LE MAXIMUM AUTORISE =    3",
              " L'EXECUTION REPREND AVEC CETTE VALEUR"},
             {}},
        // 301 categories with NJMAX and MODMAX left at 0: both are raised and the data read
        // three times.
        Step{"ThreeHundredAndOneCategories",
             "PARAM NI=302 NQ=2 NF=2;\nOPTIONS;\nLISTE IDEN(1,4) P(5,4) Q(9,4);\n",
             many_categories(),
             {" LE NOMBRE DE MODALITES (=  303)  DEPASSE LE NOMBRE MAXIMUM DONNE =  300",
              " LE MAXIMUM DE MODALITES PAR QUESTION (=  301) DEPASSE LE MAXIMUM AUTORISE =   20"},
             {}},
        Step{"OrganCountDiffers",
             "PARAM NI=12 NQ=4 NF=2 NQ2=2;\nOPTIONS;\nORGAN 1 1 1 0;\n" + kListe,
             kTable,
             {" PROBLEME POUR LES QUESTIONS SUPPLEMENTAIRES",
              " NQ2 =  2      NOMBRE DE ZEROS DANS L'INSTRUCTION ORGAN =  1"},
             {},
             false},
        Step{"EmptyFile",
             "PARAM NI=12 NQ=4 NF=2;\nOPTIONS;\n" + kListe,
             "",
             {" ON A LU     0 ENREGISTREMENTS SUR LE FICHIER DES DONNEES (UNITE 11 ) - STOP"},
             {},
             false},
        Step{"ShortFileWithSupplementaryIndividuals",
             "PARAM NI=14 NQ=4 NF=2 NI2=2;\nOPTIONS;\n" + kListe,
             kTable,
             {" PROBLEME DANS LE NOMBRE DE LIGNES DU TABLEAU :",
              " NI =   12     NI1 =   12     NI2 =    2"},
             {},
             false},
        Step{"OneActiveIndividual",
             "PARAM NI=12 NQ=4 NF=2 NI2=11;\nOPTIONS;\n" + kListe,
             kTable,
             // The categories the one active individual does not take are supplementary.
             {kIncompatible + "   12   10    0   11    7", " ARRET DU PROGRAMME"},
             {},
             false},
        Step{"NoQuestion",
             "PARAM NI=12 NQ=0 NF=2;\nOPTIONS;\n" + kListe,
             kTable,
             {kIncompatible + "   12    0    2    0    0"},
             {},
             false}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows placed after the cards are read again when a raised NJMAX asks for a new pass, and
// the analysis is the one of the same rows in a file.
TEST(AcmultInLineRows, NewPassReadsTheRowsAgain) {
  AcmRun run;
  run.write("t.dat", kTable);
  const std::string in_line =
      "$RUN ACMULT\n$PRT=a.lis\n$F21=l1.fac\n$F23=l3.fac\n$PAR=.\n"
      "TITRE essai;\nPARAM NI=12 NQ=4 NF=2 LECIJ=2 STFI=1 STFJ=1;\n"
      "OPTIONS NJMAX=5 MODMAX=3;\n" +
      kListe + kTable;
  const std::string from_file = step("PARAM NI=12 NQ=4 NF=2 STFI=1 STFJ=1;\nOPTIONS;\n" + kListe,
                                     "b.lis", "$F21=f1.fac\n$F23=f3.fac\n");
  ASSERT_EQ(run.run(in_line + from_file + "$END\n"), 0) << run.console();
  const auto listing = run.lines("a.lis");
  EXPECT_TRUE(has_line(listing, " L'EXECUTION REPREND AVEC CETTE VALEUR"));
  ASSERT_TRUE(ended_normally(listing)) << run.read("a.lis");
  EXPECT_EQ(run.read("l1.fac"), run.read("f1.fac"));
  EXPECT_EQ(run.read("l3.fac"), run.read("f3.fac"));
}

// A data file that cannot be opened ends the run with the open failure's message.
TEST(AcmultOpens, MissingDataFileEndsTheRun) {
  AcmRun run;
  EXPECT_NE(run.run(step("PARAM NI=12 NQ=4 NF=2;\nOPTIONS;\n" + kListe) + kNextStep + "$END\n"), 0);
  EXPECT_NE(run.console().find("fichier pas trouve"), std::string::npos) << run.console();
  EXPECT_FALSE(ended_normally(run.lines("a.lis")));
  EXPECT_FALSE(run.exists("b.lis"));
}

// A request for a factor above the NF that the data allow is passed over with a message;
// the other requests are drawn. One above the card's NF stops the process.
TEST(AcmultPlots, RequestsBeyondTheFactors) {
  AcmRun run;
  run.write("t.dat", kTable);
  ASSERT_EQ(run.run(step("PARAM NI=12 NQ=4 NF=12;\nOPTIONS NGR=2;\n"
                         "GRAPHE X=9 Y=1 GI=0 GJ=0; GRAPHE X=1 Y=2 GI=3 GJ=1;\n" +
                         kListe) +
                    "$END\n"),
            0);
  const auto listing = run.lines("a.lis");
  EXPECT_TRUE(has_line(listing, "  ACMULT: ERREUR graphique > NF ignore")) << run.read("a.lis");
  EXPECT_NE(run.console().find("  ACMULT: ERREUR graphique > NF ignore"), std::string::npos);
  EXPECT_EQ(std::count_if(listing.begin(), listing.end(),
                          [](const std::string& l) {
                            return l.find("AXE HORIZONTAL( 1)--AXE VERTICAL( 2)") !=
                                   std::string::npos;
                          }),
            1);
  EXPECT_TRUE(ended_normally(listing));

  AcmRun fatal;
  fatal.write("t.dat", kTable);
  EXPECT_NE(
      fatal.run(step("PARAM NI=12 NQ=4 NF=3;\nOPTIONS NGR=1;\nGRAPHE X=1 Y=4 GI=1;\n" + kListe) +
                kNextStep + "$END\n"),
      0);
  const auto stopped = fatal.lines("a.lis");
  EXPECT_TRUE(has_line(stopped, " ACMULT89:"));
  EXPECT_TRUE(has_line(stopped, " ERREUR: ci dessus graphe demande facteur > NF"));
  EXPECT_FALSE(fatal.exists("b.lis"));
}

// A request wider than 9 pages is a card error: the program ends, the run goes on.
TEST(AcmultPlots, RequestWiderThanNinePagesEndsTheProgram) {
  AcmRun run;
  run.write("t.dat", kTable);
  run.run(step("PARAM NI=12 NQ=4 NF=2;\nOPTIONS NGR=1;\nGRAPHE X=1 Y=2 GJ=1 NPAGE=99;\n" + kListe) +
          "$END\n");
  const auto listing = run.lines("a.lis");
  EXPECT_TRUE(has_line(listing, " la largeur d'un graphe est au plus de 9 pages"))
      << run.read("a.lis");
  EXPECT_FALSE(ended_normally(listing));
}

// Supplementary categories that only EFFMIN or a one-category question make supplementary
// go to the fourth FACT output when the step names it; a step that does not still runs.
TEST(AcmultFactFiles, SupplementaryCategoriesWithoutSupplementaryQuestions) {
  AcmRun run;
  run.write("t.dat", kTable);
  const std::string cards = "PARAM NI=12 NQ=4 NF=2 STFJ=3;\nOPTIONS EFFMIN=1;\n" + kListe;
  ASSERT_EQ(run.run(step(cards) + step(cards, "b.lis", "$F23=k1.fac\n") + "$END\n"), 0)
      << run.console();
  EXPECT_TRUE(ended_normally(run.lines("a.lis")));
  const auto sup = run.fact("j2.fac", 2);
  ASSERT_EQ(sup.size(), 2u);
  EXPECT_EQ(sup[0].id, "B2  ");
  EXPECT_EQ(sup[1].id, "D5  ");
  EXPECT_EQ(run.fact("j1.fac", 2).size(), 8u);
  EXPECT_TRUE(ended_normally(run.lines("b.lis"))) << run.read("b.lis");
  EXPECT_EQ(run.read("k1.fac"), run.read("j1.fac"));
}

// The category table counts the question summaries and their rules like element lines: a
// summary that is the 50th line of its page is followed by the next page's heading, its
// rule left out.
TEST(AcmultCategoryTable, SummaryEndsAPage) {
  std::string data;
  for (int i = 1; i <= 50; ++i) {
    char l[32];
    std::snprintf(l, sizeof l, "R%03d%3d%3d\n", i, i <= 49 ? i : 1, i % 2 + 1);
    data += l;
  }
  AcmRun run;
  run.write("t.dat", data);
  ASSERT_EQ(run.run(step("PARAM NI=50 NQ=2 NF=2;\nOPTIONS MODMAX=60 IMPFJ=1;\n"
                         "LISTE IDEN(1,4) Q1(5,3) Q2(8,3);\n") +
                    "$END\n"),
            0);
  const auto table = from(run.lines("a.lis"), "! J1 ! QLT POID INR!");
  const std::string rule = " " + std::string(24 + 15 * 2, '-');
  ASSERT_GE(table.size(), 62u) << run.read("a.lis");
  EXPECT_EQ(table[1], rule);
  EXPECT_EQ(table[2].substr(0, 10), "    1!Q11 ");
  EXPECT_EQ(table[50].substr(0, 10), "   49!Q149");
  EXPECT_EQ(table[51].substr(0, 11), "     !Q1  !");
  EXPECT_EQ(table[52], "\f" + std::string(24 + 15 * 2, '-'));
  EXPECT_EQ(table[53].substr(0, 11), "     ! J1 !");
  EXPECT_EQ(table[55].substr(0, 10), "   50!Q21 ");
  EXPECT_EQ(table[56].substr(0, 10), "   51!Q22 ");
  EXPECT_EQ(table[57].substr(0, 11), "     !Q2  !");
  EXPECT_EQ(table[58], rule);
  EXPECT_EQ(table[59].substr(0, 11), "     !    !");
  EXPECT_EQ(table[60], rule);
}

// A work array too small for the data is reported, the program runs again with the need,
// and the memory used is the analysis' need.
TEST(AcmultMemory, RunsAgainWithTheNeed) {
  AcmRun run;
  run.write("t.dat", kTable);
  ASSERT_EQ(run.run("$MEM=100\n" + step("PARAM NI=12 NQ=4 NF=2;\nOPTIONS;\n" + kListe) + "$END\n"),
            0);
  EXPECT_NE(run.console().find("NOUVELLE EXECUTION AVEC MEMOIR="), std::string::npos)
      << run.console();
  const auto listing = run.lines("a.lis");
  EXPECT_TRUE(ended_normally(listing)) << run.read("a.lis");
  EXPECT_TRUE(has_line(listing, " PLACE MEMOIRE UTILISEE   :       193")) << run.read("a.lis");
}

// With a total above 10^3.5 the column sums of the disjunctive table are printed scaled.
TEST(AcmultDisjunctiveTable, LargeTotalIsScaled) {
  std::string data;
  for (int i = 1; i <= 1000; ++i) {
    char l[32];
    std::snprintf(l, sizeof l, "%04d%3d%3d%3d%3d\n", i, i % 3 + 1, (i / 3) % 2 + 1, (i / 7) % 4 + 1,
                  (i / 11) % 2 + 1);
    data += l;
  }
  AcmRun run;
  run.write("t.dat", data);
  ASSERT_EQ(run.run(step("PARAM NI=1000 NQ=4 NF=1;\nOPTIONS;\n"
                         "LISTE IDEN(1,4) A(5,3) B(8,3) C(11,3) D(14,3);\n") +
                    "$END\n"),
            0);
  const auto listing = run.lines("a.lis");
  EXPECT_TRUE(
      has_line(listing, " LES POIDS DES LIGNES ET DES COLONNES SONT MULTIPLIES PAR  10 ** -1"))
      << run.read("a.lis");
  EXPECT_TRUE(has_line(
      listing,
      " PJ(J)  !    33    33    33    50    50    25    25    25    25    51    50   400"));
}

}  // namespace
