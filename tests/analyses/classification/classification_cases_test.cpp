// Classification programs on small trees and tables: the layouts of the hierarchy
// listings and dendrograms, the cuts, and the refusals of bad input.
#include <algorithm>
#include <tuple>

#include "../ancorr_harness.h"
#include "analyses/aids/repcah.h"
#include "analyses/aids/reppar.h"
#include "analyses/classification/boulop.h"
#include "analyses/classification/cah2co.h"
#include "analyses/classification/cah2in.h"
#include "analyses/classification/cahvor.h"
#include "analyses/classification/clacah.h"
#include "analyses/classification/impcah.h"
#include "analyses/classification/nuedyn.h"
#include "analyses/classification/zozeva.h"
#include "analyses/contributions/cnpacp.h"
#include "analyses/contributions/cnpacr.h"
#include "analyses/contributions/cnpafa.h"

namespace {

using ancorr_test::has_line;
using ancorr_test::ProtocolRun;

class CahRun : public ProtocolRun {
 public:
  CahRun() {
    programs = {{"CAHVOR", CAHVOR}, {"CLACAH", CLACAH}, {"IMPCAH", IMPCAH},
                {"CAH2CO", CAH2CO}, {"CAH2IN", CAH2IN}, {"ZOZEVA", ZOZEVA},
                {"NUEDYN", NUEDYN}, {"REPPAR", REPPAR}, {"REPCAH", REPCAH},
                {"BOULOP", BOULOP},
                {"CNPACR", CNPACR}, {"CNPACP", CNPACP}, {"CNPAFA", CNPAFA}};
  }
  // The lines of a listing from its first line that starts with `from`.
  std::vector<std::string> after(const std::string& listing, const std::string& from) const {
    auto l = lines(listing);
    auto it = std::find_if(l.begin(), l.end(),
                           [&](const std::string& s) { return s.rfind(from, 0) == 0; });
    return std::vector<std::string>(it, l.end());
  }
  bool contains(const std::string& listing, const std::string& text) const {
    return read(listing).find(text) != std::string::npos;
  }
};

// A tree over five elements: 6 = (1, 2), 7 = (4, 5), 8 = (3, 6), 9 = (8, 7).
const char* const TREE5 =
    "    6    2    1    2 0.10000000E+00\n"
    "    7    2    4    5 0.20000000E+00\n"
    "    8    3    3    6 0.30000000E+00\n"
    "    9    5    8    7 0.60000000E+00\n";
const char* const IDS5 = "ID01\nID02\nID03\nID04\nID05\n";

// A factor file record: identifier, inertia, weight and factors, as "(A4,5E15.8/(5E15.8))".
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

TEST(Cahvor, TwoRowsMakeOneNodeAndTheSmallestListings) {
  CahRun run;
  run.write("d.dat", "AAAA 1.0 2.0\nBBBB 3.0 5.0\n");
  ASSERT_EQ(run.run("$RUN CAHVOR\n$PRT=c.lis\n$F11=d.dat\n$F21=t.cah\n$PAR=.\nTITRE deux;\n"
                    "PARAM NI=2 NJ=2 IOPT=3 STCAH=1;\nOPTIONS HISTO=1 DESCRI=1 ARBRE=1;\n"
                    "LISTE IDEN(1,4) X(5,4) Y(9,4);\n$END\n"),
            0);
  // Standardised rows +-1 in two columns of weight 1/2: the level is the total inertia 2.
  // Each element's record follows the root, with its row and identifier.
  EXPECT_EQ(run.read("t.cah"),
            "    3    2    2    1 0.20000000E+01\n"
            "    0    1    1    0 0.00000000E+00    AAAA\n"
            "    0    2    2    0 0.00000000E+00    BBBB\n");
  const auto l = run.after("c.lis", " SOMME DES INDICES DE NIVEAU");
  ASSERT_GE(l.size(), 24u);
  EXPECT_EQ(l[0], " SOMME DES INDICES DE NIVEAU   0.20000E+01");
  EXPECT_EQ(l[5], " !    3!  2000!    2!    1!1000!1000!" + std::string(40, '*'));
  const std::string dashes = " " + std::string(79, '-');
  EXPECT_EQ(l[7], dashes);
  EXPECT_EQ(l[9], dashes);
  EXPECT_EQ(l[10], " !    3!  2000!    2!    1!    2!");
  EXPECT_EQ(l[11], dashes);
  EXPECT_EQ(l[12], "\fREPRESENTATION DE LA CLASSIFICATION HIERARCHIQUE");
  // W = 60 at printer width 80: the root's branch runs to the edge, the node in column 59.
  std::string scale(60, '-');
  for (int c : {1, 6, 12, 18, 24, 30, 36, 42, 48, 54, 60}) scale[static_cast<size_t>(c - 1)] = '+';
  EXPECT_EQ(l[16], std::string(20, ' ') + scale);
  EXPECT_EQ(l[20], "               BBBB " + std::string(58, '-') + "*-");
  EXPECT_EQ(l[21], std::string(20, ' ') + std::string(58, ' ') + "! ");
  EXPECT_EQ(l[22], "               AAAA " + std::string(59, '-') + " ");
  EXPECT_EQ(l[23], std::string(80, ' '));
}

TEST(Cahvor, DendrogramWidthFollowsTheLineWidth) {
  // A 132-column listing whose width was never set draws 92 columns; $LAR=150 draws 110.
  for (auto [command, W] : {std::pair<std::string, size_t>{"$L132\n", 92}, {"$LAR=150\n", 110}}) {
    CahRun run;
    run.write("d.dat", "AAAA 1.0 2.0\nBBBB 3.0 5.0\nCCCC 3.0 6.0\n");
    ASSERT_EQ(run.run(command +
                      "$RUN CAHVOR\n$PRT=c.lis\n$F11=d.dat\n$PAR=.\nTITRE w;\n"
                      "PARAM NI=3 NJ=2 IOPT=3;\nOPTIONS ARBRE=1;\nLISTE IDEN(1,4) X(5,4) Y(9,4);\n"
                      "$END\n"),
              0);
    const auto l = run.after("c.lis", "\fREPRESENTATION DE LA CLASSIFICATION HIERARCHIQUE");
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(l[4].size(), 20 + W) << command;
    EXPECT_FALSE(run.exists("t.cah"));
  }
}

TEST(Cahvor, ZeroWeightRecordIsListedAndDropped) {
  CahRun run;
  run.write("f.fac", fact_record("ID01", 1, {0.1, 0.2}) + fact_record("ID02", 2, {0.3, 0.1}) +
                         fact_record("ID03", 0, {9, 9}) + fact_record("ID04", 1, {-0.5, 0.4}));
  ASSERT_EQ(run.run("$RUN CAHVOR\n$PRT=c.lis\n$F11=f.fac\n$F21=t.cah\n$PAR=.\nTITRE poids;\n"
                    "PARAM NI=4 NJ=2 IOPT=1 STCAH=1;\nOPTIONS;\n$END\n"),
            0);
  const auto l = run.lines("c.lis");
  EXPECT_TRUE(has_line(l, " LIGNES DE POIDS NUL"));
  EXPECT_TRUE(has_line(l, " LIGNE    3     ID03"));
  // Two nodes, then the rows of the three elements: 1, 2 and 4.
  const auto t = run.lines("t.cah");
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[2], "    0    1    1    0 0.00000000E+00    ID01");
  EXPECT_EQ(t[4], "    0    3    4    0 0.00000000E+00    ID04");
}

