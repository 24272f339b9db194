// Correspondence analysis: bad input, degenerate tables, the factor-file outputs and the
// memory checks, each run through the system as a protocol step.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

// Six rows of four columns; identifier in columns 1-4, then four I4 fields.
const char* kTable =
    "R1    10  20  30   5\n"
    "R2    20  10  10  15\n"
    "R3     5  25  10  10\n"
    "R4    30   5  20  10\n"
    "R5    10  10  10  10\n"
    "R6     2   8   4  16\n";

const char* kListe = "LISTE IDEN(1,4) A(5,4) B(9,4) C(13,4) D(17,4);\n";

// A step of ANCORR on t.dat with its listing on a.lis and FACT files r1, r2, c1, c2.
std::string step(const std::string& cards, const std::string& listing = "a.lis") {
  return "$RUN ANCORR\n$PRT=" + listing +
         "\n$F11=t.dat\n$F21=r1.fac\n$F22=r2.fac\n$F23=c1.fac\n$F24=c2.fac\n$PAR=.\n"
         "TITRE essai;\n" +
         cards;
}

// A correct step, on its own data file good.dat, that must run after a step that failed.
const std::string kNextStep =
    "$RUN ANCORR\n$PRT=b.lis\n$F11=good.dat\n$PAR=.\nTITRE suite;\n"
    "PARAM NI=6 NJ=4 NF=2;\nOPTIONS;\n" +
    std::string(kListe);

bool ended_normally(const ProtocolRun& run, const std::string& listing) {
  return has_line(run.lines(listing), " FIN NORMALE DU PROGRAMME ANCORR");
}

struct BadInput {
  const char* name;
  std::string cards;               // PARAM, OPTIONS and the cards after them
  std::string data;                // t.dat
  std::vector<std::string> lines;  // lines the listing must hold
};
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class BadInput_ : public ::testing::TestWithParam<BadInput> {};

// Each bad table or parameter set ends its own step with its message; the next step runs.
TEST_P(BadInput_, EndsOnlyItsStepWithItsMessage) {
  const BadInput& c = GetParam();
  ProtocolRun run;
  run.write("t.dat", c.data);
  run.write("good.dat", kTable);
  ASSERT_EQ(run.run(step(c.cards) + kNextStep + "$END\n"), 1) << run.console();
  const auto listing = run.lines("a.lis");
  for (const auto& l : c.lines)
    EXPECT_TRUE(has_line(listing, l)) << "missing: [" << l << "]\n" << run.read("a.lis");
  EXPECT_FALSE(has_line(listing, " FIN NORMALE DU PROGRAMME ANCORR"));
  EXPECT_TRUE(ended_normally(run, "b.lis")) << run.read("b.lis");
}

std::string with(const std::string& table, const std::string& row, const std::string& by) {
  std::string t = table;
  t.replace(t.find(row), by.size(), by);
  return t;
}

const std::string kIncompatible = " INCOMPATIBILITE DANS LES PARAMETRES NI,NJ,NF,NI2,NJ2 :";

