#pragma once
// Weights are relative: a table of weights and the same table times any factor give the same
// analysis. Weights whose sum or products would pass the doubles' range are brought back by
// the power of two that puts the largest in [0.5, 1): every weight is scaled exactly (their
// ratios, and so every result, are those of the weights as read) and their sum stays below
// their count.
//
// Thread safety: plain functions of their arguments.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <span>

namespace numeric {

// The power of two by which the weights are divided: one more than that of the largest
// finite positive weight; 0 when there is none.
inline int weight_exponent(std::span<const double> w) {
  double largest = 0.0;
  for (double v : w)
    if (std::isfinite(v) && v > largest) largest = v;
  return largest > 0.0 ? std::ilogb(largest) + 1 : 0;
}

// Divides each positive weight by 2^e, in place. Returns the index of the first positive weight
// that the division brings below the normal doubles (its ratio to the largest is beyond the
// reals: it would weigh 0, or lose its digits), or -1 when every one keeps its value.
inline long scale_weights(std::span<double> w, int e) {
  long lost = -1;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (!(w[i] > 0.0)) continue;
    w[i] = std::ldexp(w[i], -e);
    if (w[i] < DBL_MIN && lost < 0) lost = static_cast<long>(i);
  }
  return lost;
}

}  // namespace numeric
