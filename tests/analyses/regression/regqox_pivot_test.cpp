// The sweep pivot of the regression engine on a small correlation matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analyses/regression/pivot.h"

namespace {

// Correlation matrix of x1, x2 and y (y last), by columns.
const std::vector<double> R = {1.0, 0.5, 0.6,  //
                               0.5, 1.0, 0.3,  //
                               0.6, 0.3, 1.0};

TEST(RegressionSweep, TwiceGivesTheMatrixBack) {
  std::vector<double> a = R, b(9);
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(regression::sweep(3, a, k, b));
    ASSERT_TRUE(regression::sweep(3, a, k, b));
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(a[i], R[i], 1e-14) << "k " << k;
  }
}

TEST(RegressionSweep, BothVariablesGiveTheOrdinaryFit) {
  std::vector<double> a = R, b(9);
  ASSERT_TRUE(regression::sweep(3, a, 1, b));
  ASSERT_TRUE(regression::sweep(3, a, 2, b));
  // Normal equations: b1 + 0.5 b2 = 0.6, 0.5 b1 + b2 = 0.3.
  const double b1 = 0.6, b2 = 0.0, r2 = 0.6 * b1 + 0.3 * b2;
  EXPECT_NEAR(a[0 + 2 * 3], b1, 1e-14);   // C(1,NJ): normalised coefficient
  EXPECT_NEAR(a[2 + 0 * 3], -b1, 1e-14);  // C(NJ,1) = -b1
  EXPECT_NEAR(a[1 + 2 * 3], b2, 1e-14);
  EXPECT_NEAR(a[8], 1.0 - r2, 1e-14);    // C(NJ,NJ) = 1 - R2
  EXPECT_NEAR(a[0], 1.0 / 0.75, 1e-14);  // diagonal of the inverse
}

TEST(RegressionSweep, NullPivotBound) {
  // 1.0E-6 is still a pivot; just below it the matrix is left as it was.
  std::vector<double> a = R, b(9);
  a[0] = 1.0E-6;
  EXPECT_TRUE(regression::sweep(3, a, 1, b));
  a = R;
  a[0] = 0.99999E-6;
  const std::vector<double> before = a;
  EXPECT_FALSE(regression::sweep(3, a, 1, b));
  EXPECT_EQ(a, before);
}

}  // namespace
