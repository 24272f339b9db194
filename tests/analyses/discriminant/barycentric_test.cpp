// The two-group barycentric rule: the threshold's two worked examples, its ties and edge
// cases, the duzeriram classes, and the coordinates, threshold, best count and assignments
// on the iris fixtures against numpy (fixtures/baryc2/reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analyses/discriminant/barycentric.h"

namespace {

using namespace discriminant;

// Sorted coordinates 1..n with the given groups: the threshold and the sorted values.
double cut(const std::vector<int>& groups, int nb1, int nb2) {
  // The coordinates are 0.1, 0.2, 0.3 and so on, already in order, so sorting moves nothing and
  // the threshold depends only on the sequence of groups.
  std::vector<double> W;
  for (size_t i = 0; i < groups.size(); ++i) W.push_back(0.1 * static_cast<double>(i + 1));
  // threshold reorders the groups along with the coordinates, so it is given a copy.
  std::vector<int> G = groups;
  return threshold(W, G, nb1, nb2);
}

TEST(BarycentricThreshold, WorkedExamples) {
  // 1 1 2 2: p = 2, q = 3, the middle of W(2) and W(3).
  EXPECT_DOUBLE_EQ(cut({1, 1, 2, 2}, 2, 2), (0.2 + 0.3) / 2);
  // 1 2 1 2 1 2: p = 5 and q = 2 are exchanged, the scan between them stops at W(3).
  EXPECT_DOUBLE_EQ(cut({1, 2, 1, 2, 1, 2}, 3, 3), 0.3);
}

TEST(BarycentricThreshold, SortIsStableAndMissingComeFirst) {
  // The two 0.2 have groups 2 then 1 and the two 0.5 have groups 1 then 2. Only a stable sort that
  // carries the groups along gives the order expected in G. The counts 2 and 3 include the missing
  // individual.
  std::vector<double> W = {0.5, MISSING, 0.2, 0.5, 0.2};
  std::vector<int> G = {1, 2, 2, 2, 1};
  threshold(W, G, 2, 3);
  EXPECT_EQ(W, (std::vector<double>{MISSING, 0.2, 0.2, 0.5, 0.5}));
  EXPECT_EQ(G, (std::vector<int>{2, 2, 1, 1, 2}));
}

// Group 2 is empty here. A coordinate equal to the threshold goes to group 1, one above it to
// group 2, and a missing one to neither, which is 0.
TEST(BarycentricThreshold, OneIndividualIsItsOwnThresholdAndGoesToGroupOne) {
  std::vector<double> W = {0.37};
  std::vector<int> G = {1};
  const double s = threshold(W, G, 1, 0);
  EXPECT_DOUBLE_EQ(s, 0.37);
  EXPECT_EQ(assigned_group(0.37, s), 1);
  EXPECT_EQ(assigned_group(0.38, s), 2);
  EXPECT_EQ(assigned_group(MISSING, s), 0);
}

// The expected values fit (s2 - s1) / (s1 + s2): a variable found only in group 2 is at 1, one
// found only in group 1 at -1. With both sums zero there is no ratio, hence MISSING, and likewise
// for an individual whose row is all zeros.
TEST(BarycentricCoordinates, VariablesAndMissingMarks) {
  EXPECT_DOUBLE_EQ(variable_coordinate(0, 3), 1.0);
  EXPECT_DOUBLE_EQ(variable_coordinate(3, 0), -1.0);
  EXPECT_DOUBLE_EQ(variable_coordinate(2, 2), 0.0);
  EXPECT_EQ(variable_coordinate(0, 0), MISSING);
  const std::vector<double> C = {1.0, MISSING, -1.0};
  double t = 0;
  // The missing variable counts in the total but not in the score.
  EXPECT_DOUBLE_EQ(individual_coordinate(std::vector<double>{1, 2, 1}, C, t), 0.0);
  EXPECT_DOUBLE_EQ(t, 4.0);
  EXPECT_EQ(individual_coordinate(std::vector<double>{0, 0, 0}, C, t), MISSING);
}

// The classes are K equal intervals of [-1, 1]: 0.0 with K = 30 is 15 intervals from the left end
// and so falls in class 16. The right end 1.0 belongs to the last class, not to a 31st. Values off
// the axis and missing ones give 0.
TEST(BarycentricDuzeriram, ClassesOnTheAxisOnly) {
  struct Case {
    double v;
    int K, want;
  } cases[] = {{-1.0, 30, 1},   {1.0, 30, 30},    {0.0, 30, 16}, {-0.95, 18, 1},
               {0.999, 18, 18}, {MISSING, 30, 0}, {-1.2, 30, 0}, {1.5, 120, 0}};
  for (const Case& c : cases) EXPECT_EQ(duzeriram_class(c.v, c.K), c.want) << c.v;
}

// Each line is an identifier of four characters followed by four fields of six, so the values
// start at characters 4, 10, 16 and 22, counted from 0.
std::vector<std::vector<double>> rows(const std::string& name) {
  std::ifstream in(std::filesystem::path(ZEVAN_TEST_DATA) / "analyses/fixtures/baryc2" / name);
  std::vector<std::vector<double>> out;
  for (std::string l; std::getline(in, l);) {
    std::vector<double> x;
    for (int k = 0; k < 4; ++k) x.push_back(std::stod(l.substr(4 + 6 * static_cast<size_t>(k), 6)));
    out.push_back(x);
  }
  return out;
}

// Order matters throughout: the first 25 rows are taken as group 1, the next 25 as group 2, and
// the other 50 are only placed and assigned. The reference lists follow the same order.
TEST(BarycentricReference, IrisAgreesWithNumpy) {
  auto x = rows("iris.dat");
  for (auto& r : rows("anon.dat")) x.push_back(r);
  ASSERT_EQ(x.size(), 100u);
  std::ifstream in(std::filesystem::path(ZEVAN_TEST_DATA) / "analyses/fixtures/baryc2/iris.ref");
  std::vector<double> refC, refF, refA;
  double refS = 0;
  int best = 0;
  for (std::string l; std::getline(in, l);) {
    std::istringstream ss(l);
    std::string key;
    ss >> key;
    // A key that names no list leaves the pointer null, and the reading loop below then stops at
    // once.
    std::vector<double>* to = key == "C"          ? &refC
                              : key == "F"        ? &refF
                              : key == "assigned" ? &refA
                                                  : nullptr;
    if (key == "seuil") ss >> refS;
    if (key == "best") ss >> best;
    for (double v; to && ss >> v;) to->push_back(v);
  }
  std::vector<double> C(4);
  for (size_t j = 0; j < 4; ++j) {
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < 50; ++i) (i < 25 ? s1 : s2) += x[i][j];
    C[j] = variable_coordinate(s1, s2);
    EXPECT_NEAR(C[j], refC[j], 1e-12);
  }
  std::vector<double> F(100);
  for (size_t i = 0; i < 100; ++i) {
    double t = 0;
    F[i] = individual_coordinate(x[i], C, t);
    EXPECT_NEAR(F[i], refF[i], 1e-12);
  }
  // threshold sorts what it is given, so W is a copy of the first 50 coordinates. F has to stay in
  // file order to be matched with the reference assignments by index.
  std::vector<double> W(F.begin(), F.begin() + 50);
  std::vector<int> G(50);
  for (size_t i = 0; i < 50; ++i) G[i] = i < 25 ? 1 : 2;
  const double s = threshold(W, G, 25, 25);
  EXPECT_NEAR(s, refS, 1e-12);
  int well = 0;
  for (size_t i = 0; i < 100; ++i) {
    const int a = assigned_group(F[i], s);
    EXPECT_EQ(a, static_cast<int>(refA[i])) << i;
    // Only the 50 rows of known group can count as well classified.
    if (i < 50 && a == (i < 25 ? 1 : 2)) ++well;
  }
  EXPECT_EQ(well, best);  // the best count over every cut
}

}  // namespace
