#pragma once
// Small helpers that the listings of every family use.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "runtime/format.h"

namespace library {

// A count or an index of the program's own integers as a vector index.
inline size_t at(long long k) { return static_cast<size_t>(k); }

// The integer part of v (toward zero), 0 for a value that is not a number, bounded so that
// it always converts.
inline long long truncated(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<long long>(std::clamp(v, -1e15, 1e15));
}

// a / b, or 0 when b is zero (an empty class, a tree whose levels are all zero).
inline double share(double a, double b) { return b != 0.0 ? a / b : 0.0; }

// The power of ten of a scale line ("MULTIPLIEES PAR  10 **" n): right-aligned in w columns,
// widened to the columns it needs, so that a table in any units shows its scale whole.
inline void put_exponent(std::string& out, long long n, int w) {
  const int need = static_cast<int>(std::to_string(n).size());
  rt::append_int_field(out, n, std::max(w, need));
}

// Fw.d as the runtime prints it, appended to a line built a field at a time.
inline void put_f(std::string& out, double value, int w, int d) {
  rt::append_fixed_field(out, value, w, d);
}

}  // namespace library
