// CAHDIS: the agglomeration under its criteria against R's hclust and cophenetic (fixtures
// in fixtures/cahdis, with the script that made them), the tie and size rules of the
// merges, and the program's listings and refusals.
#include <cmath>
#include <fstream>

#include "ancorr_harness.h"
#include "analyses/classification/cahdis.h"

namespace {

namespace fs = std::filesystem;
using ancorr_test::fixture_of;
using ancorr_test::ProtocolRun;
using classification::AGRDIS;

// Reading stops at the end of the file or at the first token that isn't a number. A file that
// can't be opened gives an empty vector, so the callers check sizes before they index.
std::vector<double> numbers(const fs::path& path) {
  std::ifstream in(path);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

size_t at(int k) { return static_cast<size_t>(k); }

struct Table {
  std::string name;
  int NI;
  bool square;  // ICAR 1
};

TEST(AgrdisReference, CriteriaAgreeWithHclustAndUltrametricWithCophenetic) {
  for (const Table& tab : {Table{"eurodist", 21, true}, Table{"usarrests", 50, false}}) {
    std::vector<double> input = numbers(fixture_of("cahdis", tab.name + ".dist"));
    // One value for each pair of elements: 21 elements give 210 values, 50 give 1225.
    ASSERT_EQ(input.size(), at(tab.NI) * at(tab.NI - 1) / 2);
    // Criteria 1 to 3 give levels on the scale of the root of their input, so plain distances are
    // squared first; the other table is used as read.
    if (tab.square)
      for (double& x : input) x *= x;
    const std::vector<double> m(at(tab.NI), 1.0 / tab.NI);
    for (int k : {1, 2, 3, 7, 10}) {
      SCOPED_TRACE(tab.name + " criterion " + std::to_string(k));
      // A fresh copy, so that each criterion starts from the same input whatever the previous run
      // did to D.
      std::vector<double> D = input;
      Hierarchy t;
      t.reset(tab.NI);
      double SUM = 0.0;
      ASSERT_TRUE(AGRDIS(k, D, m, t, SUM));
      const std::vector<double> want =
          numbers(fixture_of("cahdis", tab.name + "_" + std::to_string(k) + ".txt"));
      ASSERT_EQ(want.size(), at(tab.NI - 1));
      double sum = 0.0;
      for (int r = 1; r < tab.NI; ++r) {
        // Elements are numbered 1 to NI and merge r makes node NI + r, while the reference counts
        // from 0. With NI = 21, merge 1 is LEVEL[22] against want[0] and merge 20 is LEVEL[41]
        // against want[19].
        const double got = t.LEVEL[at(tab.NI + r)], w = want[at(r - 1)];
        // The small absolute term keeps the tolerance above zero when the expected level is 0.
        EXPECT_NEAR(got, w, 1e-5 * std::fabs(w) + 1e-12) << "merge " << r;
        sum += got;
      }
      EXPECT_NEAR(SUM, sum, 1e-9 * std::fabs(sum));
      if (k == 1) {
        std::vector<double> U;
        classification::ultrametric(t, U);
        const std::vector<double> cophenetic =
            numbers(fixture_of("cahdis", tab.name + "_ultra1.txt"));
        ASSERT_EQ(U.size(), cophenetic.size());
        for (size_t p = 0; p < U.size(); ++p)
          EXPECT_NEAR(U[p], cophenetic[p], 1e-5 * cophenetic[p]) << "pair " << p;
      }
    }
  }
}

// Criteria 4, 5, 6 (angular values) and 8, 9 (squared distances) with unequal masses against
// a numpy script written from their update formulas (fixtures/cahdis/make_update_reference.py).
TEST(AgrdisReference, UpdateCriteriaAgreeWithTheNumpyScript) {
  const std::vector<double> cos = numbers(fixture_of("cahdis", "updates.cos"));
  const std::vector<double> sq = numbers(fixture_of("cahdis", "updates.sq"));
  const std::vector<double> m = numbers(fixture_of("cahdis", "updates.mass"));
  const int NI = static_cast<int>(m.size());
  // The mass file sets NI, so a missing or cut file stops the test here, before anything is
  // indexed.
  ASSERT_EQ(NI, 15);
  ASSERT_EQ(cos.size(), at(NI) * at(NI - 1) / 2);
  ASSERT_EQ(sq.size(), cos.size());
  for (int k : {4, 5, 6, 8, 9}) {
    SCOPED_TRACE("criterion " + std::to_string(k));
    // Criteria 4 to 6 start from the angular values, 8 and 9 from the squared distances.
    std::vector<double> D = k <= 6 ? cos : sq;
    Hierarchy t;
    t.reset(NI);
    double SUM = 0.0;
    ASSERT_TRUE(AGRDIS(k, D, m, t, SUM));
    const std::vector<double> want =
        numbers(fixture_of("cahdis", "updates_" + std::to_string(k) + ".txt"));
    ASSERT_EQ(want.size(), at(NI - 1));
    for (int r = 1; r < NI; ++r)
      EXPECT_NEAR(t.LEVEL[at(NI + r)], want[at(r - 1)], 1e-5 * std::fabs(want[at(r - 1)]) + 1e-12)
          << "merge " << r;
  }
}

// All values equal: every merge joins positions 1 and 2, the element moved into position 2
// being the next younger; two elements: one merge at the level of the pair.
TEST(Agrdis, TiesKeepTheFirstPairAndTwoElementsMakeOneNode) {
  for (int k = 1; k <= 3; ++k) {
    std::vector<double> D(10, 4.0);
    Hierarchy t;
    t.reset(5);
    double SUM = 0.0;
    ASSERT_TRUE(AGRDIS(k, D, std::vector<double>(5, 0.2), t, SUM));
    EXPECT_EQ(t.A[6], 1);
    EXPECT_EQ(t.B[6], 2);
    // Once 1 and 2 have merged into 6, the last element fills the place left free, so the nodes
    // are 7 = (6, 5), 8 = (7, 4) and 9 = (8, 3). Each level is 2, the root of the common value 4.
    const int younger[] = {5, 4, 3};
    for (int J = 7; J <= 9; ++J) {
      EXPECT_EQ(t.A[at(J)], J - 1) << k;
      EXPECT_EQ(t.B[at(J)], younger[J - 7]) << k;
      EXPECT_DOUBLE_EQ(t.LEVEL[at(J)], 2.0);
    }
  }
  struct Two {
    int k;
    double level;
  };
  const std::vector<double> m = {0.25, 0.75};
  // For a pair at 9, criteria 1 to 3 give its root 3, and 4 and 10 give 9 itself. Criteria 7 to 9
  // weight it by 0.25 x 0.75 / (0.25 + 0.75) = 0.1875, which makes 1.6875.
  for (const Two& c : {Two{1, 3.0}, Two{2, 3.0}, Two{3, 3.0}, Two{4, 9.0}, Two{7, 9.0 * 0.1875},
                       Two{8, 9.0 * 0.1875}, Two{9, 9.0 * 0.1875}, Two{10, 9.0}}) {
    std::vector<double> D = {9.0};
    Hierarchy t;
    t.reset(2);
    double SUM = 0.0;
    ASSERT_TRUE(AGRDIS(c.k, D, m, t, SUM));
    EXPECT_EQ(t.A[3], 1);
    EXPECT_EQ(t.B[3], 2);
    // P counts the elements under the node, here both.
    EXPECT_EQ(t.P[3], 2);
    EXPECT_DOUBLE_EQ(t.LEVEL[3], c.level) << c.k;
  }
}

}  // namespace
