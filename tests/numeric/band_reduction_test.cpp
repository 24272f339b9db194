#include "numeric/band_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "fixtures/band_reduction_matrix.h"
#include "../support/unit_support.h"
#include "runtime/threads.h"

namespace {

std::size_t idx(int i) { return static_cast<std::size_t>(i); }

using band_matrix::matrix;
using unit_test::lanes_here;

struct Digest {
  std::uint64_t h = 1469598103934665603ULL;
  void add(const double* p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t bits;
      std::memcpy(&bits, p + i, sizeof bits);
      h = (h ^ bits) * 1099511628211ULL;
    }
  }
};

// Reduces the matrix and carries three panels of vectors back (full, of one register, and
// of an odd width): a digest of the matrix left, the diagonals and the vectors.
std::uint64_t reduce_and_carry(int n, int every, std::uint64_t seed) {
  const std::size_t lda = idx(n) + 3;
  std::vector<double> a = matrix(n, lda, every, seed);
  std::vector<double> d(idx(n)), e(idx(n));
  band::Record rec;
  band::reduce(a.data(), lda, n, d.data(), e.data(), rec);
  Digest dg;
  dg.add(a.data(), a.size());
  dg.add(d.data(), idx(n));
  dg.add(e.data(), idx(n) - 1);
  std::vector<std::vector<double>> z;
  std::vector<band::Panel> panels;
  std::uint64_t s = seed;
  for (const int w : {32, 8, 5}) {
    z.emplace_back(idx(n) * idx(w));
    for (double& x : z.back()) x = band_matrix::uniform(band_matrix::next(s));
  }
  int i = 0;
  for (const int w : {32, 8, 5}) panels.push_back({z[idx(i++)].data(), w});
  band::carry_back(a.data(), lda, rec, panels);
  for (const auto& v : z) dg.add(v.data(), v.size());
  return dg.h;
}

}  // namespace

// The reduction and the vectors carried back take the same bits with every width of
// register and any number of threads, on orders that are not multiples of a panel, a block
// or a register, dense and mostly zero. The digests are those of the kernels with fused
// multiply-adds, whose results were checked against numpy and scipy
// (fixtures/band_reduction_check.py and .txt): a faster kernel must leave them as they are.
struct BitsCase {
  int n, every;
  std::uint64_t seed, digest;
};

class BandReductionBits : public ::testing::TestWithParam<std::tuple<BitsCase, int>> {};

TEST_P(BandReductionBits, SameBitsEveryPathAndThreadCount) {
  const BitsCase& c = std::get<0>(GetParam());
  const int l = std::get<1>(GetParam());
  const std::vector<int> lanes = lanes_here();
  if (std::find(lanes.begin(), lanes.end(), l) == lanes.end())
    GTEST_SKIP() << "the machine has no registers of " << l << " doubles";
  // Each width on one thread and on three; the widest on two and sixteen as well.
  for (const int threads : {1, 3, 2, 16}) {
    if (threads == 2 && l != lanes.back()) break;
    SCOPED_TRACE("order " + std::to_string(c.n) + " lanes " + std::to_string(l) + " threads " +
                 std::to_string(threads));
    lanes::UseLanes width(l);
    ASSERT_TRUE(width.ok());
    const unit_test::ThreadCount count(threads);
    EXPECT_EQ(reduce_and_carry(c.n, c.every, c.seed), c.digest);
  }
}

// Reductions run from within the blocks of a parallel call, whose blocks the threads then
// take one after another on the calling thread: each ends, with the digest of a reduction on
// its own.
TEST(BandReduction, ReducesFromWithinParallelBlocks) {
  std::uint64_t got[3] = {};
  {
    const unit_test::ThreadCount count(4);
    rt::for_each_block(3, [&](int b) { got[b] = reduce_and_carry(500, 1, 11); });
  }
  for (const std::uint64_t g : got) EXPECT_EQ(g, 0xadb2d84be4989f71ULL);
}

