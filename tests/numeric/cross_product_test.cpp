#include "numeric/cross_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../support/unit_support.h"
#include "numeric/lanes.h"
#include "runtime/threads.h"

namespace {

using unit_test::ThreadCount;

// Values with about one in `every` non-zero; signed when asked (a centred table).
std::vector<double> values(size_t count, int every, bool signed_values, std::uint64_t seed) {
  std::vector<double> v(count);
  for (double& x : v) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::uint64_t r = seed >> 20;
    x = r % static_cast<unsigned>(every) != 0 ? 0.0 : static_cast<double>(r % 1000003) / 997.0;
    if (signed_values && (r & 0x100000) != 0) x = -x;
  }
  return v;
}

// The plain fold, a row at a time: each element s takes its terms in row order, each as
// s = fma(w(r,k), x(r,j), s), rounded once.
void reference(std::vector<double>& S, size_t n, const numeric::RowBatch& b) {
  for (size_t r = 0; r < b.rows; ++r) {
    const double* x = b.x + r * b.stride;
    for (size_t k = 0; k < n; ++k) {
      const double w =
          b.weight == numeric::RowWeight::DivideByFactor ? x[k] / b.factor[r] : b.factor[r] * x[k];
      if (w == 0.0) continue;
      for (size_t j = k; j < n; ++j) S[k * n + j] = std::fma(w, x[j], S[k * n + j]);
    }
  }
}

