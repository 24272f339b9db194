/*
 * Turns a symmetric matrix and its eigenvectors into correspondence analysis coordinates. A caller
 * first divides the matrix by its margins with normalise_by_margins, runs the eigen-solver, then
 * passes the vectors to principal_coordinates, whose scales and points are what transition needs
 * to place profiles of the other side. chi_square stands apart and works from the margins alone.
 */
#include "analyses/discriminant/correspondence.h"
#include "listing/listing_util.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "numeric/trivial_axis.h"
#include "numeric/products.h"

namespace discriminant {

namespace {
using listing::at;
}  // namespace

double factor_scale(double eigenvalue, double trivial) {
  return eigenvalue > ZERO_EIGENVALUE * std::abs(trivial) ? std::sqrt(eigenvalue) : 0.0;
}

void normalise_by_margins(std::span<double> S, int n, std::span<const double> w) {
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i) {
      double& v = S[at(i) + at(n) * at(k)];
      v = w[at(i)] > 0.0 && w[at(k)] > 0.0 ? v / numeric::sqrt_product(w[at(i)], w[at(k)]) : 0.0;
    }
}

void principal_coordinates(std::span<double> V, std::span<const double> VAL, int n, int nf,
                           std::span<const double> w, double total, std::span<double> s,
                           std::span<double> P) {
  std::vector<double> u(at(n));
  for (int i = 0; i < n; ++i) u[at(i)] = w[at(i)] > 0.0 ? std::sqrt(w[at(i)]) : 0.0;
  // Here nf + 1 columns are handed over, since the trivial axis sits in front of the nf factors
  // kept.
  numeric::remove_trivial_axis(V, n, n, VAL, nf + 1, u);
  // Read before the loop: when s is VAL itself, the first pass overwrites VAL[0].
  const double trivial = VAL[0];
  // The factors must go upward: pass f writes column f, which pass f - 1 has already read.
  for (int f = 0; f < nf; ++f) {
    s[at(f)] = factor_scale(VAL[at(f) + 1], trivial);
    for (int i = 0; i < n; ++i) {
      const double v = V[at(i) + at(n) * (at(f) + 1)];
      P[at(i) + at(n) * at(f)] =
          w[at(i)] > 0.0 && total > 0.0 ? v * s[at(f)] * std::sqrt(total / w[at(i)]) : 0.0;
    }
  }
}

void transition(std::span<const double> P, int n, std::span<const double> s,
                std::span<const double> x, double t, std::span<double> F) {
  for (size_t f = 0; f < F.size(); ++f) {
    const double d = t * s[f];
    double sum = 0.0;
    if (d > 0.0) {
      const double* col = P.data() + f * at(n);
      // Rows of counts are mostly zeros: only the non-zero values cost work.
      for (int i = 0; i < n; ++i)
        if (x[at(i)] != 0.0) sum += col[at(i)] * x[at(i)];
    }
    F[f] = d > 0.0 ? sum / d : 0.0;
  }
}

double chi_square(std::span<const double> x, double t, std::span<const double> c, double total,
                  std::span<double> terms) {
  double chi2 = 0.0;
  if (total <= 0.0) return chi2;
  for (size_t i = 0; i < c.size(); ++i) {
    const double e = numeric::mul_div(t, c[i], total);
    if (e <= 0.0) continue;
    // With t = 20, c(i) = 50 and total = 100, e is 10, and x(i) = 12 gives a term of 4 / 10 = 0.4.
    const double term = numeric::mul_div(x[i] - e, x[i] - e, e);
    chi2 += term;
    if (!terms.empty()) terms[i] += term;
  }
  return chi2;
}

}  // namespace discriminant
