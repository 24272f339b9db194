// The cut of a stored hierarchy into partitions: the classes below the highest nodes and
// their numbering, and the class counts that cannot be cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "analyses/contributions/partition_input.h"

using workfiles::Hierarchy;

namespace {

Hierarchy tree(int NI, const std::vector<std::pair<int, int>>& nodes) {
  Hierarchy t;
  t.reset(NI);
  for (size_t k = 0; k < nodes.size(); ++k) {
    t.A[static_cast<size_t>(NI) + 1 + k] = nodes[k].first;
    t.B[static_cast<size_t>(NI) + 1 + k] = nodes[k].second;
  }
  return t;
}

TEST(PartitionCut, ClassesNumberedInTheOrderTheirRootsAreFound) {
  // Nodes 5 = (1, 2), 6 = (3, 4), 7 = (5, 6) as (elder, younger).
  const Hierarchy t = tree(4, {{1, 2}, {3, 4}, {5, 6}});
  std::vector<int> table;
  const std::vector<int> classes = {2, 3, 4};
  contributions::cut_hierarchy(t, classes, table);
  EXPECT_EQ(table, (std::vector<int>{1, 1, 2, 2,  // NQ 2: roots 5 and 6
                                     3, 3, 1, 2,  // NQ 3: node 6 gives 3, 4; node 7 gives 5
                                     1, 2, 3, 4}));
}

TEST(PartitionCut, ElderSideFirstAndDeepSubtrees) {
  // 7 = (2, 5), 8 = (1, 7), 9 = (3, 6), 10 = (8, 4), 11 = (10, 9).
  const Hierarchy t = tree(6, {{2, 5}, {1, 7}, {3, 6}, {8, 4}, {10, 9}});
  std::vector<int> cls(6, 0), roots, stack;
  struct Case {
    int NQ;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {2, {1, 1, 2, 1, 1, 2}},  // 10 | 9
      {3, {1, 1, 3, 2, 1, 3}},  // node 10 gives 8, 4; node 11 gives 9
      {4, {3, 3, 1, 4, 3, 2}},  // node 9 gives 3, 6; node 10 gives 8, 4
      {6, {3, 1, 4, 6, 2, 5}},  // node 7 gives 2, 5; 8 gives 1; 9 gives 3, 6; 10 gives 4
  };
  for (const auto& c : cases) {
    std::fill(cls.begin(), cls.end(), 0);
    EXPECT_EQ(contributions::cut_classes(t, c.NQ, cls, roots, stack), c.NQ);
    EXPECT_EQ(cls, c.expected) << "NQ " << c.NQ;
  }
}

TEST(PartitionCut, CountsThatCannotBeCutLeaveTheTableAlone) {
  const Hierarchy t = tree(3, {{1, 2}, {4, 3}});
  std::vector<int> cls(3, 9), roots, stack;
  for (int NQ : {-1, 0, 1, 4, 1000}) {
    EXPECT_EQ(contributions::cut_classes(t, NQ, cls, roots, stack), 0) << NQ;
    EXPECT_EQ(cls, (std::vector<int>{9, 9, 9})) << NQ;
  }
}

}  // namespace