// A chain of steps whose classification leaves out the third of six rows: every later
// step pairs each element with its own identifier, or refuses the tree.
TEST(Chain, RowLeftOutInTheMiddleKeepsEveryIdentifierInPlace) {
  // Two groups of rows, R001-R002 and R004-R006, and a row of zeros between them.
  const std::string rows12 = "R001  10   1   0   0\nR002   9   2   0   0\n";
  const std::string row3 = "R003   0   0   0   0\n";
  const std::string rows456 =
      "R004   0   0  10   1\nR005   0   1   9   2\nR006   1   0  11   1\n";
  const std::string table = rows12 + row3 + rows456;
  const std::string facts12 = fact_record("R001", 1, {1.0, 0.1}) + fact_record("R002", 1, {0.9, 0.0});
  const std::string fact3 = fact_record("R003", 0, {0.0, 0.0});
  const std::string facts456 = fact_record("R004", 1, {-1.0, 0.1}) +
                               fact_record("R005", 1, {-0.9, 0.2}) +
                               fact_record("R006", 1, {-1.1, 0.0});
  const std::string table_cards =
      "LISTE IDEN(1,4) A(5,4) B(9,4) C(13,4) D(17,4);\n";
  struct ChainCase {
    const char* name;
    std::string build;  // the step that builds the tree t.cah, or the partition p.par
    bool tree = true;
  };
  const std::vector<ChainCase> cases = {
      {"CAHVOR factors", "$RUN CAHVOR\n$PRT=c.lis\n$F11=d.fac\n$F21=t.cah\n$PAR=.\nTITRE f;\n"
                         "PARAM NI=6 NJ=2 IOPT=1 STCAH=1;\nOPTIONS;\n"},
      {"CAHVOR counts", "$RUN CAHVOR\n$PRT=c.lis\n$F11=d.dat\n$F21=t.cah\n$PAR=.\nTITRE c;\n"
                        "PARAM NI=6 NJ=4 IOPT=2 STCAH=1;\nOPTIONS;\n" + table_cards},
      {"CAH2CO counts", "$RUN CAH2CO\n$PRT=c.lis\n$F11=d.dat\n$F21=t.cah\n$PAR=.\nTITRE c;\n"
                        "PARAM NI=6 NJ=4 IOPT=2 STCAH=1;\nOPTIONS;\n" + table_cards},
      {"CAH2IN counts", "$RUN CAH2IN\n$PRT=c.lis\n$F11=d.dat\n$F21=t.cah\n$PAR=.\nTITRE c;\n"
                        "PARAM NI=6 NJ=4 STCAH=1;\nOPTIONS;\n" + table_cards},
      // The partitions made from the factors directly, with and without uniform weights.
      {"NUEDYN factors", "$RUN NUEDYN\n$PRT=c.lis\n$F11=d.fac\n$F21=p.par\n$PAR=.\nTITRE n;\n"
                         "PARAM NI=6 NJ=2 IOPT=1 NCL=2 NFORT=5 LECNO=-1 STAF=1;\n"
                         "OPTIONS NTIR=1 NETAL=1 NITER=10;\n", false},
      {"NUEDYN uniform", "$RUN NUEDYN\n$PRT=c.lis\n$F11=d.fac\n$F21=p.par\n$PAR=.\nTITRE n;\n"
                         "PARAM NI=6 NJ=2 IOPT=1 NCL=2 NFORT=5 IPOND=1 LECNO=-1 STAF=1;\n"
                         "OPTIONS NTIR=1 NETAL=1 NITER=10;\n", false},
      {"BOULOP factors", "$RUN BOULOP\n$PRT=c.lis\n$F11=d.fac\n$F21=p.par\n$PAR=.\nTITRE b;\n"
                         "PARAM NI=6 NJ=2 IOPT=1 NITER=10 NMAX=2 STAF=1;\nCLASSE RAYON=0.5;\n",
                         false},
  };
  const std::string partition_steps =
      "$RUN REPPAR\n$PRT=r.lis\n$F11=p.par\n$F12=d.fac\n$PAR=.\nTITRE r;\n"
      "PARAM NI=5 NJ=0 NF=2 NP=1 NREP=1;\nCLASSES 2;\nREPRES X=1 Y=2 NPART=1 IK=1 JK=1;\n"
      "LISTE IDEN(1,4) P1(5,5);\n"
      // The partition described on the table and on the factors: the row of total 0 and
      // the record of weight 0 that it does not hold are passed over; the measurement
      // table, whose rows all weigh the same, differs from the third row on.
      "$RUN CNPACR\n$PRT=pcr.lis\n$F11=p.par\n$F12=d.dat\n$PAR=.\nTITRE pcr;\n"
      "PARAM NI=5 NJ=4 NP=1 OPT=1;\nOPTIONS;\nCLASSES 2;\nLISTE IDEN(1,4) P1(5,5);\n" +
      table_cards +
      "$RUN CNPACP\n$PRT=pcp.lis\n$F11=p.par\n$F12=d.dat\n$PAR=.\nTITRE pcp;\n"
      "PARAM NI=5 NJ=4 NP=1 OPT=1;\nOPTIONS;\nCLASSES 2;\nLISTE IDEN(1,4) P1(5,5);\n" +
      table_cards +
      "$RUN CNPAFA\n$PRT=pfa.lis\n$F11=p.par\n$F12=d.fac\n$PAR=.\nTITRE pfa;\n"
      "PARAM NI=5 NF=2 NP=1 OPT=1;\nOPTIONS;\nCLASSES 2;\nLISTE IDEN(1,4) P1(5,5);\n"
      // The same two on the files without the third row: the same results.
      "$RUN CNPACR\n$PRT=pcr0.lis\n$F11=p.par\n$F12=d0.dat\n$PAR=.\nTITRE pcr;\n"
      "PARAM NI=5 NJ=4 NP=1 OPT=1;\nOPTIONS;\nCLASSES 2;\nLISTE IDEN(1,4) P1(5,5);\n" +
      table_cards +
      "$RUN CNPAFA\n$PRT=pfa0.lis\n$F11=p.par\n$F12=d0.fac\n$PAR=.\nTITRE pfa;\n"
      "PARAM NI=5 NF=2 NP=1 OPT=1;\nOPTIONS;\nCLASSES 2;\nLISTE IDEN(1,4) P1(5,5);\n";
  const std::string tree_steps =
      "$RUN CLACAH\n$PRT=k.lis\n$F11=t.cah\n$F12=d.dat\n$F21=p.par\n$PAR=.\nTITRE k;\n"
      "PARAM NI=5 NP=1 STAF1=1;\nCLASSES 2;\nLISTE IDEN(1,4);\n"
      "$RUN IMPCAH\n$PRT=i.lis\n$F11=t.cah\n$F12=d.dat\n$PAR=.\nTITRE i;\n"
      "PARAM NI=5 NCL=2;\nOPTIONS;\nLISTE IDEN(1,4);\n"
      "$RUN ZOZEVA\n$PRT=z.lis\n$F11=t.cah\n$F12=d.dat\n$PAR=.\nTITRE z;\n"
      "PARAM NI=5 NJ=4 NOEUD=1 NC=2;\nNOEUDS 9;\n" + table_cards +
      "$RUN REPCAH\n$PRT=h.lis\n$F11=t.cah\n$F12=d.fac\n$PAR=.\nTITRE h;\n"
      "PARAM NI=5 NF=2 NNS=2 NREP=1;\nOPTIONS TABC=1;\nREPRES X=1 Y=2 IK=1 JK=1 NCHAR=4;\n";
  // The results of a listing, from its first table to its end, dates and memory apart.
  auto results = [](const std::vector<std::string>& l) {
    std::vector<std::string> out;
    bool cards = false, on = false;
    for (const auto& line : l) {
      cards = cards || line.rfind(" INS.", 0) == 0;
      on = on || (cards && line.rfind("\f", 0) == 0);
      if (on && line.find("PLACE MEMOIRE") == std::string::npos) out.push_back(line);
    }
    return out;
  };
  for (const ChainCase& c : cases) {
    CahRun run;
    run.write("d.dat", table);
    run.write("d.fac", facts12 + fact3 + facts456);
    run.write("d0.dat", rows12 + rows456);
    run.write("d0.fac", facts12 + facts456);
    const int status = run.run(c.build + (c.tree ? tree_steps : "") + partition_steps + "$END\n");
    // CNPACP refuses the table of measurements, ZOZEVA a tree that left rows out.
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_TRUE(run.contains("c.lis", " LIGNE    3     R003")) << c.name << run.read("c.lis");
    const auto p = run.lines("p.par");
    ASSERT_EQ(p.size(), 5u) << c.name;
    std::vector<std::string> ids;
    std::vector<int> cls;
    for (const auto& l : p) {
      ids.push_back(l.substr(0, 4));
      cls.push_back(std::stoi(l.substr(4, 5)));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"R001", "R002", "R004", "R005", "R006"})) << c.name;
    EXPECT_EQ(cls[0], cls[1]) << c.name;
    EXPECT_NE(cls[1], cls[2]) << c.name;
    EXPECT_EQ(cls[2], cls[3]) << c.name;
    EXPECT_EQ(cls[3], cls[4]) << c.name;
    if (c.tree) {
      EXPECT_FALSE(run.contains("i.lis", "R003")) << c.name;
      EXPECT_TRUE(run.contains("i.lis", "R006")) << c.name;
      EXPECT_TRUE(run.contains("i.lis", "FIN NORMALE DU PROGRAMME IMPCAH")) << c.name;
      EXPECT_TRUE(run.contains("z.lis", " A LAISSE DE COTE LA LIGNE     3 DE SON TABLEAU :"))
          << c.name;
      // The classes of the tree drawn on the planes from the same factor file: R003 is out.
      EXPECT_TRUE(run.contains("h.lis", "FIN NORMALE DU PROGRAMME REPCAH")) << c.name << run.read("h.lis");
      if (c.build.find("d.fac") != std::string::npos) {  // the tree of the factors drawn:
        EXPECT_TRUE(run.contains("h.lis", " N    7  -950   150")) << c.name;  // R004 and R005
      }
    }
    // The partition drawn on the factor planes: the record of weight 0 is passed over.
    EXPECT_TRUE(run.contains(
        "r.lis", " LIGNE     3 (R003) DU FICHIER DES FACTEURS : POIDS NUL, HORS DE LA PARTITION"))
        << c.name << run.read("r.lis");
    EXPECT_TRUE(run.contains("r.lis", "FIN NORMALE DU PROGRAMME REPPAR")) << c.name;
    for (auto [lis, without, file] :
         {std::tuple<const char*, const char*, const char*>{"pcr.lis", "pcr0.lis", "DONNEES"},
          {"pfa.lis", "pfa0.lis", "FACTEURS"}}) {
      EXPECT_TRUE(run.contains(lis, std::string(" LIGNE     3 (R003) DU FICHIER DES ") + file +
                                        " : POIDS NUL, HORS DE LA PARTITION"))
          << c.name << run.read(lis);
      EXPECT_TRUE(run.contains(lis, "FIN NORMALE DU PROGRAMME")) << c.name << run.read(lis);
      const auto got = results(run.lines(lis)), want = results(run.lines(without));
      EXPECT_FALSE(want.empty()) << c.name << run.read(without);
      EXPECT_EQ(got, want) << c.name << " " << lis;
    }
    EXPECT_TRUE(run.contains(
        "pcp.lis", " LIGNE     3 (R003) DU FICHIER DES DONNEES :\n"
        " L'ELEMENT CHERCHE EST R004 DANS LES PARTITIONS\n"))
        << c.name << run.read("pcp.lis");
    if (!c.tree) continue;
    // NI given as the table's rows, not the tree's elements: said so.
    ASSERT_EQ(run.run("$RUN CLACAH\n$PRT=k6.lis\n$F11=t.cah\n$F12=d.dat\n$PAR=.\nTITRE k;\n"
                      "PARAM NI=6 NP=1;\nCLASSES 2;\nLISTE IDEN(1,4);\n$END\n"),
              1);
    EXPECT_TRUE(run.contains("k6.lis", " LA HIERARCHIE (UNITE 11 ) PORTE SUR     5 ELEMENTS, ET NON NI=     6 - STOP"))
        << run.read("k6.lis");
    // A table that does not hold the row the tree left out (deleted, a supplementary row
    // after the others): the row taken for the third element is not the tree's R004.
    run.write("d5.dat", rows12 + rows456 + "SUP1   3   3   3   3\n");
    for (const char* program : {"CLACAH", "IMPCAH"}) {
      ASSERT_EQ(run.run(std::string("$RUN ") + program +
                        "\n$PRT=k5.lis\n$F11=t.cah\n$F12=d5.dat\n$PAR=.\nTITRE k;\n" +
                        (program == std::string("CLACAH") ? "PARAM NI=5 NP=1;\nCLASSES 2;\n"
                                                          : "PARAM NI=5 NCL=2;\nOPTIONS;\n") +
                        "LISTE IDEN(1,4);\n$END\n"),
                1)
          << c.name << program;
      EXPECT_TRUE(run.contains(
          "k5.lis", " LIGNE     4 (R005) DU FICHIER DES IDENTIFICATEURS :\n"
          " L'ELEMENT CHERCHE EST R004 DANS LA HIERARCHIE\n"))
          << c.name << program << run.read("k5.lis");
    }
    // A table that ends early counts the records read and the elements they gave.
    run.write("d4.dat", rows12 + row3 + "R004   0   0  10   1\n");
    ASSERT_EQ(run.run("$RUN CLACAH\n$PRT=k4.lis\n$F11=t.cah\n$F12=d4.dat\n$PAR=.\nTITRE k;\n"
                      "PARAM NI=5 NP=1;\nCLASSES 2;\nLISTE IDEN(1,4);\n$END\n"),
              1);
    EXPECT_TRUE(run.contains("k4.lis", " ON A LU     4 ENREGISTREMENTS SUR LE FICHIER"))
        << run.read("k4.lis");
    EXPECT_TRUE(run.contains("k4.lis", " SOIT     3 ELEMENTS DE LA HIERARCHIE, QUI EN COMPTE     5"))
        << run.read("k4.lis");
    // The tree file damaged after its root. Blank lines before the element records are
    // passed over; a line that is not an element record is refused by every reader, as is
    // an element record among the nodes.
    const auto tree = run.lines("t.cah");
    ASSERT_EQ(tree.size(), 9u) << c.name;
    auto joined = [&](size_t from, size_t to) {
      std::string out;
      for (size_t k = from; k < to; ++k) out += tree[k] + "\n";
      return out;
    };
    struct Damage {
      std::string file;
      const char* message;  // empty: read as the intact file
    };
    const std::vector<Damage> damages = {
        {joined(0, 4) + "\n  \n" + joined(4, 9), ""},
        {joined(0, 4) + "garbage\n" + joined(4, 9),
         " L'ENREGISTREMENT     5 NE DONNE PAS LA LIGNE DE L'ELEMENT SUIVANT - STOP"},
        {joined(0, 4) + "\n" + "    9    5    8    7 0.60000000E+00\n" + joined(4, 9),
         " L'ENREGISTREMENT     5 NE DONNE PAS LA LIGNE DE L'ELEMENT SUIVANT - STOP"},
        {joined(0, 2) + tree[5] + "\n" + joined(2, 9),
         " L'ENREGISTREMENT     3 EST CELUI D'UN ELEMENT, PARMI LES NOEUDS - STOP"},
        // After the last element's record, as after the root: nothing but blank lines.
        {joined(0, 9) + "\n \n", ""},
        {joined(0, 9) + "garbage\n",
         " L'ENREGISTREMENT    10 NE DONNE PAS LA LIGNE DE L'ELEMENT SUIVANT - STOP"},
        {joined(0, 9) + tree[8] + "\n",
         " L'ENREGISTREMENT    10 NE DONNE PAS LA LIGNE DE L'ELEMENT SUIVANT - STOP"},
        // A DOS Ctrl-Z as the file's last byte ends it; anywhere else it is a line.
        {joined(0, 9) + "\x1a", ""},
        {joined(0, 9) + "\x1a\n" + tree[8] + "\n",
         " L'ENREGISTREMENT    10 NE DONNE PAS LA LIGNE DE L'ELEMENT SUIVANT - STOP"},
        // Identifiers in columns 37-40, as trees were written for a while.
        {[&] {
           std::string out = joined(0, 4);
           for (size_t k = 4; k < 9; ++k) out += tree[k].substr(0, 35) + " " + tree[k].substr(39) + "\n";
           return out;
         }(),
         ""},
    };
    for (const Damage& d : damages) {
      run.write("bad.cah", d.file);
      const int s = run.run(
          "$RUN CLACAH\n$PRT=kb.lis\n$F11=bad.cah\n$F12=d.dat\n$F21=pb.par\n$PAR=.\nTITRE k;\n"
          "PARAM NI=5 NP=1 STAF1=1;\nCLASSES 2;\nLISTE IDEN(1,4);\n"
          "$RUN ZOZEVA\n$PRT=zb.lis\n$F11=bad.cah\n$F12=d.dat\n$PAR=.\nTITRE z;\n"
          "PARAM NI=5 NJ=4 NOEUD=1 NC=2;\nNOEUDS 9;\n" + table_cards + "$END\n");
      EXPECT_EQ(s, 1) << c.name << d.file;
      if (*d.message == '\0') {
        EXPECT_EQ(run.read("pb.par"), run.read("p.par")) << c.name << d.file;
        EXPECT_TRUE(run.contains("zb.lis", " A LAISSE DE COTE LA LIGNE     3 DE SON TABLEAU :"));
        continue;
      }
      for (const char* lis : {"kb.lis", "zb.lis"})
        EXPECT_TRUE(run.contains(lis, d.message)) << c.name << d.file << run.read(lis);
    }
  }
}

