#pragma once
// Doubles side by side, as many as one register of the instruction set holds. Each lane takes
// a scalar's operations in the same order (the kernels that use them are built with no
// contraction: a multiply and an add are fused only where fmadd says so), so that a vector
// computes what a loop over its lanes would, bit for bit.
//
// Thread safety: the helpers and dispatch may run on any thread at once; UseLanes changes the
// width of every kernel of the process, and is for tests alone, never while kernels run.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>  // declares the builtins of the instruction sets
#endif
#if defined(__SSE2__)
#include <emmintrin.h>  // the byte scans' sixteen bytes at a time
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

// What lanes_where asks of each lane.
enum class Compare { above, at_or_below };

// The lanes of s in which s `cmp` B holds (above, or at or below; either false for a NaN in s
// or B), as bits: the lanes compared at once. (The builtins expand in the kernels built for
// each instruction set; Clang, the fuzzing build, and other processors look lane by lane.)
template <Compare cmp, class V>
[[gnu::always_inline]] inline unsigned lanes_where(V s, double B) {
  constexpr int L = lanes_of<V>;
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
  constexpr int predicate = cmp == Compare::above ? _CMP_GT_OQ : _CMP_LE_OQ;
  const V b = V{} + B;
  if constexpr (L == 8)
    return __builtin_ia32_cmppd512_mask(s, b, predicate, static_cast<unsigned char>(-1), 4);
  else if constexpr (L == 4)
    return static_cast<unsigned>(
        __builtin_ia32_movmskpd256(__builtin_ia32_cmppd256(s, b, predicate)));
  else if constexpr (cmp == Compare::above)
    return static_cast<unsigned>(__builtin_ia32_movmskpd(__builtin_ia32_cmpgtpd(s, b)));
  else
    return static_cast<unsigned>(__builtin_ia32_movmskpd(__builtin_ia32_cmplepd(s, b)));
#else
  unsigned bits = 0;
  for (int l = 0; l < L; ++l)
    if (cmp == Compare::above ? s[l] > B : s[l] <= B) bits |= 1u << l;
  return bits;
#endif
}

// Bit i of masks[k]: element i of values[0, c) (c at most `window`, at most 64) is k + 1, for
// each k below `numbers`; sixteen elements compared at a time. (GCC is given the
// instructions, which expand in the kernels built for AVX-512; Clang, the fuzzing build, and
// other processors look element by element.)
template <std::size_t window>
[[gnu::always_inline]] inline void class_masks(const int* values, std::size_t c,
                                               std::size_t numbers, std::uint64_t* masks) {
  static_assert(window <= 64);
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
  typedef int Ints16 __attribute__((vector_size(64)));
  constexpr std::size_t sixteens = (window + 15) / 16;
  Ints16 of[sixteens];
  for (std::size_t i = 0; i < sixteens; ++i) {
    const std::size_t from = c < i * 16 ? c : i * 16;
    const std::size_t count = c - from < 16 ? c - from : 16;
    of[i] = __builtin_ia32_loaddqusi512_mask(values + from, Ints16{},
                                             static_cast<unsigned short>((1u << count) - 1));
  }
  for (std::size_t k = 0; k < numbers; ++k) {
    const int number = static_cast<int>(k + 1);
    const Ints16 wanted = Ints16{} + number;
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < sixteens; ++i)
      m |= static_cast<std::uint64_t>(
               __builtin_ia32_pcmpeqd512_mask(of[i], wanted, static_cast<unsigned short>(-1)))
           << (16 * i);
    masks[k] = m;
  }
#else
  for (std::size_t k = 0; k < numbers; ++k) {
    const int number = static_cast<int>(k + 1);
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < c; ++i)
      m |= static_cast<std::uint64_t>(values[i] == number) << i;
    masks[k] = m;
  }
#endif
}

// Bytes sixteen at a time, for the scans of lines of text: bit k of the mask is byte k of the
// sixteen bytes from p (which must all be readable). bytes_equal: the bytes equal to c;
// bytes_below: the bytes below c, as unsigned bytes. On the base instruction set of x86-64
// (SSE2, which every such processor has) one load and a compare; elsewhere the portable twin,
// a loop over the bytes, which the tests compare with it.
inline unsigned bytes_equal_portable(const char* p, unsigned char c) {
  unsigned mask = 0;
  for (int k = 0; k < 16; ++k)
    mask |= static_cast<unsigned>(static_cast<unsigned char>(p[k]) == c) << k;
  return mask;
}
inline unsigned bytes_below_portable(const char* p, unsigned char c) {
  unsigned mask = 0;
  for (int k = 0; k < 16; ++k)
    mask |= static_cast<unsigned>(static_cast<unsigned char>(p[k]) < c) << k;
  return mask;
}

inline unsigned bytes_equal(const char* p, unsigned char c) {
#if defined(__SSE2__)
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(c)))));
#else
  return bytes_equal_portable(p, c);
#endif
}

inline unsigned bytes_below(const char* p, unsigned char c) {
#if defined(__SSE2__)
  if (c == 0) return 0;
  // A byte below c is one whose largest with c - 1 is c - 1.
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i top = _mm_set1_epi8(static_cast<char>(c - 1));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(chunk, top), top)));
#else
  return bytes_below_portable(p, c);
#endif
}