// The register widths of the machine's kernels: each must give the bits of the plain fold.
std::vector<int> machine_widths() {
  std::vector<int> widths;
  for (const int l : {2, 4, 8})
    if (::lanes::lanes_available(l)) widths.push_back(l);
  return widths;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Orders around the tiles and blocks of each kernel (tiles of 32, 8 or 6 rows by 6 or 4
// columns, blocks of 64 to 256 rows and columns), dense and sparse tables, both weightings,
// several batches folded one after the other (the last one short), with 1, 2, 3 and 16
// threads and each instruction set's kernel: every element has the bits of the plain fold,
// and the upper triangle is untouched. Also dense batches followed by sparse ones into the
// same matrix, and rows of factor 0 (their weights 0 or -0) among dense ones.
TEST(CrossProduct, SameBitsAsARowAtATimeWhateverTheThreads) {
  struct Case {
    size_t n, stride, rows;
    int every;
    numeric::RowWeight weight;
    size_t blank = 0;        // when not 0, every other run of this many columns is 0
    size_t sparse_from = 0;  // when not 0, the rows from this one on hold few values
    size_t zero_every = 0;   // when not 0, one row in this many has the factor 0
  };
  const Case cases[] = {
      {1, 1, 5, 1, numeric::RowWeight::DivideByFactor},
      {2, 2, 40, 1, numeric::RowWeight::MultiplyByFactor},
      {3, 5, 7, 1, numeric::RowWeight::DivideByFactor},
      {5, 5, 40, 1, numeric::RowWeight::MultiplyByFactor},
      {7, 9, 33, 1, numeric::RowWeight::DivideByFactor},
      {31, 31, 50, 1, numeric::RowWeight::DivideByFactor},
      {33, 33, 50, 1, numeric::RowWeight::MultiplyByFactor},
      {25, 25, 50, 2, numeric::RowWeight::DivideByFactor},
      {263, 263, 70, 1, numeric::RowWeight::MultiplyByFactor},
      {37, 37, 70, 3, numeric::RowWeight::MultiplyByFactor},
      {300, 301, 100, 1, numeric::RowWeight::DivideByFactor},
      {531, 531, 90, 20, numeric::RowWeight::DivideByFactor},
      {531, 540, 90, 1, numeric::RowWeight::MultiplyByFactor},
      {300, 300, 64, 13, numeric::RowWeight::MultiplyByFactor},
      {400, 410, 120, 150, numeric::RowWeight::DivideByFactor},
      // Whole tiles of columns without a row that weighs, among dense ones.
      {300, 300, 45, 1, numeric::RowWeight::DivideByFactor, 12},
      {263, 270, 40, 2, numeric::RowWeight::MultiplyByFactor, 5},
      {300, 300, 200, 1, numeric::RowWeight::DivideByFactor, 0, 80},
      {65, 65, 100, 1, numeric::RowWeight::MultiplyByFactor, 0, 0, 3},
      {300, 300, 100, 1, numeric::RowWeight::MultiplyByFactor, 0, 50, 4},
  };
  for (const Case& c : cases) {
    const bool centred = c.weight == numeric::RowWeight::MultiplyByFactor;
    std::vector<double> x = values(c.rows * c.stride, c.every, centred, c.n);
    if (c.blank > 0)
      for (size_t r = 0; r < c.rows; ++r)
        for (size_t j = 0; j < c.n; ++j)
          if (j / c.blank % 2 == 1) x[r * c.stride + j] = 0.0;
    if (c.sparse_from > 0)
      for (size_t r = c.sparse_from; r < c.rows; ++r)
        for (size_t j = 0; j < c.n; ++j)
          if ((j + 3 * r) % 23 != 0) x[r * c.stride + j] = 0.0;
    std::vector<double> factor(c.rows);
    for (size_t r = 0; r < c.rows; ++r) {
      factor[r] = 0.25 + static_cast<double>(r % 7) / 3.0;
      if (!centred)
        for (size_t j = 0; j < c.n; ++j) factor[r] += x[r * c.stride + j];
      if (c.zero_every > 0 && r % c.zero_every == 1) factor[r] = 0.0;
    }
    // The upper triangle holds a mark the fold must leave.
    std::vector<double> want(c.n * c.n, 0.0);
    for (size_t k = 0; k < c.n; ++k)
      for (size_t j = 0; j < k; ++j) want[k * c.n + j] = -1.0;
    const std::vector<double> start = want;
    const size_t batch = 32;
    auto fold_all = [&](std::vector<double>& S, int lanes) {
      for (size_t r0 = 0; r0 < c.rows; r0 += batch) {
        numeric::RowBatch b;
        b.x = x.data() + r0 * c.stride;
        b.stride = c.stride;
        b.factor = factor.data() + r0;
        b.rows = std::min(batch, c.rows - r0);
        b.weight = c.weight;
        if (lanes == 0) {
          reference(S, c.n, b);
        } else {
          ::lanes::UseLanes width(lanes);
          ASSERT_TRUE(width.ok());
          numeric::fold_rows(S.data(), c.n, b);
        }
      }
    };
    fold_all(want, 0);
    for (int threads : {1, 2, 3, 16})
      for (int lanes : machine_widths()) {
        ThreadCount tc(threads);
        std::vector<double> got = start;
        fold_all(got, lanes);
        EXPECT_TRUE(same_bits(got, want))
            << "order " << c.n << ", " << threads << " threads, " << lanes << " lanes";
      }
  }
}

// Batches large enough to be shared among threads: dense, sparse, very sparse.
TEST(CrossProduct, LargeBatchSameBitsWhateverTheThreads) {
  struct Case {
    size_t n, rows;
    int every;
  };
  for (const Case& c : {Case{700, 200, 2}, Case{1500, 100, 10}, Case{2000, 1000, 101}}) {
    const std::vector<double> x = values(c.rows * c.n, c.every, false, 99);
    std::vector<double> total(c.rows, 1.0);
    numeric::RowBatch b;
    b.x = x.data();
    b.stride = c.n;
    b.factor = total.data();
    b.rows = c.rows;
    std::vector<double> want(c.n * c.n, 0.0);
    reference(want, c.n, b);
    for (int threads : {1, 2, 3, 16})
      for (int lanes : machine_widths()) {
        ThreadCount tc(threads);
        std::vector<double> got(c.n * c.n, 0.0);
        ::lanes::UseLanes width(lanes);
        ASSERT_TRUE(width.ok());
        numeric::fold_rows(got.data(), c.n, b);
        EXPECT_TRUE(same_bits(got, want))
            << "order " << c.n << ", " << threads << " threads, " << lanes << " lanes";
      }
  }
}

}  // namespace
