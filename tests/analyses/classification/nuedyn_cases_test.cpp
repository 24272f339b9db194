#include <gtest/gtest.h>

#include <vector>

#include "analyses/classification/nuedyn.h"
#include "program/frame.h"

namespace {

TEST(Aleato, FifteenStepsPerValueFromTheSeed) {
  long long X = 0;
  std::vector<int> v;
  classification::ALEATO(0, v, 1, 10, 23, X);
  EXPECT_EQ(X, 2708);
  EXPECT_EQ(v[0], 9);
  // The next draw of the run goes on from the state; a first draw starts again.
  const long long after_first = X;
  classification::ALEATO(1, v, 3, 10, 23, X);
  EXPECT_NE(X, after_first);
  classification::ALEATO(0, v, 1, 10, 23, X);
  EXPECT_EQ(X, 2708);
  for (int n : {1, 2, 7, 150}) {
    classification::ALEATO(0, v, 40, n, 101, X);
    for (int e : v) {
      EXPECT_GE(e, 1);
      EXPECT_LE(e, n);
    }
  }
}

// The classic generator is kept where its draws are distinct and can reach every row;
// past that, the draws of a step reach every row and differ from one draw to the next.
TEST(Aleato, PastItsPeriodTheDrawsReachEveryRowAndDiffer) {
  struct Case {
    int N;
    long long values;
    bool classic;
  } cases[] = {{8190, 90, true}, {150, 6, true}, {8191, 10, false}, {150, 91, false},
               {1000000, 15, false}};
  for (const Case& c : cases)
    EXPECT_EQ(classification::classic_draws(c.N, c.values), c.classic) << c.N << " " << c.values;

  // Three draws of 91 kernels of one element on a million rows: three different kernels,
  // rows beyond 8190 drawn.
  long long X = 0;
  std::vector<int> first, v;
  int beyond = 0;
  for (int d = 0; d < 3; ++d) {
    classification::ALEATO(d, v, 91, 1000000, 23, X, false);
    if (d == 0) first = v;
    else EXPECT_NE(v, first);
    for (int e : v) {
      EXPECT_GE(e, 1);
      EXPECT_LE(e, 1000000);
      beyond += e > 8190;
    }
  }
  EXPECT_GT(beyond, 200);
  // Every row of a small set is as likely: 60,000 draws over 6 rows, 10,000 each within 4%.
  std::vector<int> count(7, 0);
  classification::ALEATO(0, v, 60000, 6, 7, X, false);
  for (int e : v) ++count[static_cast<size_t>(e)];
  for (int e = 1; e <= 6; ++e) EXPECT_NEAR(count[static_cast<size_t>(e)], 10000, 400) << e;
  // The seed decides the draws: the same seed the same values, another seed others.
  std::vector<int> a, b, c;
  classification::ALEATO(0, a, 20, 1000000, 5, X, false);
  classification::ALEATO(0, b, 20, 1000000, 5, X, false);
  classification::ALEATO(0, c, 20, 1000000, 6, X, false);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(NuedynTablePrint, ScalePower) {
  struct Case {
    double largest;
    int P;
  };
  for (const Case& c : {Case{0.5, 3}, Case{12345.0, -1}, Case{0.0, 0}, Case{1000.0, 0}})
    EXPECT_EQ(program::decimal_print_scale(c.largest), c.P) << c.largest;
}

}  // namespace
