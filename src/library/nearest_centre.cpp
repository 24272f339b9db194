/*
 * Finds weighted distances from elements to class centres, and from them each element's nearest
 * centre. The two bulk entry points take the kernel picked once for the processor, cut the
 * elements into blocks for the threads, and work through each block in sub-blocks. A sub-block is
 * transposed into buffers of the thread, its distances are computed with one element per lane, and
 * the nearest-centre pass then scans them centre by centre. The single-pair routine does the same
 * arithmetic in scalars, in the same order.
 */
#include "library/nearest_centre.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/threads.h"

// This file is built with -ffp-contract=off: a multiply and an add stay two roundings in
// every instruction set, so that the builds for each give the same bits.

namespace library {
namespace {

typedef double V8 __attribute__((vector_size(64)));
typedef double V4 __attribute__((vector_size(32)));
typedef double V2 __attribute__((vector_size(16)));

// Elements a thread takes at a time in the nearest-centre pass.
constexpr std::size_t kElementsPerBlock = 4096;

template <class V>
__attribute__((always_inline)) inline V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
__attribute__((always_inline)) inline void store(double* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

// Elements of a sub-block, transposed so that a column's values lie side by side.
std::size_t sub_block(std::size_t NJ) {
  // A multiple of 32, the widest kernel's step, so that full sub-blocks need no padding. With NJ =
  // 100, 16384 / 100 = 163 becomes 160; with NJ = 1000, 16 is raised to 32; with NJ = 0 or 1 the
  // cap of 256 holds.
  const std::size_t n = std::clamp<std::size_t>(16384 / std::max<std::size_t>(NJ, 1), 32, 256);
  return n / 32 * 32;
}

// The distances of the elements [e0, e1) (at most sub_block(NJ) of them) to every centre,
// D[k * stride + e - e0]: EV vectors of elements at a time, each lane one element.
template <class V, int EV>
__attribute__((always_inline)) inline void distances(const ElementTable& t, const CentreSet& c,
                                                     std::size_t e0, std::size_t e1, double* D,
                                                     std::size_t stride) {
  constexpr std::size_t L = sizeof(V) / sizeof(double), W = L * EV;
  // n rounded up to whole steps of W elements: 70 elements with W = 32 take 96 places. The extra
  // lanes are computed like the others and dropped when the results are copied out.
  const std::size_t NJ = t.NJ, n = e1 - e0, padded = (n + W - 1) / W * W;
  thread_local std::vector<double> xt, p, out;
  // The buffers outlive the call, so assign, unlike resize, also clears what an earlier sub-block
  // left in the padding.
  xt.assign(NJ * padded, 0.0);
  p.assign(padded, 0.0);
  out.resize(padded);
  const double* x = t.x + e0 * NJ;
  for (std::size_t j = 0; j < NJ; ++j) {
    double* to = xt.data() + j * padded;
    for (std::size_t e = 0; e < n; ++e) to[e] = x[e * NJ + j];
  }
  std::copy_n(t.weight + e0, n, p.begin());
  // A metric of ones (the usual one) multiplies by 1, which changes no bit: skipped.
  bool unit = true;
  for (std::size_t j = 0; j < NJ; ++j) unit = unit && t.metric[j] == 1.0;
  // The next sub-block's rows are fetched from memory while this one is worked on, a few
  // cache lines at each step.
  const char* fetch = reinterpret_cast<const char*>(x + n * NJ);
  const char* const fetched = reinterpret_cast<const char*>(x + 2 * n * NJ);
  const std::size_t live = static_cast<std::size_t>(c.count) * (padded / W);
  // Spreads the next sub-block's cache lines over the steps of this one. For n = 160, NJ = 100, 10
  // centres and W = 32, 2000 lines over 10 * 5 steps give 40, plus one so that the division's
  // remainder is covered.
  const std::size_t lines = (n * NJ * sizeof(double) / 64) / std::max<std::size_t>(live, 1) + 1;
  for (int k = 0; k < c.count; ++k) {
    if (c.skip != nullptr && c.skip[k] != 0) continue;
    const double* ck = c.centre + static_cast<std::size_t>(k) * NJ;
    const double V0 = c.offset[k], M = c.scale[k];
    for (std::size_t e = 0; e < padded; e += W) {
      V s[EV] = {};
      // Subtracting zero keeps the sign of a V0 of -0, where adding it to zero would give +0.
      for (int v = 0; v < EV; ++v) s[v] = V0 - s[v];  // V0 in every lane, -0 kept
      for (std::size_t l = 0; l < lines && fetch < fetched; ++l, fetch += 64)
        __builtin_prefetch(fetch);
      const double* xj = xt.data() + e;
      if (unit) {
        for (std::size_t j = 0; j < NJ; ++j, xj += padded) {
          const double cj = ck[j];
          for (int v = 0; v < EV; ++v) {
            const V d = load<V>(xj + v * L) - cj;
            s[v] += d * d;
          }
        }
      } else {
        for (std::size_t j = 0; j < NJ; ++j, xj += padded) {
          const double cj = ck[j], wj = t.metric[j];
          for (int v = 0; v < EV; ++v) {
            const V d = load<V>(xj + v * L) - cj;
            // Groups as (wj * d) * d, like the scalar formula; wj * (d * d) could round
            // differently and break the equality of bits.
            s[v] += wj * d * d;
          }
        }
      }
      for (int v = 0; v < EV; ++v)
        store<V>(out.data() + e + v * L, s[v] * load<V>(p.data() + e + v * L) * M);
    }
    // Whole vectors go to out first, because a row of D may have room for only n values. The row
    // of a skipped centre is left as it was.
    std::memcpy(D + static_cast<std::size_t>(k) * stride, out.data(), n * sizeof(double));
  }
}

// The nearest centres of the elements [e0, e1).
template <class V, int EV>
__attribute__((always_inline)) inline void nearest(const ElementTable& t, const CentreSet& c,
                                                   std::size_t e0, std::size_t e1, int* best) {
  const std::size_t step = sub_block(t.NJ);
  thread_local std::vector<double> D, low;
  D.resize(static_cast<std::size_t>(c.count) * step);
  low.resize(step);
  for (std::size_t b0 = e0; b0 < e1; b0 += step) {
    const std::size_t n = std::min(step, e1 - b0);
    // The rows are n apart, not step, so a short last sub-block is packed closer; the scan below
    // must use the same spacing.
    distances<V, EV>(t, c, b0, b0 + n, D.data(), n);
    // Starting from infinity with 0 as the answer, an infinite distance still selects its centre,
    // while a NaN compares false and changes nothing.
    std::fill_n(low.begin(), n, std::numeric_limits<double>::infinity());
    std::fill_n(best + b0, n, 0);
    for (int k = 0; k < c.count; ++k) {
      if (c.skip != nullptr && c.skip[k] != 0) continue;
      const double* Dk = D.data() + static_cast<std::size_t>(k) * n;
      for (std::size_t e = 0; e < n; ++e) {
        // Ties go to the later centre: distances 5, 3, 3 set best to 1, then 2, then 3. An
        // element's two values are written whether or not they change, which leaves the loop free
        // of branches.
        const bool nearer = Dk[e] <= low[e];
        low[e] = nearer ? Dk[e] : low[e];
        best[b0 + e] = nearer ? k + 1 : best[b0 + e];
      }
    }
  }
}

// The templates are forced inline so that their bodies are compiled for the instruction set of the
// wrapper around them. With four vectors a step, the wrappers handle 32, 16 and 8 elements at a
// time, each a divisor of 32.
__attribute__((target("avx512f"))) void distances_avx512(const ElementTable& t, const CentreSet& c,
                                                         std::size_t e0, std::size_t e1, double* D,
                                                         std::size_t stride) {
  distances<V8, 4>(t, c, e0, e1, D, stride);
}
__attribute__((target("avx2"))) void distances_avx2(const ElementTable& t, const CentreSet& c,
                                                    std::size_t e0, std::size_t e1, double* D,
                                                    std::size_t stride) {
  distances<V4, 4>(t, c, e0, e1, D, stride);
}
void distances_default(const ElementTable& t, const CentreSet& c, std::size_t e0, std::size_t e1,
                       double* D, std::size_t stride) {
  distances<V2, 4>(t, c, e0, e1, D, stride);
}

__attribute__((target("avx512f"))) void nearest_avx512(const ElementTable& t, const CentreSet& c,
                                                       std::size_t e0, std::size_t e1, int* best) {
  nearest<V8, 4>(t, c, e0, e1, best);
}
__attribute__((target("avx2"))) void nearest_avx2(const ElementTable& t, const CentreSet& c,
                                                  std::size_t e0, std::size_t e1, int* best) {
  nearest<V4, 4>(t, c, e0, e1, best);
}
void nearest_default(const ElementTable& t, const CentreSet& c, std::size_t e0, std::size_t e1,
                     int* best) {
  nearest<V2, 4>(t, c, e0, e1, best);
}

using Distances = void (*)(const ElementTable&, const CentreSet&, std::size_t, std::size_t,
                           double*, std::size_t);
using Nearest = void (*)(const ElementTable&, const CentreSet&, std::size_t, std::size_t, int*);

struct Kernels {
  Distances distances;
  Nearest nearest;
};

Kernels chosen() {
  __builtin_cpu_init();
  // The widest set is tested first, since a processor with AVX-512 also reports AVX2.
  if (__builtin_cpu_supports("avx512f")) return {distances_avx512, nearest_avx512};
  if (__builtin_cpu_supports("avx2")) return {distances_avx2, nearest_avx2};
  return {distances_default, nearest_default};
}

const Kernels& kernels() {
  // Initialised on the first call only, and the language makes concurrent first calls wait for it.
  static const Kernels k = chosen();
  return k;
}

// Splits [0, count) into blocks of `size` for the threads.
template <class Task>
void by_blocks(std::size_t count, std::size_t size, const Task& task) {
  // Rounded up: 10000 elements in blocks of 4096 make 3, the last from 8192 to 10000. A single
  // block runs on the calling thread, and a count of zero runs no task. Tasks may run at the same
  // time, so each must write only to its own range.
  const std::size_t blocks = (count + size - 1) / size;
  if (blocks <= 1) {
    if (count > 0) task(0, count);
    return;
  }
  rt::for_each_block(static_cast<int>(blocks), [&](int b) {
    const std::size_t e0 = static_cast<std::size_t>(b) * size;
    task(e0, std::min(count, e0 + size));
  });
}

}  // namespace

// Does not look at skip, so it also gives the distance to a centre that the bulk passes leave out.
double centre_distance(const ElementTable& t, const CentreSet& c, std::size_t e, int k) {
  const double* xe = t.x + e * t.NJ;
  const double* ck = c.centre + static_cast<std::size_t>(k) * t.NJ;
  double s = c.offset[k];
  for (std::size_t j = 0; j < t.NJ; ++j) {
    const double d = xe[j] - ck[j];
    s += t.metric[j] * d * d;
  }
  return s * t.weight[e] * c.scale[k];
}

void centre_distances(const ElementTable& t, const CentreSet& c, std::size_t e0, std::size_t e1,
                      double* D) {
  // Blocks are cut at multiples of step so that only the last sub-block of the range can be short:
  // with step = 160, a thread takes 4096 / 160 * 160 = 4000 elements.
  const std::size_t stride = e1 - e0, step = sub_block(t.NJ);
  const Distances run = kernels().distances;
  // Each thread's part is whole sub-blocks, written into D at their place.
  by_blocks(stride, std::max(step, kElementsPerBlock / step * step),
            [&](std::size_t a, std::size_t b) {
              // Here a and b count from e0, so s0 is also the column in D. The stride stays that
              // of the whole range, which lets threads fill separate columns of the same rows.
              for (std::size_t s0 = a; s0 < b; s0 += step)
                run(t, c, e0 + s0, e0 + std::min(b, s0 + step), D + s0, stride);
            });
}

void nearest_centres(const ElementTable& t, const CentreSet& c, int* nearest) {
  const Nearest run = kernels().nearest;
  // A block need not be a multiple of the sub-block: with 160, it is 25 full ones and one of 96.
  // No element's result depends on another's, so the cuts do not affect the answer.
  by_blocks(t.count, kElementsPerBlock,
            [&](std::size_t e0, std::size_t e1) { run(t, c, e0, e1, nearest); });
}

}  // namespace library
