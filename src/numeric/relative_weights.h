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

namespace numeric {

// The index of the first positive weight below `floor` (weights scaled as above, the largest in
// [0.5, 1)), or -1: a weight that far below the largest leaves the products of two weights,
// and of those with the distances, outside the doubles even once centred.
inline long first_weight_below(std::span<const double> w, double floor) {
  for (std::size_t i = 0; i < w.size(); ++i)
    if (w[i] > 0.0 && w[i] < floor) return static_cast<long>(i);
  return -1;
}

// The power of two by which weights of products p_e p_k are multiplied so that those products,
// from the smallest weight's square to the largest's, lie about 1 (each weight's exponent moved
// by the same amount, so every ratio and every sum keeps its digits); 0 when the smallest
// weight is within 2^-limit of 1 and its square needs no moving.
inline int centring_exponent(std::span<const double> w, int limit) {
  double low = 0.0, high = 0.0;
  for (double v : w) {
    if (!(v > 0.0) || !std::isfinite(v)) continue;
    if (low == 0.0 || v < low) low = v;
    if (v > high) high = v;
  }
  if (low == 0.0 || std::ilogb(low) >= -limit) return 0;
  return -(std::ilogb(low) + std::ilogb(high)) / 2;
}

}  // namespace numeric

namespace numeric {

// scale_weights by weight_exponent: the largest weight brought into [0.5, 1). The index of the
// first weight lost (scale_weights), or -1.
inline long scale_relative(std::span<double> w) { return scale_weights(w, weight_exponent(w)); }

}  // namespace numeric

namespace numeric {

// A table whose values are relative (a contingency table: its profiles and masses are ratios)
// and whose total passes the doubles: every value is divided by the power of two that brings
// the largest magnitude into [0.5, 1), so that its sums stay within the doubles and every
// ratio keeps its bits. Nothing is changed when the total is a number. Returns the index of
// the first value not 0 that the division brings below the normal doubles, or -1.
inline long scale_unbounded_table(std::span<double> x) {
  double total = 0.0, largest = 0.0;
  for (double v : x) {
    total += v;
    if (std::isfinite(v) && std::fabs(v) > largest) largest = std::fabs(v);
  }
  if (std::isfinite(total) || largest == 0.0) return -1;
  const int e = std::ilogb(largest) + 1;
  long lost = -1;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] == 0.0) continue;
    x[i] = std::ldexp(x[i], -e);
    if (std::fabs(x[i]) < DBL_MIN && lost < 0) lost = static_cast<long>(i);
  }
  return lost;
}

}  // namespace numeric
