#pragma once
// The trivial axis of a correspondence analysis.
//
// The matrix a correspondence analysis diagonalises has the largest eigenvalue 1, whose
// eigenvector is known: sqrt(c_j / total), c_j the column margins. The axes of the analysis
// are the eigenvectors after it. When the table falls into blocks that share no column (the
// rows of one block use only its own columns), 1 is a multiple eigenvalue: the split between
// the blocks has it too, and the solver returns some basis of that eigenspace, in which no
// vector need be the trivial one. Taking "the first vector" as trivial then mixes the split
// with it (one block at 0, the other far off).
//
// After the eigen-solver, put the known vector first and, among the vectors whose eigenvalue
// equals the first one to rounding, keep those orthogonal to it. A table without blocks has
// one such vector, and nothing is changed.
//
// Thread safety: each call works on its arguments alone; calls may run at once.
#include <span>

namespace numeric {

// A: the eigenvectors as columns (column-major, order n, leading dimension lda), the first
// nvec in the order of the eigenvalues VAL (decreasing). trivial: the trivial vector, any
// length (the square roots of the margins), n values. Returns the number of vectors of the
// multiple eigenvalue that were re-chosen (0 when the first eigenvalue is single).
int remove_trivial_axis(std::span<double> A, int n, int lda, std::span<const double> VAL, int nvec,
                        std::span<const double> trivial);

}  // namespace numeric
