#pragma once
// The spread of one column, and the one test of a column without variance.
//
// A column that holds one value on every row has no variance whatever that value is, but
// the sum-of-squares formula leaves a rounding residue of either sign (+6e-16 for thirty
// values of 0.7), and squares of values near 1e300 overflow. Every program that reduces a
// column, or refuses one for having no variance, takes the spread from here:
//
//   const Spread s = spread(NI, [&](int i) { return x(i, j); });
//   if (s.zero) { ...the program's own message... }
//   y = (x - s.mean) / s.sd;
//
// The values are divided by the largest magnitude and centred on their mean before they
// are squared, so the mean and the deviation are finite whenever the values are; a column
// is without variance when its variance is not above VARIANCE_EPSILON times its mean of
// squares (a relative test: the same for 0.7 and for 123456.7).
#include <algorithm>
#include <cmath>

namespace library {

constexpr double VARIANCE_EPSILON = 1e-20;

struct Spread {
  double mean = 0.0;
  double sd = 0.0;        // standard deviation, divisor the count (or the total weight)
  double variance = 0.0;  // sd squared; infinite when the square alone overflows
  bool zero = true;       // no variance beyond rounding: sd and variance are then 0
};

// The test on a variance and a mean of squares already computed (a finite scale is the
// caller's business); true for a negative residue, for 0 and for NaN.
inline bool zero_variance(double variance, double mean_of_squares) {
  return !(variance > VARIANCE_EPSILON * mean_of_squares);
}

// Spread of value(0) ... value(n-1), each of weight weight(i) (weights not negative).
template <class Value, class Weight>
Spread spread(int n, Value value, Weight weight) {
  Spread s;
  double scale = 0.0, total = 0.0;
  for (int i = 0; i < n; ++i) scale = std::max(scale, std::fabs(value(i)));
  if (!(scale > 0.0) || !std::isfinite(scale)) return s;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    total += weight(i);
    sum += weight(i) * (value(i) / scale);
  }
  if (!(total > 0.0)) return s;
  const double m = sum / total;
  double squares = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = value(i) / scale - m;
    squares += weight(i) * d * d;
  }
  const double v = squares / total;
  s.mean = m * scale;
  if (zero_variance(v, v + m * m)) return s;
  s.zero = false;
  s.sd = std::sqrt(v) * scale;
  s.variance = s.sd * s.sd;
  return s;
}

template <class Value>
Spread spread(int n, Value value) {
  return spread(n, value, [](int) { return 1.0; });
}

}  // namespace library
