// The one test of a column without variance, and the spread it rests on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numeric/variance.h"

namespace {

numeric::Spread of(const std::vector<double>& x) {
  return numeric::spread(static_cast<int>(x.size()),
                         [&](int i) { return x[static_cast<size_t>(i)]; });
}

TEST(Variance, ConstantColumnsHaveNoVarianceWhateverTheirValue) {
  for (double value : {0.0, 0.1, 0.7, -3.25, 123456.7, 1e-300, 1e300, -1.7e308}) {
    const numeric::Spread s = of(std::vector<double>(30, value));
    EXPECT_TRUE(s.zero) << value;
    EXPECT_EQ(s.sd, 0.0) << value;
    EXPECT_EQ(s.mean, value) << value;
  }
}

TEST(Variance, SpreadIsFoundAtAnyScale) {
  struct Case {
    std::vector<double> x;
    double mean, sd;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3, 4}, 2.5, std::sqrt(1.25)},
      {{1e-300, 3e-300}, 2e-300, 1e-300},
      {{-6e299, 6e299}, 0.0, 6e299},               // squares beyond the largest double
      {{1e6, 1e6 + 0.001}, 1e6 + 0.0005, 0.0005},  // a small spread on a large value
  };
  for (const Case& c : cases) {
    const numeric::Spread s = of(c.x);
    EXPECT_FALSE(s.zero) << c.x[0];
    EXPECT_NEAR(s.mean, c.mean, 1e-12 * std::fabs(c.sd + c.mean)) << c.x[0];
    EXPECT_NEAR(s.sd, c.sd, 1e-6 * c.sd) << c.x[0];
  }
}

TEST(Variance, WeightsAndTheResidueTest) {
  const std::vector<double> x = {0.0, 10.0}, w = {3.0, 1.0};
  const numeric::Spread s = numeric::spread(
      2, [&](int i) { return x[static_cast<size_t>(i)]; },
      [&](int i) { return w[static_cast<size_t>(i)]; });
  EXPECT_DOUBLE_EQ(s.mean, 2.5);
  EXPECT_DOUBLE_EQ(s.sd, std::sqrt(18.75));
  EXPECT_TRUE(of({}).zero);
}

// Only values a few units in the last place apart are constant; values thousands of units
// apart vary, however large the offset they share.
TEST(Variance, RoundingAloneIsConstant) {
  std::vector<double> offset, plain, ulps;
  for (int k = 1; k <= 9; ++k) {
    offset.push_back(100000000.0 + k * 0.0001);
    plain.push_back(k * 0.0001);
  }
  const numeric::Spread a = of(offset), b = of(plain);
  EXPECT_FALSE(a.zero);
  EXPECT_NEAR(a.sd / b.sd, 1.0, 1e-4);
  double v = 0.7;
  for (int k = 0; k < 30; ++k) {
    ulps.push_back(v);
    if (k % 10 == 9) v = std::nextafter(v, 1.0);
  }
  EXPECT_TRUE(of(ulps).zero);
  EXPECT_TRUE(of({0.1 + 0.2, 0.3, 0.3}).zero);
  EXPECT_TRUE(of({1e200 * (0.1 + 0.2), 1e200 * 0.3}).zero);
  EXPECT_FALSE(of({1.0, 1.0 + 1e-12}).zero);
  EXPECT_TRUE(numeric::rounding_only(NAN, 1.0));
}

}  // namespace

namespace {

// The power of two a table of far units is worked at: none while its largest value is
// ordinary, else the one that brings it near 1, even when square roots must scale exactly.
TEST(Variance, FarPowerOfTwoBringsTheLargestNearOne) {
  EXPECT_EQ(numeric::far_power_of_two(19.0, 64, true), 0);
  EXPECT_EQ(numeric::far_power_of_two(0.0, 64, true), 0);
  EXPECT_EQ(numeric::far_power_of_two(std::ldexp(1.0, -64), 64, true), 0);  // 2^-64 = 0.5 x 2^-63
  for (double v : {19e-200, 19e200, 19 * 4.9406564584124654e-324, 1.7e308}) {
    const int p = numeric::far_power_of_two(v, 64, true);
    EXPECT_EQ(p % 2, 0) << v;
    EXPECT_GE(std::ldexp(v, p), 0.25) << v;
    EXPECT_LT(std::ldexp(v, p), 1.0) << v;
    const int q = numeric::far_power_of_two(v, 500, false);
    if (q != 0) {
      EXPECT_GE(std::ldexp(v, q), 0.5) << v;
      EXPECT_LT(std::ldexp(v, q), 1.0) << v;
    }
  }
  EXPECT_EQ(numeric::far_power_of_two(19e-200, 960, false), 0);
}

}  // namespace