TEST(Cahvor, RowsAllAlikeGiveZeroSharesAndColumnOneNodes) {
  CahRun run;
  run.write("f.fac", fact_record("ID01", 1, {0.5}) + fact_record("ID02", 1, {0.5}) +
                         fact_record("ID03", 1, {0.5}));
  ASSERT_EQ(run.run("$RUN CAHVOR\n$PRT=c.lis\n$F11=f.fac\n$PAR=.\nTITRE zero;\n"
                    "PARAM NI=3 NJ=1 IOPT=1;\nOPTIONS HISTO=1 ARBRE=1;\n$END\n"),
            0);
  const auto l = run.lines("c.lis");
  EXPECT_TRUE(has_line(l, " !    5!     0!    3!    4!   0!   0!*"));
  EXPECT_TRUE(has_line(l, " !    4!     0!    2!    1!   0!   0!*"));
  EXPECT_TRUE(run.contains("c.lis", "               ID02 *-"));
  EXPECT_TRUE(run.contains("c.lis", "FIN NORMALE DU PROGRAMME CAHVOR"));
}

// What a step cannot do is refused before the work, by what was read: a tree whose node
// numbers cannot be written, before it is built; the rows of a table, not the count
// announced, size the work.
TEST(Classification, RefusedBeforeTheWorkByTheRowsRead) {
  CahRun run;
  std::string rows;
  for (int i = 0; i < 50001; ++i) rows += "R" + std::to_string(i % 1000) + " " + std::to_string(i % 7) + ".5\n";
  run.write("big.dat", rows);
  run.write("small.dat", "AAAA 1.0\nBBBB 2.0\nCCCC 4.0\nDDDD 8.0\n");
  const std::string cahvor = "$RUN CAHVOR\n$PRT=c.lis\n$F11=big.dat\n$F21=t.cah\n$PAR=.\nTITRE t;\n"
                             "PARAM NI=50001 NJ=1 IOPT=3 STCAH=1;\nOPTIONS;\nLISTE IDEN(1,4) X(5,4);\n";
  auto nuedyn = [](const std::string& NI, const std::string& out) {
    return "$RUN NUEDYN\n$PRT=" + out + ".lis\n$F11=small.dat\n$F21=" + out + ".par\n$PAR=.\n"
           "TITRE n;\nPARAM NI=" + NI + " NJ=1 IOPT=3 NCL=2 NFORT=9 LECNO=-1 STAF=1;\n"
           "OPTIONS NTIR=2 NETAL=1 NITER=5;\nLISTE IDEN(1,4) X(5,4);\n";
  };
  ASSERT_EQ(run.run(cahvor + nuedyn("4", "n4") + nuedyn("1000000000", "n9") + "$END\n"), 1);
  const auto l = run.lines("c.lis");
  EXPECT_TRUE(has_line(l, " HIERARCHIE DE  50001 ELEMENTS : TROP GRANDE POUR SON FICHIER"));
  EXPECT_TRUE(has_line(
      l, " NI DOIT ETRE AU PLUS 50000 : LES NUMEROS DES NOEUDS DE LA HIERARCHIE VONT JUSQU'A 2*NI-1"));
  EXPECT_EQ(run.read("n4.par"), run.read("n9.par"));
  EXPECT_TRUE(run.contains("n9.lis", "FIN NORMALE DU PROGRAMME NUEDYN"));
  // Four elements, the last kept on row 100001 of the table: its row has no place in the
  // file's five columns.
  std::string facts = fact_record("ID01", 1, {0.1}) + fact_record("ID02", 1, {0.3}) +
                      fact_record("ID03", 1, {-0.5});
  for (int i = 0; i < 99997; ++i) facts += fact_record("ZERO", 0, {0.0});
  facts += fact_record("LAST", 1, {0.7});
  run.write("f.fac", facts);
  ASSERT_EQ(run.run("$RUN CAHVOR\n$PRT=r.lis\n$F11=f.fac\n$F21=r.cah\n$PAR=.\nTITRE r;\n"
                    "PARAM NI=100001 NJ=1 IOPT=1 STCAH=1;\nOPTIONS;\n$END\n"),
            1);
  EXPECT_TRUE(run.contains(
      "r.lis", " LIGNE    100001 DU TABLEAU GARDEE : AU-DELA DES 99999 QUE NOMME LE FICHIER"))
      << run.read("r.lis").substr(0, 3000);
  EXPECT_FALSE(run.contains("r.lis", "NE TIENT PAS"));
}

