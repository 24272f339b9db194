/*
 * Pins the random draw to exact values for a known seed, checks that a draw either restarts from
 * the seed or goes on from the state in X, and tests the power of ten chosen for printing.
 */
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

// The power brings the largest value to at most four digits before the point: 0.5 becomes 500 and
// 12345 becomes 1234.5.
TEST(NuedynTablePrint, ScalePower) {
  struct Case {
    double largest;
    int P;
  };
  for (const Case& c : {Case{0.5, 3}, Case{12345.0, -1}, Case{0.0, 0}, Case{1000.0, 0}})
    EXPECT_EQ(program::decimal_print_scale(c.largest), c.P) << c.largest;
}

}  // namespace
