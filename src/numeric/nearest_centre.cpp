#include "numeric/nearest_centre.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "numeric/lanes.h"
#include "runtime/threads.h"

// This file is built with -ffp-contract=off: a multiply and an add are fused into one
// rounding only where fmadd says so, the same in every instruction set, so that the builds for
// each give the same bits.

namespace numeric {
namespace {

using namespace lanes;
typedef Lanes8 V8;
typedef Lanes4 V4;
typedef Lanes2 V2;
// Lane numbers, for picking lanes.
typedef long long Index8 __attribute__((vector_size(64)));
typedef long long Index4 __attribute__((vector_size(32)));
// Eight classes, as the assignment holds them.
typedef int Classes8 __attribute__((vector_size(32)));

// Elements a thread takes at a time in the nearest-centre pass.
constexpr std::size_t kElementsPerBlock = 4096;

// The columns of a sub-block of elements, side by side, each `stride` apart, with the
// elements' weights; padded with zeros to a whole number of vector groups.
struct Columns {
  const double* x;
  const double* p;
  std::size_t stride;
};

// The columns of the elements [b0, b0 + n), a sub-block: read in place when the table is held
// by blocks and the sub-block fills its vector groups, else copied into xt and p.
[[gnu::always_inline]] inline Columns columns(const ElementTable& t, std::size_t b0, std::size_t n,
                                              std::size_t padded, std::vector<double>& xt,
                                              std::vector<double>& p) {
  const std::size_t NJ = t.NJ;
  // By rows, element e's value j is at x[e * NJ + j]; by blocks, at x[j * by_j + e].
  std::size_t by_j = 1;
  const double* x = element(t, b0, by_j);
  if (t.block != 0 && n == padded) return {x, t.weight + b0, by_j};
  xt.resize(NJ * padded);
  p.resize(padded);
  const std::size_t by_e = t.block != 0 ? 1 : NJ;
  for (std::size_t j = 0; j < NJ; ++j) {
    double* to = xt.data() + j * padded;
    for (std::size_t e = 0; e < n; ++e) to[e] = x[e * by_e + j * by_j];
    std::fill(to + n, to + padded, 0.0);
  }
  std::copy_n(t.weight + b0, n, p.begin());
  std::fill(p.begin() + static_cast<std::ptrdiff_t>(n), p.end(), 0.0);
  return {xt.data(), p.data(), padded};
}

// The sub-blocks the kernels take: the table's blocks when it is held by blocks.
// Elements of a sub-block: its columns are worked on from the first cache.
std::size_t sub_block(std::size_t NJ) {
  std::size_t n = 256;
  while (n > 32 && n * std::max<std::size_t>(NJ, 1) > 16384) n /= 2;
  return n;
}

std::size_t step_of(const ElementTable& t) {
  return std::min(sub_block(t.NJ), t.block != 0 ? t.block : 4096);
}

// The lanes of a and b (lane i of b counting as lane L + i) that the lanes of ix name; with one
// vector, its own lanes. Clang (the fuzzing build) has no such builtin: lane by lane there.
template <class V, class I>
[[gnu::always_inline]] inline V pick(V a, V b, I ix) {
#if defined(__clang__)
  constexpr int L = lanes_of<V>;
  V r;
  for (int i = 0; i < L; ++i) r[i] = ix[i] < L ? a[ix[i]] : b[ix[i] - L];
  return r;
#else
  return __builtin_shuffle(a, b, ix);
#endif
}

template <class V, class I>
[[gnu::always_inline]] inline V pick(V a, I ix) {
  return pick(a, a, ix);
}

// The lanes of a vector of counts added into its first lane (small whole numbers: exact).
template <class V>
[[gnu::always_inline]] inline double lane_total(V m) {
  constexpr int L = static_cast<int>(sizeof(V) / sizeof(double));
  if constexpr (L == 8) {
    m += pick(m, Index8{4, 5, 6, 7, 0, 1, 2, 3});
    m += pick(m, Index8{2, 3, 0, 1, 2, 3, 0, 1});
  } else if constexpr (L == 4) {
    m += pick(m, Index4{2, 3, 0, 1});
  }
  return m[0] + m[1];
}

// Marks `count` elements from element y on in a row of marks (bit y % 8 of byte y / 8 for
// element y): bit i of `bits` for element y + i. A whole byte is written; a part of one (lanes
// of fewer than 8, or elements of a block whose length is not a multiple of 8, which may
// straddle two bytes) is added to the bits there.
[[gnu::always_inline]] inline void put_marks(std::uint8_t* row, std::size_t y, unsigned bits,
                                             std::size_t count) {
  bits &= (1u << count) - 1;
  if (count == 8 && y % 8 == 0) {
    row[y / 8] = static_cast<std::uint8_t>(bits);
    return;
  }
  const unsigned at_y = bits << (y % 8);
  row[y / 8] = static_cast<std::uint8_t>(row[y / 8] | (at_y & 0xff));
  if ((at_y >> 8) != 0) row[y / 8 + 1] = static_cast<std::uint8_t>(row[y / 8 + 1] | (at_y >> 8));
}

// Whether every lane of the EV vectors s is above B.
template <class V, int EV>
[[gnu::always_inline]] inline bool all_above(const V* s, double B) {
  constexpr unsigned every = ~(~0u << lanes_of<V>);  // the low lanes_of<V> bits
  unsigned above = every;
  for (int v = 0; v < EV; ++v) above &= lanes_where<Compare::above>(s[v], B);
  return above == every;
}

// Adds the terms of the columns [j0, j1) of EV vectors of elements (column j at x + j *
// stride) to the sums a[b] of the KB centres whose values start at ck[b], in column order.
template <class V, int EV, int KB, bool unit>
[[gnu::always_inline]] inline void add_columns(const ElementTable& t, const double* const* ck,
                                               const double* x, std::size_t stride, std::size_t j0,
                                               std::size_t j1, V (&a)[KB][EV]) {
  constexpr std::size_t L = sizeof(V) / sizeof(double);
  const double* xj = x + j0 * stride;
  for (std::size_t j = j0; j < j1; ++j, xj += stride) {
    V xv[EV];
    for (int v = 0; v < EV; ++v) xv[v] = load<V>(xj + v * L);
    const double wj = t.metric[j];
    for (int b = 0; b < KB; ++b) {
      const double cj = ck[b][j];
      for (int v = 0; v < EV; ++v) {
        const V d = xv[v] - cj;
        if constexpr (unit)
          a[b][v] = fmadd(d, d, a[b][v]);
        else
          a[b][v] = fmadd(wj * d, d, a[b][v]);
      }
    }
  }
}

// How the sums of distances are cut short: the bounds (bound[k] for centre k), whether every
// weight of the elements is at or above 0, and the columns after which the sums are looked at.
struct Cut {
  const double* bound = nullptr;
  bool weights = false;
  std::size_t first = 0, every = 0;
};

// The distances of EV vectors of elements to the KB centres ks[0, KB), each vector v of
// centre k given to put(k, v, s), or all NaNs when every lane's is known to be above its
// centre's bound. The centres are taken side by side, so that a column's values are loaded
// once for all of them and several sums are under way together.
//
// The sums are looked at after `first` columns, then every `every` columns on the way: when W
// is at or above 0, each exact term (W d) d (W d rounded, times d) is at or above 0, so a
// partial sum is at or below the whole one, each fused addition rounding the exact
// a + (W d) d to the nearest; and with p and M at or above 0 the products keep that order.
// So once ((partial) p) M is above its bound in every lane of every centre (with `weights`,
// every p of the lanes at or above 0), so is every distance, and the rest is not made.
// Otherwise every distance of the block is made whole, with the bits of the plain formula.
template <class V, int EV, int KB, bool unit, class Put>
[[gnu::always_inline]] inline void bounded_block(const ElementTable& t, const CentreSet& c,
                                                 const double* offsets, const int* ks,
                                                 const Cut& cut, const double* x,
                                                 std::size_t stride, const V* pe, Put&& put) {
  constexpr std::size_t L = sizeof(V) / sizeof(double);
  const std::size_t NJ = t.NJ;
  const double* ck[KB];
  V a[KB][EV];
  for (int b = 0; b < KB; ++b) {
    ck[b] = c.centre + static_cast<std::size_t>(ks[b]) * NJ;
    const V V0 = load<V>(offsets + static_cast<std::size_t>(ks[b]) * L);
    for (int v = 0; v < EV; ++v) a[b][v] = V0;
  }
  const std::size_t first = cut.first, every = cut.every;
  // The sums are looked at after `first` columns, then every `every` columns on the way.
  std::size_t j = 0;
  for (std::size_t look = std::min(NJ, first);; look = std::min(NJ, look + every)) {
    add_columns<V, EV, KB, unit>(t, ck, x, stride, j, look, a);
    j = look;
    if (j >= NJ) break;
    bool beyond = cut.weights;
    for (int b = 0; b < KB; ++b) {
      const double M = c.scale[ks[b]];
      V s[EV];
      for (int v = 0; v < EV; ++v) s[v] = a[b][v] * pe[v] * M;
      beyond = beyond && M >= 0.0 && all_above<V, EV>(s, cut.bound[ks[b]]);
    }
    if (beyond) {
      const V nan = splat<V>(std::numeric_limits<double>::quiet_NaN());
      for (int b = 0; b < KB; ++b)
        for (int v = 0; v < EV; ++v) put(ks[b], v, nan);
      return;
    }
  }
  for (int b = 0; b < KB; ++b) {
    const double M = c.scale[ks[b]];
    for (int v = 0; v < EV; ++v) put(ks[b], v, a[b][v] * pe[v] * M);
  }
}

// bounded_block for the m centres ks[0, m), KB at a time (fewer at the end).
template <class V, int EV, int KB, bool unit, class Put>
[[gnu::always_inline]] inline void bounded_blocks(const ElementTable& t, const CentreSet& c,
                                                  const double* offsets, const int* ks, int m,
                                                  const Cut& cut, const double* x,
                                                  std::size_t stride, const V* pe, Put&& put) {
  int i = 0;
  for (; i + KB <= m; i += KB)
    bounded_block<V, EV, KB, unit>(t, c, offsets, ks + i, cut, x, stride, pe, put);
  if constexpr (KB > 1)
    if (i < m)
      bounded_blocks<V, EV, KB - 1, unit>(t, c, offsets, ks + i, m - i, cut, x, stride, pe, put);
}

// The distances of EV vectors of elements (each lane one element, column j at x + j * stride)
// to the KB centres ks[0, KB), into s[b]: ((V + sum (W d) d) p) M, the terms in column order,
// each added by one fused multiply-add (a metric of ones, `unit`, multiplies by 1, which
// changes no bit: skipped). A column's values are loaded once for all the centres, and KB * EV
// sums are under way together.
template <class V, int EV, int KB, bool unit>
[[gnu::always_inline]] inline void side_by_side(const ElementTable& t, const CentreSet& c,
                                                const double* offsets, const int* ks,
                                                const double* x, std::size_t stride, const V* pe,
                                                V (&s)[KB][EV]) {
  constexpr std::size_t L = sizeof(V) / sizeof(double);
  const double* ck[KB];
  V a[KB][EV];
  for (int b = 0; b < KB; ++b) {
    ck[b] = c.centre + static_cast<std::size_t>(ks[b]) * t.NJ;
    const V V0 = load<V>(offsets + static_cast<std::size_t>(ks[b]) * L);
    for (int v = 0; v < EV; ++v) a[b][v] = V0;
  }
  add_columns<V, EV, KB, unit>(t, ck, x, stride, 0, t.NJ, a);
  for (int b = 0; b < KB; ++b) {
    const double M = c.scale[ks[b]];
    for (int v = 0; v < EV; ++v) s[b][v] = a[b][v] * pe[v] * M;
  }
}

// The distances of EV vectors of elements to the m centres ks[0, m), KB at a time (fewer at
// the end), each vector v of centre k given in the centres' order to put(k, v, s).
template <class V, int EV, int KB, bool unit, class Put>
[[gnu::always_inline]] inline void every_centre(const ElementTable& t, const CentreSet& c,
                                                const double* offsets, const int* ks, int m,
                                                const double* x, std::size_t stride, const V* pe,
                                                Put&& put) {
  int i = 0;
  for (; i + KB <= m; i += KB) {
    V s[KB][EV];
    side_by_side<V, EV, KB, unit>(t, c, offsets, ks + i, x, stride, pe, s);
    for (int b = 0; b < KB; ++b)
      for (int v = 0; v < EV; ++v) put(ks[i + b], v, s[b][v]);
  }
  if constexpr (KB > 1)
    if (i < m) every_centre<V, EV, KB - 1, unit>(t, c, offsets, ks + i, m - i, x, stride, pe, put);
}

// Centres taken side by side by the kernels of V's registers: as many sums as the registers
// hold beside a column's values.
template <class V>
constexpr int kSideBySide = lanes_of<V> == 8 ? 5 : 3;

// every_centre with as many centres side by side as the registers take, for a metric of ones
// or another.
template <class V, int EV, class Put>
[[gnu::always_inline]] inline void group_distances(bool unit, const ElementTable& t,
                                                   const CentreSet& c, const double* offsets,
                                                   const int* ks, int m, const double* x,
                                                   std::size_t stride, const V* pe, Put&& put) {
  if (unit)
    every_centre<V, EV, kSideBySide<V>, true>(t, c, offsets, ks, m, x, stride, pe, put);
  else
    every_centre<V, EV, kSideBySide<V>, false>(t, c, offsets, ks, m, x, stride, pe, put);
}

// The same, the sums cut short by the bounds of `cut` (bounded_blocks).
template <class V, int EV, class Put>
[[gnu::always_inline]] inline void group_distances(bool unit, const ElementTable& t,
                                                   const CentreSet& c, const double* offsets,
                                                   const int* ks, int m, const Cut& cut,
                                                   const double* x, std::size_t stride, const V* pe,
                                                   Put&& put) {
  if (unit)
    bounded_blocks<V, EV, kSideBySide<V>, true>(t, c, offsets, ks, m, cut, x, stride, pe, put);
  else
    bounded_blocks<V, EV, kSideBySide<V>, false>(t, c, offsets, ks, m, cut, x, stride, pe, put);
}

// The centres not skipped, in their order, into ks; returns their count.
int centres_taken(const CentreSet& c, std::vector<int>& ks) {
  ks.clear();
  for (int k = 0; k < c.count; ++k)
    if (c.skip == nullptr || c.skip[k] == 0) ks.push_back(k);
  return static_cast<int>(ks.size());
}

// Each centre's offset V_k in the L lanes of a vector, the sums' start.
void offsets_in_lanes(const CentreSet& c, std::size_t L, std::vector<double>& to) {
  to.resize(static_cast<std::size_t>(c.count) * L);
  for (std::size_t k = 0; k < static_cast<std::size_t>(c.count); ++k)
    std::fill_n(to.begin() + static_cast<std::ptrdiff_t>(k * L), L, c.offset[k]);
}

bool unit_metric(const ElementTable& t) {
  bool unit = true;
  for (std::size_t j = 0; j < t.NJ; ++j) unit = unit && t.metric[j] == 1.0;
  return unit;
}

// Fetches the next sub-block's values from memory while this one is worked on, a few cache
// lines at each step: its rows, or each of its columns. Into the second cache: a fetch into the
// first holds one of its few line buffers until the line arrives, and the pass then waits on
// them (about a tenth of an assignment pass over a table in memory, more of the distances to
// the own centres).
struct Fetch {
  const char* at;
  std::size_t line, per_column, column, columns, lines;
  std::size_t column_bytes;
  [[gnu::always_inline]] inline void step() {
    for (std::size_t l = 0; l < lines && column < columns; ++l) {
      __builtin_prefetch(at + line * 64, 0, 2);
      if (++line == per_column) {
        line = 0;
        ++column;
        at += column_bytes;
      }
    }
  }
};

// The sub-block after [b0, b0 + n), n elements, to the table's end (past the caller's range:
// the next range's first sub-block is then fetched too).
Fetch next_rows(const ElementTable& t, std::size_t b0, std::size_t n, std::size_t steps) {
  const std::size_t end = t.count;
  const std::size_t from = b0 + n, m = std::min(end, from + n) - std::min(end, from);
  std::size_t by_j = 1;
  const char* at = reinterpret_cast<const char*>(from < end ? element(t, from, by_j) : t.x);
  const std::size_t columns = m == 0 ? 0 : t.block != 0 ? t.NJ : 1;
  const std::size_t per_column = ((t.block != 0 ? m : m * t.NJ) * sizeof(double) + 63) / 64;
  const std::size_t lines = per_column * columns / std::max<std::size_t>(steps, 1) + 1;
  return {at, 0, per_column, 0, columns, lines, by_j * sizeof(double)};
}

// Whether the sums of the distances to centres can be cut short by a bound (bounded_block):
// every W_j at or above 0, and not a NaN.
bool metric_at_or_above_0(const ElementTable& t) {
  for (std::size_t j = 0; j < t.NJ; ++j)
    if (!(t.metric[j] >= 0.0)) return false;
  return true;
}

// The centres of the classes, for the distances of elements to their own class's centre:
// with 8 lanes and at most 16 classes, column j of the centres class by class, 16 wide, from
// which a lane's centre value is picked in registers; otherwise the centres are read value by
// value.
struct OwnCentres {
  const double* centre = nullptr;
  int classes = 0;
  bool picked = false;
  const double* by_column = nullptr;
};

template <class V>
OwnCentres own_centres(const double* centre, int classes, std::size_t NJ,
                       std::vector<double>& by_column) {
  constexpr std::size_t L = sizeof(V) / sizeof(double);
  OwnCentres o;
  o.centre = centre;
  o.classes = classes;
  o.picked = L == 8 && classes >= 1 && classes <= 16;
  if (o.picked) {
    by_column.assign(NJ * 16, 0.0);
    for (std::size_t j = 0; j < NJ; ++j)
      for (int k = 0; k < classes; ++k)
        by_column[j * 16 + static_cast<std::size_t>(k)] =
            centre[static_cast<std::size_t>(k) * NJ + j];
    o.by_column = by_column.data();
  }
  return o;
}

// The square distances of the n elements of a sub-block (its columns in cols, padded to
// `padded`) to the centres of their own classes (cls[e], from 1), sum W_j (x_ej - c_j)^2 from
// 0 in column order, into out[e]: EV vectors of elements at a time, each lane one element and
// its class's centre; step() is called before each vector group.
template <class V, int EV, class Step>
[[gnu::always_inline]] inline void own_block(const ElementTable& t, const Columns& cols,
                                             std::size_t n, std::size_t padded, const OwnCentres& o,
                                             const int* cls, bool unit, double* out, Step&& step) {
  constexpr std::size_t L = sizeof(V) / sizeof(double), W = L * EV;
  const std::size_t NJ = t.NJ;
  constexpr bool pick_lanes = L == 8;
  thread_local rt::ThreadKept<std::vector<long long>> which_kept;
  std::vector<long long>& which = which_kept.get();
  if (o.picked && n != padded) {
    // Each lane's class; the padding's lanes take the last element's.
    which.resize(padded);
    for (std::size_t e = 0; e < padded; ++e) which[e] = cls[std::min(e, n - 1)] - 1;
  }
  for (std::size_t e = 0; e < padded; e += W) {
    step();
    V a[EV] = {};
    const double* xj = cols.x + e;
    if (o.picked) {
      if constexpr (pick_lanes) {
        Index8 ix[EV];
        for (int v = 0; v < EV; ++v) {
          if (n == padded) {
            Classes8 k;
            std::memcpy(&k, cls + e + v * L, sizeof k);
            ix[v] = __builtin_convertvector(k, Index8) - 1;
          } else {
            std::memcpy(&ix[v], which.data() + e + v * L, sizeof(V));
          }
        }
        const double* cj = o.by_column;
        for (std::size_t j = 0; j < NJ; ++j, xj += cols.stride, cj += 16) {
          const V low = load<V>(cj), high = load<V>(cj + 8);
          const double wj = t.metric[j];
          for (int v = 0; v < EV; ++v) {
            const V c = pick(low, high, ix[v]);
            const V d = load<V>(xj + v * L) - c;
            a[v] = unit ? fmadd(d, d, a[v]) : fmadd(wj * d, d, a[v]);
          }
        }
      }
    } else {
      const double* c[W];
      for (std::size_t l = 0; l < W; ++l)
        c[l] = o.centre + static_cast<std::size_t>(cls[std::min(e + l, n - 1)] - 1) * NJ;
      for (std::size_t j = 0; j < NJ; ++j, xj += cols.stride) {
        const double wj = t.metric[j];
        for (int v = 0; v < EV; ++v) {
          V cj;
          for (std::size_t l = 0; l < L; ++l) cj[l] = c[v * L + l][j];
          const V d = load<V>(xj + v * L) - cj;
          a[v] = unit ? fmadd(d, d, a[v]) : fmadd(wj * d, d, a[v]);
        }
      }
    }
    for (int v = 0; v < EV; ++v) store<V>(out + e + v * L, a[v]);
  }
}

// The distances of the elements [e0, e1) (whole sub-blocks but for the table's end) to every
// centre, D[k * stride + e - e0]: EV vectors of elements at a time, each lane one element.
// With bounds (bound[k] for centre k, or null), the distances of a vector group that are all
// above its centre's bound may be given as NaNs instead. With own centres, each sub-block's
// square distances to the centres of the elements' own classes (cls, from element e0 on) are
// made too, into d2[e - e0], while the sub-block is in the first cache. With `cut`, the
// distances are made by bounded_block, their sums looked at on the way; the passes with and
// without are made apart, so that the one without keeps its sums in registers.
template <class V, int EV, bool cut, bool marking>
[[gnu::always_inline]] inline void distance_pass(const ElementTable& t, const CentreSet& c,
                                                 std::size_t e0, std::size_t e1, double* D,
                                                 std::size_t stride, const double* bound,
                                                 const double* own_centre, int classes,
                                                 const int* cls, double* d2, std::uint8_t* within,
                                                 const NearOnly* near, const NearMarks* marks) {
  constexpr std::size_t L = sizeof(V) / sizeof(double), W = L * EV;
  const std::size_t step = step_of(t);
  thread_local rt::ThreadKept<std::vector<double>> xt_kept, p_kept, out_kept, by_column_kept;
  std::vector<double>& xt = xt_kept.get();
  std::vector<double>& p = p_kept.get();
  std::vector<double>& out = out_kept.get();
  std::vector<double>& by_column = by_column_kept.get();
  thread_local rt::ThreadKept<std::vector<int>> ks_kept, kn_kept;
  std::vector<int>& ks = ks_kept.get();
  std::vector<int>& kn = kn_kept.get();
  centres_taken(c, ks);
  // The centres wanted near them only, apart.
  kn.clear();
  if (near != nullptr) {
    for (int k : ks)
      if (near->only[k] != 0) kn.push_back(k);
    ks.erase(std::remove_if(ks.begin(), ks.end(), [&](int k) { return near->only[k] != 0; }),
             ks.end());
  }
  const int taken = static_cast<int>(ks.size());
  thread_local rt::ThreadKept<std::vector<double>> offsets_kept;
  std::vector<double>& offsets = offsets_kept.get();
  offsets_in_lanes(c, L, offsets);
  const bool unit = unit_metric(t);
  const bool own = own_centre != nullptr;
  OwnCentres o;
  if (own) o = own_centres<V>(own_centre, classes, t.NJ, by_column);
  const std::size_t first = std::max<std::size_t>(2, t.NJ / 2),
                    every = std::max<std::size_t>(2, t.NJ / 5);
  const std::size_t groups = (stride + 7) / 8;
  for (std::size_t b0 = e0; b0 < e1; b0 += step) {
    const std::size_t n = std::min(step, e1 - b0), padded = (n + W - 1) / W * W;
    const Columns cols = columns(t, b0, n, padded, xt, p);
    // The next sub-block fetched a little at each vector group.
    Fetch fetch = next_rows(t, b0, n, padded / W * ((taken > 0 ? 1 : 0) + (own ? 1 : 0)));
    double* Db = D + (b0 - e0);
    for (std::size_t e = 0; e < (taken > 0 ? padded : 0); e += W) {
      V pe[EV];
      for (int v = 0; v < EV; ++v) pe[v] = load<V>(cols.p + e + v * L);
      // With bounds, whether every weight of the group is at or above 0 (not a NaN).
      Cut by;
      if constexpr (cut) {
        V below = {};
        for (int v = 0; v < EV; ++v) below += pe[v] >= 0.0 ? V{} : V{} + 1.0;
        by = {bound, lane_total(below) == 0.0, first, every};
      }
      // Half the group at a time where the registers hold fewer sums (narrower ones, and the
      // sums looked at on the way).
      constexpr int part = L != 8 && EV % 2 == 0 ? EV / 2 : EV;
      fetch.step();
      for (int h = 0; h < EV; h += part) {
        const std::size_t at = e + static_cast<std::size_t>(h) * L;
        const double* x = cols.x + at;
        double* Da = Db + at;
        // The distances of centre k of the `count` elements from `to` at or below its bound,
        // marked in `within`.
        const auto mark = [&](int k, std::size_t to, V s, std::size_t count)
            __attribute__((always_inline)) {
          if (within != nullptr)
            put_marks(within + static_cast<std::size_t>(k) * groups, b0 - e0 + to,
                      lanes_where<Compare::at_or_below>(s, bound[k]), count);
          if constexpr (marking)
            if (!std::isnan(marks->bound[k]))
              put_marks(marks->bits + static_cast<std::size_t>(k) * marks->row, b0 - e0 + to,
                        lanes_where<Compare::at_or_below>(s, marks->bound[k]), count);
        };
        // A whole group stored straight into D; the table's last, lane by lane.
        const auto whole = [&](int k, int v, V s) __attribute__((always_inline)) {
          store<V>(Da + static_cast<std::size_t>(k) * stride + static_cast<std::size_t>(v) * L, s);
          mark(k, at + static_cast<std::size_t>(v) * L, s, L);
        };
        const auto last = [&](int k, int v, V s) __attribute__((always_inline)) {
          const std::size_t to = at + static_cast<std::size_t>(v) * L;
          if (to >= n) return;
          double q[L];
          store<V>(q, s);
          std::copy_n(q, std::min(n - to, L), Db + static_cast<std::size_t>(k) * stride + to);
          mark(k, to, s, std::min(n - to, L));
        };
        if constexpr (cut) {
          if (at + part * L <= n)
            group_distances<V, part>(unit, t, c, offsets.data(), ks.data(), taken, by, x,
                                     cols.stride, pe + h, whole);
          else if (at < n)
            group_distances<V, part>(unit, t, c, offsets.data(), ks.data(), taken, by, x,
                                     cols.stride, pe + h, last);
        } else {
          if (at + part * L <= n)
            group_distances<V, part>(unit, t, c, offsets.data(), ks.data(), taken, x, cols.stride,
                                     pe + h, whole);
          else if (at < n)
            group_distances<V, part>(unit, t, c, offsets.data(), ks.data(), taken, x, cols.stride,
                                     pe + h, last);
        }
      }
    }
    // The centres wanted near them only: the groups of eight elements marked near one.
    for (const int k : kn) {
      constexpr int EV8 = 8 / static_cast<int>(L);
      const std::uint8_t* marked = near->bits + static_cast<std::size_t>(k) * near->row;
      double* Dk = Db + static_cast<std::size_t>(k) * stride;
      // The sub-block's eight elements from `at` are those of one byte of marks, or of two
      // where blocks of a length that is not a multiple of 8 shift the sub-blocks.
      const std::size_t y0 = b0 - e0;
      const bool aligned = y0 % 8 == 0;
      for (std::size_t at = 0; at < n; at += 8) {
        const std::size_t y = y0 + at;
        if (aligned && at % 64 == 0 && at + 64 <= n) {
          std::uint64_t word;  // eight bytes at a time where none is marked
          std::memcpy(&word, marked + y / 8, sizeof word);
          if (word == 0) {
            at += 56;
            continue;
          }
        }
        const std::size_t last = std::min(y + 7, y0 + n - 1) / 8;
        if (marked[y / 8] == 0 && (last == y / 8 || marked[last] == 0)) continue;
        V pe[EV8], s[1][EV8];
        for (int v = 0; v < EV8; ++v) pe[v] = load<V>(cols.p + at + v * L);
        if (unit)
          side_by_side<V, EV8, 1, true>(t, c, offsets.data(), &k, cols.x + at, cols.stride, pe, s);
        else
          side_by_side<V, EV8, 1, false>(t, c, offsets.data(), &k, cols.x + at, cols.stride, pe, s);
        for (int v = 0; v < EV8; ++v) {
          const std::size_t to = at + static_cast<std::size_t>(v) * L;
          if (to >= n) break;
          const std::size_t count = std::min(n - to, L);
          if (count == L) {
            store<V>(Dk + to, s[0][v]);
          } else {
            double r[L];
            store<V>(r, s[0][v]);
            std::copy_n(r, count, Dk + to);
          }
          if (within != nullptr)
            put_marks(within + static_cast<std::size_t>(k) * groups, y0 + to,
                      lanes_where<Compare::at_or_below>(s[0][v], bound[k]), count);
        }
      }
    }
    // The distances to the own centres after, the sub-block in the first cache by then.
    if (own) {
      out.resize(padded);
      own_block<V, EV>(t, cols, n, padded, o, cls + (b0 - e0), unit, out.data(),
                       [&] { fetch.step(); });
      std::memcpy(d2 + (b0 - e0), out.data(), n * sizeof(double));
    }
  }
}

// Which pass the distances take. The sums are looked at a few times on the way, from half the
// columns on (Cut). Looking costs about what the columns it saves do below kBoundedColumns (and
// more when the table is in cache): there every distance is made whole (Whole), which changes
// no choice, since a distance above its bound is never taken. Marks are made of whole
// distances (one cut short at its bound may be within the marks').
enum class Pass { Whole, Cut, Marking };

Pass pass_of(const ElementTable& t, const double* bound, const NearMarks* marks) {
  if (marks != nullptr) return Pass::Marking;
  if (bound != nullptr && t.NJ >= kBoundedColumns && metric_at_or_above_0(t)) return Pass::Cut;
  return Pass::Whole;
}

// The distances of [e0, e1) by that pass, in the registers of `lanes`: each pass an entry of
// its own (one entry of all three would be a routine too large to build in reasonable time
// with the sanitizers).
template <Pass pass>
void distances(int lanes, const ElementTable& t, const CentreSet& c, std::size_t e0, std::size_t e1,
               double* D, std::size_t stride, const double* bound,
               const double* own_centre = nullptr, int classes = 0, const int* cls = nullptr,
               double* d2 = nullptr, std::uint8_t* within = nullptr, const NearOnly* near = nullptr,
               const NearMarks* marks = nullptr) {
  dispatch(
      lanes, [&]<class V>() __attribute__((always_inline)) {
        distance_pass<V, 4, pass == Pass::Cut, pass == Pass::Marking>(
            t, c, e0, e1, D, stride, bound, own_centre, classes, cls, d2, within, near, marks);
      });
}

void distances(Pass pass, int lanes, const ElementTable& t, const CentreSet& c, std::size_t e0,
               std::size_t e1, double* D, std::size_t stride, const double* bound,
               const double* own_centre = nullptr, int classes = 0, const int* cls = nullptr,
               double* d2 = nullptr, std::uint8_t* within = nullptr, const NearOnly* near = nullptr,
               const NearMarks* marks = nullptr) {
  switch (pass) {
    case Pass::Marking:
      return distances<Pass::Marking>(lanes, t, c, e0, e1, D, stride, bound, own_centre, classes,
                                      cls, d2, within, near, marks);
    case Pass::Cut:
      return distances<Pass::Cut>(lanes, t, c, e0, e1, D, stride, bound, own_centre, classes, cls,
                                  d2, within, near, marks);
    case Pass::Whole:
      return distances<Pass::Whole>(lanes, t, c, e0, e1, D, stride, bound, own_centre, classes, cls,
                                    d2, within, near, marks);
  }
}

// Adds the n elements of a sub-block (value j of element e at x[j * stride + e * by_e],
// weights p) into the sums of their classes (cls[e], from 1; 0: none), the elements in their
// order: sum[(k - 1) * NJ + j] += p_e x_ej, mass[k - 1] += p_e, ++size[k - 1].
void add_rows_plain(const double* x, std::size_t stride, const double* p, const int* cls,
                    std::size_t n, const ClassSums& to, std::size_t NJ, std::size_t by_e = 1) {
  for (std::size_t e = 0; e < n; ++e) {
    if (cls[e] <= 0) continue;
    const std::size_t k = static_cast<std::size_t>(cls[e] - 1);
    const double pe = p[e];
    double* s = to.sum + k * NJ;
    for (std::size_t j = 0; j < NJ; ++j) s[j] += pe * x[j * stride + e * by_e];
    to.mass[k] += pe;
    ++to.size[k];
  }
}

// Elements that add_rows_avx512 takes at a time (a bit each in a mask); row kWindow of its
// rows is -0.
constexpr std::size_t kWindow = 64;

// Adds the rows of a window of at most kWindow elements that the masks name (bit i of mask[a]:
// element i) into the sums held at held[a], A classes at a time, each in its elements' order:
// the sums in registers, each waiting on its own additions alone. An element's row is in two
// parts, its values in `first` (F vectors of 8 lanes; none when F is 0) and in `second` (one
// vector of V), each kWindow + 1 rows of 8 doubles; held[a] holds the sums in the same two
// parts, the first F * 8 then a V. A mask gone to zero names row kWindow (the count of zeros
// of 0 is 64), a row of -0, which adds nothing to any sum (x + -0 is x, for -0 and +0 alike).
template <class V, int F, int A>
[[gnu::always_inline]] inline void add_masked(const double* first, const double* second,
                                              const std::uint64_t* mask, int length,
                                              double* const* held) {
  V8 sum8[F > 0 ? A : 1];
  V sum[A];
  std::uint64_t m[A];
  for (int a = 0; a < A; ++a) {
    if constexpr (F > 0) sum8[a] = load<V8>(held[a]);
    sum[a] = load<V>(held[a] + F * 8);
    m[a] = mask[a];
  }
  for (int i = 0; i < length; ++i)
    for (int a = 0; a < A; ++a) {
      const std::size_t e = m[a] == 0 ? kWindow : static_cast<std::size_t>(__builtin_ctzll(m[a]));
      if constexpr (F > 0) sum8[a] = sum8[a] + load<V8>(first + e * 8);
      sum[a] = sum[a] + load<V>(second + e * 8);
      m[a] &= m[a] - 1;
    }
  for (int a = 0; a < A; ++a) {
    if constexpr (F > 0) store<V8>(held[a], sum8[a]);
    store<V>(held[a] + F * 8, sum[a]);
  }
}

template <class V, int F>
[[gnu::always_inline]] inline void add_masked(int A, const double* first, const double* second,
                                              const std::uint64_t* mask, int length,
                                              double* const* held) {
  switch (A) {
    case 1:
      add_masked<V, F, 1>(first, second, mask, length, held);
      break;
    case 2:
      add_masked<V, F, 2>(first, second, mask, length, held);
      break;
    case 3:
      add_masked<V, F, 3>(first, second, mask, length, held);
      break;
    default:
      add_masked<V, F, 4>(first, second, mask, length, held);
      break;
  }
}


// The end of the set of classes that starts at k0, the set s of `sets` into which `classes`
// are cut as evenly as they go (each of four at most, with sets = (classes + 3) / 4).
inline std::size_t set_end(std::size_t classes, std::size_t sets, std::size_t s, std::size_t k0) {
  return k0 + (classes - k0 + (sets - s) - 1) / (sets - s);
}

// The sums of add_rows_plain with AVX-512. Added one by one into sums in memory, the elements
// of a class would each wait on the store of the one before, and the processor's guesses at
// which loads depend on which stores make every element wait on the last; so a window of
// elements at a time:
// - each column's products p_e x_ej made eight elements side by side, then turned into the
//   elements' rows in registers (eight columns at a time; the last columns with the mass, the
//   products p_e times 1, when they are four at most, in rows of four) and stored;
// - each class's elements in the window marked in a mask;
// - each class's rows added in element order into its sums, a few classes at a time in
//   registers.
// The sums and masses are held meanwhile side by side, a class's NJ sums then its mass, in a
// row of whole vectors; the lanes past them take values that are not kept.
[[gnu::always_inline]] inline void add_rows_avx512(const double* x, std::size_t stride,
                                                   const double* p, const int* cls, std::size_t n,
                                                   const ClassSums& to, std::size_t NJ) {
  const std::size_t whole = NJ / 8 * 8, rest = NJ - whole, row = whole + 8,
                    classes = static_cast<std::size_t>(to.count);
  const bool narrow = rest < 4;
  // Each group of eight columns, then the last (in 8 doubles, of which the first 4 when
  // narrow), for kWindow + 1 rows, the last -0. Aligned to whole vectors, as the held sums are.
  thread_local rt::ThreadKept<std::vector<double>> space_kept, rows_space_kept;
  std::vector<double>& space = space_kept.get();
  std::vector<double>& rows_space = rows_space_kept.get();
  thread_local rt::ThreadKept<std::vector<std::uint64_t>> masks_kept;
  std::vector<std::uint64_t>& masks = masks_kept.get();
  auto aligned = [](std::vector<double> & v) __attribute__((always_inline)) {
    return v.data() + (8 - reinterpret_cast<std::uintptr_t>(v.data()) / 8 % 8) % 8;
  };
  space.assign(classes * row + 8, 0.0);
  double* held = aligned(space);
  for (std::size_t k = 0; k < classes; ++k) {
    std::copy_n(to.sum + k * NJ, NJ, held + k * row);
    held[k * row + NJ] = to.mass[k];
  }
  constexpr std::size_t R = kWindow + 1;
  rows_space.resize(R * row + 8);
  double* rows = aligned(rows_space);
  double* rows_last = rows + whole * R;
  for (std::size_t g = 0; g <= whole; g += 8)
    store<V8>(rows + g * R + kWindow * 8, splat<V8>(-0.0));
  masks.resize(classes);
  const std::size_t n8 = n / 8 * 8;
  for (std::size_t w0 = 0; w0 < n8; w0 += kWindow) {
    const std::size_t c = std::min(kWindow, n8 - w0);
    for (std::size_t e = 0; e < c; e += 8) {
      const double* xe = x + w0 + e;
      const V8 pe = load<V8>(p + w0 + e);
      V8 r[8], u[8], w[8];
      for (std::size_t g = 0; g <= whole; g += 8) {
        if (g == whole && narrow) break;
        for (std::size_t i = 0; i < 8; ++i) {
          const std::size_t j = g + i;
          r[i] = j < NJ ? pe * load<V8>(xe + j * stride) : j == NJ ? pe : V8{};
        }
        // Pairs of columns interleaved, then pairs of pairs, then halves: w[m] holds element
        // e + m's products g ... g + 7.
        for (int i = 0; i < 8; i += 2) {
          u[i] = pick(r[i], r[i + 1], Index8{0, 8, 2, 10, 4, 12, 6, 14});
          u[i + 1] = pick(r[i], r[i + 1], Index8{1, 9, 3, 11, 5, 13, 7, 15});
        }
        for (int i = 0; i < 8; i += 4)
          for (int h = 0; h < 2; ++h) {
            r[i + h] = pick(u[i + h], u[i + h + 2], Index8{0, 1, 4, 5, 8, 9, 12, 13});
            r[i + h + 2] = pick(u[i + h], u[i + h + 2], Index8{2, 3, 6, 7, 10, 11, 14, 15});
          }
        for (int i = 0; i < 4; ++i) {
          w[i] = pick(r[i], r[i + 4], Index8{0, 1, 4, 5, 8, 9, 12, 13});
          w[i + 4] = pick(r[i], r[i + 4], Index8{2, 3, 6, 7, 10, 11, 14, 15});
        }
        double* to_rows = rows + g * R + e * 8;
        for (std::size_t m = 0; m < 8; ++m) store<V8>(to_rows + m * 8, w[m]);
      }
      if (narrow) {
        // Columns whole ... NJ - 1, the mass and nothing, in rows of four, two to a vector:
        // pairs of columns interleaved, then elements side by side, then pairs of pairs.
        for (std::size_t i = 0; i < 4; ++i)
          r[i] = i < rest ? pe * load<V8>(xe + (whole + i) * stride) : i == rest ? pe : V8{};
        for (int i = 0; i < 4; i += 2) {
          u[i] = pick(r[i], r[i + 1], Index8{0, 8, 2, 10, 4, 12, 6, 14});
          u[i + 1] = pick(r[i], r[i + 1], Index8{1, 9, 3, 11, 5, 13, 7, 15});
        }
        for (int i = 0; i < 4; i += 2) {
          r[i] = pick(u[i], u[i + 1], Index8{0, 1, 8, 9, 2, 3, 10, 11});
          r[i + 1] = pick(u[i], u[i + 1], Index8{4, 5, 12, 13, 6, 7, 14, 15});
        }
        for (int h = 0; h < 2; ++h) {
          w[2 * h] = pick(r[h], r[h + 2], Index8{0, 1, 8, 9, 2, 3, 10, 11});
          w[2 * h + 1] = pick(r[h], r[h + 2], Index8{4, 5, 12, 13, 6, 7, 14, 15});
        }
        // A row every 8 doubles: each half stored apart.
        for (std::size_t m = 0; m < 4; ++m) {
          double* to_rows = rows_last + (e + 2 * m) * 8;
          store<V4>(to_rows, __builtin_shufflevector(w[m], w[m], 0, 1, 2, 3));
          store<V4>(to_rows + 8, __builtin_shufflevector(w[m], w[m], 4, 5, 6, 7));
        }
      }
    }
    class_masks<kWindow>(cls + w0, c, classes, masks.data());
    for (std::size_t k = 0; k < classes; ++k) to.size[k] += __builtin_popcountll(masks[k]);
    const std::size_t sets = (classes + 3) / 4;
    for (std::size_t set = 0, k0 = 0, k1 = 0; set < sets; ++set, k0 = k1) {
      k1 = set_end(classes, sets, set, k0);
      const int A = static_cast<int>(k1 - k0);
      int length = 0;
      double* at[4] = {};
      for (std::size_t k = k0; k < k1; ++k)
        length = std::max(length, __builtin_popcountll(masks[k]));
      // At most eight columns before the last: all in registers at once; more, eight at a
      // time, then the last.
      if (whole == 8) {
        for (std::size_t k = k0; k < k1; ++k) at[k - k0] = held + k * row;
        if (narrow)
          add_masked<V4, 1>(A, rows, rows_last, masks.data() + k0, length, at);
        else
          add_masked<V8, 1>(A, rows, rows_last, masks.data() + k0, length, at);
      } else {
        for (std::size_t g = 0; g < whole; g += 8) {
          for (std::size_t k = k0; k < k1; ++k) at[k - k0] = held + k * row + g;
          add_masked<V8, 0>(A, nullptr, rows + g * R, masks.data() + k0, length, at);
        }
        for (std::size_t k = k0; k < k1; ++k) at[k - k0] = held + k * row + whole;
        if (narrow)
          add_masked<V4, 0>(A, nullptr, rows_last, masks.data() + k0, length, at);
        else
          add_masked<V8, 0>(A, nullptr, rows_last, masks.data() + k0, length, at);
      }
    }
  }
  for (std::size_t e = n8; e < n; ++e) {
    if (cls[e] <= 0) continue;
    const std::size_t k = static_cast<std::size_t>(cls[e] - 1);
    double* h = held + k * row;
    for (std::size_t j = 0; j < NJ; ++j) h[j] += p[e] * x[j * stride + e];
    h[NJ] += p[e];
    ++to.size[k];
  }
  for (std::size_t k = 0; k < classes; ++k) {
    std::copy_n(held + k * row, NJ, to.sum + k * NJ);
    to.mass[k] = held[k * row + NJ];
  }
}

// The class sums of a sub-block in registers V: by add_rows_avx512 with 8 lanes, else by the
// plain routine (the same order of additions: the same bits).
template <class V>
[[gnu::always_inline]] inline void add_rows(const double* x, std::size_t stride, const double* p,
                                            const int* cls, std::size_t n, const ClassSums& to,
                                            std::size_t NJ) {
  if constexpr (lanes_of<V> == 8)
    add_rows_avx512(x, stride, p, cls, n, to, NJ);
  else
    add_rows_plain(x, stride, p, cls, n, to, NJ);
}

// The nearest centres of the elements [e0, e1): EV vectors of elements at a time, each lane
// one element, every centre's distance made and compared in registers, the centres in their
// order (the later of equal distances wins).
//
// With sums (the elements then come in their order, on one thread), each sub-block's elements
// are added into the sums of their classes while the sub-block is in the first cache.
template <class V, int EV>
[[gnu::always_inline]] inline void nearest(const ElementTable& t, const CentreSet& c,
                                           std::size_t e0, std::size_t e1, int* best,
                                           const ClassSums* sums) {
  constexpr std::size_t L = sizeof(V) / sizeof(double), W = L * EV;
  const std::size_t step = step_of(t);
  thread_local rt::ThreadKept<std::vector<double>> xt_kept, p_kept, chosen_kept;
  std::vector<double>& xt = xt_kept.get();
  std::vector<double>& p = p_kept.get();
  std::vector<double>& chosen = chosen_kept.get();
  thread_local rt::ThreadKept<std::vector<int>> ks_kept;
  std::vector<int>& ks = ks_kept.get();
  const int taken = centres_taken(c, ks);
  thread_local rt::ThreadKept<std::vector<double>> offsets_kept;
  std::vector<double>& offsets = offsets_kept.get();
  offsets_in_lanes(c, L, offsets);
  const bool unit = unit_metric(t);
  const double inf = std::numeric_limits<double>::infinity();
  for (std::size_t b0 = e0; b0 < e1; b0 += step) {
    const std::size_t n = std::min(step, e1 - b0), padded = (n + W - 1) / W * W;
    const Columns cols = columns(t, b0, n, padded, xt, p);
    chosen.resize(padded);
    Fetch fetch = next_rows(t, b0, n, padded / W);
    for (std::size_t e = 0; e < padded; e += W) {
      fetch.step();
      V low[EV], pick[EV], pe[EV];
      for (int v = 0; v < EV; ++v) {
        low[v] = V{} + inf;
        pick[v] = V{};
        pe[v] = load<V>(cols.p + e + v * L);
      }
      // Inlined, as every routine handed vectors is (built apart, it would take them in
      // registers of another width).
      const auto take = [&](int k, int v, V s) __attribute__((always_inline)) {
        const auto nearer = s <= low[v];
        low[v] = nearer ? s : low[v];
        pick[v] = nearer ? splat<V>(k + 1) : pick[v];
      };
      group_distances<V, EV>(unit, t, c, offsets.data(), ks.data(), taken, cols.x + e, cols.stride,
                             pe, take);
      for (int v = 0; v < EV; ++v) store<V>(chosen.data() + e + v * L, pick[v]);
    }
    for (std::size_t e = 0; e < n; ++e) best[b0 + e] = static_cast<int>(chosen[e]);
    if (sums != nullptr) add_rows<V>(cols.x, cols.stride, cols.p, best + b0, n, *sums, t.NJ);
  }
}

// The square distances of the elements [e0, e1) to the centres of their own classes into
// d2[e - e0] (own_block), a sub-block at a time. With `weighted`, p_e d2[e] is added into
// weighted[cls[e] - 1] as the sub-blocks go.
template <class V, int EV>
[[gnu::always_inline]] inline void own_distances(const ElementTable& t, const double* centre,
                                                 int classes, const int* cls, std::size_t e0,
                                                 std::size_t e1, double* d2, double* weighted) {
  constexpr std::size_t W = sizeof(V) / sizeof(double) * EV;
  const std::size_t step = step_of(t);
  thread_local rt::ThreadKept<std::vector<double>> xt_kept, p_kept, out_kept, by_column_kept;
  std::vector<double>& xt = xt_kept.get();
  std::vector<double>& p = p_kept.get();
  std::vector<double>& out = out_kept.get();
  std::vector<double>& by_column = by_column_kept.get();
  const bool unit = unit_metric(t);
  const OwnCentres o = own_centres<V>(centre, classes, t.NJ, by_column);
  for (std::size_t b0 = e0; b0 < e1; b0 += step) {
    const std::size_t n = std::min(step, e1 - b0), padded = (n + W - 1) / W * W;
    const Columns cols = columns(t, b0, n, padded, xt, p);
    Fetch fetch = next_rows(t, b0, n, padded / W);
    out.resize(padded);
    own_block<V, EV>(t, cols, n, padded, o, cls + b0, unit, out.data(), [&] { fetch.step(); });
    std::copy_n(out.begin(), n, d2 + (b0 - e0));
    if (weighted != nullptr)
      for (std::size_t e = 0; e < n; ++e) weighted[cls[b0 + e] - 1] += t.weight[b0 + e] * out[e];
  }
}

// The first of d[from, n) at or below `bound`, or n.
std::size_t first_within_from(const double* d, std::size_t y, std::size_t n, double bound) {
  for (; y < n; ++y)
    if (d[y] <= bound) return y;
  return n;
}

// The same, four registers at a time skipped while none is.
template <class V>
[[gnu::always_inline]] inline std::size_t first_within_in(const double* d, std::size_t y,
                                                          std::size_t n, double bound) {
  constexpr std::size_t L = lanes_of<V>;
  for (; y + 4 * L <= n; y += 4 * L) {
    const unsigned m = lanes_where<Compare::at_or_below>(load<V>(d + y), bound) |
                       lanes_where<Compare::at_or_below>(load<V>(d + y + L), bound) |
                       lanes_where<Compare::at_or_below>(load<V>(d + y + 2 * L), bound) |
                       lanes_where<Compare::at_or_below>(load<V>(d + y + 3 * L), bound);
    if (m != 0) break;
  }
  return first_within_from(d, y, n, bound);
}

// Whether by_blocks shares blocks of `size` of [0, count) among threads, for work of that
// many multiply-adds (rt::share's rule).
bool shared(std::size_t count, std::size_t size, double work) {
  return count > size && rt::worth_sharing(work);
}

// Splits [0, count) into blocks of `size`, shared among threads by rt::share's rule.
template <class Task>
void by_blocks(std::size_t count, std::size_t size, double work, const Task& task) {
  const std::size_t blocks = (count + size - 1) / size;
  rt::share(static_cast<int>(blocks), work, [&](int b) {
    const std::size_t e0 = static_cast<std::size_t>(b) * size;
    task(e0, std::min(count, e0 + size));
  });
}

// The multiply-adds of the distances of `elements` to `centres` in NJ columns.
double distance_work(std::size_t elements, std::size_t centres, std::size_t NJ) {
  return static_cast<double>(elements) * static_cast<double>(centres) * static_cast<double>(NJ);
}

}  // namespace

// A block is a sub-block, its columns one after the other: the passes read the table straight
// through. (Longer blocks put a sub-block's columns a power of 2 apart, on the same few sets of
// the first cache, which they then overflow.)
std::size_t table_block(std::size_t NJ) { return sub_block(NJ); }

namespace {

// Rearranges each block of `block` elements between rows and columns, in place.
void rearrange(double* x, std::size_t count, std::size_t NJ, std::size_t block, bool to_columns) {
  std::vector<double> t(block * NJ);
  for (std::size_t b0 = 0; b0 < count; b0 += block) {
    const std::size_t n = std::min(block, count - b0);
    double* xb = x + b0 * NJ;
    std::copy_n(xb, n * NJ, t.begin());
    for (std::size_t e = 0; e < n; ++e)
      for (std::size_t j = 0; j < NJ; ++j)
        if (to_columns)
          xb[j * n + e] = t[e * NJ + j];
        else
          xb[e * NJ + j] = t[j * n + e];
  }
}

}  // namespace

void to_blocks(double* x, std::size_t count, std::size_t NJ, std::size_t block) {
  rearrange(x, count, NJ, block, true);
}

void to_rows(double* x, std::size_t count, std::size_t NJ, std::size_t block) {
  rearrange(x, count, NJ, block, false);
}

double centre_distance(const ElementTable& t, const CentreSet& c, std::size_t e, int k) {
  std::size_t by_j = 1;
  const double* xe = element(t, e, by_j);
  const double* ck = c.centre + static_cast<std::size_t>(k) * t.NJ;
  double s = c.offset[k];
  for (std::size_t j = 0; j < t.NJ; ++j) {
    const double d = xe[j * by_j] - ck[j];
    s = fmadd(t.metric[j] * d, d, s);
  }
  return s * t.weight[e] * c.scale[k];
}

void centre_distances(const ElementTable& t, const CentreSet& c, std::size_t e0, std::size_t e1,
                      double* D, const double* bound) {
  const std::size_t stride = e1 - e0, step = step_of(t);
  const int lanes = kernel_lanes();
  const Pass pass = pass_of(t, bound, nullptr);
  // Each thread's part is whole sub-blocks, written into D at their place.
  by_blocks(stride, std::max(step, kElementsPerBlock / step * step),
            distance_work(stride, static_cast<std::size_t>(c.count), t.NJ),
            [&](std::size_t a, std::size_t b) {
              distances(pass, lanes, t, c, e0 + a, e0 + b, D + a, stride, bound);
            });
}

void centre_and_own_distances(const ElementTable& t, const CentreSet& c, std::size_t e0,
                              std::size_t e1, double* D, const double* bound, const double* centre,
                              int classes, const int* cls, double* d2, std::uint8_t* within,
                              const NearOnly* near, const NearMarks* marks) {
  const std::size_t stride = e1 - e0, step = step_of(t);
  const int lanes = kernel_lanes();
  const Pass pass = pass_of(t, bound, marks);
  // Each thread's part whole sub-blocks and, with marks, whole bytes of them.
  std::size_t part = std::max(step, kElementsPerBlock / step * step);
  if (within != nullptr || near != nullptr || marks != nullptr)
    part = (part + 8 * step - 1) / (8 * step) * (8 * step);
  by_blocks(stride, part, distance_work(stride, static_cast<std::size_t>(c.count) + 1, t.NJ),
            [&](std::size_t a, std::size_t b) {
              NearOnly from_a;
              if (near != nullptr) from_a = {near->bits + a / 8, near->row, near->only};
              NearMarks marks_a;
              if (marks != nullptr) marks_a = {marks->bound, marks->bits + a / 8, marks->row};
              distances(pass, lanes, t, c, e0 + a, e0 + b, D + a, stride, bound, centre, classes,
                        cls + e0 + a, d2 + a, within != nullptr ? within + a / 8 : nullptr,
                        near != nullptr ? &from_a : nullptr, marks != nullptr ? &marks_a : nullptr);
            });
}

void own_centre_distances(const ElementTable& t, const double* centre, int classes, const int* cls,
                          double* d2, double* weighted) {
  const int lanes = kernel_lanes();
  // As for the class sums: added as the blocks go on one thread, after them on several.
  const double work = distance_work(t.count, 1, t.NJ);
  const bool in_order = !shared(t.count, kElementsPerBlock, work);
  double* as_we_go = in_order ? weighted : nullptr;
  by_blocks(t.count, kElementsPerBlock, work, [&](std::size_t e0, std::size_t e1) {
    dispatch(
        lanes, [&]<class V>() __attribute__((always_inline)) {
          own_distances<V, 2>(t, centre, classes, cls, e0, e1, d2 + e0, as_we_go);
        });
  });
  if (weighted == nullptr || in_order) return;
  for (std::size_t e = 0; e < t.count; ++e) weighted[cls[e] - 1] += t.weight[e] * d2[e];
}

std::size_t first_within(const double* d, std::size_t from, std::size_t n, double bound) {
  return dispatch([&]<class V>() __attribute__((always_inline)) {
    return first_within_in<V>(d, from, n, bound);
  });
}

void nearest_centres(const ElementTable& t, const CentreSet& c, int* nearest,
                     const ClassSums* sums) {
  const int lanes = kernel_lanes();
  // On one thread the blocks come in order, and each adds its elements to the sums as it
  // goes; on several, the sums are made after, each thread taking some of them whole.
  const double work = distance_work(t.count, static_cast<std::size_t>(c.count), t.NJ);
  const bool in_order = !shared(t.count, kElementsPerBlock, work);
  const ClassSums* as_we_go = in_order ? sums : nullptr;
  by_blocks(t.count, kElementsPerBlock, work, [&](std::size_t e0, std::size_t e1) {
    dispatch(
        lanes, [&]<class V>() __attribute__((always_inline)) {
          numeric::nearest<V, 2>(t, c, e0, e1, nearest, as_we_go);
        });
  });
  if (sums == nullptr || in_order) return;
  // Then on this thread, a block of the table at a time.
  const std::size_t step = t.block != 0 ? t.block : kElementsPerBlock;
  for (std::size_t b0 = 0; b0 < t.count; b0 += step) {
    const std::size_t n = std::min(step, t.count - b0);
    if (t.block != 0) {
      std::size_t by_j = 1;
      const double* x = element(t, b0, by_j);
      dispatch(
          lanes, [&]<class V>() __attribute__((always_inline)) {
            add_rows<V>(x, by_j, t.weight + b0, nearest + b0, n, *sums, t.NJ);
          });
    } else {
      add_rows_plain(t.x + b0 * t.NJ, 1, t.weight + b0, nearest + b0, n, *sums, t.NJ, t.NJ);
    }
  }
}

}  // namespace numeric