TEST(Clacah, CutsTheTreeAtEachCount) {
  CahRun run;
  run.write("t.cah", TREE5);
  run.write("ids.dat", IDS5);
  ASSERT_EQ(run.run("$RUN CLACAH\n$PRT=k.lis\n$F11=t.cah\n$F12=ids.dat\n$F21=p.par\n$PAR=.\n"
                    "TITRE coupe;\nPARAM NI=5 NP=4 STAF1=1;\nCLASSES 3 2 1 5;\nLISTE IDEN(1,4);\n"
                    "$END\n"),
            0);
  EXPECT_EQ(run.read("p.par"),
            "ID01    3    1    1    4\n"
            "ID02    3    1    1    5\n"
            "ID03    2    1    1    1\n"
            "ID04    1    2    1    2\n"
            "ID05    1    2    1    3\n");
  const auto l = run.lines("k.lis");
  EXPECT_TRUE(has_line(l, " PARTITION  1:   1 (    7)-   2 (    3)-   3 (    6)-"));
  EXPECT_TRUE(has_line(l, " PARTITION  3:   1 (    9)-"));
  EXPECT_TRUE(has_line(
      l, " PARTITION  4:   1 (    3)-   2 (    4)-   3 (    5)-   4 (    1)-   5 (    2)-"));
  EXPECT_TRUE(has_line(l, " ON A ECRIT, SUR LE FICHIER  21,     5 OBSERVATIONS,"));
  EXPECT_TRUE(has_line(l, " ET POUR CHAQUE OBSERVATION,    4 PARTITIONS"));
}

TEST(Clacah, TwelvePartitionsAreReadAsTen) {
  CahRun run;
  run.write("t.cah", TREE5);
  run.write("ids.dat", IDS5);
  ASSERT_EQ(run.run("$RUN CLACAH\n$PRT=k.lis\n$F11=t.cah\n$F12=ids.dat\n$F21=p.par\n$PAR=.\n"
                    "TITRE coupe;\nPARAM NI=5 NP=12 STAF1=1;\nCLASSES 10*2;\nLISTE IDEN(1,4);\n"
                    "$END\n"),
            0);
  EXPECT_EQ(run.lines("p.par").at(3),
            "ID04" + std::string(10 * 5, ' ')
                         .replace(0, 50, "    2    2    2    2    2    2    2    2    2    2"));
}

TEST(Impcah, SubTreeOfThreeClassesAndTheirContents) {
  CahRun run;
  run.write("t.cah", TREE5);
  run.write("ids.dat", IDS5);
  ASSERT_EQ(run.run("$RUN IMPCAH\n$PRT=i.lis\n$F11=t.cah\n$F12=ids.dat\n$PAR=.\nTITRE sous;\n"
                    "PARAM NI=5 NCL=3;\nOPTIONS;\nLISTE IDEN(1,4);\n$END\n"),
            0);
  const auto l = run.after("i.lis", "\fREPRESENTATION DU SOUS-ARBRE A   3 CLASSES");
  ASSERT_GE(l.size(), 22u);
  // Node 4 (from 8) at 60 x 0.3 / 0.6 = column 30, the root in column 59.
  EXPECT_EQ(l[6],
            "                ID03" + std::string(29, '-') + "*" + std::string(28, '-') + "*-");
  EXPECT_EQ(l[8], "                   6" + std::string(30, '-') + std::string(28, ' ') + "! ");
  EXPECT_EQ(l[10], "                   7" + std::string(59, '-') + " ");
  const auto c = run.after("i.lis", "\fCONTENU DES   3 CLASSES");
  ASSERT_GE(c.size(), 10u);
  EXPECT_EQ(c[3], " CLASSE  ID03");
  EXPECT_EQ(c[4], "              ID03");
  EXPECT_EQ(c[6], " CLASSE     6");
  EXPECT_EQ(c[7], "              ID01  ID02");
  EXPECT_EQ(c[9], " CLASSE     7");
}

TEST(Impcah, LevelDuzeriramCutOffAndDescription) {
  const char* tree4 =
      "    5    2    1    2 0.10000000E+00\n"
      "    6    2    3    4 0.30000000E+00\n"
      "    7    4    5    6 0.60000000E+00\n";
  for (int histo : {100, 80}) {
    CahRun run;
    run.write("t.cah", tree4);
    run.write("ids.dat", "ID01\nID02\nID03\nID04\n");
    ASSERT_EQ(run.run("$L132\n$RUN IMPCAH\n$PRT=i.lis\n$F11=t.cah\n$F12=ids.dat\n$PAR=.\n"
                      "TITRE histo;\nPARAM NI=4;\nOPTIONS HISTO=" +
                      std::to_string(histo) + " DESCRI=1;\nLISTE IDEN(1,4);\n$END\n"),
              0);
    const auto l = run.after("i.lis", "\fDUZERIRAMME DES INDICES DE NIVEAU");
    ASSERT_GE(l.size(), 12u);
    EXPECT_EQ(l[1], " TAUX CUMULE LIMITE A" + std::string(histo == 100 ? "100" : " 80") + "/100");
    EXPECT_EQ(l[3], "      N  A(N)  B(N)  P(N)  D(N)  T(N)!");
    EXPECT_EQ(l[4], " " + std::string(36, '-') + "!" + std::string(50, '-'));
    EXPECT_EQ(l[5], "      7     5     6     4   600   600!" + std::string(50, '*'));
    EXPECT_EQ(l[6], "      6     3     4     2   300   900!" + std::string(25, '*'));
    if (histo == 100) {
      EXPECT_EQ(l[7], "      5     1     2     2   100  1000!" + std::string(8, '*'));
      EXPECT_EQ(l[8].substr(0, 11), "\f   J ! I(J");
    } else {
      EXPECT_EQ(l[7].substr(0, 11), "\f   J ! I(J");
    }
    const auto d = run.after("i.lis", "\f   J ! I(J) ! A(J)! B(J)!P(J)!");
    ASSERT_GE(d.size(), 8u);
    EXPECT_EQ(d[1], " " + std::string(128, '-'));
    EXPECT_EQ(d[2], "     7!   600!    5!    6!   4!");
    EXPECT_EQ(d[4], "     6!   300!    3!    4!   2! ID03 ID04");
    EXPECT_EQ(d[6], "     5!   100!    1!    2!   2! ID01 ID02");
    EXPECT_EQ(d[7], " ");
  }
}

// Bad input: the message, and the program ends without its normal end.
struct BadCase {
  const char* what;
  std::string protocol;  // the step's $ lines after $PRT=x.lis and its cards
  std::string message;   // a text of the listing
};

