#include "library/cross_product.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/lanes.h"
#include "runtime/threads.h"

// This file is built with -ffp-contract=off: a multiply and an add stay two roundings in
// every instruction set, so that the builds for each give the same bits.

namespace library {
namespace {

// Output blocks: rows j of S by panels of columns k. A block's rows of the batch, 256 values
// each, stay in the second-level cache while its panel's columns take them.
constexpr std::size_t kRowsPerBlock = 256;
constexpr std::size_t kColumnsPerBlock = 64;
// Below this many multiply-adds a batch is folded on the calling thread: waking the others
// would cost more than it saves.
constexpr double kThreadedWork = 4.0e6;
// A batch with at most one value in this many non-zero is folded by its non-zero values.
constexpr std::size_t kSparse = 10;
// Rows of S a thread takes at a time in a sparse batch, at least.
constexpr std::size_t kSparseBand = 64;
// Below this many products a sparse batch is folded on the calling thread.
constexpr std::size_t kThreadedPairs = 1 << 17;

using namespace lanes;
typedef Lanes8 V8;
typedef Lanes4 V4;
typedef Lanes2 V2;

struct Block {
  std::size_t j0, j1, k0, k1;
};

// A tile of `width` columns from k0 (KT, or 1 for the last columns of a block): the rows of
// the batch that weigh something in it, and their weights, `width` per row.
struct Tile {
  std::size_t k0 = 0;
  int width = 0;
  std::vector<std::size_t> rows;
  std::vector<double> w;
  std::size_t used = 0;

  void take(const RowBatch& b, std::size_t first, int columns) {
    k0 = first;
    width = columns;
    rows.resize(b.rows);
    w.resize(b.rows * static_cast<std::size_t>(columns));
    used = 0;
    for (std::size_t r = 0; r < b.rows; ++r) {
      const double* xr = b.x + r * b.stride + k0;
      double* a = w.data() + used * static_cast<std::size_t>(columns);
      bool any = false;
      for (int kk = 0; kk < columns; ++kk) {
        a[kk] = b.weight == RowWeight::DivideByFactor ? xr[kk] / b.factor[r] : b.factor[r] * xr[kk];
        any = any || a[kk] != 0.0;
      }
      if (any) rows[used++] = r;  // count tables are often sparse
    }
  }
};

// The rows [j0, j1) of the batch, packed: row r's values at r * (j1 - j0).
struct Packed {
  std::vector<double> x;
  std::size_t width = 0;

