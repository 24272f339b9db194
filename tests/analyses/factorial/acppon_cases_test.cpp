// The bi-weighted PCA's own behaviours on small tables given after the cards: which
// matrices the listing shows, the factor count, row weights of 0, constant variables, wide
// coordinates and the messages of bad parameters.
#include <algorithm>
#include <regex>

#include "analyses/factorial/acppon.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

// Six rows of four variables and a row weight.
constexpr const char* kRows =
    "R1     2.0   11.0    4.0   20.0   1\n"
    "R2     3.5    9.0    6.0   24.0   2\n"
    "R3     1.0   14.0    3.5   19.0   1\n"
    "R4     4.0    8.5    7.0   30.0   3\n"
    "R5     2.5   12.0    5.0   22.0   1\n"
    "R6     5.0    7.0    8.5   26.0   2\n";

// In A(5,7) the first number is the starting column and the second the width, so A takes columns 5
// to 11 of a row, B 12 to 18, and POID 33 to 36. Every table of four variables in these tests
// keeps to that layout. The factors 2* and .5* are the column weights; B and D have none written
// and weigh 1.
constexpr const char* kListe = "LISTE IDEN(1,4) 2*A(5,7) B(12,7) .5*C(19,7) D(26,7) POID(33,4);\n";

// Only param and options must be given. Since rows comes before extra_cards, a test that adds an
// ORGAN card has to pass kRows explicitly.
std::string protocol(const std::string& param, const std::string& options,
                     const std::string& rows = kRows, const std::string& extra_cards = "",
                     const std::string& liste = kListe) {
  // The order is part of the input: the extra cards go between OPTIONS and LISTE, and the table
  // follows LISTE directly, with $END closing it. Only units 21 and 23 are given a file.
  return "$RUN ACPPON\n$PRT=acp.lis\n$F21=rows.fac\n$F23=cols.fac\n$PAR=.\nTITRE Petit;\n"
         "PARAM " +
         param + " LECIJ=2;\nOPTIONS " + options + ";\n" + extra_cards + liste + rows + "$END\n";
}

// The titles of the matrix listings, in order, and whether the warning was written.
struct Listed {
  // Titles are kept without their leading blank, in listing order, with repeats.
  std::vector<std::string> titles;
  bool warning = false;
};

Listed listed(const std::vector<std::string>& listing) {
  static const std::vector<std::string> titles = {
      " MATRICE DES CORRELATIONS", " MATRICE DES VARIANCES-COVARIANCES", " MATRICE A DIAGONALISER",
      " MATRICE A DIAGONALISER (CORRELATIONS)", " MATRICE A DIAGONALISER (COVARIANCES)"};
  Listed out;
  for (const auto& l : listing) {
    // The whole line is compared, not its beginning: " MATRICE A DIAGONALISER (CORRELATIONS)" is
    // therefore never taken for the shorter " MATRICE A DIAGONALISER".
    if (std::find(titles.begin(), titles.end(), l) != titles.end())
      out.titles.push_back(l.substr(1));
    if (l == " La matrice ci-dessus n'est pas celle que l'on diagonalise : FAIRE IMPVP=3")
      out.warning = true;
  }
  return out;
}

struct MatrixCase {
  int JPOND, NRED, IOUT, IMPVP;
  std::vector<std::string> titles;
  bool warning;
};

class AcpponMatrixListing : public ::testing::TestWithParam<MatrixCase> {};

// Each case runs the same six weighted rows and changes only the two weighting parameters and the
// two printing ones. The vectors are compared whole, so an extra title, a repeated one or a wrong
// order fails as much as a missing one.
TEST_P(AcpponMatrixListing, ShowsTheMatricesThatIoutAndImpvpAskFor) {
  const MatrixCase& c = GetParam();
  ProtocolRun run;
  run.programs = {{"ACPPON", ACPPON}};
  const std::string param =
      "NI=6 NJ=4 NF=2 IPOND=1 JPOND=" + std::to_string(c.JPOND) + " NRED=" + std::to_string(c.NRED);
  const std::string options =
      "IOUT=" + std::to_string(c.IOUT) + " IMPVP=" + std::to_string(c.IMPVP);
  ASSERT_EQ(run.run(protocol(param, options)), 0);
  const auto lines = run.lines("acp.lis");
  ASSERT_TRUE(has_line(lines, " FIN NORMALE DU PROGRAMME ACPPON")) << run.read("acp.lis");
  const Listed got = listed(lines);
  EXPECT_EQ(got.titles, c.titles);
  EXPECT_EQ(got.warning, c.warning);
}