TEST(Classification, BadInputIsRefusedWithAMessage) {
  const std::string cah = "$RUN CAHVOR\n$PRT=x.lis\n$F11=d.dat\n$F21=t.out\n$PAR=.\nTITRE t;\n";
  const std::string liste = "OPTIONS;\nLISTE IDEN(1,4) X(5,4) Y(9,4);\n";
  const std::string cla = "$RUN CLACAH\n$PRT=x.lis\n$F11=t.cah\n$F12=ids.dat\n$PAR=.\nTITRE t;\n";
  const std::string imp = "$RUN IMPCAH\n$PRT=x.lis\n$F11=t.cah\n$F12=ids.dat\n$PAR=.\nTITRE t;\n";
  const std::vector<BadCase> cases = {
      {"IOPT 4", cah + "PARAM NI=3 NJ=2 IOPT=4;\n", "VALEUR INVALIDE OU ABSENTE IOPT=           4"},
      {"NI 0", cah + "PARAM NJ=2 IOPT=3;\n", "VALEUR INVALIDE OU ABSENTE NI=           0"},
      {"NJ 0", cah + "PARAM NI=3 IOPT=3;\n", "VALEUR INVALIDE OU ABSENTE NJ=           0"},
      {"NFSTOC below NJ", cah + "PARAM NI=3 NJ=2 NFSTOC=1 IOPT=1;\n",
       "VALEUR INVALIDE OU ABSENTE NFSTOC=           1"},
      {"weights all 0",
       "$RUN CAHVOR\n$PRT=x.lis\n$F11=z.fac\n$PAR=.\nTITRE t;\n"
       "PARAM NI=2 NJ=1 IOPT=1;\nOPTIONS;\n",
       " ON A LU     0 ENREGISTREMENTS SUR LE FICHIER DES FACTEURS (UNITE 11 ) - STOP"},
      {"total 0",
       "$RUN CAHVOR\n$PRT=x.lis\n$F11=zero.dat\n$PAR=.\nTITRE t;\n"
       "PARAM NI=2 NJ=2 IOPT=2;\n" +
           liste,
       " ON A LU     0 ENREGISTREMENTS SUR LE FICHIER DES DONNEES (UNITE 11 ) - STOP"},
      {"one row", cah + "PARAM NI=1 NJ=2 IOPT=2 STCAH=1;\n" + liste,
       " UN SEUL ELEMENT A CLASSER : PAS DE HIERARCHIE - STOP"},
      {"short tree", cla + "PARAM NI=6;\nCLASSES 2;\nLISTE IDEN(1,4);\n",
       " ON A LU     4 ENREGISTREMENTS SUR LE FICHIER DES PARAMETRES DE L'ARBRE\n (UNITE 11 ) - "
       "STOP"},
      {"short tree, IMPCAH", imp + "PARAM NI=6;\nOPTIONS;\nLISTE IDEN(1,4);\n",
       " ON A LU     4 ENREGISTREMENTS SUR LE FICHIER DES PARAMETRES DE L'ARBRE (UNITE 11 ) - "
       "STOP"},
      {"wrong root", cla + "PARAM NI=4;\nCLASSES 2;\nLISTE IDEN(1,4);\n",
       " SUR LE FICHIER DES PARAMETRES DE L'ARBRE (UNITE 11 ),\n"
       " LE DERNIER NOEUD A POUR NUMERO     8, AU LIEU DE     7 (=2*NI-1) - STOP"},
      {"wrong root, IMPCAH", imp + "PARAM NI=4;\nOPTIONS;\nLISTE IDEN(1,4);\n",
       " SUR LE FICHIER DES PARAMETRES DE L'ARBRE (UNITE 11 )\n LE DERNIER NOEUD"},
      {"not a tree",
       "$RUN CLACAH\n$PRT=x.lis\n$F11=loop.cah\n$F12=ids.dat\n$PAR=.\nTITRE t;\n"
       "PARAM NI=3;\nCLASSES 2;\nLISTE IDEN(1,4);\n",
       " L'ENREGISTREMENT     2 NE DECRIT PAS UN NOEUD DE LA HIERARCHIE - STOP"},
      {"short identifiers",
       "$RUN CLACAH\n$PRT=x.lis\n$F11=t.cah\n$F12=ids3.dat\n$PAR=.\n"
       "TITRE t;\nPARAM NI=5;\nCLASSES 2;\nLISTE IDEN(1,4);\n",
       " ON A LU     3 ENREGISTREMENTS SUR LE FICHIER DES IDENTIFICATEURS\n (UNITE 12 ) - STOP"},
      {"LECAH 3", cla + "PARAM NI=5 LECAH=3;\nCLASSES 2;\nLISTE IDEN(1,4);\n",
       " VALEUR DE LECAH NON PREVUE (1 OU 2) :    3"},
      {"LECNI 7", imp + "PARAM NI=5 LECNI=7;\nOPTIONS;\nLISTE IDEN(1,4);\n",
       " VALEUR DE LECNI NON PREVUE (1 OU 2) :    7"},
      {"too many classes", cla + "PARAM NI=5 NP=2;\nCLASSES 2 3 4;\nLISTE IDEN(1,4);\n",
       "LA CARTE CLASSES DONNE PLUS DE NP VALEURS, NP=           2"},
      {"classes above NI", cla + "PARAM NI=5;\nCLASSES 6;\nLISTE IDEN(1,4);\n",
       "NOMBRE DE CLASSES INVALIDE (ENTRE 1 ET NI):           6"},
      {"NCL 1", imp + "PARAM NI=5 NCL=1;\nOPTIONS;\nLISTE IDEN(1,4);\n",
       "VALEUR INVALIDE OU ABSENTE NCL=           1"},
      {"NCL above NI", imp + "PARAM NI=5 NCL=6;\nOPTIONS;\nLISTE IDEN(1,4);\n",
       "VALEUR INVALIDE OU ABSENTE NCL=           6"},
      // Texts longer than the card's field would be taken from the next elements' lines.
      {"NCAR past the text", imp + "PARAM NI=5 NCAR=200;\nOPTIONS;\nLISTE IDEN(1,4) T(5,80);\n",
       "VALEUR INVALIDE OU ABSENTE NCAR=         200\n"
       " LE TEXTE DE LA CARTE LISTE N'A QUE 80 CARACTERES SUR LA LIGNE D'UN ELEMENT"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    CahRun run;
    run.write("d.dat", "AAAA 1.0 2.0\nBBBB 3.0 5.0\nCCCC 3.0 6.0\n");
    run.write("zero.dat", "AAAA 0.0 0.0\nBBBB 0.0 0.0\n");
    run.write("z.fac", fact_record("ID01", 0, {1}) + fact_record("ID02", 0, {2}));
    // Five elements for CLACAH and IMPCAH; NI = 4 makes the last node 8 instead of 7.
    run.write("t.cah", TREE5);
    run.write("loop.cah", "    4    2    1    2 0.1\n    5    4    4    4 0.2\n");
    run.write("ids.dat", IDS5);
    run.write("ids3.dat", "ID01\nID02\nID03\n");
    run.run(c.protocol +
            "$RUN IMPCAH\n$PRT=next.lis\n$F11=t.cah\n$F12=ids.dat\n$PAR=.\n"
            "TITRE t;\nPARAM NI=5;\nOPTIONS;\nLISTE IDEN(1,4);\n$END\n");
    EXPECT_TRUE(run.contains("x.lis", c.message)) << run.read("x.lis");
    EXPECT_FALSE(run.contains("x.lis", "FIN NORMALE"));
    // Only that program ends: the next step runs.
    EXPECT_TRUE(run.contains("next.lis", "FIN NORMALE DU PROGRAMME IMPCAH"));
  }
  CahRun run;
  run.write("d.dat", "AAAA 1.0 2.0\n");
  run.run(
      "$RUN CAHVOR\n$PRT=x.lis\n$F11=d.dat\n$F21=t.out\n$PAR=.\nTITRE t;\n"
      "PARAM NI=3 NJ=2 IOPT=3 STCAH=1;\nOPTIONS;\nLISTE IDEN(1,4) X(5,4) Y(9,4);\n$END\n");
  // Closed, not removed: empty, as no hierarchy was written, so that a later step opens it.
  EXPECT_TRUE(run.exists("t.out"));
  EXPECT_EQ(run.read("t.out"), "");
}

TEST(Classification, ShortWorkArraysRunAgain) {
  CahRun run;
  run.write("d.dat", "AAAA 1.0 2.0\nBBBB 3.0 5.0\nCCCC 3.0 6.0\n");
  run.write("t.cah", TREE5);
  run.write("ids.dat", IDS5);
  ASSERT_EQ(run.run("$MEM=20\n$RUN CAHVOR\n$PRT=c.lis\n$F11=d.dat\n$PAR=.\nTITRE t;\n"
                    "PARAM NI=3 NJ=2 IOPT=3;\nOPTIONS;\nLISTE IDEN(1,4) X(5,4) Y(9,4);\n"
                    "$RUN CLACAH\n$PRT=k.lis\n$F11=t.cah\n$F12=ids.dat\n$PAR=.\nTITRE t;\n"
                    "PARAM NI=5;\nCLASSES 2;\nLISTE IDEN(1,4);\n$END\n"),
            0);
  // The listing is rewound for the new run. CAHVOR: max(5, 6) + 15 + 20 + 2 + 4 = 47 words.
  EXPECT_TRUE(run.contains("c.lis", " PLACE MEMOIRE DEMANDEE   :        47"));
  EXPECT_TRUE(run.contains("c.lis", "FIN NORMALE DU PROGRAMME CAHVOR"));
  // CLACAH: 6 x 5 - 2 + 5 + 2 = 35 words.
  EXPECT_TRUE(run.contains("k.lis", " PLACE MEMOIRE DEMANDEE   :        35"));
  EXPECT_TRUE(run.contains("k.lis", "FIN NORMALE DU PROGRAMME CLACAH"));
}

TEST(Classification, CardsInTheFixedColumnForm) {
  CahRun run;
  run.write("f.fac", fact_record("ID01", 1, {0.1, 0.2}) + fact_record("ID02", 2, {0.3, 0.1}) +
                         fact_record("ID03", 1, {-0.5, 0.4}));
  run.write("ids.dat", "ID01\nID02\nID03\n");
  ASSERT_EQ(run.run("$RUN CAHVOR\n$PRT=c.lis\n$F11=f.fac\n$F21=t.cah\n$PAR=.\n"
                    "Classification en colonnes fixes\n"
                    "    3    2    2    1    1    1\n"
                    "    1    0    0\n"
                    "$RUN CLACAH\n$PRT=k.lis\n$F11=t.cah\n$F12=ids.dat\n$F21=p.par\n$PAR=.\n"
                    "Coupe en colonnes fixes\n"
                    "    3    1    1    1    1\n"
                    "    2\n"
                    "(A4)\n$END\n"),
            0);
  EXPECT_TRUE(run.contains("c.lis", "FIN NORMALE DU PROGRAMME CAHVOR"));
  EXPECT_TRUE(run.contains("c.lis", " SOMME DES INDICES DE NIVEAU"));
  EXPECT_EQ(run.lines("t.cah").size(), 5u);  // 2 nodes, 3 elements
  EXPECT_EQ(run.lines("p.par").size(), 3u);
}

}  // namespace

namespace {

TEST(Triniv, LevelsEqualWithinOnePartIn100000GoBySize) {
  // Merge 1 (size 3) and merge 2 (size 2) tie within 1e-5: the smaller class comes first;
  // merge 3 is higher; merge 4 is zero and comes before all.
  const std::vector<double> levels = {0, 1.0, 1.000001, 2.0, 0.0};
  const std::vector<int> sizes = {0, 3, 2, 5, 2};
  EXPECT_EQ(classification::TRINIV(levels, sizes, 4), (std::vector<int>{0, 4, 2, 1, 3}));
}

}  // namespace

namespace {

TEST(Cahvor, TableReadersDropEmptyAndConstantColumnsAndKeepTheCardWeights) {
  CahRun run;
  run.write("k.dat", "AAAA 1 0 3\nBBBB 2 0 1\nCCCC 0 0 0\nDDDD 4 0 2\n");
  // Eight rows of a measurement table announced as ten: each weighs 1/10, so that the
  // levels add up to 2 columns x 8/10; the constant column is dropped.
  run.write("m.dat",
            "R1 1 5 2\nR2 2 5 1\nR3 3 5 4\nR4 4 5 3\nR5 5 5 6\nR6 6 5 5\nR7 7 5 8\n"
            "R8 8 5 7\n");
  ASSERT_EQ(run.run("$RUN CAHVOR\n$PRT=k.lis\n$F11=k.dat\n$PAR=.\nTITRE k;\n"
                    "PARAM NI=4 NJ=3 IOPT=2;\nOPTIONS HISTO=1;\n"
                    "LISTE IDEN(1,4) V1(5,2) V2(7,2) V3(9,2);\n"
                    "$RUN CAHVOR\n$PRT=m.lis\n$F11=m.dat\n$PAR=.\nTITRE m;\n"
                    "PARAM NI=10 NJ=3 IOPT=3;\nOPTIONS HISTO=1;\n"
                    "LISTE IDEN(1,2) V1(3,2) V2(5,2) V3(7,2);\n$END\n"),
            0);
  const auto k = run.lines("k.lis");
  EXPECT_TRUE(has_line(k, " LIGNE    3     CCCC"));
  EXPECT_TRUE(has_line(k, " COLONNES DE POIDS NUL"));
  EXPECT_TRUE(has_line(k, " COLONNE    2     V2  "));
  // Chi-square inertia of the 3 x 2 table left: 0.148810 (numpy).
  EXPECT_TRUE(has_line(k, " SOMME DES INDICES DE NIVEAU   0.14881E+00"));
  const auto m = run.lines("m.lis");
  EXPECT_TRUE(has_line(m, " COLONNE   2   V2     DE VARIANCE NULLE"));
  EXPECT_TRUE(has_line(m, " SOMME DES INDICES DE NIVEAU   0.16000E+01"));
}

}  // namespace

