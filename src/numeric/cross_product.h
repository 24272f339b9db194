#pragma once
// Weighted cross-products of rows, folded into a symmetric matrix.
//
// The correspondence and correlation matrices are sums over the rows of a table of terms
// w(r,k) x(r,j). The kernel takes the rows a batch at a time and works in cache blocks and
// register tiles over several threads, but every element s of the matrix takes the batch's
// terms one after the other in row order, each with one fused multiply-add,
// s = fma(w(r,k), x(r,j), s): the sums are the same bits as a row at a time would give,
// whatever the threads, the blocking or the instruction set.
//
// Thread safety: fold_rows keeps thread_local state (the batch packed for the tiles, the
// sparse rows), reused from one call to the next on the same thread; calls on different
// threads may run at once, on different matrices. A RowFolder belongs to one thread at a time.
#include <cstddef>
#include <vector>

namespace numeric {

// How a row's weights follow from its values and its factor f: w(r,k) = x(r,k) / f(r) or
// f(r) * x(r,k).
enum class RowWeight { DivideByFactor, MultiplyByFactor };

// A batch of rows: row r holds its values at x + r * stride.
struct RowBatch {
  const double* x = nullptr;
  std::size_t stride = 0;
  const double* factor = nullptr;  // one per row
  std::size_t rows = 0;
  RowWeight weight = RowWeight::DivideByFactor;
};

// Adds to each element (j, k), j >= k, of the lower triangle of the n x n matrix S held by
// columns (at S[k * n + j]) the terms w(r,k) x(r,j) of the batch's rows, in row order. The
// values and weights must be finite, and S's elements must not be -0: a term with a zero
// factor then adds nothing, so that the rows whose weights in a block of columns are all 0
// are skipped, and a batch of mostly zeros is folded by its non-zero values alone. The upper
// triangle is not touched. Each term is added as fma(w(r,k), x(r,j), s), rounded once.
void fold_rows(double* S, std::size_t n, const RowBatch& batch);

// Rows in a batch of fold_rows for a matrix of order n: enough that S is read once for many
// rows, few beside S.
std::size_t fold_batch_rows(std::size_t n);

// Rows gathered into batches for fold_rows, so that S is read once for many rows. Each row
// adds the same bits to S as it would alone.
class RowFolder {
 public:
  // S of order n (its storage must stay in place); rows of values `stride` apart at least n.
  void start(double* S, std::size_t n, RowWeight weight);
  // Keeps the first n values of a row and its factor; folds the batch once it is full.
  void add(const double* x, double factor);
  // Folds the rows kept.
  void flush();

 private:
  double* S_ = nullptr;
  std::size_t n_ = 0, batch_ = 0, rows_ = 0;
  RowWeight weight_ = RowWeight::DivideByFactor;
  std::vector<double> x_, factor_;
};

}  // namespace numeric
