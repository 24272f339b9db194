#pragma once
// Products of raw totals.
//
// The weights, margins and chi-square terms of a count table multiply counts together: two
// margins of 1e160 overflow, two of 1e-160 underflow, though their quotient or their
// geometric mean is an ordinary number. These routines form the same expressions from the
// operands' mantissas and add the exponents apart: where the plain formula's products are
// ordinary numbers the result is the plain formula's to the last bit (scaling by a power of
// two is exact), and elsewhere it is the right value instead of 0, infinity or NaN.
//
// Thread safety: functions of their arguments alone.
#include <cmath>

namespace numeric {

// a * b / c.
inline double mul_div(double a, double b, double c) {
  const double p = a * b;
  if (std::isnormal(p) || a == 0.0 || b == 0.0) return p / c;  // the usual case, at its cost
  int ea = 0, eb = 0, ec = 0;
  const double ma = std::frexp(a, &ea), mb = std::frexp(b, &eb), mc = std::frexp(c, &ec);
  return std::ldexp(ma * mb / mc, ea + eb - ec);
}

// a * b * c / d.
inline double mul_mul_div(double a, double b, double c, double d) {
  const double ab = a * b, p = ab * c;
  if ((std::isnormal(ab) || a == 0.0 || b == 0.0) && (std::isnormal(p) || ab == 0.0 || c == 0.0))
    return p / d;
  int ea = 0, eb = 0, ec = 0, ed = 0;
  const double ma = std::frexp(a, &ea), mb = std::frexp(b, &eb), mc = std::frexp(c, &ec),
               md = std::frexp(d, &ed);
  return std::ldexp(ma * mb * mc / md, ea + eb + ec - ed);
}

// sqrt(a * b), a and b not negative.
inline double sqrt_product(double a, double b) {
  const double q = a * b;
  if (std::isnormal(q) || a == 0.0 || b == 0.0) return std::sqrt(q);
  int ea = 0, eb = 0;
  double p = std::frexp(a, &ea) * std::frexp(b, &eb);
  int e = ea + eb;
  if (e % 2 != 0) {  // an even exponent leaves the root exact
    p *= 2.0;
    --e;
  }
  return std::ldexp(std::sqrt(p), e / 2);
}

}  // namespace numeric
