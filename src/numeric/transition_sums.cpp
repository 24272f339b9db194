#include "numeric/transition_sums.h"

#include <algorithm>
#include <vector>

#include "numeric/lanes.h"
#include "runtime/threads.h"

namespace numeric {
namespace {

using namespace lanes;

// A row's non-zero values and their columns, in column order: the first count of each.
struct Terms {
  std::vector<std::size_t> col;
  std::vector<double> value;
  std::size_t count = 0;
  void take(const double* x, std::size_t cols) {
    col.resize(cols);
    value.resize(cols);
    std::size_t m = 0;
    for (std::size_t j = 0; j < cols; ++j) {
      col[m] = j;
      value[m] = x[j];
      m += x[j] != 0.0 ? 1 : 0;
    }
    count = m;
  }
};

// Tiles of axes: eight registers wide (eight sums side by side keep the adder busy), then
// four, then one, then the axes left (fewer than a register holds) in one register whose other
// lanes are 0. Each column's part of a tile lies at tile + j * width, so that a row's pass
// over its terms reads the tile in storage order.
// f(a0, width, axes) is called for each tile: axes of its width lanes are axes a0, a0 + 1 ...
template <class F>
[[gnu::always_inline]] inline void for_each_tile(std::size_t nf, int lanes, F&& f) {
  const auto n = static_cast<std::size_t>(lanes);
  std::size_t a0 = 0;
  for (; a0 + 8 * n <= nf; a0 += 8 * n) f(a0, 8 * n, 8 * n);
  for (; a0 + 4 * n <= nf; a0 += 4 * n) f(a0, 4 * n, 4 * n);
  for (; a0 + n <= nf; a0 += n) f(a0, n, n);
  if (a0 < nf) f(a0, n, nf - a0);
}

// Columns of a tile that the rows of a block take together: their part of the tile stays in
// the first-level cache for all the rows.
constexpr std::size_t kChunkColumns = 64;

// A row's terms k0 .. k1 added to the sums of the L n axes of a tile (at F), held in
// registers; the sums start at 0 for the row's first columns, else from F.
template <class V, int L>
[[gnu::always_inline]] inline void tile(const std::size_t* col, const double* value, std::size_t k0,
                                        std::size_t k1, const double* g, double* F, bool first) {
  constexpr int n = lanes_of<V>;
  constexpr std::size_t width = static_cast<std::size_t>(L) * n;
  V acc[L];
  for (int i = 0; i < L; ++i) acc[i] = first ? V{} : load<V>(F + n * i);
  for (std::size_t k = k0; k < k1; ++k) {
    const double* gk = g + col[k] * width;
    const double v = value[k];
    for (int i = 0; i < L; ++i) acc[i] = acc[i] + load<V>(gk + n * i) * v;
  }
  for (int i = 0; i < L; ++i) store<V>(F + n * i, acc[i]);
}

// A block of rows: each tile of axes goes over the columns a chunk at a time, and each chunk
// passes over every row of the block. A row's sums take its terms in column order all the
// same, carried from one chunk to the next in F.
template <class V>
[[gnu::always_inline]] inline void block(const std::vector<Terms>& terms, const double* tiles,
                                         std::size_t cols, std::size_t nf, double* F) {
  const double* g = tiles;
  const std::size_t rows = terms.size();
  // Where each row's terms of each chunk begin (one chunk at least, so that a row of no
  // columns still gets its sums of 0).
  const std::size_t chunks = std::max<std::size_t>(1, (cols + kChunkColumns - 1) / kChunkColumns);
  std::vector<std::size_t> from(rows * (chunks + 1));
  for (std::size_t r = 0; r < rows; ++r) {
    const Terms& t = terms[r];
    std::size_t k = 0;
    for (std::size_t c = 0; c <= chunks; ++c) {
      const std::size_t end = std::min(cols, c * kChunkColumns);
      while (k < t.count && t.col[k] < end) ++k;
      from[r * (chunks + 1) + c] = k;
    }
  }
  // The sums of a tile of fewer axes than its lanes, a row's register after the other.
  std::vector<double> part;
  for_each_tile(
      nf, lanes_of<V>,
      [&](std::size_t a0, std::size_t width, std::size_t axes) __attribute__((always_inline)) {
        const bool whole = axes == width;
        if (!whole) part.assign(rows * width, 0.0);
        for (std::size_t c = 0; c < chunks; ++c)
          for (std::size_t r = 0; r < rows; ++r) {
            const Terms& t = terms[r];
            const std::size_t k0 = from[r * (chunks + 1) + c], k1 = from[r * (chunks + 1) + c + 1];
            double* f = whole ? F + r * nf + a0 : part.data() + r * width;
            if (width == static_cast<std::size_t>(lanes_of<V>))
              tile<V, 1>(t.col.data(), t.value.data(), k0, k1, g, f, c == 0);
            else if (width == 4 * static_cast<std::size_t>(lanes_of<V>))
              tile<V, 4>(t.col.data(), t.value.data(), k0, k1, g, f, c == 0);
            else
              tile<V, 8>(t.col.data(), t.value.data(), k0, k1, g, f, c == 0);
          }
        if (!whole)
          for (std::size_t r = 0; r < rows; ++r)
            std::copy(part.data() + r * width, part.data() + r * width + axes, F + r * nf + a0);
        g += cols * width;
      });
}

constexpr std::size_t kBlockRows = 64;  // rows that share a pass over the tiles

}  // namespace

TransitionSums::TransitionSums(const double* G, std::size_t cols, std::size_t nf)
    : cols_(cols), nf_(nf), lanes_(kernel_lanes()) {
  const auto n = static_cast<std::size_t>(lanes_);
  tiles_.assign(cols * ((nf + n - 1) / n) * n, 0.0);
  double* to = tiles_.data();
  for_each_tile(nf, lanes_, [&](std::size_t a0, std::size_t width, std::size_t axes) {
    for (std::size_t j = 0; j < cols; ++j, to += width)
      std::copy(G + j * nf + a0, G + j * nf + a0 + axes, to);
  });
}

void TransitionSums::run(const double* x, std::size_t stride, std::size_t rows, double* F) const {
  if (rows == 0 || nf_ == 0) return;
  const std::size_t blocks = (rows + kBlockRows - 1) / kBlockRows;
  auto task = [&](int b) {
    const std::size_t r0 = static_cast<std::size_t>(b) * kBlockRows;
    const std::size_t r1 = std::min(rows, r0 + kBlockRows);
    // Kept for the thread: a block's rows fill them again without making them anew.
    thread_local rt::ThreadKept<std::vector<Terms>> terms_kept;
    std::vector<Terms>& terms = terms_kept.get();
    terms.resize(r1 - r0);
    for (std::size_t r = r0; r < r1; ++r) terms[r - r0].take(x + r * stride, cols_);
    // In the width the tiles were laid out for.
    dispatch(
        lanes_, [&]<class V>() __attribute__((always_inline)) {
          block<V>(terms, tiles_.data(), cols_, nf_, F + r0 * nf_);
        });
  };
  const double work =
      static_cast<double>(rows) * static_cast<double>(cols_) * static_cast<double>(nf_);
  rt::share(static_cast<int>(blocks), work, task);
}

}  // namespace numeric
