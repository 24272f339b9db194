#pragma once
// Symmetric eigen-solver: all eigenvalues and the leading eigenvectors of a real symmetric
// matrix, the eigenvalues in decreasing order. It computes and prints nothing; the listing's
// table and duzeriram are listing::DIAGON's, which calls it.
//
// Thread safety: a call works on its own arguments alone and may run beside other calls. A
// large matrix is worked on by the threads of rt::for_each_block; the results are the same
// bits whatever their number (src/numeric/README.md).
#include <span>

#include "numeric/need.h"

namespace numeric {

enum class EigenStatus {
  Success = 0,
  // The sweeps of an eigenvalue passed their limit while the matrix had split into parts.
  NoConvergence = 1,
  // The same on the whole of the leading rows: failed_rows and failed_tolerance say where.
  NoConvergenceAt = 2,
  // An order below 1: nothing was touched.
  Empty = 3,
};

struct EigenInfo {
  EigenStatus status = EigenStatus::Success;
  int failed_rows = 0;            // with NoConvergenceAt: the rows not converged
  double failed_tolerance = 0.0;  // and the tolerance they were held to
};

// Diagonalises the symmetric matrix A (N x N, column-major, leading dimension LDA; only the
// lower triangle, diagonal included, is read).
//   A      in: the matrix; out: the eigenvectors as columns, columns 1..NVEC in the order of
//          VAL (unit length, no sign imposed); with NVEC below N the columns after NVEC
//          are zero
//   VAL    out: the N eigenvalues in decreasing order (equal values: lower index first; a
//          value that is not a number last)
//   D, E   work, N each
//   IW     out: IW[k] is the position, in the order of computation (from 1), of the
//          (k+1)-th largest eigenvalue
//   NVEC   number of leading eigenvectors to put in order (bounded to 0..N)
// Without convergence A, D and E hold intermediate values and VAL and IW are not set. N = 1
// gives the one element as the eigenvalue and 1 as its vector (0 when NVEC is 0).
// Throws std::invalid_argument when LDA < N or a table is too small for N and LDA.
EigenInfo eigen_symmetric(std::span<double> A, int N, int LDA, std::span<double> VAL,
                          std::span<double> D, std::span<double> E, std::span<int> IW, int NVEC);

// Words that eigen_symmetric takes besides its arguments for order N and NVEC vectors: the
// panels and the band of the reduction in two stages (a large matrix of which not every
// vector is asked), and the record of the sweeps and the vectors under way when a few vectors
// are built each by itself; 0 when it turns the whole transformation (every small matrix
// among them).
Words eigen_symmetric_work(int N, int NVEC);

}  // namespace numeric
