#pragma once
// Doubles side by side, as many as one register of the instruction set holds. Each lane takes
// a scalar's operations in the same order (the kernels that use them are built with no
// contraction: a multiply and an add are fused only where fmadd says so), so that a vector
// computes what a loop over its lanes would, bit for bit.
#include <cstring>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>  // declares the builtins of the instruction sets
#endif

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

// x in every lane, bit for bit (-0 stays -0): one broadcast. (V{} + x would add +0 first,
// an instruction more and -0 made +0; x - V{} builds eight lanes one by one with GCC 12.)
template <class V>
[[gnu::always_inline]] inline V splat(double x) {
  const V v{x};
  if constexpr (lanes_of<V> == 8) {
    return __builtin_shufflevector(v, v, 0, 0, 0, 0, 0, 0, 0, 0);
  } else if constexpr (lanes_of<V> == 4) {
    return __builtin_shufflevector(v, v, 0, 0, 0, 0);
  } else {
    return __builtin_shufflevector(v, v, 0, 0);
  }
}

// a * b + c rounded once, lane by lane. In a kernel built for AVX-512 or for AVX2 with FMA
// (the targets of 8 and 4 lanes) it is one instruction; elsewhere the C library's fma gives
// the same bits, more slowly.
template <class V>
[[gnu::always_inline]] inline V fmadd(V a, V b, V c) {
  V r;
  for (int i = 0; i < lanes_of<V>; ++i) r[i] = __builtin_fma(a[i], b[i], c[i]);
  return r;
}

// Two lanes written out: no loop left to run in a build that does not optimise.
template <>
[[gnu::always_inline]] inline Lanes2 fmadd(Lanes2 a, Lanes2 b, Lanes2 c) {
  return Lanes2{__builtin_fma(a[0], b[0], c[0]), __builtin_fma(a[1], b[1], c[1])};
}


// For 8 and 4 lanes GCC is given the instruction itself: left to it, the loop above is taken
// apart into single lanes in a kernel that holds many sums at once. They expand only in
// kernels built for AVX-512, or for AVX2 with FMA (and in what such a kernel inlines).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
template <>
[[gnu::always_inline]] inline Lanes8 fmadd(Lanes8 a, Lanes8 b, Lanes8 c) {
  return __builtin_ia32_vfmaddpd512_mask(a, b, c, static_cast<unsigned char>(-1), 4);
}

template <>
[[gnu::always_inline]] inline Lanes4 fmadd(Lanes4 a, Lanes4 b, Lanes4 c) {
  return __builtin_ia32_vfmaddpd256(a, b, c);
}
#endif

// The same on one double.
[[gnu::always_inline]] inline double fmadd(double a, double b, double c) {
  return __builtin_fma(a, b, c);
}

// The widest registers of the machine: 8, 4 or 2 doubles; 4 only where AVX2 comes with fused
// multiply-add (as on every processor made with AVX2 so far); AVX-512 always has it.
inline int machine_lanes() {
  static const int lanes =
      __builtin_cpu_supports("avx512f")                                   ? 8
      : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? 4
                                                                          : 2;
  return lanes;
}

}  // namespace lanes
