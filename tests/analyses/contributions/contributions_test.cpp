// The hierarchy contribution programs' climb (row reuse and the free-row stack), their need
// and their scale exponent. Their listings are checked end to end by the protocol cases
// cncacp_usarrests, cncacr_children, contributions_six and contributions_refusals.
#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "analyses/contributions/cncafa.h"
#include "analyses/contributions/cninfo.h"
#include "analyses/contributions/frame.h"
#include "runtime/units.h"
#include "state/run_state.h"

namespace {

using contributions::HierarchyRun;

struct Console {
  std::ostringstream out;
  std::istringstream in;
  rt::UnitTable units{out, in};
  RunState rs{units};
};

// A run of NNS highest nodes over the elements' values on one variable; nodes NI+1 ... are
// the (elder, younger) pairs in order.
void set_up(HierarchyRun& h, int NNS, const std::vector<std::pair<int, int>>& nodes,
            const std::vector<double>& values, bool profiles) {
  h.NI = static_cast<int>(values.size());
  h.NJ = 1;
  h.NVAR = 1;
  h.NNS = NNS;
  h.NS1 = NNS + 1;
  h.N2 = 2 * h.NI - 1;
  h.L = h.NI + NNS + 1;
  h.T = 2 * h.NI - NNS;
  h.profiles = profiles;
  h.sel = {1};
  h.t.reset(h.NI);
  for (size_t k = 0; k < nodes.size(); ++k) {
    h.t.A[static_cast<size_t>(h.NI) + 1 + k] = nodes[k].first;
    h.t.B[static_cast<size_t>(h.NI) + 1 + k] = nodes[k].second;
  }
  h.allocate();
  for (int i = 1; i <= h.NI; ++i) {
    const double x = values[static_cast<size_t>(i - 1)];
    h.W[static_cast<size_t>(i)] = profiles ? 1.0 : 1.0 / h.NI;
    h.x(i, 1) = x;
    h.M[static_cast<size_t>(i)] = h.W[static_cast<size_t>(i)] * x * x;
  }
}

TEST(ContributionsClimb, HighestNodesAndClassesKeepTheirRows) {
  // Nodes 5 = (1, 2), 6 = (3, 4), 7 = (5, 6); the two highest are 6 and 7.
  Console c;
  HierarchyRun h(c.rs, 310);
  set_up(h, 2, {{1, 2}, {3, 4}, {5, 6}}, {1.0, 2.0, 3.0, 4.0}, false);
  ASSERT_TRUE(contributions::climb(h));
  EXPECT_EQ(h.H, (std::vector<int>{0, 5, 3, 4}));
  const std::vector<std::pair<int, int>> map = {{5, 5}, {3, 6}, {4, 7}, {6, 3}, {7, 1}};
  for (auto [vertex, row] : map) EXPECT_EQ(h.R[static_cast<size_t>(vertex)], row) << vertex;
  // The centres and weights of the classes, and the inertia of the root's centre.
  EXPECT_DOUBLE_EQ(h.x(5, 1), 1.5);
  EXPECT_DOUBLE_EQ(h.W[5], 0.5);
  EXPECT_DOUBLE_EQ(h.x(6, 1), 3.0);
  EXPECT_DOUBLE_EQ(h.x(3, 1), 3.5);
  EXPECT_DOUBLE_EQ(h.x(1, 1), 2.5);
  EXPECT_DOUBLE_EQ(h.W[1], 1.0);
  EXPECT_NEAR(h.M[1], 6.25, 1e-12);
}

TEST(ContributionsClimb, ElderHighestNodeTakesAFreedRow) {
  // 7 = (2, 5), 8 = (1, 7), 9 = (3, 6), 10 = (8, 4), 11 = (10, 9): the root's elder is a
  // highest node, so the root needs a row freed below.
  Console c;
  HierarchyRun h(c.rs, 309);
  set_up(h, 3, {{2, 5}, {1, 7}, {3, 6}, {8, 4}, {10, 9}}, {1, 2, 3, 4, 5, 6}, true);
  ASSERT_TRUE(contributions::climb(h));
  EXPECT_EQ(h.H, (std::vector<int>{0, 8, 4, 3, 6}));
  std::vector<int> rows;
  for (int J = 9; J <= 11; ++J) rows.push_back(h.R[static_cast<size_t>(J)]);
  for (int k = 1; k <= 4; ++k)
    rows.push_back(h.R[static_cast<size_t>(h.H[static_cast<size_t>(k)])]);
  std::vector<int> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "rows shared";
  // Counts add up: the root holds the grand sum and weight.
  EXPECT_DOUBLE_EQ(h.x(h.R[11], 1), 21.0);
  EXPECT_DOUBLE_EQ(h.W[static_cast<size_t>(h.R[11])], 6.0);
  EXPECT_DOUBLE_EQ(h.x(h.R[10], 1), 1 + 2 + 5 + 4);
}

TEST(ContributionsNeed, SeventeenTables) {
  EXPECT_EQ(contributions::hierarchy_need(100, 10, 10).count(), 2321);
  // The list of chosen variables can outgrow the two class tables.
  EXPECT_EQ(contributions::hierarchy_need(4, 30, 2).count(), 40 + 120 + 8 + 30 * 7 + 30 + 30);
  EXPECT_TRUE(contributions::hierarchy_need(2000000000, 2000000000, 1).count() > INT_MAX);
}

TEST(ContributionsNeed, FifteenTablesOfTheFactorProgram) {
  EXPECT_EQ(cncafa_need(100, 5, 5, 10).count(), 1830);
  // A record of more factors than rows widens the reading buffer.
  EXPECT_EQ(cncafa_need(3, 1, 20, 1).count(), 36 + 7 + 6 + (20 - 5));
}

TEST(ContributionsNeed, NineTablesOfTheInformationProgram) {
  EXPECT_EQ(cninfo_need(50, 10).count(), 2495);
  EXPECT_EQ(cninfo_need(14, 5).count(), 415);
  EXPECT_TRUE(cninfo_need(2000000000, 2000000000).count() > INT_MAX);
}

TEST(ContributionsScale, ExponentAndRounding) {
  EXPECT_EQ(program::decimal_print_scale(2.5), 3);
  EXPECT_EQ(program::decimal_print_scale(35000.0), -2);
  EXPECT_EQ(program::decimal_print_scale(0.0), 0);  // every dipole of length 0
  EXPECT_EQ(program::nint(1000 * -0.0004), 0);
  EXPECT_EQ(program::nint(1000 * -0.0006), -1);
  // The information listings: the power of a largest value, then signed and plain rounding.
  for (auto [largest, power] : {std::pair{0.05, 4}, {0.0003, 7}, {1.0, 3}})
    EXPECT_EQ(program::decimal_print_scale(largest), power) << largest;
  EXPECT_EQ(program::nint(1000 * -0.00125), -1);
  EXPECT_EQ(program::half_up(1000 * -0.00125), 0);
  EXPECT_EQ(program::nint(1000 * -0.0025), -3);
  EXPECT_EQ(program::half_up(1000 * -0.0025), -2);
}

}  // namespace
