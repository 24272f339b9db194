#include "numeric/cross_product.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "numeric/lanes.h"
#include "runtime/pages.h"
#include "runtime/threads.h"

// This file is built with -ffp-contract=off: each term is added with one fused multiply-add
// (fmadd, a single rounding) and nothing else is fused, in every instruction set, so that the
// builds for each give the same bits.

namespace numeric {
namespace {

// Blocks of S a thread takes at a time: about this many rows j by this many columns k. The
// batch's values for a block's rows (half a megabyte for a batch of 256 rows) stay in the
// second-level cache while the block's tiles of columns take them one after the other.
constexpr std::size_t kBlockRows = 256;
constexpr std::size_t kBlockColumns = 256;
// With several threads, blocks are made smaller (down to this side) so that each thread has a
// few of them.
constexpr std::size_t kSmallestBlock = 64;
// A batch with at most one value in this many non-zero is folded by its non-zero values.
constexpr std::size_t kSparse = 10;
// Rows of S a thread takes at a time in a sparse batch, at least.
constexpr std::size_t kSparseBand = 64;
// Columns of S a sparse band takes at a time, so that the part of S it adds to stays in the
// second-level cache.
constexpr std::size_t kSparsePanel = 32;

using namespace lanes;
typedef Lanes8 V8;
typedef Lanes4 V4;
typedef Lanes2 V2;

// The batch as the register tiles read it, shared by the threads. A tile is KT columns of S
// by W = JV vectors of rows.
//   Chunk c, rows j of S from c W: the batch's values x(u, j) in `rows` runs of W, row u's
//   values one after the other (0 past the order), at x + c rows W.
//   Tile t, columns k from t KT: the rows of the batch that weigh something in its columns,
//   in row order (used[t] of them; their offsets u W in a chunk at at + t rows), and their
//   weights, KT a row (0 past the order), at w + t rows KT.
struct DenseBatch {
  std::size_t n = 0, rows = 0, W = 0, KT = 0, chunks = 0, tiles = 0;
  rt::LargeVector<double> x, w;
  std::vector<std::size_t> at, used;

  void shape(std::size_t order, std::size_t batch_rows, std::size_t width, std::size_t columns) {
    n = order;
    rows = batch_rows;
    W = width;
    KT = columns;
    chunks = (n + W - 1) / W;
    tiles = (n + KT - 1) / KT;
    x.resize(chunks * rows * W);
    w.resize(tiles * rows * KT);
    at.resize(tiles * rows);
    used.resize(tiles);
  }

  void pack_chunk(const RowBatch& b, std::size_t c) {
    const std::size_t j0 = c * W, count = std::min(W, n - j0);
    double* out = x.data() + c * rows * W;
    for (std::size_t u = 0; u < rows; ++u, out += W) {
      std::memcpy(out, b.x + u * b.stride + j0, count * sizeof(double));
      std::fill(out + count, out + W, 0.0);
    }
  }

