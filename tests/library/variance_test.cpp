// The one test of a column without variance, and the spread it rests on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/variance.h"

namespace {

library::Spread of(const std::vector<double>& x) {
  return library::spread(static_cast<int>(x.size()), [&](int i) { return x[static_cast<size_t>(i)]; });
}

TEST(Variance, ConstantColumnsHaveNoVarianceWhateverTheirValue) {
  for (double value : {0.0, 0.1, 0.7, -3.25, 123456.7, 1e-300, 1e300, -1.7e308}) {
    const library::Spread s = of(std::vector<double>(30, value));
    EXPECT_TRUE(s.zero) << value;
    EXPECT_EQ(s.sd, 0.0) << value;
    EXPECT_EQ(s.variance, 0.0) << value;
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
      {{-6e299, 6e299}, 0.0, 6e299},                  // squares beyond the largest double
      {{1e6, 1e6 + 0.001}, 1e6 + 0.0005, 0.0005},  // a small spread on a large value
  };
  for (const Case& c : cases) {
    const library::Spread s = of(c.x);
    EXPECT_FALSE(s.zero) << c.x[0];
    EXPECT_NEAR(s.mean, c.mean, 1e-12 * std::fabs(c.sd + c.mean)) << c.x[0];
    EXPECT_NEAR(s.sd, c.sd, 1e-6 * c.sd) << c.x[0];
  }
}

TEST(Variance, WeightsAndTheResidueTest) {
  const std::vector<double> x = {0.0, 10.0}, w = {3.0, 1.0};
  const library::Spread s = library::spread(2, [&](int i) { return x[static_cast<size_t>(i)]; },
                                            [&](int i) { return w[static_cast<size_t>(i)]; });
  EXPECT_DOUBLE_EQ(s.mean, 2.5);
  EXPECT_DOUBLE_EQ(s.variance, 18.75);
  // Residues of the sum-of-squares formula on constant columns, of either sign.
  EXPECT_TRUE(library::zero_variance(-1.85e-18, 0.01));
  EXPECT_TRUE(library::zero_variance(0.0, 0.0));
  EXPECT_TRUE(library::zero_variance(NAN, 1.0));
  EXPECT_FALSE(library::zero_variance(1e-6, 1.0));
  EXPECT_TRUE(of({}).zero);
}

}  // namespace