namespace {

// The rows of a tree that left one out, and of the partitions made from factor records of
// weight 0, are paired with a table's rows by facts: the identifiers the tree carried with
// its rows, the weights, the count of records read; never by how a row looks.
TEST(Pairing, ElementsTakeTheirOwnRowsOrTheTableIsRefused) {
  // Counts in columns A-D; R003 is empty there (left out by the tree) but holds a count in
  // the column E that the tree did not read.
  const std::string row = "R001  10   1   0   0   2\nR002   9   2   0   0   1\n";
  const std::string row3 = "R003   0   0   0   0   7\n";
  const std::string rows456 =
      "R004   0   0  10   1   0\nR005   0   1   9   2   3\nR006   1   0  11   1   0\n";
  const std::string sups = "SUPA   5   5   5   5   0\nSUPB   0   0   9   9   0\n";
  auto tabs = [](const std::vector<std::string>& ids) {
    std::string t = "id\tA\n";
    for (const auto& id : ids) t += id + "\t1\n";
    return t;
  };
  // Factor records of four factors: two lines each.
  auto facts = [](bool with3, bool sup, const std::string& blank = "") {
    auto id = [&](const char* s) { return blank.empty() ? std::string(s) : blank; };
    std::string t = fact_record(id("R001"), 1, {1.0, 0.1, 0.2, 0.3}) +
                    fact_record(id("R002"), 1, {0.9, 0.0, 0.1, 0.2});
    if (with3) t += fact_record(id("R003"), 0, {0.0, 0.0, 0.0, 0.0});
    t += fact_record(id("R004"), 1, {-1.0, 0.1, 0.0, 0.1}) +
         fact_record(id("R005"), 1, {-0.9, 0.2, 0.1, 0.0}) +
         fact_record(id("R006"), 1, {-1.1, 0.0, 0.2, 0.1});
    if (sup) t += fact_record("SUPA", 2, {0.5, 0.5, 0.0, 0.0}) + fact_record("SUPB", 3, {-0.5, 0.1, 0.0, 0.0});
    return t;
  };
  const std::string counts_tree =
      "$RUN CAHVOR\n$PRT=c.lis\n$F11=d.dat\n$F21=t.cah\n$PAR=.\nTITRE c;\n"
      "PARAM NI=6 NJ=4 IOPT=2 STCAH=1;\nOPTIONS;\nLISTE IDEN(1,4) A(5,4) B(9,4) C(13,4) D(17,4);\n";
  const std::string factors_tree =
      "$RUN CAHVOR\n$PRT=c.lis\n$F11=d.fac\n$F21=t.cah\n$PAR=.\nTITRE f;\n"
      "PARAM NI=6 NJ=2 NFSTOC=4 IOPT=1 STCAH=1;\nOPTIONS;\n";
  const std::string clacah =
      "$RUN CLACAH\n$PRT=k.lis\n$F11=t.cah\n$F12=ids\n$F21=p.par\n$PAR=.\nTITRE k;\n"
      "PARAM NI=5 NP=1 STAF1=1;\nCLASSES 2;\n";
  const std::string impcah =
      "$RUN IMPCAH\n$PRT=k.lis\n$F11=t.cah\n$F12=ids\n$PAR=.\nTITRE i;\nPARAM NI=5 NCL=2;\nOPTIONS;\n";
  const std::string repcah =
      "$RUN REPCAH\n$PRT=k.lis\n$F11=t.cah\n$F12=ids\n$PAR=.\nTITRE h;\n"
      "PARAM NI=5 NF=2 NNS=2 NREP=1;\nOPTIONS;\nREPRES X=1 Y=2 IK=1 JK=1 NCHAR=4;\n";
  const std::string mismatch5 =
      " LIGNE     4 (R005) DU FICHIER DES IDENTIFICATEURS :\n"
          " L'ELEMENT CHERCHE EST R004 DANS LA HIERARCHIE\n";
  struct Case {
    const char* name;
    std::string tree;   // the step that writes t.cah
    std::string ids;    // the table read with it, file "ids"
    std::string step;   // the step that reads both, before its LISTE card
    std::string liste;  // its LISTE card, if any
    const char* line;   // a line of its listing: the refusal, or "" for the normal end
    const char* shows = "";  // on the normal end, a line its listing holds
  };
  const std::vector<Case> cases = {
      {"very table, a count beyond the columns classified", counts_tree, row + row3 + rows456,
       clacah, "LISTE IDEN(1,4);\n", ""},
      {"rows left out deleted, supplementary rows after", counts_tree, row + rows456 + sups,
       clacah, "LISTE IDEN(1,4);\n", mismatch5.c_str()},
      {"the same printed", counts_tree, row + rows456 + sups, impcah, "LISTE IDEN(1,4);\n",
       mismatch5.c_str()},
      {"tab text, whole", counts_tree, tabs({"R001", "R002", "R003", "R004", "R005", "R006"}),
       clacah, "EXCELLISTE ID;\n", ""},
      {"tab text, R003 deleted and R007 after", counts_tree,
       tabs({"R001", "R002", "R004", "R005", "R006", "R007"}), clacah, "EXCELLISTE ID;\n",
       mismatch5.c_str()},
      // The classified factor file as the table of identifiers: records of two lines.
      {"factor file of two lines a record", factors_tree, facts(true, false), clacah,
       "LISTE IDEN(1,4);\n", ""},
      {"factor file without its record of weight 0", factors_tree, facts(false, true), clacah,
       "LISTE IDEN(1,4);\n",
       " LIGNE     3 (R004) DU FICHIER DES IDENTIFICATEURS : POIDS 1,"},
      // Texts asked beside the identifier: the records are still read whole.
      {"IMPCAH's texts from a factor file of two lines a record", factors_tree,
       facts(true, false),
       "$RUN IMPCAH\n$PRT=k.lis\n$F11=t.cah\n$F12=ids\n$PAR=.\nTITRE i;\n"
       "PARAM NI=5 NCL=2 NCAR=8;\nOPTIONS;\n",
       "LISTE IDEN(1,4) T(5,8);\n", ""},
      {"the same without its record of weight 0", factors_tree, facts(false, true),
       "$RUN IMPCAH\n$PRT=k.lis\n$F11=t.cah\n$F12=ids\n$PAR=.\nTITRE i;\n"
       "PARAM NI=5 NCL=2 NCAR=8;\nOPTIONS;\n",
       "LISTE IDEN(1,4) T(5,8);\n",
       " LIGNE     3 (R004) DU FICHIER DES IDENTIFICATEURS : POIDS 1,"},
      // Records of three factors fill their line, and an empty line follows each: the texts
      // are read from each record's own line, never from the empty line before it.
      {"IMPCAH's texts from records of one full line and an empty one", factors_tree,
       fact_record("R001", 1, {1.0, 0.1, 0.2}) + "\n" + fact_record("R002", 1, {0.9, 0.0, 0.1}) +
           "\n" + fact_record("R003", 0, {0.0, 0.0, 0.0}) + "\n" +
           fact_record("R004", 1, {-1.0, 0.1, 0.0}) + "\n" +
           fact_record("R005", 1, {-0.9, 0.2, 0.1}) + "\n" +
           fact_record("R006", 1, {-1.1, 0.0, 0.2}) + "\n",
       "$RUN IMPCAH\n$PRT=k.lis\n$F11=t.cah\n$F12=ids\n$PAR=.\nTITRE i;\n"
       "PARAM NI=5 NCL=2 NCAR=8;\nOPTIONS DESCRI=1;\n",
       "LISTE IDEN(1,4) T(5,8);\n", "", "      R002   0.00000"},
      // REPCAH's factor records: a record passed over weighs 0; a short file counts records.
      {"REPCAH, the records of weight 0 deleted", factors_tree, facts(false, true), repcah, "",
       " LIGNE     3 (R004) DU FICHIER DES FACTEURS : POIDS 1,"},
      {"REPCAH, the file cut after R004", factors_tree,
       fact_record("R001", 1, {1, 0, 0, 0}) + fact_record("R002", 1, {1, 0, 0, 0}) +
           fact_record("R003", 0, {0, 0, 0, 0}) + fact_record("R004", 1, {-1, 0, 0, 0}),
       repcah, "", " ON A LU     4 ENREGISTREMENTS SUR LE FICHIER DES FACTEURS (UNITE 12 ) - STOP"},
      {"REPCAH, whole", factors_tree, facts(true, true), repcah, "", ""},
      {"REPCAH, NF past the file's factors", factors_tree, facts(true, false),
       "$RUN REPCAH\n$PRT=k.lis\n$F11=t.cah\n$F12=ids\n$PAR=.\nTITRE h;\n"
       "PARAM NI=5 NF=5 NNS=2 NREP=1;\nOPTIONS;\nREPRES X=1 Y=2 IK=1 JK=1 NCHAR=4;\n",
       "", "enregistrement de 4 facteurs, 5 demandes"},
      // Without identifiers the rows' places alone pair them: only weights tell.
      {"REPCAH, blank identifiers, records of weight 0 deleted", factors_tree,
       facts(false, false, "    "), repcah, "", " LIGNE     3 (    ) DU FICHIER DES FACTEURS : POIDS 1,"},
  };
  for (const Case& c : cases) {
    CahRun run;
    run.write("d.dat", row + row3 + rows456);
    // The tree of a table without identifiers carries blank ones.
    run.write("d.fac", facts(true, false, c.ids.rfind("    ", 0) == 0 ? "    " : ""));
    run.write("ids", c.ids);
    const int status = run.run(c.tree + c.step + c.liste + "$END\n");
    const bool refused = *c.line != '\0';
    EXPECT_EQ(status, refused ? 1 : 0) << c.name << run.read("k.lis");
    if (refused) {
      EXPECT_TRUE(run.contains("k.lis", c.line)) << c.name << run.read("k.lis");
      continue;
    }
    EXPECT_TRUE(run.contains("k.lis", "FIN NORMALE DU PROGRAMME")) << c.name << run.read("k.lis");
    if (*c.shows != '\0')
      EXPECT_TRUE(run.contains("k.lis", c.shows)) << c.name << run.read("k.lis");
    if (c.step != clacah) continue;
    std::vector<std::string> ids;
    for (const auto& l : run.lines("p.par")) ids.push_back(l.substr(0, 4));
    EXPECT_EQ(ids, (std::vector<std::string>{"R001", "R002", "R004", "R005", "R006"})) << c.name;
  }
}

// A tree given on the card input reads as its file does: blank lines before the element
// records are passed over, and the identifier table then pairs by them.
TEST(Pairing, TreeOnTheCardInputWithABlankLineBeforeItsElements) {
  CahRun run;
  run.write("d.dat", "R001  10   1   0   0\nR002   9   2   0   0\nR003   0   0   0   0\n"
                     "R004   0   0  10   1\nR005   0   1   9   2\nR006   1   0  11   1\n");
  ASSERT_EQ(run.run("$RUN CAHVOR\n$PRT=c.lis\n$F11=d.dat\n$F21=t.cah\n$PAR=.\nTITRE c;\n"
                    "PARAM NI=6 NJ=4 IOPT=2 STCAH=1;\nOPTIONS;\n"
                    "LISTE IDEN(1,4) A(5,4) B(9,4) C(13,4) D(17,4);\n$END\n"),
            0);
  const auto tree = run.lines("t.cah");
  ASSERT_EQ(tree.size(), 9u);
  std::string cards = "TITRE k;\nPARAM NI=5 NP=1 LECAH=2 STAF1=1;\nCLASSES 2;\nLISTE IDEN(1,4);\n";
  for (size_t k = 0; k < tree.size(); ++k) cards += (k == 4 ? "\n" : "") + tree[k] + "\n";
  run.write("k.par", cards);
  ASSERT_EQ(run.run("$RUN CLACAH\n$PRT=k.lis\n$F12=d.dat\n$F21=p.par\n$PAR=k.par\n$END\n"), 0)
      << run.read("k.lis");
  std::vector<std::string> ids;
  for (const auto& l : run.lines("p.par")) ids.push_back(l.substr(0, 4));
  EXPECT_EQ(ids, (std::vector<std::string>{"R001", "R002", "R004", "R005", "R006"}));
}

// Blank lines between a tree on the card input and the rows that follow it there are no
// rows: they are passed over and said, whether or not the tree carries element records; a
// table whose own first row is blank then ends short, and is refused.
TEST(Pairing, BlankLinesAfterATreeOnTheCardInput) {
  const std::string rows = "R001  10   1   0   0\nR002   9   2   0   0\nR003   1   0   0   1\n"
                           "R004   0   0  10   1\nR005   0   1   9   2\nR006   1   0  11   1\n";
  for (bool carried : {true, false}) {
    CahRun run;
    run.write("d.dat", rows);
    ASSERT_EQ(run.run("$RUN CAHVOR\n$PRT=c.lis\n$F11=d.dat\n$F21=t.cah\n$PAR=.\nTITRE c;\n"
                      "PARAM NI=6 NJ=4 IOPT=2 STCAH=1;\nOPTIONS;\n"
                      "LISTE IDEN(1,4) A(5,4) B(9,4) C(13,4) D(17,4);\n$END\n"),
              0);
    auto tree = run.lines("t.cah");
    ASSERT_EQ(tree.size(), 11u);
    // A tree written before its element records: the five nodes alone.
    if (!carried) tree.resize(5);
    std::string tree_text;
    for (const auto& l : tree) tree_text += l + "\n";
    const std::string head = "TITRE k;\nPARAM NI=6 NP=1 LECAH=2 LECNI=2 STAF1=1;\nCLASSES 2;\n"
                             "LISTE IDEN(1,4);\n";
    const std::string said = " LIGNES BLANCHES PASSEES APRES LA HIERARCHIE (UNITE 45 ) :";
    for (bool first_blank : {false, true}) {
      const std::string table = first_blank ? "\n" + rows.substr(21) : rows;
      run.write("k.par", head + tree_text + "\n  \n" + table);
      const int status = run.run("$RUN CLACAH\n$PRT=k.lis\n$F21=p.par\n$PAR=k.par\n$END\n");
      const std::string what = std::string(carried ? "carried" : "nodes alone") +
                               (first_blank ? ", first row blank" : "");
      EXPECT_TRUE(run.contains("k.lis", said + (first_blank ? "     3" : "     2")))
          << what << run.read("k.lis");
      if (first_blank) {
        EXPECT_EQ(status, 1) << what;
        EXPECT_FALSE(run.contains("k.lis", "FIN NORMALE")) << what;
        continue;
      }
      ASSERT_EQ(status, 0) << what << run.read("k.lis");
      std::vector<std::string> ids;
      for (const auto& l : run.lines("p.par")) ids.push_back(l.substr(0, 4));
      EXPECT_EQ(ids, (std::vector<std::string>{"R001", "R002", "R003", "R004", "R005", "R006"}))
          << what;
    }
  }
}

// NUEDYN's standards are the centres of its first partition: a record of no weight or of a
// negative one is refused, named with its file; so is a record, standard or element, whose
// squared distance to the origin is beyond the reals.
TEST(Nuedyn, StandardsAndRecordsThatCannotBeCentresAreRefusedNamed) {
  const std::string data = fact_record("R001", 1, {1.0, 0.1}) + fact_record("R002", 1, {0.9, 0.0}) +
                           fact_record("R003", 1, {-1.0, 0.1}) + fact_record("R004", 1, {-0.9, 0.2});
  const std::string good = fact_record("E001", 1, {1.0, 0.0});
  struct Case {
    const char* name;
    std::string data, standards;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"standard of weight 0", data, good + fact_record("E002", 0, {-1.0, 0.0}),
       " LIGNE     2 (E002) DU FICHIER DES ETALONS : POIDS NUL - STOP"},
      {"standard of a negative weight", data, fact_record("E001", -2, {1.0, 0.0}) + good,
       " LIGNE     1 (E001) DU FICHIER DES ETALONS : POIDS NEGATIF (-2) - STOP"},
      {"standard far out", data, good + fact_record("E002", 1, {-1.0, 1e160}),
       " LIGNE     2 (E002) DU FICHIER DES ETALONS : FACTEUR   2 (1E+160),"},
      {"element far out", data + fact_record("R005", 1, {1e160, 0.0}), good + good,
       " LIGNE     5 (R005) DU FICHIER DES FACTEURS : FACTEUR   1 (1E+160),"},
  };
  for (const Case& c : cases) {
    CahRun run;
    run.write("d.fac", c.data);
    run.write("e.fac", c.standards);
    EXPECT_EQ(run.run("$RUN NUEDYN\n$PRT=n.lis\n$F11=d.fac\n$F12=e.fac\n$PAR=.\nTITRE n;\n"
                      "PARAM NI=5 NJ=2 IOPT=1 NCL=2 NFORT=5 LECNO=1;\n"
                      "OPTIONS NTIR=0 NITER=5;\nNOYAUX 1 1;\n$END\n"),
              1)
        << c.name;
    EXPECT_TRUE(run.contains("n.lis", c.line)) << c.name << run.read("n.lis");
    EXPECT_FALSE(run.contains("n.lis", "Infinity")) << c.name;
  }
}