  // The tiles [t0, t1): each row's weights in their columns are worked out together (the
  // divisions side by side), then shared out among the tiles.
  void pack_tiles(const RowBatch& b, std::size_t t0, std::size_t t1) {
    const std::size_t k0 = t0 * KT, count = std::min(n, t1 * KT) - k0;
    thread_local rt::ThreadKept<std::vector<double>> row_kept;
    std::vector<double>& row = row_kept.get();
    row.resize((t1 - t0) * KT);
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(count), row.end(), 0.0);
    for (std::size_t t = t0; t < t1; ++t) used[t] = 0;
    for (std::size_t u = 0; u < rows; ++u) {
      const double* xu = b.x + u * b.stride + k0;
      const double f = b.factor[u];
      double* wu = row.data();
      if (b.weight == RowWeight::DivideByFactor)
        for (std::size_t k = 0; k < count; ++k) wu[k] = xu[k] / f;
      else
        for (std::size_t k = 0; k < count; ++k) wu[k] = f * xu[k];
      for (std::size_t t = t0; t < t1; ++t, wu += KT) {
        bool any = false;
        for (std::size_t kk = 0; kk < KT; ++kk) any = any || wu[kk] != 0.0;
        if (!any) continue;  // count tables are often sparse
        std::memcpy(w.data() + (t * rows + used[t]) * KT, wu, KT * sizeof(double));
        at[t * rows + used[t]++] = u * W;
      }
    }
  }
};

// A block of S: chunks [c0, c1) by tiles [t0, t1).
struct Block {
  std::size_t c0, c1, t0, t1;
};

// One double in every lane.
template <class V>
[[gnu::always_inline]] inline V splat(double a) {
  V v;
#pragma GCC unroll 16
  for (int i = 0; i < lanes_of<V>; ++i) v[i] = a;
  return v;
}

// The KT x W elements of S at C (column kk's at C + kk ldc) in registers: each takes the
// terms of the tile's rows one after the other, s = fma(w(r,k), x(r,j), s). The loops over the
// registers are unrolled whole, so that the sums stay in registers. With Every, the tile's rows
// are all the batch's rows, one after the other in the chunk: their values are read in turn
// without looking up their offsets.
template <class V, int KT, int JV, bool Every = false>
[[gnu::always_inline]] inline void tile(double* C, std::size_t ldc, const double* w,
                                        const std::size_t* at, std::size_t used, const double* x) {
  constexpr std::size_t L = sizeof(V) / sizeof(double);
  V acc[KT][JV];
#pragma GCC unroll 16
  for (int kk = 0; kk < KT; ++kk)
#pragma GCC unroll 16
    for (int v = 0; v < JV; ++v) acc[kk][v] = load<V>(C + kk * ldc + v * L);
  for (std::size_t u = 0; u < used; ++u, w += KT) {
    const double* xu = Every ? x + u * JV * L : x + at[u];
    V xv[JV];
#pragma GCC unroll 16
    for (int v = 0; v < JV; ++v) xv[v] = load<V>(xu + v * L);
#pragma GCC unroll 16
    for (int kk = 0; kk < KT; ++kk) {
      const V wk = splat<V>(w[kk]);
#pragma GCC unroll 16
      for (int v = 0; v < JV; ++v) acc[kk][v] = fmadd(wk, xv[v], acc[kk][v]);
    }
  }
#pragma GCC unroll 16
  for (int kk = 0; kk < KT; ++kk)
#pragma GCC unroll 16
    for (int v = 0; v < JV; ++v) store<V>(C + kk * ldc + v * L, acc[kk][v]);
}

// One block, a tile of columns at a time over the block's chunks, so that the tile's weights
// stay in the first-level cache. A chunk wholly below the diagonal is added to in place; one
// across the diagonal or past the order goes through a copy, of which only the elements of the
// lower triangle go back. The tile (tile<V, KT, JV>, with Every for a tile in which every row
// of the batch weighs) is a call of its own, so that the block's loops keep none of the
// registers its sums need.
template <class V, int KT, int JV>
[[gnu::always_inline]] inline void fold_block(double* S, const DenseBatch& d, const Block& blk) {
  auto Tile = [](double* C, std::size_t ldc, const double* w, const std::size_t* at,
                 std::size_t used, const double* x) __attribute__((always_inline)) {
    apart<V>([&]() __attribute__((always_inline)) {
      tile<V, KT, JV, false>(C, ldc, w, at, used, x);
    });
  };
  auto TileEvery = [](double* C, std::size_t ldc, const double* w, const std::size_t* at,
                      std::size_t used, const double* x) __attribute__((always_inline)) {
    apart<V>([&]()
                 __attribute__((always_inline)) { tile<V, KT, JV, true>(C, ldc, w, at, used, x); });
  };
  constexpr std::size_t W = JV * sizeof(V) / sizeof(double);
  const std::size_t n = d.n;
  for (std::size_t t = blk.t0; t < blk.t1; ++t) {
    const std::size_t used = d.used[t];
    if (used == 0) continue;
    const std::size_t k0 = t * KT, k1 = std::min(n, k0 + KT);
    const double* w = d.w.data() + t * d.rows * KT;
    const std::size_t* at = d.at.data() + t * d.rows;
    for (std::size_t c = blk.c0; c < blk.c1; ++c) {
      const std::size_t j0 = c * W, j1 = std::min(n, j0 + W);
      if (j1 <= k0) continue;  // above the diagonal
      const double* x = d.x.data() + c * d.rows * W;
      if (j0 + 1 >= k0 + KT && j1 - j0 == W && k1 - k0 == KT) {
        if (used == d.rows)
          TileEvery(S + k0 * n + j0, n, w, at, used, x);
        else
          Tile(S + k0 * n + j0, n, w, at, used, x);
        continue;
      }
      double part[KT * W];
      auto kept = [&](std::size_t kk, std::size_t i) {
        return k0 + kk < k1 && j0 + i < j1 && j0 + i >= k0 + kk;
      };
      for (std::size_t kk = 0; kk < KT; ++kk)
        for (std::size_t i = 0; i < W; ++i)
          part[kk * W + i] = kept(kk, i) ? S[(k0 + kk) * n + j0 + i] : 0.0;
      Tile(part, W, w, at, used, x);
      for (std::size_t kk = 0; kk < KT; ++kk)
        for (std::size_t i = 0; i < W; ++i)
          if (kept(kk, i)) S[(k0 + kk) * n + j0 + i] = part[kk * W + i];
    }
  }
}

// Each instruction set's tile: KT columns by JV vectors of rows, as many sums as the
// registers hold beside the batch's values and a weight (32 registers of 8 for AVX-512, 16 of
// 4 for AVX2, 16 of 2 for SSE2).
template <class Vector, int Columns, int Vectors>
struct TileShape {
  typedef Vector V;
  static constexpr int KT = Columns, JV = Vectors;
};
typedef TileShape<V8, 6, 4> Tile512;
typedef TileShape<V4, 6, 2> Tile256;
typedef TileShape<V2, 4, 3> Tile128;

template <class V>
struct TileOf;
template <>
struct TileOf<V8> : Tile512 {};
template <>
struct TileOf<V4> : Tile256 {};
template <>
struct TileOf<V2> : Tile128 {};

// The fold of registers of `lanes` doubles and the shape of its tiles: W rows by KT columns.
struct Kernel {
  int lanes;
  std::size_t width, columns;  // W and KT
  void fold(double* S, const DenseBatch& d, const Block& blk) const {
    dispatch(
        lanes, [&]<class V>() __attribute__((always_inline)) {
          fold_block<V, TileOf<V>::KT, TileOf<V>::JV>(S, d, blk);
        });
  }
};

template <class T>
Kernel kernel_of(int lanes) {
  return {lanes, static_cast<std::size_t>(T::JV * lanes_of<typename T::V>),
          static_cast<std::size_t>(T::KT)};
}

Kernel kernel_for(int lanes) {
  switch (lanes) {
    case 8:
      return kernel_of<Tile512>(8);
    case 4:
      return kernel_of<Tile256>(4);
    default:
      return kernel_of<Tile128>(2);
  }
}

// The dense fold: the batch packed for the tiles, then the blocks of the lower triangle.
void fold_dense(double* S, std::size_t n, const RowBatch& batch, const Kernel& kernel) {
  thread_local rt::ThreadKept<DenseBatch> kept;
  DenseBatch& d = kept.get();  // the caller's, whichever thread folds a block
  d.shape(n, batch.rows, kernel.width, kernel.columns);
  // Blocks small enough that each thread has several, for the last ones to end together.
  const std::size_t threads = static_cast<std::size_t>(std::max(1, rt::thread_count()));
  std::size_t side = std::max(kBlockRows, kBlockColumns);
  auto count = [&](std::size_t s) {
    const std::size_t across = (n + s - 1) / s;
    return across * (across + 1) / 2;
  };
  while (threads > 1 && side > kSmallestBlock && count(side) < 4 * threads) side /= 2;
  const std::size_t chunk_block = std::max<std::size_t>(1, std::min(side, kBlockRows) / d.W);
  const std::size_t tile_block = std::max<std::size_t>(1, std::min(side, kBlockColumns) / d.KT);
  // The blocks wholly below the diagonal first, those across it (half the work) after.
  std::vector<Block> blocks, across;
  for (std::size_t c0 = 0; c0 < d.chunks; c0 += chunk_block) {
    const std::size_t c1 = std::min(d.chunks, c0 + chunk_block);
    const std::size_t last_row = std::min(n, c1 * d.W) - 1;
    for (std::size_t t0 = 0; t0 * d.KT <= last_row; t0 += tile_block) {
      const Block blk{c0, c1, t0, std::min(d.tiles, t0 + tile_block)};
      (c0 * d.W >= blk.t1 * d.KT ? blocks : across).push_back(blk);
    }
  }
  blocks.insert(blocks.end(), across.begin(), across.end());
  const double work =
      0.5 * static_cast<double>(n) * static_cast<double>(n) * static_cast<double>(batch.rows);
  // The packing shared out too, by groups of chunks and of tiles (one after the other on this
  // thread below the rule's threshold).
  const std::size_t chunk_groups = (d.chunks + chunk_block - 1) / chunk_block;
  const std::size_t tile_groups = (d.tiles + tile_block - 1) / tile_block;
  rt::share(static_cast<int>(chunk_groups + tile_groups), work, [&](int g) {
    const std::size_t group = static_cast<std::size_t>(g);
    if (group < chunk_groups) {
      const std::size_t c0 = group * chunk_block;
      for (std::size_t c = c0; c < std::min(d.chunks, c0 + chunk_block); ++c)
        d.pack_chunk(batch, c);
    } else {
      const std::size_t t0 = (group - chunk_groups) * tile_block;
      d.pack_tiles(batch, t0, std::min(d.tiles, t0 + tile_block));
    }
  });
  rt::share(static_cast<int>(blocks.size()), work,
            [&](int b) { kernel.fold(S, d, blocks[static_cast<std::size_t>(b)]); });
}

// The values of x[0, n) that are not 0, two at a time.
std::size_t nonzero_in(const double* x, std::size_t n) {
  typedef long long Mask2 __attribute__((vector_size(16)));
  Mask2 m0 = {0, 0}, m1 = {0, 0};
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    m0 -= load<V2>(x + j) != 0.0;  // -1 where so
    m1 -= load<V2>(x + j + 2) != 0.0;
  }
  std::size_t count = static_cast<std::size_t>(m0[0] + m0[1] + m1[0] + m1[1]);
  for (; j < n; ++j) count += x[j] != 0.0;
  return count;
}

