#pragma once
// The spread of one column, and the one test of a column without variance.
//
// A column that holds one value on every row has no variance whatever that value is, but
// the sum-of-squares formula leaves a rounding residue of either sign (+6e-16 for thirty
// values of 0.7), and squares of values near 1e300 overflow while those near 1e-200
// underflow. Every program that reduces a column, or refuses one for having no variance,
// takes the spread from here:
//
//   const Spread s = spread(NI, [&](int i) { return x(i, j); });
//   if (s.zero) { ...the program's own message... }
//   y = (x - s.mean) / s.sd;
//
// The values are divided by the power of two of their largest magnitude (exactly: the sums
// are those of the classical two-pass formula, scaled) and centred on their mean before they
// are squared, so the mean and the deviation are finite whenever the values are, and a
// column multiplied by any factor gives the same reduced values. A column is without
// variance when its values differ by rounding alone: its deviation is not above a few units
// in the last place of its largest value (values thousands of units apart vary).
//
// Squares of the deviation (a variance, a metric that divides squared differences) are not
// kept here: they under- or overflow where the deviation does not. Divide a difference by
// sd first, and square the quotient.
//
// Thread safety: each call works on its arguments alone; calls may run at once.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace numeric {

// Units in the last place that rounding alone may leave between the values of a column.
constexpr double ROUNDING_ULPS = 4.0;

struct Spread {
  double mean = 0.0;
  double sd = 0.0;   // standard deviation, divisor the count (or the total weight)
  bool zero = true;  // no variance beyond rounding: sd is then 0
};

// True when a deviation is no more than rounding of values whose largest magnitude is
// scale (both finite, scale > 0); true for NaN as well.
inline bool rounding_only(double sd, double scale) {
  return !(sd > ROUNDING_ULPS * DBL_EPSILON * scale);
}

// The power of two that brings a column's largest magnitude into [0.5, 1), 0 for a column
// of zeros. Programs that fold their rows into sums as they read them divide every value by
// it (std::ldexp(x, -e)): the division is exact, so the sums are the same bits, scaled, as
// those of the values themselves, and their squares and products neither under- nor
// overflow at any magnitude.
inline int binary_scale(double largest) {
  int e = 0;
  if (largest > 0.0 && std::isfinite(largest)) std::frexp(largest, &e);
  return e;
}

// The power of two that a table of far units is multiplied by to bring its largest magnitude
// near 1 (into [1/2, 1), or [1/4, 1) when the power must be even so that square roots scale
// exactly too): 0 while that magnitude lies within 2^-within and 2^within, where the
// table's products and sums are ordinary numbers as they are.
inline int far_power_of_two(double largest, int within, bool even) {
  const int e = binary_scale(largest);
  if (e > -within && e <= within) return 0;
  return even && e % 2 != 0 ? -e - 1 : -e;
}

// Divides every value by 2^e, exactly (e from binary_scale of the magnitude they are
// measured against).
inline void scale_down(std::span<double> values, int e) {
  if (e != 0)
    for (double& v : values) v = std::ldexp(v, -e);
}

// Divides every value by the power of two of their largest magnitude, exactly, and returns
// that exponent: a table of counts then holds values within 1 whatever its units, its
// totals' products neither under- nor overflow, and every ratio computed from it keeps its
// bits. Zeros and a table of zeros stay as they are (exponent 0).
inline int scale_to_unit(std::span<double> values) {
  double largest = 0.0;
  for (double v : values) largest = std::max(largest, std::fabs(v));
  const int e = binary_scale(largest);
  scale_down(values, e);
  return e;
}

// Weighted sums of the columns of rows read one at a time, for their means, variances and
// cross-products (the principal component analyses fold their rows so). Each value is divided
// by its column's power of two e[j] (binary_scale of the column's largest magnitude, which
// the caller sets before the first row: exact) and the first row's scaled value is taken off:
// a column keeps the digits of its variation whatever its units and its distance from 0, and a
// constant column sums to exactly 0. One rule for every program: the variance of the scaled
// values is sq/W - (sum/W)^2, and it is none when rounding alone makes it (null_variance).
struct ShiftedSums {
  std::vector<int> e;          // per column, the power of two the values are divided by
  std::vector<double> origin;  // per column, the first row's scaled value
  std::vector<double> sum;     // weighted sums of the scaled values less their origin
  std::vector<double> sq;      // weighted sums of their squares
  double W = 0.0;              // total weight of the rows