// The instruction set.
//
// This is the one place that knows it. A kernel is written once, as a template on V, the
// registers it works in (Lanes8, Lanes4 or Lanes2), inlined all the way down
// ([[gnu::always_inline]] on every routine that is handed vectors or that calls one); it is
// run through dispatch, which holds one table of three entries per kernel and picks the
// entry of kernel_lanes():
//   Lanes8  AVX-512F (with BMI1, which every processor with AVX-512 has so far)
//   Lanes4  AVX2 with FMA (as on every processor made with AVX2 so far)
//   Lanes2  the base instruction set of x86-64 (SSE2), or any other processor
// Only the entries carry a target attribute; what they inline is built for their set. No
// file is compiled with an instruction-set switch: an inline routine of a standard header
// (std::vector's, std::min) is built for the base set wherever it is used and inlined into
// the entries from there, so that the linker can never hand the base path a copy built for
// AVX-512 (which a file compiled whole with -mavx512f would leave, and which would crash a
// machine without it). Every width computes the same bits (src/numeric/README.md).

// The widest registers of the machine: 8, 4 or 2 doubles.
inline int machine_lanes() {
#if defined(__x86_64__)
  static const int lanes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("bmi") ? 8
                           : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")  ? 4
                                                                                              : 2;
  return lanes;
#else
  return 2;
#endif
}

// Whether the machine runs the kernels of `lanes` doubles (8, 4 or 2).
inline bool lanes_available(int lanes) {
  return (lanes == 8 || lanes == 4 || lanes == 2) && lanes <= machine_lanes();
}

namespace detail {
// The width a test chose, 0 for the machine's.
inline std::atomic<int> chosen_lanes{0};
}  // namespace detail

// The registers the kernels take now: the machine's widest, or the width a UseLanes chose.
inline int kernel_lanes() {
  const int chosen = detail::chosen_lanes.load(std::memory_order_relaxed);
  return chosen != 0 ? chosen : machine_lanes();
}

// For the tests that compare widths: while it lives, every kernel takes registers of `lanes`
// doubles, where the machine has them; elsewhere nothing changes and ok() is false (the test
// is then skipped, never run on other code than it names). One at a time, not within a
// kernel's run.
class UseLanes {
 public:
  explicit UseLanes(int lanes)
      : previous_(detail::chosen_lanes.load()), ok_(lanes_available(lanes)) {
    if (ok_) detail::chosen_lanes.store(lanes);
  }
  ~UseLanes() { detail::chosen_lanes.store(previous_); }
  UseLanes(const UseLanes&) = delete;
  UseLanes& operator=(const UseLanes&) = delete;
  bool ok() const { return ok_; }

 private:
  int previous_;
  bool ok_;
};

// The entries of a kernel: kernel.template operator()<V>() built for each set. A kernel is
// a lambda templated on V that captures its arguments (pointers, sizes: no vector crosses an
// entry) and is itself inlined:
//   dispatch([&]<class V>() __attribute__((always_inline)) { product<V>(a, n, out); });
// (The GNU spelling: the standard one, after the parameters, would name the lambda's type.)
template <class Kernel>
decltype(auto) entry_2(const Kernel& kernel) {
  return kernel.template operator()<Lanes2>();
}
#if defined(__x86_64__)
template <class Kernel>
[[gnu::target("avx512f,bmi")]] decltype(auto) entry_8(const Kernel& kernel) {
  return kernel.template operator()<Lanes8>();
}
template <class Kernel>
[[gnu::target("avx2,fma")]] decltype(auto) entry_4(const Kernel& kernel) {
  return kernel.template operator()<Lanes4>();
}
#else
template <class Kernel>
decltype(auto) entry_8(const Kernel& kernel) {
  return entry_2(kernel);
}
template <class Kernel>
decltype(auto) entry_4(const Kernel& kernel) {
  return entry_2(kernel);
}
#endif

// Within a kernel of registers V: a part of it run as a call of its own, built for V's
// instruction set (a tile whose sums need every register, which the loops around it would
// otherwise keep some of).
template <class Kernel>
[[gnu::noinline]] decltype(auto) apart_2(const Kernel& kernel) {
  return kernel();
}
#if defined(__x86_64__)
template <class Kernel>
[[gnu::noinline, gnu::target("avx512f,bmi")]] decltype(auto) apart_8(const Kernel& kernel) {
  return kernel();
}
template <class Kernel>
[[gnu::noinline, gnu::target("avx2,fma")]] decltype(auto) apart_4(const Kernel& kernel) {
  return kernel();
}
#else
template <class Kernel>
decltype(auto) apart_8(const Kernel& kernel) {
  return apart_2(kernel);
}
template <class Kernel>
decltype(auto) apart_4(const Kernel& kernel) {
  return apart_2(kernel);
}
#endif
template <class V, class Kernel>
[[gnu::always_inline]] inline decltype(auto) apart(const Kernel& kernel) {
  if constexpr (lanes_of<V> == 8)
    return apart_8(kernel);
  else if constexpr (lanes_of<V> == 4)
    return apart_4(kernel);
  else
    return apart_2(kernel);
}

// Runs the kernel in registers of `lanes` doubles (8, 4, else 2), which the caller has taken
// from kernel_lanes() (a layout made for one width is worked on in that width).
template <class Kernel>
decltype(auto) dispatch(int lanes, const Kernel& kernel) {
  using Entry = decltype(&entry_2<Kernel>);
  static constexpr Entry table[3] = {&entry_2<Kernel>, &entry_4<Kernel>, &entry_8<Kernel>};
  return table[lanes == 8 ? 2 : lanes == 4 ? 1 : 0](kernel);
}

// Runs the kernel in the registers of kernel_lanes().
template <class Kernel>
decltype(auto) dispatch(const Kernel& kernel) {
  return dispatch(kernel_lanes(), kernel);
}

}  // namespace lanes
