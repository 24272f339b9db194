// Values a listing prints at a power of ten, for tables held at a power of two.
#include <gtest/gtest.h>

#include <cmath>

#include "program/frame.h"

namespace {

// A value v 2^-p2 printed at 10^n, where 10^n or v 2^-p2 is not a real: subnormal counts
// (10^324), the squares of subnormal distances (10^647) and of distances near 1e+200
// (10^-400) come out at their digits, as an ordinary value does.
TEST(PrintScale, FarPowersOfTenGiveTheDigits) {
  EXPECT_EQ(program::at_print_scale(592.0, 0, 0), 592.0);
  EXPECT_EQ(program::at_print_scale(0.59, 0, 3), 0.59 * 1000.0);
  const double tiny = 4.9406564584124654e-324;
  struct Case {
    double v;
    int p2, n;
    double want;
  };
  // The wanted values are the exact products, in decimal.
  for (const Case& c :
       {Case{220 * tiny, 0, 324, 1086.944420850742}, Case{0.5, 2144, 647, 19.52806899204224},
        Case{900.0, -1326, -400, 131.8307612444662}}) {
    const double got = program::at_print_scale(c.v, c.p2, c.n);
    EXPECT_NEAR(got, c.want, 1e-12 * c.want) << c.n;
  }
  EXPECT_EQ(program::at_print_scale(0.0, 2144, 647), 0.0);
}

}  // namespace