// The batch's non-zero values, row by row, in column order: row r's at [start[r], start[r+1]).
struct SparseRows {
  std::vector<std::size_t> start, column;
  std::vector<double> value, weight;

  // Counts each row's non-zero values into start, up to the first row that brings the count
  // above `most`; returns the count.
  std::size_t count(const RowBatch& b, std::size_t n, std::size_t most) {
    start.assign(b.rows + 1, 0);
    std::size_t total = 0;
    for (std::size_t r = 0; r < b.rows && total <= most; ++r) {
      total += nonzero_in(b.x + r * b.stride, n);
      start[r + 1] = total;
    }
    return total;
  }

  // Makes room for the values counted.
  void size() {
    column.resize(start.back());
    value.resize(start.back());
    weight.resize(start.back());
  }

  // Row r's values and weights.
  void take(const RowBatch& b, std::size_t n, std::size_t r) {
    const double* x = b.x + r * b.stride;
    const double f = b.factor[r];
    std::size_t at = start[r];
    for (std::size_t j = 0; j < n; ++j) {
      if (x[j] == 0.0) continue;
      column[at] = j;
      value[at] = x[j];
      weight[at] = b.weight == RowWeight::DivideByFactor ? x[j] / f : f * x[j];
      ++at;
    }
  }
};