// A record of weight 0 is never an element of a partition: without identifiers too, CNPAFA
// passes it over and finds the eigenvalues of the run with them. A negative weight is refused,
// named, by every program that leaves weight-0 records out.
TEST(Pairing, WeightsDecideWhereIdentifiersCannot) {
  auto facts = [](const std::string& blank, double w3) {
    auto id = [&](const char* s) { return blank.empty() ? std::string(s) : blank; };
    return fact_record(id("R001"), 1, {1.0, 0.1}) + fact_record(id("R002"), 1, {0.9, 0.0}) +
           fact_record(id("R003"), w3, {0.0, 0.0}) + fact_record(id("R004"), 1, {-1.0, 0.1}) +
           fact_record(id("R005"), 1, {-0.9, 0.2}) + fact_record(id("R006"), 1, {-1.1, 0.0});
  };
  const std::string nuedyn =
      "$RUN NUEDYN\n$PRT=n.lis\n$F11=d.fac\n$F21=p.par\n$PAR=.\nTITRE n;\n"
      "PARAM NI=6 NJ=2 IOPT=1 NCL=2 NFORT=5 LECNO=-1 STAF=1;\nOPTIONS NTIR=1 NETAL=1 NITER=10;\n";
  const std::string cnpafa =
      "$RUN CNPAFA\n$PRT=a.lis\n$F11=p.par\n$F12=d.fac\n$PAR=.\nTITRE a;\n"
      "PARAM NI=5 NF=2 NP=1 OPT=1;\nOPTIONS;\nCLASSES 2;\nLISTE IDEN(1,4) P1(5,5);\n";
  auto eigenvalues = [](const std::vector<std::string>& l) {
    auto it = std::find_if(l.begin(), l.end(), [](const std::string& s) {
      return s.find("TABLEAU DES VALEURS PROPRES") != std::string::npos;
    });
    return it == l.end() ? std::vector<std::string>() : std::vector<std::string>(it, it + 5);
  };
  std::vector<std::string> with_ids;
  for (const std::string blank : {"", "    "}) {
    CahRun run;
    run.write("d.fac", facts(blank, 0));
    ASSERT_EQ(run.run(nuedyn + cnpafa + "$END\n"), 0) << blank << run.read("a.lis");
    EXPECT_TRUE(run.contains(
        "a.lis", " LIGNE     3 (" + (blank.empty() ? std::string("R003") : blank) +
                     ") DU FICHIER DES FACTEURS : POIDS NUL, HORS DE LA PARTITION"))
        << run.read("a.lis");
    const auto e = eigenvalues(run.lines("a.lis"));
    ASSERT_FALSE(e.empty()) << run.read("a.lis");
    if (blank.empty())
      with_ids = e;
    else
      EXPECT_EQ(e, with_ids);
  }
  const std::string negative =
      " LIGNE     3 (R003) DU FICHIER DES FACTEURS : POIDS NEGATIF (-1) - STOP";
  const std::vector<std::pair<const char*, std::string>> readers = {
      {"CAHVOR", "$RUN CAHVOR\n$PRT=x.lis\n$F11=d.fac\n$PAR=.\nTITRE f;\n"
                 "PARAM NI=6 NJ=2 IOPT=1;\nOPTIONS;\n"},
      {"NUEDYN", "$RUN NUEDYN\n$PRT=x.lis\n$F11=d.fac\n$PAR=.\nTITRE n;\n"
                 "PARAM NI=6 NJ=2 IOPT=1 NCL=2 NFORT=5 LECNO=-1;\nOPTIONS NTIR=1 NETAL=1 NITER=10;\n"},
      {"BOULOP", "$RUN BOULOP\n$PRT=x.lis\n$F11=d.fac\n$PAR=.\nTITRE b;\n"
                 "PARAM NI=6 NJ=2 IOPT=1 NITER=10 NMAX=2;\nCLASSE RAYON=0.5;\n"},
      {"CNPAFA", "$RUN CNPAFA\n$PRT=x.lis\n$F11=p.par\n$F12=d.fac\n$PAR=.\nTITRE a;\n"
                 "PARAM NI=5 NF=2 NP=1 OPT=1;\nOPTIONS;\nCLASSES 2;\nLISTE IDEN(1,4) P1(5,5);\n"},
  };
  for (const auto& [name, step] : readers) {
    CahRun run;
    run.write("d.fac", facts("", -1));
    run.write("p.par", "R001    1\nR002    1\nR004    2\nR005    2\nR006    2\n");
    EXPECT_EQ(run.run(step + "$END\n"), 1) << name;
    EXPECT_TRUE(run.contains("x.lis", negative)) << name << run.read("x.lis");
    EXPECT_FALSE(run.contains("x.lis", "FIN NORMALE")) << name;
  }
}