  // Sums for nj columns, e all 0 until the caller sets them.
  void start(int nj) {
    const std::size_t n = static_cast<std::size_t>(nj);
    e.assign(n, 0);
    origin.assign(n, 0.0);
    sum.assign(n, 0.0);
    sq.assign(n, 0.0);
    down.clear();
    W = 0.0;
    started = false;
    all_down = true;
  }

  // Folds the row x of weight p; dx receives its scaled values less their origin (what the
  // cross-products take).
  void add(std::span<const double> x, double p, double* dx) {
    const std::size_t n = e.size();
    if (!started) {
      for (std::size_t j = 0; j < n; ++j) origin[j] = std::ldexp(x[j], -e[j]);
      // A product by a power of two that is a normal number rounds as ldexp does.
      down.assign(n, 0.0);
      for (std::size_t j = 0; j < n; ++j) {
        const double d = std::ldexp(1.0, -e[j]);
        down[j] = std::isnormal(d) ? d : 0.0;
        all_down = all_down && down[j] != 0.0;
      }
      started = true;
    }
    const auto fold = [&](auto scaled) {
      for (std::size_t j = 0; j < n; ++j) {
        const double d = scaled(j) - origin[j];
        dx[j] = d;
        sum[j] += p * d;
        sq[j] += p * d * d;
      }
    };
    if (all_down)
      fold([&](std::size_t j) { return x[j] * down[j]; });
    else
      fold([&](std::size_t j) { return std::ldexp(x[j], -e[j]); });
    W += p;
  }

  // The mean of column j's scaled values.
  double scaled_mean(int j) const {
    return origin[static_cast<std::size_t>(j)] + sum[static_cast<std::size_t>(j)] / W;
  }
  // The variance of column j's scaled values, as the sums give it: a residue of rounding
  // (of either sign) is left to the caller, which tests it with null_variance.
  double scaled_variance(int j) const {
    const double m = sum[static_cast<std::size_t>(j)] / W;
    return sq[static_cast<std::size_t>(j)] / W - m * m;
  }
  // The covariance of the scaled values of columns j and l, from the weighted sum of the
  // products of their shifted values.
  double scaled_covariance(double products, int j, int l) const {
    return (products - sum[static_cast<std::size_t>(j)] * sum[static_cast<std::size_t>(l)] / W) /
           W;
  }
  // A variance of scaled values (magnitudes within 1) that rounding alone makes.
  static bool null_variance(double v) { return !(v > 0.0) || rounding_only(std::sqrt(v), 1.0); }

 private:
  std::vector<double> down;  // 2^-e per column where it is a normal number, else 0
  bool started = false;      // origin taken from the first row
  bool all_down = true;      // every 2^-e a normal number
};

// Spread of value(0) ... value(n-1), each of weight weight(i) (weights not negative).
template <class Value, class Weight>
Spread spread(int n, Value value, Weight weight) {
  Spread s;
  double largest = 0.0, total = 0.0;
  bool equal = true;  // one value on every row: its mean is that value, not a rounding of it
  for (int i = 0; i < n; ++i) {
    largest = std::max(largest, std::fabs(value(i)));
    equal = equal && value(i) == value(0);
  }
  if (n > 0 && equal) s.mean = value(0);
  if (!(largest > 0.0) || !std::isfinite(largest) || equal) return s;
  const int e = binary_scale(largest);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    total += weight(i);
    sum += weight(i) * std::ldexp(value(i), -e);
  }
  if (!(total > 0.0)) return s;
  const double m = sum / total;
  double squares = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = std::ldexp(value(i), -e) - m;
    squares += weight(i) * d * d;
  }
  const double sd = std::sqrt(squares / total);
  s.mean = std::ldexp(m, e);
  // The scaled values lie within 1 in magnitude.
  if (rounding_only(sd, 1.0)) return s;
  s.zero = false;
  s.sd = std::ldexp(sd, e);
  return s;
}

template <class Value>
Spread spread(int n, Value value) {
  return spread(n, value, [](int) { return 1.0; });
}

// The line that ends a program when a quantity that a loop grows or tests (a radius, a
// threshold, a criterion) is no longer finite: the loop would never end.
inline std::string not_finite_line(std::string_view what) {
  return " ARRET DU PROGRAMME - VALEUR NON FINIE DE " + std::string(what);
}

}  // namespace numeric
