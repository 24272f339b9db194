// CAH2IN: the levels of the information criterion sum to the mutual information of rows and
// columns in bits (computed with numpy from the same table: 0.04488646833458521); two rows of
// one profile merge at a loss of zero.
#include <cmath>
#include <span>

#include "../ancorr_harness.h"
#include "analyses/classification/cah2in.h"

namespace {

using ancorr_test::has_line;
using ancorr_test::ProtocolRun;

TEST(Cah2in, LevelsSumToTheMutualInformationWithLargeAndSmallRoom) {
  for (int nplace : {0, 3}) {
    ProtocolRun run;
    run.programs = {{"CAH2IN", CAH2IN}};
    std::filesystem::copy_file(
        std::filesystem::path(ZEVAN_TEST_DATA) / "protocols/cah2in_information/children.dat",
        run.dir() / "children.dat");
    ASSERT_EQ(run.run("$RUN CAH2IN\n$PRT=i.lis\n$F11=children.dat\n$F21=t.cah\n$PAR=.\n"
                      "TITRE info;\nPARAM NI=14 NJ=5 STCAH=1 NPLACE=" +
                      std::to_string(nplace) +
                      ";\nOPTIONS;\nLISTE IDEN(1,4) V1(5,8) V2(13,8) V3(21,8) V4(29,8) "
                      "V5(37,8);\n$END\n"),
              0)
        << run.console();
    double sum = 0.0;
    // 13 nodes, then a record for each of the 14 elements with its row and identifier.
    const auto lines = run.lines("t.cah");
    ASSERT_EQ(lines.size(), 27u);
    for (size_t k = 0; k < 13; ++k) sum += std::stod(lines[k].substr(20, 15));
    EXPECT_EQ(lines[13].substr(0, 15), "    0    1    1");
    EXPECT_EQ(lines[26].substr(0, 15), "    0   14   14");
    EXPECT_EQ(lines[26].size(), 43u);
    EXPECT_NEAR(sum, 0.04488646833458521, 1e-5 * 0.0448864683);
  }
}

TEST(Cah2in, EmptyRowsAndColumnsAreListedAndLeftOutOfTheTree) {
  ProtocolRun run;
  run.programs = {{"CAH2IN", CAH2IN}};
  // Five rows of the six announced; row R002 and columns V2, V4 are empty.
  run.write("z.dat",
            "R001       5       0       3       0\nR002       0       0       0       0\n"
            "R003       2       0       7       0\nR004       4       0       1       0\n"
            "R005       1       0       0       0\n");
  ASSERT_EQ(run.run("$RUN CAH2IN\n$PRT=i.lis\n$F11=z.dat\n$F21=t.cah\n$PAR=.\nTITRE vides;\n"
                    "PARAM NI=6 NJ=4 STCAH=1;\nOPTIONS;\n"
                    "LISTE IDEN(1,4) V1(5,8) V2(13,8) V3(21,8) V4(29,8);\n$END\n"),
            0)
      << run.console();
  const auto l = run.lines("i.lis");
  for (const char* line : {" LIGNES DE POIDS NUL", " LIGNE    2     R002", " COLONNES DE POIDS NUL",
                           " COLONNE    2     V2  ", " COLONNE    4     V4  "})
    EXPECT_TRUE(has_line(l, line)) << line;
  // The four rows left make three nodes; their levels sum to the mutual information of the
  // 4 x 2 table of V1 and V3. The rows of the four elements follow: 1, 3, 4 and 5.
  const auto tree = run.lines("t.cah");
  ASSERT_EQ(tree.size(), 7u);
  EXPECT_EQ(tree[4], "    0    2    3    0 0.00000000E+00    R003");
  double sum = 0.0;
  for (size_t k = 0; k < 3; ++k) sum += std::stod(tree[k].substr(20, 15));
  EXPECT_NEAR(sum, 0.21068148344491472, 1e-6);
}

TEST(Perinf, SameProfilesLoseNothingAndTheInitialCallGivesTheInformation) {
  const double fj[] = {0.5, 0.5};
  // Two rows of weight 0.2 each with profile (0.3, 0.7) of the columns: X = f(i,j)/f(.j).
  const double xa[] = {0.2 * 0.3 / 0.5, 0.2 * 0.7 / 0.5};
  EXPECT_NEAR(
      classification::PERINF(0.0, 0.2, xa, 0.0, 0.2, xa, fj) -
          2 * classification::PERINF(0.0, 0.2, xa, 0.0, 0.0,
                                     std::span<const double>(std::vector<double>{0, 0}), fj),
      0.0, 1e-12);
}

}  // namespace
