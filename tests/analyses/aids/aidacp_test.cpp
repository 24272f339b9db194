// AIDACP's scale exponents: the power of ten that shows the largest value of a column with
// four significant digits.
#include <gtest/gtest.h>

#include "analyses/aids/aidafc_internal.h"

TEST(AidacpScale, ExponentOfTheLargestValue) {
  struct Case {
    double x;
    int exponent;
  } cases[] = {
      {1e-10, 13},             // below every power tried: e = -9
      {0.0, 13},   {1e9, -5},  // no power up to 10^9 is above it: e = 9
      {5e12, -5},  {3.5, 3},   // 3.5 < 10^1
      {10.0, 2},               // 10 is not below 10^1
      {0.05, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(aidafc::scale_exponent(c.x), c.exponent) << c.x;
}