  void take(const RowBatch& b, std::size_t j0, std::size_t j1) {
    width = j1 - j0;
    x.resize(b.rows * width);
    for (std::size_t r = 0; r < b.rows; ++r)
      std::memcpy(x.data() + r * width, b.x + r * b.stride + j0, width * sizeof(double));
  }
  const double* row(std::size_t r) const { return x.data() + r * width; }
};

// Element (j, k0 + kk) of S, one row's term after the other; jj is j's place in the packed rows.
template <int KT>
__attribute__((always_inline)) inline void element(double* S, std::size_t n, std::size_t j,
                                                   std::size_t jj, int kk, const Tile& t,
                                                   const Packed& p) {
  double v = S[(t.k0 + static_cast<std::size_t>(kk)) * n + j];
  for (std::size_t u = 0; u < t.used; ++u) v += t.w[u * KT + static_cast<std::size_t>(kk)] * p.row(t.rows[u])[jj];
  S[(t.k0 + static_cast<std::size_t>(kk)) * n + j] = v;
}

// The tile's KT columns by JV vectors of rows from j, held in registers over the batch's rows.
template <class V, int KT, int JV>
__attribute__((always_inline)) inline void tile(double* S, std::size_t n, std::size_t j,
                                                std::size_t jj, const Tile& t, const Packed& p) {
  constexpr std::size_t L = sizeof(V) / sizeof(double);
  V acc[KT][JV];
  for (int kk = 0; kk < KT; ++kk)
    for (int v = 0; v < JV; ++v) acc[kk][v] = load<V>(S + (t.k0 + kk) * n + j + v * L);
  const double* w = t.w.data();
  for (std::size_t u = 0; u < t.used; ++u, w += KT) {
    const double* x = p.row(t.rows[u]) + jj;
    V xv[JV];
    for (int v = 0; v < JV; ++v) xv[v] = load<V>(x + v * L);
    for (int kk = 0; kk < KT; ++kk)
      for (int v = 0; v < JV; ++v) acc[kk][v] += w[kk] * xv[v];
  }
  for (int kk = 0; kk < KT; ++kk)
    for (int v = 0; v < JV; ++v) store<V>(S + (t.k0 + kk) * n + j + v * L, acc[kk][v]);
}

// The rows [j, j + count) of S in the tile's columns, the lower triangle only.
template <class V, int KT, int JV>
__attribute__((always_inline)) inline void chunk(double* S, std::size_t n, std::size_t j,
                                                 std::size_t jj, std::size_t count, const Tile& t,
                                                 const Packed& p) {
  constexpr std::size_t L = sizeof(V) / sizeof(double);
  const std::size_t end = j + count;
  if (t.used == 0 || end <= t.k0) return;
  if (j < t.k0 + KT) {
    // At the diagonal, element by element.
    for (; j < end; ++j, ++jj)
      for (int kk = 0; kk < KT; ++kk)
        if (j >= t.k0 + static_cast<std::size_t>(kk)) element<KT>(S, n, j, jj, kk, t, p);
    return;
  }
  if (count == JV * L) {
    tile<V, KT, JV>(S, n, j, jj, t, p);
    return;
  }
  for (; j + L <= end; j += L, jj += L) tile<V, KT, 1>(S, n, j, jj, t, p);
  for (; j < end; ++j, ++jj)
    for (int kk = 0; kk < KT; ++kk) element<KT>(S, n, j, jj, kk, t, p);
}

// One output block: its rows of the batch packed, then by chunks of rows of S, every tile of
// columns, so that the chunk's packed rows stay in the first-level cache.
template <class V, int KT, int JV>
__attribute__((always_inline)) inline void fold_block(double* S, std::size_t n,
                                                      const RowBatch& b, const Block& blk) {
  thread_local Packed p;
  thread_local std::vector<Tile> tiles;
  p.take(b, blk.j0, blk.j1);
  std::size_t count = 0;
  auto next = [&](std::size_t k0, int width) {
    if (tiles.size() <= count) tiles.emplace_back();
    tiles[count++].take(b, k0, width);
  };
  std::size_t k = blk.k0;
  for (; k + KT <= blk.k1; k += KT) next(k, KT);
  for (; k < blk.k1; ++k) next(k, 1);
  constexpr std::size_t W = JV * sizeof(V) / sizeof(double);
  for (std::size_t j = blk.j0; j < blk.j1; j += W) {
    const std::size_t rows = std::min(W, blk.j1 - j);
    for (std::size_t t = 0; t < count; ++t) {
      if (tiles[t].width == KT)
        chunk<V, KT, JV>(S, n, j, j - blk.j0, rows, tiles[t], p);
      else
        chunk<V, 1, JV>(S, n, j, j - blk.j0, rows, tiles[t], p);
    }
  }
}

__attribute__((target("avx512f"))) void fold_block_avx512(double* S, std::size_t n,
                                                           const RowBatch& b, const Block& blk) {
  fold_block<V8, 4, 2>(S, n, b, blk);
}

__attribute__((target("avx2"))) void fold_block_avx2(double* S, std::size_t n, const RowBatch& b,
                                                     const Block& blk) {
  fold_block<V4, 4, 2>(S, n, b, blk);
}

void fold_block_default(double* S, std::size_t n, const RowBatch& b, const Block& blk) {
  fold_block<V2, 4, 2>(S, n, b, blk);
}

using FoldBlock = void (*)(double*, std::size_t, const RowBatch&, const Block&);

FoldBlock chosen_fold() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return fold_block_avx512;
  if (__builtin_cpu_supports("avx2")) return fold_block_avx2;
  return fold_block_default;
}

}  // namespace

// The batch's non-zero values, row by row, in column order: row r's at [start[r], start[r+1]).
struct SparseRows {
  std::vector<std::size_t> start, column;
  std::vector<double> value, weight;

  void take(const RowBatch& b, std::size_t n) {
    start.assign(1, 0);
    column.clear();
    value.clear();
    weight.clear();
    for (std::size_t r = 0; r < b.rows; ++r) {
      const double* x = b.x + r * b.stride;
      for (std::size_t j = 0; j < n; ++j) {
        if (x[j] == 0.0) continue;
        column.push_back(j);
        value.push_back(x[j]);
        weight.push_back(b.weight == RowWeight::DivideByFactor ? x[j] / b.factor[r]
                                                              : b.factor[r] * x[j]);
      }
      start.push_back(column.size());
    }
  }
};

