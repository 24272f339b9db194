// Classes on factor planes (REPCAH, REPPAR) and the projected duzerirams of HISTPR on small
// trees: the inertia ellipse's cases, the orders and scales of the listings, and the
// refusals of bad input.
#include <algorithm>

#include "../ancorr_harness.h"
#include "analyses/aids/repcah.h"
#include "analyses/aids/reppar.h"
#include "analyses/classification/histpr.h"

namespace {

using ancorr_test::ProtocolRun;

// The constructor replaces the program table instead of adding to it, so protocols run here cannot
// call ANCORR. contains searches the whole text and can match across line ends, while starting
// works line by line.
class PlaneRun : public ProtocolRun {
 public:
  PlaneRun() { programs = {{"REPCAH", REPCAH}, {"REPPAR", REPPAR}, {"HISTPR", HISTPR}}; }
  bool contains(const std::string& listing, const std::string& text) const {
    return read(listing).find(text) != std::string::npos;
  }
  // The lines of the listing that start with prefix, in order.
  std::vector<std::string> starting(const std::string& listing, const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines(listing))
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
};

// 6 = (1, 2), 7 = (4, 5), 8 = (3, 6), 9 = (8, 7).
const char* const TREE5 =
    "    6    2    1    2 0.10000000E+00\n"
    "    7    2    4    5 0.20000000E+00\n"
    "    8    3    3    6 0.30000000E+00\n"
    "    9    5    8    7 0.60000000E+00\n";

// Writes one FACT record: identifier, a zero INER, the weight, then the factors, each number in 15
// characters. The first line holds five numbers, so with four factors the fourth goes to a second
// line. The break is made only once, whatever the length of f.
std::string fact_record(const std::string& id, double weight, std::vector<double> f) {
  char buf[32];
  std::string l = id;
  std::vector<double> all = {0.0, weight};
  all.insert(all.end(), f.begin(), f.end());
  for (size_t k = 0; k < all.size(); ++k) {
    if (k == 5) l += "\n";
    std::snprintf(buf, sizeof buf, "%15.8E", all[k]);
    l += buf;
  }
  return l + "\n";
}

// Axis 1: node 6 at -0.0014, node 7 at -0.0016; axis 2: every element at +-0.5, so that the
// variance of axis 2 is 0.25. Element 3 alone is a class of one element.
std::string facts5() {
  // E004 and E005 stand at 0.1 and -0.1 on axis 3, which gives the plane 2 x 3 some spread; axis 4
  // is zero throughout.
  return fact_record("E001", 1, {-0.0014, 0.5, 0.0, 0.0}) +
         fact_record("E002", 1, {-0.0014, -0.5, 0.0, 0.0}) +
         fact_record("E003", 1, {0.3, 0.5, 0.0, 0.0}) +
         fact_record("E004", 1, {-0.0016, 0.5, 0.1, 0.0}) +
         fact_record("E005", 1, {-0.0016, -0.5, -0.1, 0.0});
}

std::string repcah(const std::string& param, const std::string& requests) {
  return "$RUN REPCAH\n$PRT=r.lis\n$F11=t.cah\n$F12=f.fac\n$PAR=.\nTITRE essai;\nPARAM " + param +
         ";\nOPTIONS VALPR=1 TABC=1;\n" + requests + "$END\n";
}

// NNS=2 opens the two top nodes, 9 = (8, 7) and 8 = (3, 6), which leaves 3, 6 and 7 as classes.
// The first three headings are those classes; the last two are the opened nodes themselves, whose
// marks start again at **.
TEST(Repcah, ClassesInTheOrderOfTheirParentsWithTheirEllipsesAndScales) {
  PlaneRun run;
  run.write("t.cah", TREE5);
  run.write("f.fac", facts5());
  ASSERT_EQ(run.run(repcah("NI=5 NF=4 NNS=2 NREP=2",
                           "REPRES X=1 Y=2 IK=2 JK=1;\nREPRES X=2 Y=3 IK=1 JK=1;\n")),
            0);
  // Classes of the cut below nodes 8 and 9: element 3, node 6, node 7, in that order.
  const auto heads = run.starting("r.lis", " PARAMETRE DE LA CLASSE");
  ASSERT_EQ(heads.size(), 5u);
  EXPECT_EQ(heads[0], " PARAMETRE DE LA CLASSE    3  **  ");
  EXPECT_EQ(heads[1], " PARAMETRE DE LA CLASSE    6  ..  ");
  EXPECT_EQ(heads[2], " PARAMETRE DE LA CLASSE    7  ++  ");
  EXPECT_EQ(heads[3], " PARAMETRE DE LA CLASSE    8  **  ");
  EXPECT_EQ(heads[4], " PARAMETRE DE LA CLASSE    9  ..  ");
  // One element: the circular case at 90 degrees.
  EXPECT_TRUE(run.contains("r.lis", " ELLIPSE CIRCULAIRE... PLAN PROPRE"));
  EXPECT_TRUE(run.contains("r.lis", "   90 DEGRE"));
  // Node 6 spread along axis 2 only (on the plane 1 x 2): a vertical major axis.
  EXPECT_TRUE(
      run.contains("r.lis", "\n     1     0     0         250                        0  -1000 \n"));
  // Largest variance 0.25: power 4, printed 2500.
  EXPECT_TRUE(run.contains("r.lis", "TABLEAU DES VALEURS PROPRES * 10**(  4)"));
  EXPECT_TRUE(run.contains("r.lis", "   2500"));
  // Node centres -0.0014 and -0.0016 print as -1 and -2.
  EXPECT_EQ(run.starting("r.lis", " N    6")[0].substr(0, 13), " N    6    -1");
  // In thousandths the centres are -1.4 and -1.6. Truncation would print -1 for both, so the pair
  // shows that the listing rounds to the nearest.
  EXPECT_EQ(run.starting("r.lis", " N    7")[0].substr(0, 13), " N    7    -2");
  EXPECT_TRUE(run.contains("r.lis", "FIN NORMALE DU PROGRAMME"));
}

// The first four cases stop the program and give exit status 1. The last is only a bad request,
// axis 5 with NF=4: its message is printed, but the program reaches its normal end and the status
// is 0.
TEST(Repcah, RefusalsEndOnlyTheProgram) {
  // A tree record takes 36 characters: four integers of 5, a real of 15 and the newline. Three
  // records are left where NI=5 calls for NI - 1 = 4.
  const std::string short_tree = std::string(TREE5).substr(0, 3 * 36);
  // There are still four records, so the count is right and the check on the number of the last
  // node is the one that fails.
  const std::string wrong_root =
      std::string(TREE5).substr(0, 3 * 36) + "    8    5    8    7 0.60000000E+00\n";
  struct Case {
    std::string tree, facts, param, requests, message;
    // Decides both the expected exit status and whether the closing line must be in the listing.
    bool normal_end;
  } cases[] = {
      {short_tree, facts5(), "NI=5 NF=4 NNS=2 NREP=1", "REPRES X=1 Y=2 IK=1;\n",
       " ON A LU     3 ENREGISTREMENTS SUR LE FICHIER DES PARAMETRES DE L'ARBRE (UNITE 11 ) - STOP",
       false},
      {wrong_root, facts5(), "NI=5 NF=4 NNS=2 NREP=1", "REPRES X=1 Y=2 IK=1;\n",
       " LE DERNIER NOEUD A POUR NUMERO     8, AU LIEU DE     9 (=2*NI-1) - STOP", false},
      {TREE5, fact_record("E001", 1, {0, 0, 0, 0}), "NI=5 NF=4 NNS=2 NREP=1",
       "REPRES X=1 Y=2 IK=1;\n",
       " ON A LU     1 ENREGISTREMENTS SUR LE FICHIER DES FACTEURS (UNITE 12 ) - STOP", false},
      {TREE5, facts5(), "NI=5 NF=4 NNS=5 NREP=1", "REPRES X=1 Y=2 IK=1;\n", "NNS", false},
      {TREE5, facts5(), "NI=5 NF=4 NNS=2 NREP=1", "REPRES X=5 Y=2 IK=1;\n",
       "REPCAH89: ERREUR: graphique demande > NF", true},
  };
  for (const auto& c : cases) {
    PlaneRun run;
    run.write("t.cah", c.tree);
    run.write("f.fac", c.facts);
    // A refusal ends the program on an error, which fails the run.
    EXPECT_EQ(run.run(repcah(c.param, c.requests)), c.normal_end ? 0 : 1) << c.message;
    EXPECT_TRUE(run.contains("r.lis", c.message)) << c.message << "\n" << run.read("r.lis");
    EXPECT_EQ(run.contains("r.lis", "FIN NORMALE DU PROGRAMME"), c.normal_end) << c.message;
    // This text comes with a drawn plane, so its absence shows that nothing was drawn, even where
    // the program ends normally.
    EXPECT_FALSE(run.contains("r.lis", "NOMBRE DE POINTS")) << c.message;
  }
}

// Too many ellipses is not an error of the program: both runs must return 0. With 26 nodes the
// message replaces the whole plane, so there is neither a class heading nor a point count.
TEST(Repcah, TwentySixEllipsesAreRefusedAndTwentyFiveDrawn) {
  // A chain tree over 27 elements: node 27 + k joins node 27 + k - 1 (or element 1) and
  // element k + 1.
  const int NI = 27;
  std::string tree, facts;
  char buf[64];
  for (int k = 1; k < NI; ++k) {
    // k = 1 writes node 28 = (1, 2), k = 2 writes 29 = (28, 3), and k = 26 writes the root 53 =
    // (52, 27), which is 2 * 27 - 1. The second field is the number of elements under the node,
    // and the level 0.1 * k rises with the node number.
    std::snprintf(buf, sizeof buf, "%5d%5d%5d%5d%15.8E\n", NI + k, k + 1, k == 1 ? 1 : NI + k - 1,
                  k + 1, 0.1 * k);
    tree += buf;
  }
  // Counting from 101 keeps the identifiers at four characters. Axis 1 rises with i, so no two
  // elements share a point.
  for (int i = 1; i <= NI; ++i)
    facts += fact_record("E" + std::to_string(100 + i), 1, {0.01 * i, 0.02 * (i % 5)});
  for (int nns : {25, 26}) {
    PlaneRun run;
    run.write("t.cah", tree);
    run.write("f.fac", facts);
    ASSERT_EQ(run.run(repcah("NI=27 NF=2 NREP=1 NNS=" + std::to_string(nns),
                             "REPRES X=1 Y=2 IK=1 JK=1;\n")),
              0);
    const auto heads = run.starting("r.lis", " PARAMETRE DE LA CLASSE");
    if (nns == 25) {
      ASSERT_EQ(heads.size(), 25u);
      EXPECT_EQ(heads.back().substr(heads.back().size() - 4), "<#  ");
      EXPECT_TRUE(run.contains("r.lis", "NOMBRE DE POINTS :  275"));
    } else {
      EXPECT_TRUE(heads.empty());
      EXPECT_TRUE(run.contains(
          "r.lis", "IMPOSSIBLE DE TRACER LES ELLIPSOIDES D'INERTIE DES  26 NOEUDS (25)"));
      EXPECT_FALSE(run.contains("r.lis", "NOMBRE DE POINTS"));
    }
  }
}

// LISTE takes the identifier from columns 1 to 4 and the class number from columns 5 to 9, so the
// rows of p.par must keep that layout. memory goes ahead of the $RUN line; when empty it adds
// nothing.
std::string reppar(const std::string& param, const std::string& classes,
                   const std::string& requests, const std::string& memory = "") {
  return memory + "$RUN REPPAR\n$PRT=p.lis\n$F11=p.par\n$F12=f.fac\n$PAR=.\nTITRE essai;\nPARAM " +
         param + ";\nCLASSES " + classes + ";\n" + requests + "LISTE IDEN(1,4) P(5,5);\n$END\n";
}

TEST(Reppar, ThirteenClassesDrawnFourteenRefusedAndBadRowsStop) {
  std::string facts, rows13, rows14;
  char buf[32];
  for (int i = 1; i <= 14; ++i) {
    facts +=
        fact_record("E" + std::to_string(100 + i), 0.2, {0.01 * i * (i % 3 - 1), 0.03 * (i % 4)});
    // min(i, 13) puts elements 13 and 14 together in class 13, so that none of the 13 classes is
    // empty. rows14 gives each element a class of its own.
    std::snprintf(buf, sizeof buf, "E%03d%5d\n", 100 + i, std::min(i, 13));
    rows13 += buf;
    std::snprintf(buf, sizeof buf, "E%03d%5d\n", 100 + i, i);
    rows14 += buf;
  }
  // rows14 serves twice: with 14 classes declared it meets the drawing limit, with 13 declared its
  // class 14 is out of range. Class 0 tries the lower end. NP is tried just outside its range, at
  // 0 and at 101.
  struct Case {
    std::string classes, rows, param, message;
  } cases[] = {
      {"13", rows13, "NI=14 NF=2 NP=1 NREP=1", " QUESTION 1     CLASSE13     SIGLE=*=  "},
      {"14", rows14, "NI=14 NF=2 NP=1 NREP=1",
       "IMPOSSIBLE DE TRACER LES ELLIPSOIDES D'INERTIE DES  14 CLASSES (>13)"},
      {"13", rows14, "NI=14 NF=2 NP=1 NREP=1",
       " AU MOINS UNE MODALITE DU FICHIER DES PARTITIONS N'EST PAS CODEE"},
      {"13", "E101    0\n", "NI=1 NF=2 NP=1 NREP=1",
       " AU MOINS UNE MODALITE DU FICHIER DES PARTITIONS N'EST PAS CODEE"},
      {"13", rows13, "NI=14 NF=2 NP=0 NREP=1",
       " LE PARAMETRE NP (=   0 ) N'EST PAS COMPRIS ENTRE 1 ET 100 - STOP"},
      {"13", rows13, "NI=14 NF=2 NP=101 NREP=1",
       " LE PARAMETRE NP (= 101 ) N'EST PAS COMPRIS ENTRE 1 ET 100 - STOP"},
  };
  for (const auto& c : cases) {
    PlaneRun run;
    run.write("p.par", c.rows);
    run.write("f.fac", facts);
    // The exit status is not checked; each case is judged by its message alone.
    run.run(reppar(c.param, c.classes, "REPRES X=1 Y=2 NPART=1 IK=1 JK=1;\n"));
    EXPECT_TRUE(run.contains("p.lis", c.message)) << c.message << "\n" << run.read("p.lis");
  }
}

// $MEM=100 is below the first estimate of 143, so the first run cannot finish. The second, at 143,
// still falls short of the 191 needed once the second stage is known, and the third completes.
TEST(Reppar, MemoryInTwoStagesRunsThreeTimes) {
  PlaneRun run;
  run.write("p.par", "E101    1\nE102    2\n");
  run.write("f.fac", fact_record("E101", 0.2, {-0.5, 0.1}) + fact_record("E102", 0.3, {0.4, -0.2}));
  // First estimate 2 (2 + 1 + 8) + 1 + 10 + 110 = 143; need 2 (2 + 1 + 10) + 10 + 154 + 1 = 191.
  ASSERT_EQ(run.run(reppar("NI=2 NF=2 NP=1 NREP=1", "2",
                           "REPRES X=1 Y=2 NPART=1 IK=1 JK=2 NCHAR=2;\n", "$MEM=100\n")),
            0);
  EXPECT_NE(run.console().find("REPPAR: debordement en deuxieme execution"), std::string::npos)
      << run.console();
  EXPECT_TRUE(run.contains("p.lis", "FIN NORMALE DU PROGRAMME"));
}

// Unit 12 takes the data table here, not a factor file, and liste has to describe the columns of
// that table.
std::string histpr(const std::string& param, const std::string& liste) {
  return "$RUN HISTPR\n$PRT=h.lis\n$F11=t.cah\n$F12=d.dat\n$PAR=.\nTITRE essai;\nPARAM " + param +
         ";\n" + liste + "$END\n";
}

TEST(Histpr, ProjectionsAndTheRefusalsOfZeroDivisions) {
  // A(5,2) and B(7,2) read two columns each: "E004 7 1" gives A = 7 and B = 1.
  const std::string table = "E001 1 2\nE002 2 1\nE003 5 5\nE004 7 1\nE005 1 8\n";
  // Each refusal needs its own IOPT: the zero row sum is met with IOPT=2, the zero standard
  // deviation with IOPT=3, where column 2 holds 2 throughout. NNS=5 asks for more nodes than the
  // four that five elements give.
  struct Case {
    std::string data, param, message;
  } cases[] = {
      {table, "NI=5 NJ=2 NNS=2 IOPT=2",
       " POURCENTAGE D'INERTIE INTER-CLASSE PAR RAPPORT A L'INERTIE TOTALE :"},
      {"E001 1 2\nE002 0 0\nE003 5 5\nE004 7 1\nE005 1 8\n", "NI=5 NJ=2 NNS=2 IOPT=2",
       " SOMME NULLE SUR LA LIGNE     2 - STOP"},
      {"E001 1 2\nE002 2 2\nE003 5 2\nE004 7 2\nE005 1 2\n", "NI=5 NJ=2 NNS=2 IOPT=3",
       " ECART-TYPE NUL SUR LA COLONNE     2 - STOP"},
      {table, "NI=5 NJ=2 NNS=5 IOPT=3", "NNS"},
      // Elements 1 and 2 on one point: node 6 has no axis.
      {"E001 1 2\nE002 1 2\nE003 5 5\nE004 7 1\nE005 1 8\n", "NI=5 NJ=2 NNS=4 IOPT=3",
       "INTER-CLASSE PAR RAPPORT A L'INERTIE TOTALE :   0.000"},
  };
  for (const auto& c : cases) {
    PlaneRun run;
    run.write("t.cah", TREE5);
    run.write("d.dat", c.data);
    run.run(histpr(c.param, "LISTE IDEN(1,4) A(5,2) B(7,2);\n"));
    EXPECT_TRUE(run.contains("h.lis", c.message)) << c.message << "\n" << run.read("h.lis");
  }
  // The node without an axis: every mark in column 1, N last.
  PlaneRun run;
  run.write("t.cah", TREE5);
  run.write("d.dat", "E001 1 2\nE002 1 2\nE003 5 5\nE004 7 1\nE005 1 8\n");
  // NNS=4 takes in all four nodes and so reaches node 6, the lowest one. Status 0 shows that a
  // node without an axis does not stop the program.
  ASSERT_EQ(run.run(histpr("NI=5 NJ=2 NNS=4 IOPT=3", "LISTE IDEN(1,4) A(5,2) B(7,2);\n")), 0);
  EXPECT_EQ(run.starting("h.lis", "     N---").size(), 1u);
}

}  // namespace