// These must equal what listed() returns, that is the printed titles less their first blank.
const std::string R = "MATRICE DES CORRELATIONS", C = "MATRICE DES VARIANCES-COVARIANCES",
                  D = "MATRICE A DIAGONALISER", DR = "MATRICE A DIAGONALISER (CORRELATIONS)",
                  DC = "MATRICE A DIAGONALISER (COVARIANCES)";

// With JPOND=0 the matrix listed is the one diagonalised: IMPVP=0 gives it its plain title, a
// positive IMPVP the "A DIAGONALISER" title, and it appears once. With JPOND=1 and NRED 0 or 1 the
// two differ: {1,0,1,1} lists the correlations with the warning, and {1,0,3,3} lists both
// matrices, so no warning is due. With JPOND=1 and NRED=2 only the diagonalised matrix can appear,
// at IMPVP=2.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcpponMatrixListing,
    ::testing::Values(MatrixCase{0, 0, 1, 0, {R}, false}, MatrixCase{0, 0, 1, 1, {DR}, false},
                      MatrixCase{0, 0, 0, 2, {DR}, false}, MatrixCase{0, 0, 2, 0, {}, false},
                      MatrixCase{0, 1, 3, 0, {C}, false}, MatrixCase{0, 2, 1, 2, {DC}, false},
                      MatrixCase{1, 0, 1, 1, {R}, true}, MatrixCase{1, 0, 3, 3, {R, D}, false},
                      MatrixCase{1, 1, 1, 0, {C}, false}, MatrixCase{1, 1, 2, 1, {}, false},
                      MatrixCase{1, 2, 1, 1, {}, false}, MatrixCase{1, 2, 0, 2, {D}, false}));

// Returns its argument so that the set-up and the run fit in one expression. The ProtocolRun stays
// the caller's, which reads the output files from it afterwards.
ProtocolRun& acppon(ProtocolRun& run) {
  run.programs = {{"ACPPON", ACPPON}};
  return run;
}

// ORGAN 1 1 0 1 makes C supplementary, and its single 0 agrees with NJ2=1. NF=5 must come down to
// 4 - 1 = 3.
TEST(AcpponCases, FactorCountIsLoweredToTheActiveVariables) {
  // With a supplementary variable the matrix has 3 axes, not the 4 of min(NF, NI, NJ).
  ProtocolRun run;
  ASSERT_EQ(acppon(run).run(protocol("NI=6 NJ=4 NF=5 NJ2=1 IPOND=1 STFI=1 STFJ=1", "IMPVP=-1",
                                     kRows, "ORGAN 1 1 0 1;\n")),
            0);
  const auto lines = run.lines("acp.lis");
  EXPECT_TRUE(has_line(lines, " NF EST RAMENE AU NOMBRE DE VARIABLES ACTIVES : NF =    3"))
      << run.read("acp.lis");
  EXPECT_TRUE(has_line(lines, " FIN NORMALE DU PROGRAMME ACPPON"));
  // The files are read with 3 factors a record, the lowered count and not the 5 requested. All six
  // rows are there, but cols.fac holds the active columns A, B and D only.
  EXPECT_EQ(run.fact("rows.fac", 3).size(), 6u);
  EXPECT_EQ(run.fact("cols.fac", 3).size(), 3u);
}

// A column's weight is taken on a list of one variable as on a list of several.
TEST(AcpponCases, OneColumnTakesItsWeight) {
  for (const char* liste : {"LISTE IDEN(1,4) 2*A(5,7);\n", "LISTE IDEN(1,4) 2*A(5,7) B(12,7);\n"}) {
    SCOPED_TRACE(liste);
    ProtocolRun run;
    // NJ has to agree with the number of variables in the list: the list without "B(" declares
    // one, the other two. Neither list names POID, and IPOND is not set.
    const std::string NJ = std::string(liste).find("B(") == std::string::npos ? "1" : "2";
    ASSERT_EQ(acppon(run).run(protocol("NI=6 NJ=" + NJ + " NF=1", "IOUT=1", kRows, "", liste)), 0);
    const auto lines = run.lines("acp.lis");
    EXPECT_FALSE(has_line(lines, " POIDS DE VARIABLE INTERDIT POUR CE PROGRAMME"));
    EXPECT_TRUE(run.read("acp.lis").find(" POIDS  !  2.00") != std::string::npos)
        << run.read("acp.lis");
    EXPECT_TRUE(has_line(lines, " FIN NORMALE DU PROGRAMME ACPPON"));
  }
}

