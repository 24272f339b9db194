#pragma once
// The sweep pivot of the regression engine: Gauss-Jordan sweep of an n x n matrix (by
// columns) on diagonal element k (from 1). Sweeping twice on the same element gives the
// matrix back, so one routine enters and removes a variable.
#include <span>

namespace regression {

// Sweeps a on k with b (n x n) as scratch, the result left in a. A diagonal element below
// 1.0E-6 is a null pivot: false, and a is left as it was.
bool sweep(int n, std::span<double> a, int k, std::span<double> b);

}  // namespace regression