// The rows [j0, j1) of S from sparse rows: each row's products of its non-zero values only,
// the rows one after the other (a zero value's terms add nothing).
void fold_sparse(double* S, std::size_t n, const SparseRows& sp, std::size_t j0, std::size_t j1) {
  const std::size_t rows = sp.start.size() - 1;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t* first = sp.column.data() + sp.start[r];
    const std::size_t* last = sp.column.data() + sp.start[r + 1];
    const std::size_t a = static_cast<std::size_t>(std::lower_bound(first, last, j0) - first);
    const std::size_t b = static_cast<std::size_t>(std::lower_bound(first, last, j1) - first);
    const double* value = sp.value.data() + sp.start[r];
    const double* weight = sp.weight.data() + sp.start[r];
    for (std::size_t p = 0; p < b; ++p) {
      double* col = S + first[p] * n;
      const double w = weight[p];
      for (std::size_t q = std::max(a, p); q < b; ++q) col[first[q]] += w * value[q];
    }
  }
}

void fold_rows(double* S, std::size_t n, const RowBatch& batch) {
  if (n == 0 || batch.rows == 0) return;
  // Count tables are often sparse: a batch of few non-zero values costs their products alone.
  std::size_t nonzero = 0;
  for (std::size_t r = 0; r < batch.rows; ++r) {
    const double* x = batch.x + r * batch.stride;
    for (std::size_t j = 0; j < n; ++j) nonzero += x[j] != 0.0;
  }
  const std::size_t cells = batch.rows * n;
  if (nonzero <= cells / kSparse) {
    thread_local SparseRows kept;
    SparseRows& sparse = kept;  // the caller's, whichever thread folds a band
    sparse.take(batch, n);
    std::size_t pairs = 0;
    for (std::size_t r = 0; r + 1 < sparse.start.size(); ++r) {
      const std::size_t m = sparse.start[r + 1] - sparse.start[r];
      pairs += m * (m + 1) / 2;
    }
    if (pairs < kThreadedPairs) {
      fold_sparse(S, n, sparse, 0, n);
      return;
    }
    // Each band costs a pass over the batch's non-zero values: a few bands a thread.
    const std::size_t threads = static_cast<std::size_t>(std::max(1, rt::thread_count()));
    const std::size_t band = std::max(kSparseBand, (n + 4 * threads - 1) / (4 * threads));
    rt::for_each_block(static_cast<int>((n + band - 1) / band), [&](int b) {
      const std::size_t j0 = static_cast<std::size_t>(b) * band;
      fold_sparse(S, n, sparse, j0, std::min(n, j0 + band));
    });
    return;
  }
  static const FoldBlock fold = chosen_fold();
  std::vector<Block> blocks;
  for (std::size_t j0 = 0; j0 < n; j0 += kRowsPerBlock) {
    const std::size_t j1 = std::min(n, j0 + kRowsPerBlock);
    for (std::size_t k0 = 0; k0 < j1; k0 += kColumnsPerBlock)
      blocks.push_back({j0, j1, k0, std::min(j1, k0 + kColumnsPerBlock)});
  }
  const double work = 0.5 * static_cast<double>(n) * static_cast<double>(n) *
                      static_cast<double>(batch.rows);
  if (work < kThreadedWork) {
    for (const Block& blk : blocks) fold(S, n, batch, blk);
    return;
  }
  rt::for_each_block(static_cast<int>(blocks.size()),
                     [&](int b) { fold(S, n, batch, blocks[static_cast<std::size_t>(b)]); });
}

std::size_t fold_batch_rows(std::size_t n) { return std::clamp<std::size_t>(n / 8, 32, 256); }

void RowFolder::start(double* S, std::size_t n, RowWeight weight) {
  S_ = S;
  n_ = n;
  weight_ = weight;
  rows_ = 0;
  batch_ = fold_batch_rows(n);
  x_.clear();
  factor_.clear();
}

void RowFolder::add(const double* x, double factor) {
  if (x_.empty()) {
    x_.resize(batch_ * n_);
    factor_.resize(batch_);
  }
  std::copy(x, x + n_, x_.begin() + static_cast<std::ptrdiff_t>(rows_ * n_));
  factor_[rows_] = factor;
  if (++rows_ == batch_) flush();
}

void RowFolder::flush() {
  RowBatch b;
  b.x = x_.data();
  b.stride = n_;
  b.factor = factor_.data();
  b.rows = rows_;
  b.weight = weight_;
  fold_rows(S_, n_, b);
  rows_ = 0;
}

}  // namespace library
