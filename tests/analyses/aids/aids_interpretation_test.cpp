// The request planner, the extreme and cumulated selections and the factor duzeriram that
// the interpretation-aid programs share.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analyses/aids/interpretation.h"
#include "numeric/sorts.h"
#include "runtime/units.h"
#include "state/run_state.h"

using namespace numeric;

namespace {

struct Console {
  std::ostringstream out;
  std::istringstream in;
  rt::UnitTable units{out, in};
  RunState rs{units};
  Console() { rs.unites.IIMPR = rt::CONSOLE_UNIT; }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream s(out.str());
    for (std::string l; std::getline(s, l);) v.push_back(l);
    return v;
  }
};

// Sorted keys and their positions, as the callers hand them to the selections.
struct Sorted {
  std::vector<int> key, idx;
  explicit Sorted(std::vector<int> k) : key(std::move(k)), idx(key.size()) {
    TRIENT(static_cast<int>(key.size()), key, idx);
  }
};

TEST(Extrem, KeepsTheExtremesOfEachSideAndMarksTheLastNegative) {
  struct Case {
    std::vector<int> keys;
    int M, K;
    std::vector<int> idx;  // what comes back, the mark included
    int M_out, K_out;
  };
  const Case cases[] = {
      {{-5, -3, 0, 2, 7}, 2, 2, {1, -2, 4, 5}, 2, 2},
      {{4, 1, 0, 9}, 3, 3, {2, 1, 4}, 3, 0},  // no negative: nothing marked
      {{-1, -2, 3}, 9, 9, {2, -1, 3}, 1, 2},  // counts beyond N taken as N
      {{0, 0, 0}, 2, 2, {}, 0, 0},            // zero keys are never kept
  };
  for (const Case& c : cases) {
    Sorted s(c.keys);
    std::vector<int> w(s.key.size());
    int n = static_cast<int>(s.key.size()), M = c.M, K = c.K;
    aids::EXTREM(s.idx, s.key, w, n, M, K);
    EXPECT_EQ(std::vector<int>(s.idx.begin(), s.idx.begin() + n), c.idx);
    EXPECT_EQ(M, c.M_out);
    EXPECT_EQ(K, c.K_out);
  }
}

TEST(Cumctr, TakesTheLargestThenCompletesEachSideToFive) {
  // Contributions (thousandths) of 12 elements and their sides.
  const std::vector<int> ctr{500, 10, 20, 30, 40, 50, 60, 70, 80, 90, 45, 5};
  const std::vector<int> sign{1, -1, -1, 1, -1, 1, -1, 1, -1, 1, 0, -1};
  Sorted s(ctr);
  std::vector<int> w(ctr.size());
  int n = static_cast<int>(ctr.size()), npos = 0, nneg = 0;
  aids::CUMCTR(s.idx, s.key, w, sign, n, 0, npos, nneg);
  // P = 0 still takes element 1 (500); then the sides are completed to five each, from the
  // largest contribution down; element 11 (sign 0) is never kept.
  EXPECT_EQ(npos, 5);
  EXPECT_EQ(nneg, 5);
  ASSERT_EQ(n, 10);
  EXPECT_EQ(std::vector<int>(s.idx.begin(), s.idx.begin() + n),
            (std::vector<int>{9, 7, 5, 3, -2, 4, 6, 8, 10, 1}));

  // 50 per cent of 1000 is passed by the first element: it alone, then the completions.
  const std::vector<int> two{600, 300, 100};
  const std::vector<int> sides{1, -1, 1};
  Sorted t(two);
  std::vector<int> w2(3);
  n = 3;
  aids::CUMCTR(t.idx, t.key, w2, sides, n, 50, npos, nneg);
  EXPECT_EQ(std::vector<int>(t.idx.begin(), t.idx.begin() + n), (std::vector<int>{-2, 3, 1}));
}

