#include "analyses/factorial/transition.h"

#include <algorithm>
#include <vector>

#include "library/lanes.h"
#include "runtime/threads.h"

namespace factorial {
namespace {

using namespace lanes;

// A row's non-zero values and their columns, in column order.
struct Terms {
  std::vector<std::size_t> col;
  std::vector<double> value;
  void take(const double* x, std::size_t cols) {
    col.clear();
    value.clear();
    for (std::size_t j = 0; j < cols; ++j)
      if (x[j] != 0.0) {
        col.push_back(j);
        value.push_back(x[j]);
      }
  }
};

// Tiles of axes: four registers wide, then one, then the axes left one at a time. Each
// column's part of a tile lies at tile + j * width, so that a row's pass over its terms reads
// the tile in storage order.
template <class F>
void for_each_tile(std::size_t nf, int lanes, F&& f) {
  const auto n = static_cast<std::size_t>(lanes);
  std::size_t a0 = 0;
  for (; a0 + 4 * n <= nf; a0 += 4 * n) f(a0, 4 * n);
  for (; a0 + n <= nf; a0 += n) f(a0, n);
  for (; a0 < nf; ++a0) f(a0, std::size_t{1});
}

// The sums of one row for the L n axes of a tile from a0, held in registers over its terms.
template <class V, int L>
[[gnu::always_inline]] inline void tile(const Terms& t, const double* g, double* F) {
  constexpr int n = lanes_of<V>;
  constexpr std::size_t width = static_cast<std::size_t>(L) * n;
  V acc[L];
  for (int i = 0; i < L; ++i) acc[i] = V{};
  const std::size_t count = t.col.size();
  for (std::size_t k = 0; k < count; ++k) {
    const double* gk = g + t.col[k] * width;
    const double v = t.value[k];
    for (int i = 0; i < L; ++i) acc[i] = acc[i] + load<V>(gk + n * i) * v;
  }
  for (int i = 0; i < L; ++i) store<V>(F + n * i, acc[i]);
}

// A block of rows: each tile passes over every row of the block, so that it stays in cache
// for them.
template <class V>
[[gnu::always_inline]] inline void block(const std::vector<Terms>& terms, const double* tiles,
                                         std::size_t cols, std::size_t nf, double* F) {
  const double* g = tiles;
  for_each_tile(nf, lanes_of<V>, [&](std::size_t a0, std::size_t width) {
    for (std::size_t r = 0; r < terms.size(); ++r) {
      double* f = F + r * nf + a0;
      if (width == 1) {
        const Terms& t = terms[r];
        double s = 0.0;
        for (std::size_t k = 0; k < t.col.size(); ++k) s += g[t.col[k]] * t.value[k];
        *f = s;
      } else if (width == static_cast<std::size_t>(lanes_of<V>)) {
        tile<V, 1>(terms[r], g, f);
      } else {
        tile<V, 4>(terms[r], g, f);
      }
    }
    g += cols * width;
  });
}

__attribute__((target("avx512f"))) void block_8(const std::vector<Terms>& terms,
                                                const double* tiles, std::size_t cols,
                                                std::size_t nf, double* F) {
  block<Lanes8>(terms, tiles, cols, nf, F);
}

__attribute__((target("avx2"))) void block_4(const std::vector<Terms>& terms,
                                             const double* tiles, std::size_t cols,
                                             std::size_t nf, double* F) {
  block<Lanes4>(terms, tiles, cols, nf, F);
}

void block_2(const std::vector<Terms>& terms, const double* tiles, std::size_t cols,
             std::size_t nf, double* F) {
  block<Lanes2>(terms, tiles, cols, nf, F);
}

constexpr std::size_t kBlockRows = 8;   // rows that share a pass over the tiles
constexpr double kThreadsFrom = 4.0e6;  // products from which threads share the rows

}  // namespace

TransitionSums::TransitionSums(const double* G, std::size_t cols, std::size_t nf, int lanes)
    : cols_(cols), nf_(nf), lanes_(lanes == 0 ? machine_lanes() : lanes), tiles_(cols * nf) {
  double* to = tiles_.data();
  for_each_tile(nf, lanes_, [&](std::size_t a0, std::size_t width) {
    for (std::size_t j = 0; j < cols; ++j, to += width)
      std::copy(G + j * nf + a0, G + j * nf + a0 + width, to);
  });
}

void TransitionSums::run(const double* x, std::size_t stride, std::size_t rows,
                         double* F) const {
  if (rows == 0 || nf_ == 0) return;
  auto* kernel = lanes_ == 8 ? block_8 : lanes_ == 4 ? block_4 : block_2;
  const std::size_t blocks = (rows + kBlockRows - 1) / kBlockRows;
  auto task = [&](int b) {
    const std::size_t r0 = static_cast<std::size_t>(b) * kBlockRows;
    const std::size_t r1 = std::min(rows, r0 + kBlockRows);
    std::vector<Terms> terms(r1 - r0);
    for (std::size_t r = r0; r < r1; ++r) terms[r - r0].take(x + r * stride, cols_);
    kernel(terms, tiles_.data(), cols_, nf_, F + r0 * nf_);
  };
  const double work =
      static_cast<double>(rows) * static_cast<double>(cols_) * static_cast<double>(nf_);
  if (blocks > 1 && work >= kThreadsFrom) {
    rt::for_each_block(static_cast<int>(blocks), task);
  } else {
    for (std::size_t b = 0; b < blocks; ++b) task(static_cast<int>(b));
  }
}

}  // namespace factorial