// Threads that the machine does not give (a limit of the address space): the reduction runs
// on those there are, down to the calling thread alone, leader and helpers of every panel
// and the chase of the bulges alike, to the same bits.
TEST(BandReduction, SameBitsOnTheThreadsTheMachineGives) {
  for (const int allowed : {0, 1, 3}) {
    SCOPED_TRACE("threads started " + std::to_string(allowed));
    const unit_test::ThreadCount count(8);
    const rt::ThreadStartsRefused refused(allowed);
    EXPECT_EQ(reduce_and_carry(500, 1, 11), 0xadb2d84be4989f71ULL);
  }
}

// One test a matrix and width, each well within the time a test is given in the sanitizers'
// build.
INSTANTIATE_TEST_SUITE_P(
    Orders, BandReductionBits,
    ::testing::Combine(
        ::testing::Values(BitsCase{500, 1, 11, 0xadb2d84be4989f71ULL},
                          BitsCase{501, 20, 12, 0x0e371bf4e931f946ULL},
                          BitsCase{777, 1, 13, 0x640a929af64f7f57ULL},
                          // The next panel factored ahead has two rows; rows left over after
                          // whole groups.
                          BitsCase{514, 1, 14, 0x403d9751d435cd45ULL},
                          // Sweeps longer than the ring of progress counters the threads
                          // chasing bulges share.
                          BitsCase{1041, 1, 15, 0xd8b590a85dcb9187ULL}),
        ::testing::Values(2, 4, 8)),
    [](const ::testing::TestParamInfo<std::tuple<BitsCase, int>>& info) {
      return "order" + std::to_string(std::get<0>(info.param).n) + "_lanes" +
             std::to_string(std::get<1>(info.param));
    });

// A vector carries back to the same bits whether its panel fills whole registers (the
// kernels of each width) or not (the loop over the panel's width): here eight vectors
// carried together and one at a time. Zeros of either sign included, through a matrix
// mostly zero, whose reflectors hold -0 as well: a sum that takes only zeros keeps the sign
// the rules of rounding give it, on every path.
TEST(BandReduction, VectorsTakeTheSameBitsInAnyPanel) {
  const int n = 501;
  const std::size_t lda = idx(n) + 3;
  std::vector<double> a = matrix(n, lda, 20, 12);
  std::vector<double> d(idx(n)), e(idx(n));
  band::Record rec;
  band::reduce(a.data(), lda, n, d.data(), e.data(), rec);
  constexpr int w = 8;
  std::vector<double> together(idx(n) * w);
  std::uint64_t s = 99;
  for (int r = 0; r < n; ++r)
    for (int j = 0; j < w; ++j) {
      const double x = band_matrix::uniform(band_matrix::next(s));
      together[idx(r) * w + idx(j)] = j == 0   ? -0.0
                                      : j == 1 ? 0.0
                                      : j == 2 ? (x < 0 ? -0.0 : x)
                                               : x;
    }
  for (const int l : lanes_here()) {
    SCOPED_TRACE("lanes " + std::to_string(l));
    lanes::UseLanes width(l);
    ASSERT_TRUE(width.ok());
    std::vector<double> z = together;
    band::Panel whole{z.data(), w};
    band::carry_back(a.data(), lda, rec, std::span<const band::Panel>(&whole, 1));
    for (int j = 0; j < w; ++j) {
      std::vector<double> alone(idx(n));
      for (int r = 0; r < n; ++r) alone[idx(r)] = together[idx(r) * w + idx(j)];
      band::Panel one{alone.data(), 1};
      band::carry_back(a.data(), lda, rec, std::span<const band::Panel>(&one, 1));
      int differ = 0;
      for (int r = 0; r < n; ++r)
        differ += std::memcmp(&alone[idx(r)], &z[idx(r) * w + idx(j)], sizeof(double)) != 0;
      EXPECT_EQ(differ, 0) << "vector " << j;
    }
  }
}
