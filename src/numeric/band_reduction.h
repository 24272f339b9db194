#pragma once
// Reduction of a large symmetric matrix to tridiagonal form in two stages, for the
// eigen-solver: dense to band by panels of reflectors (matrix products, shared among
// threads), then band to tridiagonal by chasing bulges down the band. The reflectors of both
// stages stay in the matrix (the first stage's below the band, the second's in the upper
// triangle), so that eigenvectors of the tridiagonal matrix can be carried back.
//
// Every element is summed in one fixed order that depends on the data alone: results are
// the same bits whatever the number of threads or the instruction set (lanes::dispatch).
//
// Thread safety: a call works on its own arguments alone and may run beside other calls.
#include <cstddef>
#include <span>
#include <vector>

#include "numeric/need.h"

namespace band {

using numeric::Words;

// Columns of one panel of the first stage, the half-width of the band it leaves.
constexpr int kWidth = 16;

// What the reduction leaves besides the reflectors kept in the matrix.
struct Record {
  int n = 0;
  std::vector<double> t;  // the triangular factor of each panel, kWidth x kWidth by rows
};

// Reduces the symmetric matrix a (order n > 2, by columns with leading dimension lda; its
// lower triangle is read, its upper triangle taken as work space) to tridiagonal form: the
// diagonal in d[0 .. n-1], the sub-diagonal in e[0 .. n-2].
void reduce(double* a, std::size_t lda, int n, double* d, double* e, Record& rec);

// The first stage alone: a (as for reduce) to band form, half-width kWidth, in its lower
// triangle, the reflectors below the band; rec takes their triangular factors.
void to_band(double* a, std::size_t lda, int n, Record& rec);

// A panel of w vectors of order n (w at most 32), held side by side in the rows of z: row i
// of every vector at z[i * w .. i * w + w - 1].
struct Panel {
  double* z;
  int w;
};

// Applies the orthogonal matrix of the reduction to every vector of the panels, the panels
// shared among threads.
void carry_back(const double* a, std::size_t lda, const Record& rec, std::span<const Panel> panels);

// Words that reduce and carry_back take besides the matrix, for order n.
numeric::Words work(int n);

}  // namespace band
