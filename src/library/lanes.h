#pragma once
// Doubles side by side, as many as one register of the instruction set holds. Each lane takes
// a scalar's operations in the same order (the kernels that use them are built with no fused
// multiply-add), so that a vector computes what a loop over its lanes would, bit for bit.
#include <cstring>

// Vectors of doubles are passed only between inlined routines: the warning that a call with
// them would change the ABI does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace lanes {

typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));

template <class V>
constexpr int lanes_of = static_cast<int>(sizeof(V) / sizeof(double));

// Both are inlined into their callers, so that no call passes a vector across the ABI.
template <class V>
[[gnu::always_inline]] inline V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
[[gnu::always_inline]] inline void store(double* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

// The widest registers of the machine: 8, 4 or 2 doubles.
inline int machine_lanes() {
  static const int lanes = __builtin_cpu_supports("avx512f") ? 8
                           : __builtin_cpu_supports("avx2") ? 4
                                                            : 2;
  return lanes;
}

}  // namespace lanes
