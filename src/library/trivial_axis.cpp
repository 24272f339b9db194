#include "library/trivial_axis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace library {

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

int remove_trivial_axis(std::span<double> A, int n, int lda, std::span<const double> VAL,
                        int nvec, std::span<const double> trivial) {
  if (n < 2 || nvec < 2 || VAL.empty()) return 0;
  const size_t order = static_cast<size_t>(n);
  const size_t ld = static_cast<size_t>(lda);
  int k = 1;
  const double first = VAL[0];
  while (k < nvec && k < n && VAL[static_cast<size_t>(k)] >= first - SAME_EIGENVALUE * std::abs(first))
    ++k;
  if (k < 2) return 0;

  // The unit trivial vector; no margin, no analysis to mend.
  std::vector<double> u(trivial.begin(), trivial.begin() + static_cast<std::ptrdiff_t>(order));
  const double norm = std::sqrt(dot(u, u));
  if (!(norm > 0.0) || !std::isfinite(norm)) return 0;
  for (double& v : u) v /= norm;

  // The vectors of the multiple eigenvalue, less their part along the trivial one: they
  // still lie in the eigenspace, and span a space of k - 1 or k dimensions.
  std::vector<std::vector<double>> w(static_cast<size_t>(k));
  for (size_t t = 0; t < w.size(); ++t) {
    w[t].assign(A.begin() + static_cast<std::ptrdiff_t>(t * ld),
                A.begin() + static_cast<std::ptrdiff_t>(t * ld + order));
    const double p = dot(u, w[t]);
    for (size_t i = 0; i < order; ++i) w[t][i] -= p * u[i];
  }
  // k - 1 orthonormal vectors of that space, the longest remaining one each time.
  std::vector<std::vector<double>> kept;
  std::vector<bool> used(w.size(), false);
  for (int step = 0; step + 1 < k; ++step) {
    size_t best = w.size();
    double best_len = -1.0;
    for (size_t t = 0; t < w.size(); ++t) {
      if (used[t]) continue;
      const double len = dot(w[t], w[t]);
      if (len > best_len) {
        best_len = len;
        best = t;
      }
    }
    used[best] = true;
    const double len = std::sqrt(best_len);
    if (!(len > 0.0)) break;
    for (double& v : w[best]) v /= len;
    for (size_t t = 0; t < w.size(); ++t) {
      if (used[t]) continue;
      const double p = dot(w[best], w[t]);
      for (size_t i = 0; i < order; ++i) w[t][i] -= p * w[best][i];
    }
    kept.push_back(w[best]);
  }
  std::copy(u.begin(), u.end(), A.begin());
  for (size_t t = 0; t < kept.size(); ++t)
    std::copy(kept[t].begin(), kept[t].end(),
              A.begin() + static_cast<std::ptrdiff_t>((t + 1) * ld));
  return k;
}

}  // namespace library
