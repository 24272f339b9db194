/*
 * Performs one Gauss-Jordan step, building it in b from a's old values before copying back.
 */
#include "analyses/regression/pivot.h"

#include <algorithm>
#include <cstddef>

namespace regression {

bool sweep(int n, std::span<double> a, int k, std::span<double> b) {
  const size_t N = static_cast<size_t>(n), K = static_cast<size_t>(k - 1);
  auto at = [N](size_t i, size_t j) { return i + j * N; };
  if (a[at(K, K)] < 1.0E-6) return false;
  const double p = 1.0 / a[at(K, K)];
  for (size_t j = 0; j < N; ++j) {
    if (j == K) continue;
    const double akj = a[at(K, j)] * p;
    for (size_t i = 0; i < N; ++i)
      if (i != K) b[at(i, j)] = a[at(i, j)] - a[at(i, K)] * akj;
  }
  for (size_t i = 0; i < N; ++i) {
    if (i == K) continue;
    b[at(K, i)] = p * a[at(K, i)];
    // Row and column k get opposite signs: sweeping 1, 0.5, 0.5, 1 on k = 1 leaves 0.5 and -0.5,
    // whose negative product tells in_model the variable has entered.
    b[at(i, K)] = -p * a[at(i, K)];
  }
  b[at(K, K)] = p;
  std::copy(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(N * N), a.begin());
  return true;
}

}  // namespace regression
