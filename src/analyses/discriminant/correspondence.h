#pragma once
// The correspondence analysis shared by the discriminant programs that work on tables of
// counts: one rule for the margins and one for the eigenvalues, whichever side of the table
// is diagonalised. The side whose symmetric matrix goes to the eigen-solver is the analysed
// side (its elements get principal coordinates from the eigenvectors); the other side is
// placed by the transition formula. Matrices are held column by column, (i, k) at i + n k.
//
// The rules:
// - an element of the analysed side whose margin is not positive keeps a row and column of
//   0 in the matrix and coordinate 0 on every factor;
// - an eigenvalue at or below ZERO_EIGENVALUE times the trivial one is 0 (its eigenvector
//   is rounding noise, which the transition formula would scale up to coordinates of the
//   order of 1): its factor has scale 0 and every coordinate 0 on it;
// - a profile of total 0 has coordinate 0 on every factor, and a chi-square term is taken
//   only where the expected count is positive.
#include <span>

namespace discriminant {

// Share of the trivial eigenvalue at or below which an eigenvalue is 0.
constexpr double ZERO_EIGENVALUE = 1.0e-12;

// The scale of a factor: the square root of its eigenvalue, 0 for an eigenvalue that is 0
// but for rounding (see ZERO_EIGENVALUE; trivial is the first eigenvalue).
double factor_scale(double eigenvalue, double trivial);

// S(i, k) / sqrt(w(i) w(k)) over the whole n x n matrix S; 0 where w(i) or w(k) is not
// positive.
void normalise_by_margins(std::span<double> S, int n, std::span<const double> w);

// After the eigen-solver: V (n x n) holds the eigenvectors as columns in the order of VAL
// (the trivial one first; when the eigenvalue 1 is multiple, the trivial vector sqrt(w) is
// put first and the others made orthogonal to it, in V). For f = 0 .. nf-1: s(f) the scale of eigenvalue f + 1, and the
// principal coordinate P(i, f) = V(i, f + 1) s(f) sqrt(total / w(i)) of each element of
// the analysed side (0 when w(i) or total is not positive). s may be VAL itself and P may
// be V itself: factor f reads only entries f + 1 and column f + 1.
void principal_coordinates(std::span<double> V, std::span<const double> VAL, int n, int nf,
                           std::span<const double> w, double total, std::span<double> s,
                           std::span<double> P);

// The transition formula: the coordinates F (one per factor) of a profile x (n values, of
// total t) placed by the points P (n x F.size()) of the other side, sum of P(i, f) x(i)
// over t s(f); 0 on a factor where t s(f) is not positive.
void transition(std::span<const double> P, int n, std::span<const double> s,
                std::span<const double> x, double t, std::span<double> F);

// The chi-square distance of a profile x (of total t) to the margins c (of total `total`):
// the sum of (x(i) - e)² / e with e = t c(i) / total, over the places where e is positive.
// Each term is also added to terms(i) when terms is not empty.
double chi_square(std::span<const double> x, double t, std::span<const double> c, double total,
                  std::span<double> terms = {});

}  // namespace discriminant