INSTANTIATE_TEST_SUITE_P(
    Ancorr, BadInput_,
    ::testing::Values(
        BadInput{"NegativeValue",
                 std::string("PARAM NI=6 NJ=4 NF=2 STFI=1;\nOPTIONS;\n") + kListe,
                 with(kTable, "R3     5  25", "R3     5  -1"),
                 {" VALEUR NEGATIVE DANS LE TABLEAU : LIGNE     3 (R3  ), COLONNE B   ",
                  " ARRET DU PROGRAMME"}},
        BadInput{"OneActiveRow",
                 std::string("PARAM NI=6 NJ=4 NF=2 NI2=5 STFI=1;\nOPTIONS;\n") + kListe,
                 kTable,
                 {kIncompatible + "    6    4    0    5    0", " ARRET DU PROGRAMME"}},
        BadInput{"MoreSupplementaryRowsThanRows",
                 std::string("PARAM NI=6 NJ=4 NF=2 NI2=9 STFI=1;\nOPTIONS;\n") + kListe,
                 kTable,
                 {kIncompatible + "    6    4   -4    9    0"}},
        BadInput{"NegativeSupplementaryRows",
                 std::string("PARAM NI=6 NJ=4 NF=2 NI2=-1 STFI=1;\nOPTIONS;\n") + kListe,
                 kTable,
                 {kIncompatible + "    6    4    2   -1    0"}},
        BadInput{"AllColumnsSupplementary",
                 std::string("PARAM NI=6 NJ=4 NF=2 NJ2=4 STFI=1;\nOPTIONS;\n") + kListe,
                 kTable,
                 {kIncompatible + "    6    4   -1    0    4"}},
        BadInput{"NegativeSupplementaryColumns",
                 std::string("PARAM NI=6 NJ=4 NF=2 NJ2=-2 STFI=1;\nOPTIONS;\n") + kListe,
                 kTable,
                 {kIncompatible + "    6    4    2    0   -2"}},
        BadInput{
            "OrganCountDiffers",
            std::string("PARAM NI=6 NJ=4 NF=2 NJ2=2 STFI=1;\nOPTIONS;\nORGAN 1 1 1 0;\n") + kListe,
            kTable,
            {" PROBLEME POUR LES VARIABLES SUPPLEMENTAIRES",
             " NJ2 =  2      NOMBRE DE ZEROS DANS L'INSTRUCTION ORGAN =  1",
             " des zeros ont pu etre etre generes en fin de liste"}},
        BadInput{"ShortFileWithSupplementaryRows",
                 std::string("PARAM NI=8 NJ=4 NF=2 NI2=2 STFI=1;\nOPTIONS;\n") + kListe,
                 kTable,
                 {" PROBLEME DANS LE NOMBRE DE LIGNES DU TABLEAU :",
                  " NI =    6     NI1 =    6     NI2 =    2"}},
        BadInput{"EmptyFile",
                 std::string("PARAM NI=6 NJ=4 NF=2 STFI=1;\nOPTIONS;\n") + kListe,
                 "",
                 {" ON A LU     0 ENREGISTREMENTS SUR LE FICHIER DES DONNEES (UNITE 11 ) - STOP"}},
        BadInput{
            "NoActiveTotal",
            std::string("PARAM NI=3 NJ=4 NF=2 NJ2=1 STFI=1;\nOPTIONS;\nORGAN 1 1 1 0;\n") + kListe,
            "R1     0   0   0   5\nR2     0   0   0   1\nR3     0   0   0   2\n",
            {" LE TOTAL DES LIGNES ACTIVES DU TABLEAU EST NUL"}},
        BadInput{"UnknownInputSwitch",
                 std::string("PARAM NI=6 NJ=4 NF=2 LECIJ=7 STFI=1;\nOPTIONS;\n") + kListe,
                 kTable,
                 {" VALEUR DE LECIJ NON PREVUE (1, 2 OU 3) :    7"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A data unit that the step does not define is a failed open: the run ends there.
TEST(Ancorr, MissingDataUnitEndsTheRun) {
  ProtocolRun run;
  const std::string prot =
      "$RUN ANCORR\n$PRT=a.lis\n$PAR=.\nTITRE essai;\n"
      "PARAM NI=6 NJ=4 NF=2;\nOPTIONS;\n" +
      std::string(kListe) + kNextStep + "$END\n";
  run.write("good.dat", kTable);
  EXPECT_EQ(run.run(prot), 1);
  EXPECT_FALSE(ended_normally(run, "a.lis"));
  EXPECT_FALSE(run.exists("b.lis"));
}

// A data file shorter than NI without supplementary rows is analysed with its rows; NF is
// lowered to what the table allows.
TEST(Ancorr, ShortFileAndLargeNfAreAnalysed) {
  ProtocolRun run;
  run.write("t.dat", kTable);
  ASSERT_EQ(run.run(step(std::string("PARAM NI=9 NJ=4 NF=7 STFI=1 STFJ=1;\nOPTIONS;\n") + kListe) +
                    "$END\n"),
            0);
  ASSERT_TRUE(ended_normally(run, "a.lis")) << run.read("a.lis");
  const auto rows = run.fact("r1.fac", 3);
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"R1  ", "R2  ", "R3  ", "R4  ", "R5  ", "R6  "}));
  // Three factors: one line of 79 characters per record.
  const auto text = run.lines("r1.fac");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text[0].size(), 79u);
}

