#pragma once
// DIAGON: the eigenvalues and eigenvectors of a real symmetric matrix (numeric::eigen_symmetric
// computes them), with the table of eigenvalues and vectors and the duzeriram of the
// eigenvalues printed on the listing on request.
#include <span>

#include "numeric/need.h"

struct RunState;

namespace listing {

using numeric::Words;

// What DIAGON is asked: the matrix's order and layout, the vectors to put in order and what
// to print.
struct DiagonRequest {
  int N = 0;         // order of the matrix
  int LDA = 0;       // leading dimension of A (at least N)
  int NPRT = 0;      // at most this many rows in the duzeriram
  int NVEC = 0;      // number of leading eigenvectors to put in order (bounded to 0..N)
  int IMP = -1;      // -1 prints nothing; 1 or 3 and above the table then the duzeriram; any
                     // other value the duzeriram only
  int ITRIV = 0;     // 1 when the first eigenvalue is a trivial one, left out of the trace
                     // and of the duzeriram; otherwise 0
  int VALSCALE = 0;  // the matrix is the caller's times 2^VALSCALE (a table of far units
                     // brought near 1): VAL and TRACE are of the matrix given, the listing
                     // shows the eigenvalues divided by it
};

// DIAGON: diagonalises the symmetric matrix A (N x N, column-major, leading dimension LDA;
// only the lower triangle, diagonal included, is read).
//   A      in: the matrix; out: the eigenvectors as columns, columns 1..NVEC in the order
//          of VAL (unit length, no sign imposed); with NVEC below N the columns after
//          NVEC are zero
//   VAL    out: the N eigenvalues in decreasing order (equal values: lower index first)
//   D, E   work, N each
//   IW     out: IW[k] is the position, in the order of computation (from 1), of the
//          (k+1)-th largest eigenvalue
//   IERR   out: 0 success; 1 or 2 no convergence (A, D, E hold intermediate values and
//          VAL, IW, TRACE are not set); 3 when N < 1 (nothing touched); N = 1 gives
//          the one element as the eigenvalue and 1 as its vector
//   TRACE  out: sum of the eigenvalues, less the first one when ITRIV is 1
// Writes on the listing unit IIMPR of the run state (widths by LARGIM, page eject CSAUT).
// A large matrix is worked on by every processor of the process's affinity; the results are
// the same bits whatever their number.
// In the duzeriram a trace within rounding error of zero gives percentages of 0, and a
// largest shown value within rounding error of zero gives no bars.
// Throws std::invalid_argument when LDA < N or a table is too small for N and LDA.
void DIAGON(RunState& rs, std::span<double> A, std::span<double> VAL, std::span<double> D,
            std::span<double> E, std::span<int> IW, const DiagonRequest& request, int& IERR,
            double& TRACE);

// Words that DIAGON takes besides its arguments for order N and NVEC vectors
// (numeric::eigen_symmetric_work).
numeric::Words DIAGON_WORK(int N, int NVEC);

}  // namespace listing