// A weight-0 record is passed over only where a fact says the partition left it out: the
// identifiers, or counts that leave records to spare. Partitions cut from a tree built on
// the rows themselves hold every row; a file of exactly NI records holds no row left out;
// CNPACR ends on a row of total 0 that the identifiers do not show left out.
TEST(Pairing, CountsAndTreesDecideWhereIdentifiersAreBlank) {
  auto facts = [](const std::string& blank, bool sup) {
    auto id = [&](const char* s) { return blank.empty() ? std::string(s) : blank; };
    std::string t = fact_record(id("R001"), 1, {1.0, 0.1}) + fact_record(id("R002"), 2, {0.9, 0.0}) +
                    fact_record(id("R003"), 0, {0.2, 0.5}) + fact_record(id("R004"), 1, {-1.0, 0.1}) +
                    fact_record(id("R005"), 1, {-0.9, 0.2}) + fact_record(id("R006"), 3, {-1.1, 0.0});
    if (sup) t += fact_record(id("SUP1"), 1, {0.4, -0.4});
    return t;
  };
  // The tree of the raw table (all six rows, R003 among them), cut into two classes.
  const std::string table =
      "R001  10   1   0   0\nR002   9   2   0   0\nR003   1   1   1   1\n"
      "R004   0   0  10   1\nR005   0   1   9   2\nR006   1   0  11   1\n";
  const std::string tree =
      "$RUN CAHVOR\n$PRT=c.lis\n$F11=d.dat\n$F21=t.cah\n$PAR=.\nTITRE c;\n"
      "PARAM NI=6 NJ=4 IOPT=3 STCAH=1;\nOPTIONS;\nLISTE IDEN(1,4) A(5,4) B(9,4) C(13,4) D(17,4);\n"
      "$RUN CLACAH\n$PRT=k.lis\n$F11=t.cah\n$F12=ids\n$F21=p.par\n$PAR=.\nTITRE k;\n"
      "PARAM NI=6 NP=1 STAF1=1;\nCLASSES 2;\nLISTE IDEN(1,4);\n";
  const std::string opt1 =
      "$RUN CNPAFA\n$PRT=a.lis\n$F11=p.par\n$F12=d.fac\n$PAR=.\nTITRE a;\n"
      "PARAM NI=6 NF=2 NP=1 OPT=1;\nOPTIONS;\nCLASSES 2;\nLISTE IDEN(1,4) P1(5,5);\n";
  const std::string opt2 =
      "$RUN CNPAFA\n$PRT=a.lis\n$F11=t.cah\n$F12=d.fac\n$PAR=.\nTITRE a;\n"
      "PARAM NI=6 NF=2 NP=1 OPT=2;\nOPTIONS;\nCLASSES 2;\n";
  auto eigenvalues = [](const std::vector<std::string>& l) {
    auto it = std::find_if(l.begin(), l.end(), [](const std::string& s) {
      return s.find("TABLEAU DES VALEURS PROPRES") != std::string::npos;
    });
    // The values, five lines below the title (whose page head differs between the options).
    return l.end() - it < 6 ? std::vector<std::string>() : std::vector<std::string>(it + 3, it + 6);
  };
  struct Case {
    const char* name;
    std::string ids;    // the identifier table of CLACAH
    std::string facts;  // the factor file
    std::string step;   // the CNPAFA step
  };
  std::string blank_ids = table;
  for (size_t at = 0; at < blank_ids.size(); at = blank_ids.find('\n', at) + 1)
    blank_ids.replace(at, 4, "    ");
  const std::vector<Case> cases = {
      {"identifiers, OPT=1", table, facts("", false), opt1},
      {"blank identifiers, as many records as elements, OPT=1", blank_ids, facts("    ", false), opt1},
      {"identifiers, OPT=2", table, facts("", false), opt2},
      {"blank identifiers, a supplementary record after, OPT=2", blank_ids, facts("    ", true), opt2},
  };
  std::vector<std::string> want;
  for (const Case& c : cases) {
    CahRun run;
    run.write("d.dat", table);
    run.write("ids", c.ids);
    run.write("d.fac", c.facts);
    ASSERT_EQ(run.run(tree + c.step + "$END\n"), 0) << c.name << run.read("a.lis");
    EXPECT_FALSE(run.contains("a.lis", "HORS DE LA PARTITION")) << c.name << run.read("a.lis");
    const auto e = eigenvalues(run.lines("a.lis"));
    ASSERT_FALSE(e.empty()) << c.name << run.read("a.lis");
    if (want.empty()) want = e;
    EXPECT_EQ(e, want) << c.name;
  }
  // A record left out by the identifiers, then a file that ends early: the short file says
  // how many records of weight 0 were passed over.
  {
    CahRun run;
    run.write("d.fac", facts("", false));
    run.write("p.par", "R001    1\nR002    1\nR004    2\nR005    2\nR006    2\nR007    2\n");
    ASSERT_EQ(run.run(opt1 + "$END\n"), 1) << run.read("a.lis");
    EXPECT_TRUE(run.contains("a.lis", " LIGNE     3 (R003) DU FICHIER DES FACTEURS : POIDS NUL, HORS DE LA PARTITION\n"))
        << run.read("a.lis");
    EXPECT_TRUE(run.contains("a.lis", " (UNITE 12 ) - STOP\n DONT     1 DE POIDS NUL, PASSES COMME HORS DE LA PARTITION\n"))
        << run.read("a.lis");
  }
  // CNPACR: a row of total 0 without identifiers is the element, refused; with identifiers
  // that show it left out it is passed over.
  const std::string cnpacr =
      "$RUN CNPACR\n$PRT=r.lis\n$F11=p.par\n$F12=t.dat\n$PAR=.\nTITRE c;\n"
      "PARAM NI=5 NJ=4 NP=1 OPT=1;\nOPTIONS;\nCLASSES 2;\nLISTE IDEN(1,4) P1(5,5);\n"
      "LISTE IDEN(1,4) A(5,4) B(9,4) C(13,4) D(17,4);\n$END\n";
  const std::string counts = "  10   1   0   0\n   9   2   0   0\n   0   0   0   0\n"
                             "   0   0  10   1\n   0   1   9   2\n   1   0  11   1\n";
  for (const bool named : {false, true}) {
    CahRun run;
    std::string t;
    const char* ids[] = {"R001", "R002", "R003", "R004", "R005", "R006"};
    size_t k = 0, from = 0;
    while (from < counts.size()) {
      const size_t end = counts.find('\n', from) + 1;
      t += (named ? std::string(ids[k]) : std::string(4, ' ')) + counts.substr(from, end - from);
      from = end;
      ++k;
    }
    run.write("t.dat", t);
    run.write("p.par", "R001    1\nR002    1\nR004    2\nR005    2\nR006    2\n");
    EXPECT_EQ(run.run(cnpacr), named ? 0 : 1) << named << run.read("r.lis");
    EXPECT_EQ(run.contains("r.lis", " LE PROGRAMME EST ARRETE : ON A AU MOINS UNE LIGNE DE POIDS NUL (   3)"),
              !named)
        << run.read("r.lis");
    EXPECT_EQ(run.contains("r.lis", " LIGNE     3 (R003) DU FICHIER DES DONNEES : POIDS NUL, HORS DE LA PARTITION"),
              named)
        << run.read("r.lis");
  }
}

}  // namespace
