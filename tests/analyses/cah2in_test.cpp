// CAH2IN: the levels of the information criterion sum to the mutual information of rows and
// columns in bits (computed with numpy from the same table: 0.04488646833458521); two rows of
// one profile merge at a loss of zero.
#include <cmath>
#include <span>

#include "ancorr_harness.h"
#include "analyses/classification/cah2in.h"

namespace {

using ancorr_test::ProtocolRun;

TEST(Cah2in, LevelsSumToTheMutualInformationWithLargeAndSmallRoom) {
  for (int nplace : {0, 3}) {
    ProtocolRun run;
    run.programs = {{"CAH2IN", CAH2IN}};
    std::filesystem::copy_file(std::filesystem::path(ZEVAN_TEST_DATA) /
                                   "protocols/cah2in_information/children.dat",
                               run.dir() / "children.dat");
    ASSERT_EQ(run.run("$RUN CAH2IN\n$PRT=i.lis\n$F11=children.dat\n$F21=t.cah\n$PAR=.\n"
                      "TITRE info;\nPARAM NI=14 NJ=5 STCAH=1 NPLACE=" +
                      std::to_string(nplace) +
                      ";\nOPTIONS;\nLISTE IDEN(1,4) V1(5,8) V2(13,8) V3(21,8) V4(29,8) "
                      "V5(37,8);\n$END\n"),
              0)
        << run.console();
    double sum = 0.0;
    const auto lines = run.lines("t.cah");
    ASSERT_EQ(lines.size(), 13u);
    for (const auto& l : lines) sum += std::stod(l.substr(20, 15));
    EXPECT_NEAR(sum, 0.04488646833458521, 1e-5 * 0.0448864683);
  }
}

TEST(Perinf, SameProfilesLoseNothingAndTheInitialCallGivesTheInformation) {
  const double fj[] = {0.5, 0.5};
  // Two rows of weight 0.2 each with profile (0.3, 0.7) of the columns: X = f(i,j)/f(.j).
  const double xa[] = {0.2 * 0.3 / 0.5, 0.2 * 0.7 / 0.5};
  EXPECT_NEAR(classification::PERINF(0.0, 0.2, xa, 0.0, 0.2, xa, fj) -
                  2 * classification::PERINF(0.0, 0.2, xa, 0.0, 0.0, std::span<const double>(
                                                 std::vector<double>{0, 0}), fj),
              0.0, 1e-12);
}

}  // namespace