// The rows [j0, j1) of S from sparse rows: each row's products of its non-zero values only (a
// zero value's terms add nothing). The band's columns k are taken by panels, so that the part
// of S a panel adds to stays in the cache, and its lines are fetched while the panel before
// is added to. A panel's values, each with the values of its row in the band that it
// multiplies, are listed in row order: each element of S takes its terms in row order.
[[gnu::always_inline]] inline void fold_sparse(double* S, std::size_t n, const SparseRows& sp,
                                               std::size_t j0, std::size_t j1) {
  struct Term {
    std::size_t p, q0, q1;  // the value taken as a column k, and the values [q0, q1) as rows j
  };
  const std::size_t rows = sp.start.size() - 1;
  const std::size_t panels = (j1 + kSparsePanel - 1) / kSparsePanel;
  thread_local rt::ThreadKept<std::vector<std::size_t>> at_kept;
  std::vector<std::size_t>& at = at_kept.get();
  thread_local rt::ThreadKept<std::vector<Term>> terms_kept;
  std::vector<Term>& terms = terms_kept.get();
  at.assign(panels + 1, 0);
  // Row r's values in the columns [0, j1) are [start[r], end), those in the band [band, end).
  auto each_value = [&](auto&& take) __attribute__((always_inline)) {
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t* first = sp.column.data() + sp.start[r];
      const std::size_t* last = sp.column.data() + sp.start[r + 1];
      const std::size_t band =
          sp.start[r] + static_cast<std::size_t>(std::lower_bound(first, last, j0) - first);
      const std::size_t end =
          sp.start[r] + static_cast<std::size_t>(std::lower_bound(first, last, j1) - first);
      for (std::size_t p = sp.start[r]; p < end; ++p) take(p, std::max(band, p), end);
    }
  };
  each_value(
      [&](std::size_t p, std::size_t, std::size_t) { ++at[sp.column[p] / kSparsePanel + 1]; });
  for (std::size_t k = 0; k < panels; ++k) at[k + 1] += at[k];
  terms.resize(at[panels]);
  each_value([&](std::size_t p, std::size_t q0, std::size_t q1) {
    terms[at[sp.column[p] / kSparsePanel]++] = {p, q0, q1};
  });
  // at[k] is now the end of panel k's terms.
  std::size_t k = 0, j = j0;  // the next line of S to fetch
  auto fetch = [&](std::size_t lines, std::size_t k_end) __attribute__((always_inline)) {
    for (; lines > 0 && k < k_end; --lines) {
      __builtin_prefetch(S + k * n + j, 1, 3);
      j += 8;
      if (j >= j1) j = std::max(j0, ++k);
    }
  };
  const std::size_t lines = kSparsePanel * ((j1 - j0 + 7) / 8);  // in a panel, at most
  fetch(lines, std::min(j1, kSparsePanel));
  for (std::size_t panel = 0; panel < panels; ++panel) {
    const std::size_t t0 = panel == 0 ? 0 : at[panel - 1], t1 = at[panel];
    const std::size_t k_end = std::min(j1, (panel + 2) * kSparsePanel);
    const std::size_t per_term = t1 > t0 ? (lines + (t1 - t0) - 1) / (t1 - t0) : 0;
    for (std::size_t t = t0; t < t1; ++t) {
      fetch(per_term, k_end);
      const Term& term = terms[t];
      double* col = S + sp.column[term.p] * n;
      const double w = sp.weight[term.p];
      for (std::size_t q = term.q0; q < term.q1; ++q) {
        double& s = col[sp.column[q]];
        s = fmadd(w, sp.value[q], s);
      }
    }
  }
}