TEST(Pladem, PlansFlagsAndSummaryEntriesAndSkipsRequestsOutOfRange) {
  Console c;
  std::vector<aids::AidRequest> recap{{1, 1, 3, 0, 0, 0},    // entry order, all rows
                                      {2, 2, 1, 2, 0, 4},    // extremes, rows and columns
                                      {2, 3, 0, 1, 0, 60},   // cumulated, columns
                                      {1, 1, 1, 0, 0, 5},    // order 1 with NBRE: nothing
                                      {7, 1, 1, 0, 0, 0},    // axis beyond NF: skipped
                                      {1, 1, 4, 0, 0, 0}};   // set choice 4: skipped
  std::vector<aids::AidRequest> resume{{1, 1, 2, 0, 1, 0},   // GI 2, no supplementary rows
                                       {2, 3, 0, 3, 0, 40},  // columns: active and sup
                                       {0, 2, 1, 0, 0, 0}};  // KF 0 with order 2: skipped
  std::vector<aids::HistRequest> hist{{2, 0, 1, 0}, {2, 3, 1, 0}};
  int NTI = 0, NTJ = 0, pi = 0, pj = 0;
  aids::RequestFlags flags;
  aids::SummaryList list;
  aids::PLADEM(c.rs, {.NTF = 6, .NTR = 3, .NHI = 2, .NF = 3, .NI2 = 0, .NJ2 = 2}, recap, resume,
               hist, NTI, NTJ, pi, pj, flags, list);
  EXPECT_EQ(pi, 1);
  EXPECT_EQ(pj, 1);
  EXPECT_EQ(flags.at(1, 3, 1), 1);
  EXPECT_EQ(flags.at(1, 3, 2), 1);
  EXPECT_EQ(flags.at(1, 1, 1), 0);  // order 1 with NBRE plans nothing
  EXPECT_EQ(flags.at(2, 1, 5), 4);
  EXPECT_EQ(flags.at(2, 1, 8), 4);
  EXPECT_EQ(flags.at(2, 5, 5), 4);
  EXPECT_EQ(flags.at(2, 4, 6), 60);
  EXPECT_EQ(flags.at(2, 1, 7), 3);  // the later duzeriram request overwrites the pages
  EXPECT_EQ(hist[0].NPAGE, 1);
  EXPECT_EQ(resume[0].GI, 1);
  ASSERT_EQ(NTI, 1);
  EXPECT_EQ(list[0][0].set_code, -1);
  EXPECT_EQ(list[0][0].kind, 1);
  ASSERT_EQ(NTJ, 2);
  EXPECT_EQ(list[1][0].set_code, 1);
  EXPECT_EQ(list[1][1].set_code, 2);
  EXPECT_EQ(list[1][1].kind, 5);
  EXPECT_EQ(list[1][1].count1, 40);
  EXPECT_EQ(list[1][1].last, 3);
  const std::string out = c.out.str();
  EXPECT_NE(out.find(" DEMANDE RECAPI  5 IGNOREE"), std::string::npos) << out;
  EXPECT_NE(out.find(" DEMANDE RECAPI  6 IGNOREE"), std::string::npos) << out;
  EXPECT_NE(out.find(" DEMANDE RESUME  3 IGNOREE"), std::string::npos) << out;
}

TEST(Hisfac, VerticalDuzeriramWithTheOriginLine) {
  Console c;
  const std::vector<int> v{-100, 0, 100, 100, 50};
  const std::vector<std::string> id{"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"};
  int npage = 1;
  aids::HISFAC(c.rs, v, id, 5, 2, npage, "I ", "PRINCIPAUX      ");
  const auto l = c.lines();
  ASSERT_EQ(l.size(), 1u + 54u);
  EXPECT_EQ(l[0], "      DUZERIRAMME DU FACTEUR  2   -  ENSEMBLE I     ELEMENTS PRINCIPAUX      ");
  EXPECT_EQ(l[1], "   -100!! AAAA");
  EXPECT_EQ(l[1 + 26], "     0 !! BBBB");  // Z = 26
  EXPECT_EQ(l[1 + 39], "       !! EEEE");
  // The greatest value falls one line short of the last through the two truncations.
  EXPECT_EQ(l[1 + 52], "       !! CCCC DDDD");
  EXPECT_EQ(l[1 + 53], "    100!!");
  EXPECT_EQ(npage, 54);

  // No element: the heading alone. Equal values: every element on one line.
  Console d;
  int pages = 1;
  aids::HISFAC(d.rs, {}, {}, 0, 1, pages, "J ", "PRINCIPAUX      ");
  EXPECT_EQ(d.lines().size(), 1u);
  const std::vector<int> same(16, 7);
  const std::vector<std::string> ids(16, "XX  ");
  d.rs.unites.LARGIM = 80;  // 14 identifiers a line
  aids::HISFAC(d.rs, same, ids, 16, 1, pages, "J ", "PRINCIPAUX      ");
  const auto m = d.lines();
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[2].substr(0, 9), "      7!!");
  EXPECT_EQ(m[3], "    +++!! XX   XX  ");
}

}  // namespace
