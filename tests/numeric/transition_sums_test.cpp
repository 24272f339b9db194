// The sums of the transition formula against a plain loop over each row's values, bit for
// bit: every instruction-set path, 1 to 16 threads, numbers of axes around the register
// tiles, rows beyond a block, and values of 0 (skipped: a column coordinate of infinity or
// -0 then leaves the sum as it is) among the others.
#include "numeric/transition_sums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "../support/unit_support.h"
#include "numeric/lanes.h"
#include "runtime/threads.h"

namespace {

struct Draw {
  std::uint64_t s;
  double operator()() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  }
};

TEST(TransitionSums, SameBitsAsAPlainLoopOnEveryPathAndThreadCount) {
  struct Shape {
    std::size_t rows, cols, nf;
  } shapes[] = {{2, 0, 9},     {1, 1, 1},     {3, 5, 7},      {9, 17, 8}, {17, 40, 33},
                {70, 300, 45}, {21, 64, 400}, {100, 300, 150}};  // the last shared among threads
  for (const Shape& sh : shapes) {
    Draw draw{sh.rows * 1000 + sh.nf};
    const std::size_t stride = sh.cols + 3;
    std::vector<double> x(sh.rows * stride), G(sh.cols * sh.nf);
    for (double& v : x) v = draw() < 0.3 ? 0.0 : std::floor(draw() * 20.0);
    for (double& v : G) v = draw() - 0.5;
    // A column every row skips where it is 0: its infinite and -0 coordinates would change
    // the sums if a 0 was multiplied in.
    if (sh.cols > 0) {
      G[0] = std::numeric_limits<double>::infinity();
      if (sh.nf > 1) G[1] = -0.0;
      for (std::size_t r = 0; r < sh.rows; r += 2) x[r * stride] = 0.0;
    }
    std::vector<double> want(sh.rows * sh.nf, 0.0);
    for (std::size_t r = 0; r < sh.rows; ++r)
      for (std::size_t j = 0; j < sh.cols; ++j) {
        const double v = x[r * stride + j];
        if (v == 0.0) continue;
        for (std::size_t a = 0; a < sh.nf; ++a) want[r * sh.nf + a] += G[j * sh.nf + a] * v;
      }
    for (const int lanes : {2, 4, 8}) {
      ::lanes::UseLanes width(lanes);
      if (!width.ok()) continue;  // a width the machine does not have
      const numeric::TransitionSums sums(G.data(), sh.cols, sh.nf);
      for (const int threads : {1, 2, 3, 16}) {
        SCOPED_TRACE(testing::Message() << sh.rows << "x" << sh.cols << " nf " << sh.nf << " lanes "
                                        << lanes << " threads " << threads);
        const unit_test::ThreadCount count(threads);
        std::vector<double> F(sh.rows * sh.nf, 99.0);
        sums.run(x.data(), stride, sh.rows, F.data());
        EXPECT_EQ(0, std::memcmp(F.data(), want.data(), F.size() * sizeof(double)));
      }
    }
  }
}

}  // namespace