// An all-zero active row and an all-zero active column take no part in the axes and get
// zero coordinates and aids; a table of proportional rows has no inertia at all. Neither
// may produce a value that is not a number.
TEST(Ancorr, ZeroRowsColumnsAndInertiaGiveZeros) {
  struct Case {
    const char* table;
    const char* zero_row;  // identifier of a row expected at the origin, or ""
  };
  const Case cases[] = {
      {"R1    10  20   0   5\nR2    20  10   0  15\nR3     0   0   0   0\n"
       "R4    30   5   0  10\nR5    10  10   0  10\nR6     2   8   0  16\n",
       "R3  "},
      {"R1     1   2   3   4\nR2     2   4   6   8\nR3     3   6   9  12\n"
       "R4     1   2   3   4\nR5     5  10  15  20\nR6     1   2   3   4\n",
       ""},
  };
  for (const Case& c : cases) {
    ProtocolRun run;
    run.write("t.dat", c.table);
    ASSERT_EQ(run.run(step(std::string("PARAM NI=6 NJ=4 NF=3 STFI=1 STFJ=1;\n"
                                       "OPTIONS IMPFI=1 IMPFJ=1;\n") +
                           kListe) +
                      "$END\n"),
              0);
    const std::string listing = run.read("a.lis");
    ASSERT_TRUE(ended_normally(run, "a.lis")) << listing;
    EXPECT_EQ(listing.find("nan"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("NaN"), std::string::npos) << listing;
    for (const auto& r : run.fact("r1.fac", 3)) {
      for (double v : r.F) EXPECT_TRUE(std::isfinite(v)) << r.id;
      if (r.id == c.zero_row) {
        EXPECT_EQ(r.INER, 0.0);
        EXPECT_EQ(r.POID, 0.0);
        for (double v : r.F) EXPECT_EQ(v, 0.0);
      }
    }
    const auto cols = run.fact("c1.fac", 3);
    ASSERT_EQ(cols.size(), 4u);
    for (const auto& r : cols)
      for (double v : r.F) EXPECT_TRUE(std::isfinite(v)) << r.id;
    if (*c.zero_row) {
      // Column C is empty.
      EXPECT_EQ(cols[2].POID, 0.0);
      for (double v : cols[2].F) EXPECT_EQ(v, 0.0);
      EXPECT_TRUE(listing.find("    3!R3  !   0    0   0!    0    0   0!    0    0   0!") !=
                  std::string::npos)
          << listing;
    } else {
      // No axis at all: every contribution total is 0, not the total of rounding noise.
      EXPECT_TRUE(has_line(run.lines("a.lis"),
                           "     !    !            0!             0!             0!"
                           "             0!"))
          << listing;
    }
  }
}

// Which element sets go to which FACT output, by STFI and STFJ.
TEST(Ancorr, FactOutputsHoldTheirElementSets) {
  struct Case {
    int STFI, STFJ, NI2;
    std::vector<std::string> r1, r2, c1, c2;  // records of each output; empty: no file
  };
  const std::vector<std::string> active_rows4 = {"R1  ", "R2  ", "R3  ", "R4  "};
  const std::vector<std::string> active_rows6 = {"R1  ", "R2  ", "R3  ", "R4  ", "R5  ", "R6  "};
  const std::vector<std::string> sup_rows = {"R5  ", "R6  "};
  // ORGAN 0 1 1 1: the active columns are the second to fourth, the first is supplementary.
  const std::vector<std::string> active_cols = {"B   ", "C   ", "D   "};
  const std::vector<std::string> sup_cols = {"A   "};
  const Case cases[] = {
      {1, 0, 2, active_rows4, {}, {}, {}},
      {2, 2, 2, {}, sup_rows, {}, sup_cols},
      {3, 3, 2, active_rows4, sup_rows, active_cols, sup_cols},
      {2, 1, 0, {}, {}, active_cols, {}},
      {0, 3, 0, {}, {}, active_cols, sup_cols},
      {1, 2, 0, active_rows6, {}, {}, sup_cols},
      // Values outside 0 to 3 open no output, so nothing is written.
      {5, -1, 2, {}, {}, {}, {}},
      // A switch whose value opens nothing does not silence the other one.
      {1, -1, 2, active_rows4, {}, {}, {}},
      {-1, 1, 0, {}, {}, active_cols, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("STFI=" + std::to_string(c.STFI) + " STFJ=" + std::to_string(c.STFJ) +
                 " NI2=" + std::to_string(c.NI2));
    ProtocolRun run;
    run.write("t.dat", kTable);
    const std::string param = "PARAM NI=6 NJ=4 NF=2 NI2=" + std::to_string(c.NI2) +
                              " NJ2=1 STFI=" + std::to_string(c.STFI) +
                              " STFJ=" + std::to_string(c.STFJ) + ";\n";
    ASSERT_EQ(run.run(step(param + "OPTIONS;\nORGAN 0 1 1 1;\n" + kListe) + "$END\n"), 0);
    ASSERT_TRUE(ended_normally(run, "a.lis")) << run.read("a.lis");
    const std::pair<const char*, const std::vector<std::string>*> outputs[] = {
        {"r1.fac", &c.r1}, {"r2.fac", &c.r2}, {"c1.fac", &c.c1}, {"c2.fac", &c.c2}};
    for (const auto& [file, want] : outputs) {
      if (want->empty()) {
        EXPECT_FALSE(run.exists(file)) << file;
      } else {
        EXPECT_EQ(ids(run.fact(file, 2)), *want) << file;
      }
    }
  }
}

// A table of many copies of six rows, more than one batch of rows for the coordinates, the
// last copy supplementary and the first column too: every copy of a row gets the same
// record, and the coordinates are those of a single active copy, the supplementary
// column's included.
TEST(Ancorr, CopiesOfRowsAcrossBatches) {
  auto table = [](int copies) {
    std::string t;
    const std::vector<std::string> base = {" 10  20  30   5", " 20  10  10  15", "  5  25  10  10",
                                           " 30   5  20  10", " 10  10  10  10", "  2   8   4  16"};
    char id[8];
    for (int c = 0; c < copies; ++c)
      for (int r = 0; r < 6; ++r) {
        std::snprintf(id, sizeof id, "%03d%d", c % 1000, r + 1);
        t += std::string(id) + base[static_cast<size_t>(r)] + "\n";
      }
    return t;
  };
  auto analyse = [&](ProtocolRun& run, int copies) {
    run.write("t.dat", table(copies));
    const std::string param =
        "PARAM NI=" + std::to_string(6 * copies) + " NJ=4 NF=2 NI2=6 NJ2=1 STFI=3 STFJ=3;\n";
    EXPECT_EQ(run.run(step(param + "OPTIONS;\nORGAN 0 1 1 1;\n" + kListe) + "$END\n"), 0);
    EXPECT_TRUE(ended_normally(run, "a.lis"));
  };
  ProtocolRun one, many;
  analyse(one, 2);
  analyse(many, 101);
  const std::vector<FactRecord> base = one.fact("r1.fac", 2), rows = many.fact("r1.fac", 2),
                                sup = many.fact("r2.fac", 2);
  ASSERT_EQ(base.size(), 6u);
  ASSERT_EQ(rows.size(), 600u);
  ASSERT_EQ(sup.size(), 6u);
  auto same = [](const FactRecord& a, const FactRecord& b) {
    return a.INER == b.INER && a.POID == b.POID && a.F == b.F;
  };
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(same(rows[i], rows[i % 6])) << i;
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_TRUE(same(sup[i], rows[i])) << i;
    for (int a = 0; a < 2; ++a)
      EXPECT_NEAR(rows[i].F[static_cast<size_t>(a)], base[i].F[static_cast<size_t>(a)], 1e-7) << i;
  }
  const std::vector<FactRecord> col = one.fact("c2.fac", 2), cols = many.fact("c2.fac", 2);
  ASSERT_EQ(col.size(), 1u);
  ASSERT_EQ(cols.size(), 1u);
  for (int a = 0; a < 2; ++a)
    EXPECT_NEAR(cols[0].F[static_cast<size_t>(a)], col[0].F[static_cast<size_t>(a)], 1e-7);
}

// The factor tables: a page header before every 50 element lines, and each option printing
// its own table even when the two options add up to 0.
TEST(Ancorr, FactorTablePagesAndOptions) {
  std::string table;
  for (int i = 1; i <= 52; ++i) {
    char row[32];
    std::snprintf(row, sizeof row, "R%-3d%4d%4d%4d%4d\n", i, i % 7 + 1, i % 5 + 2, i % 3 + 1, 4);
    table += row;
  }
  ProtocolRun run;
  run.write("t.dat", table);
  ASSERT_EQ(run.run(step(std::string("PARAM NI=52 NJ=4 NF=2 NJ2=1;\n"
                                     "OPTIONS IMPFI=1 IMPFJ=-1;\nORGAN 1 1 1 0;\n") +
                         kListe) +
                    "$END\n"),
            0);
  const auto listing = run.lines("a.lis");
  ASSERT_TRUE(ended_normally(run, "a.lis")) << run.read("a.lis");
  std::vector<std::string> heads;  // table word of each page header, in order
  std::vector<size_t> head_at;     // index of each page header's second line
  for (size_t k = 0; k < listing.size(); ++k) {
    const std::string& l = listing[k];
    if (l.size() > 24 && l.compare(0, 6, "     !") == 0 &&
        l.compare(10, 15, "! QLT POID INR!") == 0) {
      heads.push_back(l.substr(6, 4));
      head_at.push_back(k);
    }
  }
  EXPECT_EQ(heads, (std::vector<std::string>{" I1 ", " I1 ", " J1 ", "JSUP"}));
  ASSERT_EQ(head_at.size(), 4u);
  // Element 50 ends the first page of rows; the second starts with element 51 after the
  // three header lines.
  EXPECT_EQ(listing[head_at[1] + 2].substr(0, 10), "   51!R51 ");
  EXPECT_EQ(listing[head_at[1] - 2].substr(0, 10), "   50!R50 ");
}

// Rows that follow the cards in the card input (LECIJ 2) are read like a data file.
TEST(Ancorr, RowsAfterTheCards) {
  ProtocolRun run;
  const std::string prot =
      "$RUN ANCORR\n$PRT=a.lis\n$F21=r1.fac\n$PAR=.\nTITRE essai;\n"
      "PARAM NI=6 NJ=4 NF=2 LECIJ=2 STFI=1;\nOPTIONS;\n" +
      std::string(kListe) + kTable + "$END\n";
  ASSERT_EQ(run.run(prot), 0);
  ASSERT_TRUE(ended_normally(run, "a.lis")) << run.read("a.lis");
  EXPECT_EQ(run.fact("r1.fac", 2).size(), 6u);
}

// A work array too small is reported and the program runs again with its need, the plot
// tables counted once the GRAPHE card asks for rows.
TEST(Ancorr, WorkArrayTooSmallRunsAgain) {
  struct Case {
    const char* param;
    const char* options;
    const char* graphe;
    int need;  // 6 NJ + max(NJ1^2, NJ1 + NF NJ), or NF + 3 (NI + NJ + 1) with rows plotted
  };
  const Case cases[] = {
      {"PARAM NI=6 NJ=4 NF=2;\n", "OPTIONS;\n", "", 40},
      {"PARAM NI=6 NJ=4 NF=2;\n", "OPTIONS NGR=1;\n", "GRAPHE X=1 Y=2 GI=0 GJ=1;\n", 40},
      {"PARAM NI=20 NJ=4 NF=2;\n", "OPTIONS NGR=1;\n", "GRAPHE X=1 Y=2 GI=1 GJ=1;\n", 77},
  };
  for (const Case& c : cases) {
    ProtocolRun run;
    run.write("t.dat", kTable);
    ASSERT_EQ(run.run("$MEM=20\n" + step(std::string(c.param) + c.options + c.graphe + kListe) +
                      "$END\n"),
              0);
    const auto listing = run.lines("a.lis");
    std::string need = " PLACE MEMOIRE UTILISEE   :";
    need += std::string(10 - std::to_string(c.need).size(), ' ') + std::to_string(c.need);
    EXPECT_TRUE(has_line(listing, need)) << run.read("a.lis");
    EXPECT_TRUE(ended_normally(run, "a.lis"));
  }
}

// A plot request for a factor beyond NF stops the process, whatever the request shows.
TEST(Ancorr, PlotOfAFactorBeyondNfStops) {
  ProtocolRun run;
  run.write("t.dat", kTable);
  run.write("good.dat", kTable);
  EXPECT_EQ(run.run(step(std::string("PARAM NI=6 NJ=4 NF=2;\nOPTIONS NGR=1;\n"
                                     "GRAPHE X=1 Y=3;\n") +
                         kListe) +
                    kNextStep + "$END\n"),
            1);
  const auto listing = run.lines("a.lis");
  EXPECT_TRUE(has_line(listing, " ANCOMP89:")) << run.read("a.lis");
  EXPECT_TRUE(has_line(listing, " ERREUR: ci dessus graphe demande facteur > NF"));
  EXPECT_FALSE(run.exists("b.lis"));
}

}  // namespace