// The values of R7 lie far outside those of the other rows, so any sum that took it in would move
// the centre and the axes and change cols.fac. The first six rows must also keep exactly the same
// coordinates.
TEST(AcpponCases, RowOfWeightZeroCountsInNoSumButGetsItsFactors) {
  const std::string extra = "R7    40.0   -3.0   90.0    1.0   0\n";
  ProtocolRun with, without;
  ASSERT_EQ(acppon(with).run(protocol("NI=7 NJ=4 NF=2 IPOND=1 JPOND=1 STFI=1 STFJ=1", "IMPVP=-1",
                                      std::string(kRows) + extra)),
            0);
  ASSERT_EQ(
      acppon(without).run(protocol("NI=6 NJ=4 NF=2 IPOND=1 JPOND=1 STFI=1 STFJ=1", "IMPVP=-1")), 0);
  EXPECT_EQ(with.read("cols.fac"), without.read("cols.fac"));
  const auto rows_with = with.fact("rows.fac", 2);
  const auto rows_without = without.fact("rows.fac", 2);
  ASSERT_EQ(rows_with.size(), 7u);
  ASSERT_EQ(rows_without.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(rows_with[i].F, rows_without[i].F);
  // Identifiers are read on four columns, IDEN(1,4), and come back padded with blanks to that
  // width.
  EXPECT_EQ(rows_with[6].id, "R7  ");
  EXPECT_EQ(rows_with[6].POID, 0.0);
  EXPECT_GT(std::abs(rows_with[6].F[0]), 1.0);  // far from the centre, and computed
}

// B is 5.0 in every row, so its variance is 0 and a plain correlation would be 0 divided by 0. The
// program has to give 0 there, and the rest of the analysis has to stay finite.
TEST(AcpponCases, ConstantVariableHasNullCorrelationsAndCoordinates) {
  const std::string rows =
      "R1     2.0    5.0    4.0   20.0   1\n"
      "R2     3.5    5.0    6.0   24.0   2\n"
      "R3     1.0    5.0    3.5   19.0   1\n"
      "R4     4.0    5.0    7.0   30.0   3\n";
  ProtocolRun run;
  ASSERT_EQ(acppon(run).run(protocol("NI=4 NJ=4 NF=2 IPOND=1 STFI=1 STFJ=1",
                                     "IOUT=1 IMPVP=0 IMPFI=3 IMPFJ=3", rows)),
            0);
  const auto lines = run.lines("acp.lis");
  ASSERT_TRUE(has_line(lines, " FIN NORMALE DU PROGRAMME ACPPON")) << run.read("acp.lis");
  // Its row of the correlation matrix, diagonal included, is 0.
  EXPECT_TRUE(has_line(lines, " B        0    0")) << run.read("acp.lis");
  // The constant column still gets its record, in its place: four records for NJ=4, with B at
  // index 1.
  const auto cols = run.fact("cols.fac", 2);
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_NEAR(cols[1].F[0], 0.0, 1e-12);
  EXPECT_NEAR(cols[1].F[1], 0.0, 1e-12);
  for (const auto& name : {"acp.lis", "rows.fac", "cols.fac"}) {
    std::string text = run.read(name);
    // Upper case lets one search find "nan", "NaN" and "NAN" alike.
    std::transform(text.begin(), text.end(), text.begin(), ::toupper);
    EXPECT_EQ(text.find("NAN"), std::string::npos) << name;
  }
}

// NRED=1 keeps the covariances, so the coordinates stay in the units of the data instead of being
// brought to unit variance. The numbers fill their columns almost entirely: 110000 takes columns
// 13 to 18 of the field B(12,7).
TEST(AcpponCases, WideCoordinatesPrintInExponentForm) {
  // Covariances of values near 10^5: row coordinates of 10000 or more.
  const std::string rows =
      "R1    20000 110000  40000  20000  1\n"
      "R2    35000  90000  60000  24000  1\n"
      "R3    10000 140000  35000  19000  1\n"
      "R4    40000  85000  70000  30000  1\n";
  ProtocolRun run;
  ASSERT_EQ(acppon(run).run(protocol("NI=4 NJ=4 NF=2 IPOND=1 NRED=1", "IMPVP=-1 IMPFI=1", rows)),
            0);
  const std::string text = run.read("acp.lis");
  // The mantissa starts with 0 or with a minus sign in its place, so both signs take the same
  // width: 0.12D+05 is 12000 and -.12D+05 is -12000. Exponents 04 and 05 cover the sizes expected
  // here.
  EXPECT_TRUE(std::regex_search(text, std::regex("![-0]\\.[0-9]{2}D\\+0[45] "))) << text;
  // Asterisks, the usual mark of a number too wide for its field, are looked for only on lines
  // with a row number from 1 to 4 and the name R1 to R4, since they may be legitimate elsewhere in
  // the listing.
  const std::regex element("^ +[1-4]!R[1-4]  !");
  for (const auto& l : run.lines("acp.lis")) {
    if (std::regex_search(l, element)) {
      EXPECT_EQ(l.find('*'), std::string::npos) << l;
    }
  }
}

// Settings that must give the same analysis: two runs and their FACT files, byte for byte.
struct SameAnalysis {
  // Used as the test's name, so it must be unique in the suite and made of letters, digits and
  // underscores.
  const char* name;
  std::string param_a, rows_a, liste_a;
  std::string param_b, rows_b, liste_b;
};

class AcpponSameAnalysis : public ::testing::TestWithParam<SameAnalysis> {};

TEST_P(AcpponSameAnalysis, GivesTheSameFactors) {
  const SameAnalysis& c = GetParam();
  ProtocolRun a, b;
  ASSERT_EQ(acppon(a).run(protocol(c.param_a, "IMPVP=-1", c.rows_a, "", c.liste_a)), 0);
  ASSERT_EQ(acppon(b).run(protocol(c.param_b, "IMPVP=-1", c.rows_b, "", c.liste_b)), 0);
  // Both runs must have ended normally before their files are compared; agreement between two
  // incomplete analyses would prove nothing.
  ASSERT_TRUE(has_line(a.lines("acp.lis"), " FIN NORMALE DU PROGRAMME ACPPON"))
      << a.read("acp.lis");
  ASSERT_TRUE(has_line(b.lines("acp.lis"), " FIN NORMALE DU PROGRAMME ACPPON"))
      << b.read("acp.lis");
  // Comparing the text also fixes the sign of each axis, which an eigenvector leaves free.
  EXPECT_EQ(a.read("rows.fac"), b.read("rows.fac"));
  EXPECT_EQ(a.read("cols.fac"), b.read("cols.fac"));
}

// kRows with every row weight 1.
constexpr const char* kUnitRows =
    "R1     2.0   11.0    4.0   20.0   1\n"
    "R2     3.5    9.0    6.0   24.0   1\n"
    "R3     1.0   14.0    3.5   19.0   1\n"
    "R4     4.0    8.5    7.0   30.0   1\n"
    "R5     2.5   12.0    5.0   22.0   1\n"
    "R6     5.0    7.0    8.5   26.0   1\n";
// The same columns as kListe without the factors 2* and .5*, so all four variables weigh 1.
constexpr const char* kUnitListe = "LISTE IDEN(1,4) A(5,7) B(12,7) C(19,7) D(26,7) POID(33,4);\n";
// The leading blank separates it from the parameters it is appended to. STFI=1 and STFJ=1 are set
// in every test here that reads rows.fac and cols.fac.
constexpr const char* kFiles = " NI=6 NJ=4 NF=2 STFI=1 STFJ=1";

// In the two IPOND cases run a keeps the weights 1, 2, 1, 3, 1, 2 in its rows and POID in its
// list; it can equal run b, where all are 1, only if they are ignored. The last two cases keep the
// row weights in both runs and compare NRED=2 with NRED=1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcpponSameAnalysis,
    ::testing::Values(
        // Without row weights only NJ values are read and every row weighs 1.
        SameAnalysis{"IpondZero", std::string("IPOND=0 JPOND=1") + kFiles, kRows, kListe,
                     std::string("IPOND=1 JPOND=1") + kFiles, kUnitRows, kListe},
        SameAnalysis{"IpondNegative", std::string("IPOND=-1 JPOND=1 NRED=1") + kFiles, kRows,
                     kListe, std::string("IPOND=1 JPOND=1 NRED=1") + kFiles, kUnitRows, kListe},
        // Covariances reduced by column weights of 1 are the plain covariances.
        SameAnalysis{"ReducedByUnitWeights", std::string("IPOND=1 JPOND=1 NRED=2") + kFiles, kRows,
                     kUnitListe, std::string("IPOND=1 JPOND=0 NRED=1") + kFiles, kRows, kUnitListe},
        SameAnalysis{"UnweightedNred2", std::string("IPOND=1 JPOND=0 NRED=2") + kFiles, kRows,
                     kUnitListe, std::string("IPOND=1 JPOND=0 NRED=1") + kFiles, kRows,
                     kUnitListe}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadInput {
  const char* name;
  std::string param, options, extra_cards, rows;
  // Each is looked for separately, so their order in the listing is not checked.
  std::vector<std::string> lines;  // what the listing must hold
  // Empty means that nothing is checked for absence.
  std::string absent;              // a line it must not hold
};

class AcpponBadInput : public ::testing::TestWithParam<BadInput> {};

// The return value must be exactly 1, the program's own stop, and the line of normal ending must
// be missing besides the messages being there.
TEST_P(AcpponBadInput, EndsTheProgramWithItsMessage) {
  const BadInput& c = GetParam();
  ProtocolRun run;
  ASSERT_EQ(acppon(run).run(protocol(c.param, c.options, c.rows, c.extra_cards)), 1)
      << run.console();
  const auto lines = run.lines("acp.lis");
  for (const auto& l : c.lines) EXPECT_TRUE(has_line(lines, l)) << l << "\n" << run.read("acp.lis");
  if (!c.absent.empty()) {
    EXPECT_FALSE(has_line(lines, c.absent));
  }
  EXPECT_FALSE(has_line(lines, " FIN NORMALE DU PROGRAMME ACPPON"));
}

// OrganCount has two zeros for NJ2=1; as all four values are given, the remark on zeros added at
// the end of the list must not appear. NoActiveVariable asks for NF=2 but its message shows 0: NF
// has already been lowered to 2 - 2 = 0 active variables when the parameters are checked. Its two
// rows do not fill NI=6, so that check has to come before the table is used up.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcpponBadInput,
    ::testing::Values(
        BadInput{"AllWeightsZero",
                 "NI=2 NJ=4 NF=2 IPOND=1",
                 "IMPVP=-1",
                 "",
                 "R1     2.0   11.0    4.0   20.0   0\nR2     3.5    9.0    6.0   24.0   0\n",
                 {" LE TOTAL DES POIDS DES LIGNES ACTIVES EST NUL", " ARRET DU PROGRAMME"},
                 ""},
        BadInput{"OrganCount",
                 "NI=6 NJ=4 NF=2 NJ2=1 IPOND=1",
                 "IMPVP=-1",
                 "ORGAN 1 0 0 1;\n",
                 kRows,
                 {" PROBLEME POUR LES VARIABLES SUPPLEMENTAIRES",
                  " NJ2 =  1      NOMBRE DE ZEROS DANS L'INSTRUCTION ORGAN =  2"},
                 " des zeros ont pu etre etre generes en fin de liste"},
        BadInput{
            "NoFactor",
            "NI=6 NJ=4 NF=0 IPOND=1",
            "IMPVP=-1",
            "",
            kRows,
            {" INCOMPATIBILITE DANS LES PARAMETRES NI,NJ,NF,NI2,NJ2 :    6    4    0    0    0"},
            ""},
        BadInput{
            "NoActiveVariable",
            "NI=6 NJ=2 NF=2 NJ2=2 IPOND=1",
            "IMPVP=-1",
            "ORGAN 0 0;\n",
            "R1     2.0   11.0   1\nR2     3.5    9.0   1\n",
            {" INCOMPATIBILITE DANS LES PARAMETRES NI,NJ,NF,NI2,NJ2 :    6    2    0    0    2"},
            ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
