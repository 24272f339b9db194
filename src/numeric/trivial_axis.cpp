#include "numeric/trivial_axis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace numeric {

namespace {

// Eigenvalues closer than this share of the first are one multiple eigenvalue: the solver's
// vectors are accurate to about the rounding error over the gap, so that a gap above it
// leaves the first vector the trivial one to far better than any printed digit.
constexpr double SAME_EIGENVALUE = 1.5e-8;

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

}  // namespace

int remove_trivial_axis(std::span<double> A, int n, int lda, std::span<const double> VAL, int nvec,
                        std::span<const double> trivial) {
  if (n < 2 || nvec < 2 || VAL.empty()) return 0;
  const size_t order = static_cast<size_t>(n);
  const size_t ld = static_cast<size_t>(lda);
  int k = 1;
  const double first = VAL[0];
  while (k < nvec && k < n &&
         VAL[static_cast<size_t>(k)] >= first - SAME_EIGENVALUE * std::abs(first))
    ++k;
  if (k < 2) return 0;

  // The unit trivial vector; no margin, no analysis to mend.
  std::vector<double> u(trivial.begin(), trivial.begin() + static_cast<std::ptrdiff_t>(order));
  const double norm = std::sqrt(dot(u, u));
  if (!(norm > 0.0) || !std::isfinite(norm)) return 0;
  for (double& v : u) v /= norm;

  // The vectors of the multiple eigenvalue, less their part along the trivial one: they
  // still lie in the eigenspace, and span a space of k - 1 or k dimensions. The one most
  // along the trivial vector gives way to it; the others keep the solver's order, which is
  // the order of their eigenvalues when these are close but apart (blocks linked by a few
  // small counts). Their lengths, once the trivial part is removed, are at least that of the
  // one given way, 1/sqrt(k) at worst, so that the orthogonalisation below loses nothing.
  std::vector<std::vector<double>> w(static_cast<size_t>(k));
  size_t drop = 0;
  double drop_along = -1.0;
  for (size_t t = 0; t < w.size(); ++t) {
    w[t].assign(A.begin() + static_cast<std::ptrdiff_t>(t * ld),
                A.begin() + static_cast<std::ptrdiff_t>(t * ld + order));
    const double p = dot(u, w[t]);
    for (size_t i = 0; i < order; ++i) w[t][i] -= p * u[i];
    if (std::abs(p) > drop_along) {
      drop_along = std::abs(p);
      drop = t;
    }
  }
  // k - 1 orthonormal vectors of that space, in order.
  std::vector<std::vector<double>> kept;
  for (size_t t = 0; t < w.size(); ++t) {
    if (t == drop) continue;
    for (const std::vector<double>& q : kept) {
      const double p = dot(q, w[t]);
      for (size_t i = 0; i < order; ++i) w[t][i] -= p * q[i];
    }
    const double len = std::sqrt(dot(w[t], w[t]));
    if (!(len > 0.0)) break;
    for (double& v : w[t]) v /= len;
    kept.push_back(w[t]);
  }
  std::copy(u.begin(), u.end(), A.begin());
  for (size_t t = 0; t < kept.size(); ++t)
    std::copy(kept[t].begin(), kept[t].end(),
              A.begin() + static_cast<std::ptrdiff_t>((t + 1) * ld));
  return k;
}

}  // namespace numeric