// The sparse fold built for each instruction set, so that fmadd is one instruction where the
// machine has it (the C library's fma elsewhere: the same bits).
void fold_sparse(int lanes, double* S, std::size_t n, const SparseRows& sp, std::size_t j0,
                 std::size_t j1) {
  dispatch(
      lanes, [&]<class V>() __attribute__((always_inline)) { fold_sparse(S, n, sp, j0, j1); });
}

// Folds the batch in registers of `lanes` doubles.
void fold_rows_with(double* S, std::size_t n, const RowBatch& batch, int lanes) {
  const Kernel kernel = kernel_for(lanes);
  auto sparse_kernel = [&](double* to, std::size_t order, const SparseRows& sp, std::size_t j0,
                           std::size_t j1) { fold_sparse(lanes, to, order, sp, j0, j1); };
  if (n == 0 || batch.rows == 0) return;
  // Count tables are often sparse: a batch of few non-zero values costs their products alone.
  thread_local rt::ThreadKept<SparseRows> kept;
  SparseRows& sparse = kept.get();  // the caller's, whichever thread folds a band
  const std::size_t cells = batch.rows * n;
  if (sparse.count(batch, n, cells / kSparse) > cells / kSparse) {
    fold_dense(S, n, batch, kernel);
    return;
  }
  sparse.size();
  std::size_t pairs = 0;
  for (std::size_t r = 0; r < batch.rows; ++r) {
    const std::size_t m = sparse.start[r + 1] - sparse.start[r];
    pairs += m * (m + 1) / 2;
  }
  // Not worth sharing: one band on this thread; else bands of rows of S (each band's part of
  // S stays in the cache), shared.
  if (!rt::worth_sharing(static_cast<double>(pairs))) {
    for (std::size_t r = 0; r < batch.rows; ++r) sparse.take(batch, n, r);
    sparse_kernel(S, n, sparse, 0, n);
    return;
  }
  const std::size_t threads = static_cast<std::size_t>(std::max(1, rt::thread_count()));
  const std::size_t group = (batch.rows + 4 * threads - 1) / (4 * threads);
  rt::for_each_block(static_cast<int>((batch.rows + group - 1) / group), [&](int g) {
    const std::size_t r0 = static_cast<std::size_t>(g) * group;
    for (std::size_t r = r0; r < std::min(batch.rows, r0 + group); ++r) sparse.take(batch, n, r);
  });
  // Bands of rows of S of about the same work (row j takes j + 1 columns), a few a thread.
  const std::size_t wanted = 4 * threads;
  std::vector<std::size_t> edge{0};
  for (std::size_t b = 1; b < wanted; ++b) {
    const double share = std::sqrt(static_cast<double>(b) / static_cast<double>(wanted));
    const std::size_t j = static_cast<std::size_t>(static_cast<double>(n) * share);
    if (j >= edge.back() + kSparseBand && j + kSparseBand <= n) edge.push_back(j);
  }
  edge.push_back(n);
  rt::for_each_block(static_cast<int>(edge.size() - 1), [&](int b) {
    const std::size_t band = static_cast<std::size_t>(b);
    sparse_kernel(S, n, sparse, edge[band], edge[band + 1]);
  });
}

}  // namespace

void fold_rows(double* S, std::size_t n, const RowBatch& batch) {
  fold_rows_with(S, n, batch, kernel_lanes());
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

}  // namespace numeric
