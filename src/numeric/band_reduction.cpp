#include "numeric/band_reduction.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <type_traits>
#include <utility>

#include "numeric/lanes.h"
#include "runtime/bell.h"
#include "runtime/pages.h"
#include "runtime/team.h"
#include "runtime/threads.h"

namespace band {
namespace {

constexpr int B = kWidth;
constexpr std::size_t BB = static_cast<std::size_t>(B) * B;

using namespace lanes;

std::size_t idx(int i) { return static_cast<std::size_t>(i); }

// The reflector H = I - tau v v' (v[0] = 1) that takes x (len elements, stride s) to
// (beta, 0, ..., 0): x[0] becomes beta and x[1 ..] the rest of v. Returns tau, 0 when
// there is nothing below x[0] to take away (x is then left as it is). Sums of squares are
// taken on values scaled by the largest, so that they neither over- nor underflow.
// The divisions are taken lanes_of<V> at a time, the elements gathered from their stride
// into a register: each quotient and square is the one a division of one element at a time
// gives, and the squares are added one by one in increasing order.
template <class V>
[[gnu::always_inline]] inline double reflector(double* x, int len, std::ptrdiff_t s) {
  constexpr int n = lanes_of<V>;
  if (len < 2) return 0.0;
  double scale = 0.0;
  for (int i = 1; i < len; ++i) scale = std::max(scale, std::fabs(x[i * s]));
  if (scale == 0.0) return 0.0;
  const double alpha = x[0];
  const double big = std::max(scale, std::fabs(alpha));
  auto gather = [&](int i) __attribute__((always_inline)) {
    V v{};
    for (int q = 0; q < n; ++q) v[q] = x[(i + q) * s];
    return v;
  };
  double sum = 0.0;
  int i = 0;
  for (const V bv = splat<V>(big); i + n <= len; i += n) {
    const V t = gather(i) / bv;
    const V tt = t * t;
    for (int q = 0; q < n; ++q) sum += tt[q];
  }
  for (; i < len; ++i) {
    const double t = x[i * s] / big;
    sum += t * t;
  }
  double beta = big * std::sqrt(sum);
  if (alpha >= 0.0) beta = -beta;
  const double tau = (beta - alpha) / beta;
  const double divisor = alpha - beta;
  i = 1;
  for (const V dv = splat<V>(divisor); i + n <= len; i += n) {
    const V q = gather(i) / dv;
    for (int l = 0; l < n; ++l) x[(i + l) * s] = q[l];
  }
  for (; i < len; ++i) x[i * s] /= divisor;
  x[0] = beta;
  return tau;
}

// ---------------------------------------------------------------------------------------
// First stage: dense to band. Panel j0 .. j0+B-1 takes its reflectors from the rows o = j0+B
// onwards (a QR factorisation of that block), and the trailing block A(o.., o..) of order m
// takes Q' A Q = A - V W' - W V', with W = X - V (T' V' X) / 2 and X = A V T.

// Rows of V and W packed together for the update: eight rows at a time, and for each of the
// B columns of both the eight values of V then the eight of W, so that a tile of the update
// reads one run of memory per eight rows, whatever the order of the matrix.
constexpr int kGroup = 8;
constexpr std::size_t kGroupWords = 2 * kGroup * static_cast<std::size_t>(B);

// Work of the first stage, the panels held by rows (m x B) or packed by groups of rows. V
// and T are kept for two panels: the next one is factored while this one's update is under
// way.
struct Panels {
  std::vector<double> x, wr, vw;  // X and W by rows; V and W packed
  std::vector<double> vr_store;   // V by rows, this panel's and the next's
  double* vr;                     // this panel's V by rows
  double* vr_next;
  double t_store[2][BB];  // this panel's T and the next's
  double* t;
  double* t_next;
  double g[BB], mm[BB], tau[B];
  explicit Panels(int n)
      : x(idx(n) * B),
        wr(idx(n) * B),
        vw(idx((n + kGroup - 1) / kGroup) * kGroupWords),
        vr_store(2 * idx(n) * B),
        vr(vr_store.data()),
        vr_next(vr_store.data() + idx(n) * B),
        t(t_store[0]),
        t_next(t_store[1]) {}
  Panels(const Panels&) = delete;
  Panels& operator=(const Panels&) = delete;
  // The next panel's V and T become this one's.
  void next() {
    std::swap(vr, vr_next);
    std::swap(t, t_next);
  }
};

// z (B x B by rows) = the sum over the rows r of a and b (B values each, rows B apart), in
// increasing r from +0, of a(r, i) b(r, j): each product rounded, then added. A few rows of z
// at a time are summed in registers, each over the whole of a and b.
template <class V>
[[gnu::always_inline]] inline void sum_of_products(const double* a, const double* b, int m,
                                                   double* z) {
  constexpr int n = lanes_of<V>;
  constexpr int L = B / n;
  constexpr int I = n == 8 ? 8 : n == 4 ? 2 : 1;
  for (int i0 = 0; i0 < B; i0 += I) {
    V acc[I][L];
    for (int i = 0; i < I; ++i)
      for (int l = 0; l < L; ++l) acc[i][l] = V{};
    for (int r = 0; r < m; ++r) {
      const double* ar = a + idx(r) * B + idx(i0);
      const double* br = b + idx(r) * B;
      V x[L];
      for (int l = 0; l < L; ++l) x[l] = load<V>(br + idx(l) * n);
      for (int i = 0; i < I; ++i) {
        const V ai = splat<V>(ar[i]);
        for (int l = 0; l < L; ++l) acc[i][l] += ai * x[l];
      }
    }
    for (int i = 0; i < I; ++i)
      for (int l = 0; l < L; ++l) store<V>(z + idx(i0 + i) * B + idx(l) * n, acc[i][l]);
  }
}

// Integers as wide as the lanes of V, one to a lane.
template <class V>
struct Mask {
  typedef long long type __attribute__((vector_size(sizeof(V))));
};
template <class V>
using MaskOf = typename Mask<V>::type;

// Lanes of the register of a row that holds columns from l * lanes: all ones for a column
// after j, zeros for the others.
template <class V>
[[gnu::always_inline]] inline MaskOf<V> columns_after(int j, int l) {
  MaskOf<V> keep;
  for (int i = 0; i < lanes_of<V>; ++i) keep[i] = l * lanes_of<V> + i > j ? -1 : 0;
  return keep;
}

// The lanes of x where keep is all ones, of old elsewhere, bit for bit.
template <class V>
[[gnu::always_inline]] inline V blend(MaskOf<V> keep, V x, V old) {
  MaskOf<V> xb, ob;
  std::memcpy(&xb, &x, sizeof x);
  std::memcpy(&ob, &old, sizeof old);
  const MaskOf<V> rb = (xb & keep) | (ob & ~keep);
  V r;
  std::memcpy(&r, &rb, sizeof r);
  return r;
}

// Reflector j of a panel p (m x B by rows), p[r][j] its vector below row j, applied to the
// columns after j: row j less u, the rows below less p[r][j] u, with u the sum of p[j][q] and,
// in increasing r, of p[r][j] p[r][q], times tau. Whole registers of a row from register L0
// (the first with a column after j): the lanes of the columns up to j are worked out with the
// others and left as they were.
template <class V, int L0>
[[gnu::always_inline]] inline void apply_reflector(double* p, int m, int j, double tau) {
  constexpr int n = lanes_of<V>;
  constexpr int L = B / n;
  const MaskOf<V> keep = columns_after<V>(j, L0);
  double* pj = p + idx(j) * B;
  V u[L];
  for (int l = L0; l < L; ++l) u[l] = load<V>(pj + idx(l) * n);
  for (int r = j + 1; r < m; ++r) {
    const double* row = p + idx(r) * B;
    const V v = splat<V>(row[j]);
    for (int l = L0; l < L; ++l) u[l] += v * load<V>(row + idx(l) * n);
  }
  const V tv = splat<V>(tau);
  for (int l = L0; l < L; ++l) u[l] *= tv;
  auto put = [&](double* at, int l, V x) __attribute__((always_inline)) {
    store<V>(at, l == L0 ? blend<V>(keep, x, load<V>(at)) : x);
  };
  for (int l = L0; l < L; ++l) put(pj + idx(l) * n, l, load<V>(pj + idx(l) * n) - u[l]);
  for (int r = j + 1; r < m; ++r) {
    double* row = p + idx(r) * B;
    const V v = splat<V>(row[j]);
    for (int l = L0; l < L; ++l) put(row + idx(l) * n, l, load<V>(row + idx(l) * n) - v * u[l]);
  }
}

// The same with the first register l0 known only at run time.
template <class V, int L0 = 0>
[[gnu::always_inline]] inline void apply_reflector(int l0, double* p, int m, int j, double tau) {
  if constexpr (L0 < B / lanes_of<V>) {
    if (l0 == L0) return apply_reflector<V, L0>(p, m, j, tau);
    apply_reflector<V, L0 + 1>(l0, p, m, j, tau);
  }
}

// QR factorisation of the panel p (m x B by rows) in place: R on and above its diagonal,
// the reflectors' vectors below it (their leading 1 implied), tau; then V with its ones and
// zeros written out (vr, m x B), its Gram matrix and the triangular factor T (t) with
// Q = I - V T V'.
template <class V>
[[gnu::always_inline]] inline void factor_panel(double* p, int m, Panels& w, double* vr,
                                                double* t) {
  const int k = std::min(B, m - 1);
  for (int j = 0; j < B; ++j) {
    w.tau[j] = 0.0;
    if (j >= k) continue;
    const double tau = reflector<V>(p + idx(j) * B + j, m - j, B);
    w.tau[j] = tau;
    if (tau != 0.0) apply_reflector<V>((j + 1) / lanes_of<V>, p, m, j, tau);
  }
  for (int r = 0; r < m; ++r)
    for (int j = 0; j < B; ++j)
      vr[idx(r) * B + j] = r < j || j >= k ? 0.0 : r == j ? 1.0 : p[idx(r) * B + j];
  sum_of_products<V>(vr, vr, m, w.g);
  std::fill(t, t + BB, 0.0);
  for (int j = 0; j < B; ++j) {
    t[idx(j) * B + j] = w.tau[j];
    if (w.tau[j] == 0.0) continue;
    for (int i = 0; i < j; ++i) {
      double s = 0.0;
      for (int l = i; l < j; ++l) s += t[idx(i) * B + l] * w.g[idx(l) * B + j];
      t[idx(i) * B + j] = -w.tau[j] * s;
    }
  }
}

// Z = V' X, then M = T' Z.
template <class V>
[[gnu::always_inline]] inline void middle(int m, Panels& w) {
  alignas(64) double z[BB];
  sum_of_products<V>(w.vr, w.x.data(), m, z);
  sum_of_products<V>(w.t, z, B, w.mm);
}

// Rows [r0, r1) of W = X - (V M) / 2, and V and W packed. Four rows at a time share the
// loads of M.
template <class V>
[[gnu::always_inline]] inline void rows_of_w(Panels& w, int r0, int r1) {
  constexpr int n = lanes_of<V>;
  constexpr int L = B / n;
  constexpr int R = n == 2 ? 1 : 4;
  auto rows = [&](int r, auto count) __attribute__((always_inline)) {
    constexpr int C = decltype(count)::value;
    V s[C][L];
    for (int c = 0; c < C; ++c)
      for (int l = 0; l < L; ++l) s[c][l] = V{};
    for (int i = 0; i < B; ++i) {
      V mi[L];
      for (int l = 0; l < L; ++l) mi[l] = load<V>(w.mm + idx(i) * B + idx(l) * n);
      for (int c = 0; c < C; ++c) {
        const V vi = splat<V>(w.vr[idx(r + c) * B + idx(i)]);
        for (int l = 0; l < L; ++l) s[c][l] += vi * mi[l];
      }
    }
    const V half = splat<V>(0.5);
    for (int c = 0; c < C; ++c) {
      const double* vrow = w.vr + idx(r + c) * B;
      const double* xrow = w.x.data() + idx(r + c) * B;
      double* wrow = w.wr.data() + idx(r + c) * B;
      for (int l = 0; l < L; ++l)
        store<V>(wrow + idx(l) * n, load<V>(xrow + idx(l) * n) - half * s[c][l]);
      double* pk = w.vw.data() + idx((r + c) / kGroup) * kGroupWords + idx((r + c) % kGroup);
      for (int j = 0; j < B; ++j) {
        pk[idx(j) * 2 * kGroup] = vrow[j];
        pk[idx(j) * 2 * kGroup + kGroup] = wrow[j];
      }
    }
  };
  int r = r0;
  for (; r + R <= r1; r += R) rows(r, std::integral_constant<int, R>{});
  for (; r < r1; ++r) rows(r, std::integral_constant<int, 1>{});
}

// Rows r0 .. r0+R-1 of A V (A the trailing block of order m at at, lower triangle read), then
// of X = (A V) T. Each element of A V sums over k in increasing order, A(r, k) taken as
// A(k, r) above the diagonal: the terms k < k0 are already in y (R rows of B), the others
// are added here.
template <class V, int R>
[[gnu::always_inline]] inline void product_rows(const double* at, std::size_t lda, int m, Panels& w,
                                                int r0, int k0, const double* y) {
  constexpr int n = lanes_of<V>;
  constexpr int L = B / n;
  const double* vr = w.vr;
  V acc[R][L];
  for (int i = 0; i < R; ++i)
    for (int l = 0; l < L; ++l) acc[i][l] = load<V>(y + idx(i) * B + idx(l) * n);
  auto step = [&](const double* x, int k) __attribute__((always_inline)) {
    V vk[L];
    for (int l = 0; l < L; ++l) vk[l] = load<V>(vr + idx(k) * B + idx(l) * n);
    for (int i = 0; i < R; ++i) {
      const V xi = splat<V>(x[i]);
      for (int l = 0; l < L; ++l) acc[i][l] = fmadd(xi, vk[l], acc[i][l]);
    }
  };
  double x[R];
  for (int k = k0; k < r0; ++k) {
    const double* col = at + idx(k) * lda + idx(r0);
    for (int i = 0; i < R; ++i) x[i] = col[i];
    step(x, k);
  }
  for (int k = r0; k < r0 + R; ++k) {
    for (int i = 0; i < R; ++i)
      x[i] = k <= r0 + i ? at[idx(k) * lda + idx(r0 + i)] : at[idx(r0 + i) * lda + idx(k)];
    step(x, k);
  }
  for (int k = r0 + R; k < m; ++k) {
    for (int i = 0; i < R; ++i) x[i] = at[idx(r0 + i) * lda + idx(k)];
    step(x, k);
  }
  double a[B];
  for (int i = 0; i < R; ++i) {
    for (int l = 0; l < L; ++l) store<V>(a + l * n, acc[i][l]);
    V s[L];
    for (int l = 0; l < L; ++l) s[l] = V{};
    for (int q = 0; q < B; ++q) {
      const V aq = splat<V>(a[q]);
      for (int l = 0; l < L; ++l) s[l] = fmadd(aq, load<V>(w.t + idx(q) * B + idx(l) * n), s[l]);
    }
    double* xr = w.x.data() + idx(r0 + i) * B;
    for (int l = 0; l < L; ++l) store<V>(xr + l * n, s[l]);
  }
}

// Rows per block of work handed to a thread.
constexpr int kRowsPerBlock = 96;

// Columns of the product's left part asked of memory ahead of the one in use: each piece
// lies on a page of its own, which the processor would not fetch ahead by itself.
constexpr int kAhead = 8;

// Rows [r0, r1) of X (at most kRowsPerBlock). The terms left of the block, k < r0, are
// added column by column, four at a time, to sums kept for the whole block: each column is
// read down its length, not across, and each element still takes its terms in increasing
// k. Then R rows at a time, and the rows left one at a time, go on from there.
template <class V, int R>
[[gnu::always_inline]] inline void product_block(const double* at, std::size_t lda, int m,
                                                 Panels& w, int r0, int r1) {
  constexpr int n = lanes_of<V>;
  constexpr int L = B / n;
  const int rows = r1 - r0;
  const double* vr = w.vr;
  double y[kRowsPerBlock * B];
  std::fill(y, y + idx(rows) * B, 0.0);
  for (int kk = 0; kk < std::min(kAhead, r0); ++kk)
    for (int i = 0; i < rows; i += 8) __builtin_prefetch(at + idx(kk) * lda + idx(r0 + i));
  int k = 0;
  for (; k + 4 <= r0; k += 4) {
    const double* c0 = at + idx(k) * lda + idx(r0);
    const double* c1 = c0 + lda;
    const double* c2 = c1 + lda;
    const double* c3 = c2 + lda;
    for (int kk = k + kAhead; kk < std::min(k + kAhead + 4, r0); ++kk)
      for (int i = 0; i < rows; i += 8) __builtin_prefetch(at + idx(kk) * lda + idx(r0 + i));
    V v0[L], v1[L], v2[L], v3[L];
    for (int l = 0; l < L; ++l) {
      v0[l] = load<V>(vr + idx(k) * B + idx(l) * n);
      v1[l] = load<V>(vr + idx(k + 1) * B + idx(l) * n);
      v2[l] = load<V>(vr + idx(k + 2) * B + idx(l) * n);
      v3[l] = load<V>(vr + idx(k + 3) * B + idx(l) * n);
    }
    for (int i = 0; i < rows; ++i) {
      double* yi = y + idx(i) * B;
      const V x0 = splat<V>(c0[i]), x1 = splat<V>(c1[i]), x2 = splat<V>(c2[i]),
              x3 = splat<V>(c3[i]);
      for (int l = 0; l < L; ++l) {
        V t = load<V>(yi + l * n);
        t = fmadd(x0, v0[l], t);
        t = fmadd(x1, v1[l], t);
        t = fmadd(x2, v2[l], t);
        t = fmadd(x3, v3[l], t);
        store<V>(yi + l * n, t);
      }
    }
  }
  for (; k < r0; ++k) {
    const double* c0 = at + idx(k) * lda + idx(r0);
    V v0[L];
    for (int l = 0; l < L; ++l) v0[l] = load<V>(vr + idx(k) * B + idx(l) * n);
    for (int i = 0; i < rows; ++i) {
      double* yi = y + idx(i) * B;
      const V x0 = splat<V>(c0[i]);
      for (int l = 0; l < L; ++l) store<V>(yi + l * n, fmadd(x0, v0[l], load<V>(yi + l * n)));
    }
  }
  int r = r0;
  for (; r + R <= r1; r += R) product_rows<V, R>(at, lda, m, w, r, r0, y + idx(r - r0) * B);
  for (; r < r1; ++r) product_rows<V, 1>(at, lda, m, w, r, r0, y + idx(r - r0) * B);
}

// Rows of the trailing block ahead of a tile of the update whose elements are asked of
// memory as the tile begins: otherwise they are first read once the tile's sums are made,
// and each tile waits for them.
constexpr int kUpdateAhead = 3 * kGroup;

// Columns c .. c+C-1 of the trailing block, the rows of RG groups from row r (a whole
// group): each element less the sum over j, in increasing order, of V(r, j) W(c, j) then
// W(r, j) V(c, j). Rows above a column's diagonal lie in the upper triangle, which is work
// space here. The rows kUpdateAhead further down are asked of memory first (those within
// the block of order m).
template <class V, int RG, int C>
[[gnu::always_inline]] inline void update_tile(double* at, std::size_t lda, int m, const Panels& w,
                                               int r, int c) {
  constexpr int n = lanes_of<V>;
  constexpr int Q = kGroup / n;  // registers to a group
  constexpr int R = RG * Q;
  if (const int ahead = r + kUpdateAhead; ahead + RG * kGroup <= m)
    for (int cc = 0; cc < C; ++cc) {
      const double* p = at + idx(c + cc) * lda + idx(ahead);
      for (int q = 0; q < RG * kGroup; q += 8) __builtin_prefetch(p + q, 1);
      __builtin_prefetch(p + RG * kGroup - 1, 1);
    }
  V acc[C][R];
  for (int cc = 0; cc < C; ++cc)
    for (int q = 0; q < R; ++q) acc[cc][q] = V{};
  const double* pk = w.vw.data() + idx(r / kGroup) * kGroupWords;
  const double* wc = w.wr.data() + idx(c) * B;
  const double* vc = w.vr + idx(c) * B;
  for (int j = 0; j < B; ++j) {
    V v[R], u[R];
    for (int g = 0; g < RG; ++g)
      for (int q = 0; q < Q; ++q) {
        const double* at_j = pk + idx(g) * kGroupWords + idx(j) * 2 * kGroup + idx(q) * n;
        v[g * Q + q] = load<V>(at_j);
        u[g * Q + q] = load<V>(at_j + kGroup);
      }
    for (int cc = 0; cc < C; ++cc) {
      const V bw = splat<V>(wc[idx(cc) * B + idx(j)]);
      const V bv = splat<V>(vc[idx(cc) * B + idx(j)]);
      for (int q = 0; q < R; ++q) {
        acc[cc][q] = fmadd(v[q], bw, acc[cc][q]);
        acc[cc][q] = fmadd(u[q], bv, acc[cc][q]);
      }
    }
  }
  for (int cc = 0; cc < C; ++cc)
    for (int q = 0; q < R; ++q) {
      double* p = at + idx(c + cc) * lda + idx(r) + idx(q) * n;
      store<V>(p, load<V>(p) - acc[cc][q]);
    }
}

// The same for one element.
[[gnu::always_inline]] inline void update_element(double* at, std::size_t lda, const Panels& w,
                                                  int r, int c) {
  const double* pk = w.vw.data() + idx(r / kGroup) * kGroupWords + idx(r % kGroup);
  double s = 0.0;
  for (int j = 0; j < B; ++j) {
    s = fmadd(pk[idx(j) * 2 * kGroup], w.wr[idx(c) * B + idx(j)], s);
    s = fmadd(pk[idx(j) * 2 * kGroup + kGroup], w.vr[idx(c) * B + idx(j)], s);
  }
  at[idx(c) * lda + idx(r)] -= s;
}

// Columns [c0, c1) of the trailing block, each from the group of rows of its diagonal down.
template <class V, int RG, int C>
[[gnu::always_inline]] inline void update_block(double* at, std::size_t lda, int m, const Panels& w,
                                                int c0, int c1) {
  const int whole = m / kGroup;  // groups of rows within the block
  auto columns = [&](int c, auto tile, auto one, int width) __attribute__((always_inline)) {
    int g = c / kGroup;
    for (; g + RG <= whole; g += RG) tile(g * kGroup);
    for (; g < whole; ++g) one(g * kGroup);
    for (int r = std::max(c, whole * kGroup); r < m; ++r)
      for (int cc = 0; cc < width; ++cc) update_element(at, lda, w, r, c + cc);
  };
  int c = c0;
  for (; c + C <= c1; c += C)
    columns(
        c,
        [&](int r) __attribute__((always_inline)) { update_tile<V, RG, C>(at, lda, m, w, r, c); },
        [&](int r) __attribute__((always_inline)) { update_tile<V, 1, C>(at, lda, m, w, r, c); },
        C);
  for (; c < c1; ++c)
    columns(
        c,
        [&](int r) __attribute__((always_inline)) { update_tile<V, RG, 1>(at, lda, m, w, r, c); },
        [&](int r) __attribute__((always_inline)) { update_tile<V, 1, 1>(at, lda, m, w, r, c); },
        1);
}

// The kernels for one width of register.
template <class V>
struct Kernels {
  static constexpr int n = lanes_of<V>;
  // Rows of A V at once, and the tile of the update, within the registers of the machine.
  static constexpr int product_rows = std::max(1, (n == 8 ? 24 : 12) / (B / n));
  // Groups of rows and columns of a tile of the update: with registers of eight, 16 rows by
  // 8 columns, the loads of V and W each serving eight columns.
  static constexpr int update_groups = n == 8 ? 2 : 1;
  static constexpr int update_columns = n == 8 ? 8 : n == 4 ? 4 : 1;
  [[gnu::always_inline]] static void product(const double* at, std::size_t lda, int m, Panels& w,
                                             int r0, int r1) {
    product_block<V, product_rows>(at, lda, m, w, r0, r1);
  }
  [[gnu::always_inline]] static void update(double* at, std::size_t lda, int m, const Panels& w,
                                            int c0, int c1) {
    update_block<V, update_groups, update_columns>(at, lda, m, w, c0, c1);
  }
};

// The kernels of a panel, in the registers of kernel_lanes().
void factor_panel(double* p, int m, Panels& w, double* vr, double* t) {
  dispatch([&]<class V>() __attribute__((always_inline)) { factor_panel<V>(p, m, w, vr, t); });
}

void middle(int m, Panels& w) {
  dispatch([&]<class V>() __attribute__((always_inline)) { middle<V>(m, w); });
}

void rows_of_w(Panels& w, int r0, int r1) {
  dispatch([&]<class V>() __attribute__((always_inline)) { rows_of_w<V>(w, r0, r1); });
}

void product(const double* at, std::size_t lda, int m, Panels& w, int r0, int r1) {
  dispatch([&]<class V>()
               __attribute__((always_inline)) { Kernels<V>::product(at, lda, m, w, r0, r1); });
}

void update(double* at, std::size_t lda, int m, const Panels& w, int c0, int c1) {
  dispatch([&]<class V>()
               __attribute__((always_inline)) { Kernels<V>::update(at, lda, m, w, c0, c1); });
}

// Columns per block of work handed to a thread.
constexpr int kColumnsPerBlock = 16;

int blocks_of(int count, int per) { return (count + per - 1) / per; }

// The multiply-adds of a step of the first stage on a trailing block of order m (the product
// of the block with the panel's B columns; the update takes twice as many): by them the
// steps are shared among threads (rt::kShareFrom), the last ones made by the calling thread
// alone.
double step_work(int m) { return static_cast<double>(m) * m * B; }

// Takes panel j0 (the B columns from j0, rows from j0 + B) by rows into p, factors it into
// vr and t, and puts it back in place.
void factor_at(double* a, std::size_t lda, int n, int j0, std::vector<double>& p, Panels& w,
               double* vr, double* t) {
  const int o = j0 + B;
  const int m = n - o;
  for (int r = 0; r < m; ++r)
    for (int j = 0; j < B; ++j) p[idx(r) * B + idx(j)] = a[idx(j0 + j) * lda + idx(o + r)];
  factor_panel(p.data(), m, w, vr, t);
  for (int j = 0; j < B; ++j)
    for (int r = 0; r < m; ++r) a[idx(j0 + j) * lda + idx(o + r)] = p[idx(r) * B + idx(j)];
}

// The panels, stepped through by the leader of team (or by the caller alone when team is
// null). Trailing blocks whose steps are not worth sharing (step_work) are updated by the
// leader alone, and the team is let go from the first.
void panels_to_band(double* a, std::size_t lda, int n, Record& rec, rt::Team* team) {
  Panels w(n);
  std::vector<double> p(idx(n) * B);
  factor_at(a, lda, n, 0, p, w, w.vr, w.t);
  for (int j0 = 0;; j0 += B) {
    const int o = j0 + B;
    const int m = n - o;
    if (m < 2) break;
    if (team != nullptr && !rt::worth_sharing(step_work(m))) {
      team->end();
      team = nullptr;
    }
    auto step = [&](int blocks, const std::function<void(int)>& task) {
      if (team != nullptr) {
        team->run(blocks, task);
      } else {
        for (int b = 0; b < blocks; ++b) task(b);
      }
    };
    rec.t.insert(rec.t.end(), w.t, w.t + BB);
    double* at = a + idx(o) * lda + idx(o);
    step(blocks_of(m, kRowsPerBlock), [&](int b) {
      product(at, lda, m, w, b * kRowsPerBlock, std::min(m, (b + 1) * kRowsPerBlock));
    });
    middle(m, w);
    step(blocks_of(m, kRowsPerBlock),
         [&](int b) { rows_of_w(w, b * kRowsPerBlock, std::min(m, (b + 1) * kRowsPerBlock)); });
    // The update; the next panel's columns first, in the first block, which then factors
    // that panel while the other blocks are updated.
    const bool more = m - B >= 2;
    const int lead = more ? B : 0;
    step((lead > 0 ? 1 : 0) + blocks_of(m - lead, kColumnsPerBlock), [&](int b) {
      if (lead > 0 && b == 0) {
        update(at, lda, m, w, 0, lead);
        factor_at(a, lda, n, o, p, w, w.vr_next, w.t_next);
        return;
      }
      const int c0 = lead + (b - (lead > 0 ? 1 : 0)) * kColumnsPerBlock;
      update(at, lda, m, w, c0, std::min(m, c0 + kColumnsPerBlock));
    });
    w.next();
  }
  if (team != nullptr) team->end();
}

void dense_to_band(double* a, std::size_t lda, int n, Record& rec) {
  if (n - B < 2) return;
  const int threads = rt::thread_count();
  if (threads <= 1 || !rt::worth_sharing(step_work(n - B)) ||
      blocks_of(n, kColumnsPerBlock) >= rt::Team::kMostBlocks)
    return panels_to_band(a, lda, n, rec, nullptr);
  rt::Team team;
  std::atomic<bool> led{false};
  rt::for_each_block(threads, [&](int) {
    if (led.exchange(true)) return team.help();
    // The helpers are let go whatever happens to the leader; every step it began has ended.
    struct Ending {
      rt::Team& team;
      ~Ending() { team.end(); }
    } ending{team};
    panels_to_band(a, lda, n, rec, &team);
  });
}

// ---------------------------------------------------------------------------------------
// Second stage: band to tridiagonal. Sweep st takes column st to the sub-diagonal with one
// reflector on rows st+1 .. st+B, whose product from the right leaves a bulge in the block
// below; the next reflector takes the bulge's first column away, and so on down the band.

// The band and its bulges: the whole symmetric matrix within 2B of the diagonal, seen as a
// matrix by columns of leading dimension 4B (element (r, c) at p[c * 4B + r]), so that any
// block within 2B of the diagonal is an ordinary matrix by columns.
struct Band {
  static constexpr int ld = 4 * B;
  rt::LargeVector<double> store;
  double* p;
  explicit Band(int n)
      : store(static_cast<std::size_t>(n) * (ld + 1) + 4 * B + 1, 0.0), p(store.data() + 2 * B) {}
  double* at(int r, int c) { return p + idx(c) * ld + idx(r); }
};

constexpr std::size_t kBandLd = Band::ld;

// S := H S H for the symmetric block S (len x len, both triangles) and H = I - tau v v':
// w = tau S v less its part along v, then S less v w' + w v'. Both triangles take the same
// bits: the last step adds two products rounded each, in either order the same sum.
[[gnu::always_inline]] inline void two_sided(double* s, int len, const double* v, double tau) {
  double y[B];
  for (int r = 0; r < len; ++r) y[r] = 0.0;
  for (int c = 0; c < len; ++c) {
    const double* sc = s + idx(c) * kBandLd;
    const double vc = v[c];
    for (int r = 0; r < len; ++r) y[r] = fmadd(sc[r], vc, y[r]);
  }
  for (int r = 0; r < len; ++r) y[r] *= tau;
  double dot = 0.0;
  for (int r = 0; r < len; ++r) dot = fmadd(y[r], v[r], dot);
  const double alpha = -0.5 * tau * dot;
  for (int r = 0; r < len; ++r) y[r] = fmadd(alpha, v[r], y[r]);
  for (int c = 0; c < len; ++c) {
    double* sc = s + idx(c) * kBandLd;
    const double wc = y[c], vc = v[c];
    for (int r = 0; r < len; ++r) sc[r] -= v[r] * wc + y[r] * vc;
  }
}

// C := C H (C rows x cols, H = I - tau v v' on its columns), and its mirror Ct := H Ct.
[[gnu::always_inline]] inline void from_right(double* c, double* ct, int rows, int cols,
                                              const double* v, double tau) {
  double y[B], tv[B];
  for (int r = 0; r < rows; ++r) y[r] = 0.0;
  for (int q = 0; q < cols; ++q) {
    const double* cq = c + idx(q) * kBandLd;
    const double vq = v[q];
    for (int r = 0; r < rows; ++r) y[r] = fmadd(cq[r], vq, y[r]);
  }
  // Each element of C and its mirror less the same product, rounded once with it.
  for (int q = 0; q < cols; ++q) tv[q] = -(tau * v[q]);
  for (int q = 0; q < cols; ++q) {
    double* cq = c + idx(q) * kBandLd;
    const double t = tv[q];
    for (int r = 0; r < rows; ++r) cq[r] = fmadd(y[r], t, cq[r]);
  }
  for (int r = 0; r < rows; ++r) {
    double* ctr = ct + idx(r) * kBandLd;
    const double yr = y[r];
    for (int q = 0; q < cols; ++q) ctr[q] = fmadd(tv[q], yr, ctr[q]);
  }
}

// C := H C (C rows x cols, H = I - tau u u' on its rows), and its mirror Ct := Ct H; the
// products u' C are taken down the columns of the mirror.
[[gnu::always_inline]] inline void from_left(double* c, double* ct, int rows, int cols,
                                             const double* u, double tau) {
  double w[B];
  for (int q = 0; q < cols; ++q) w[q] = 0.0;
  for (int r = 0; r < rows; ++r) {
    const double* ctr = ct + idx(r) * kBandLd;
    const double ur = u[r];
    for (int q = 0; q < cols; ++q) w[q] = fmadd(ctr[q], ur, w[q]);
  }
  // As in from_right: the same product taken from an element and from its mirror.
  for (int q = 0; q < cols; ++q) w[q] = -(w[q] * tau);
  for (int q = 0; q < cols; ++q) {
    double* cq = c + idx(q) * kBandLd;
    const double t = w[q];
    for (int r = 0; r < rows; ++r) cq[r] = fmadd(u[r], t, cq[r]);
  }
  for (int r = 0; r < rows; ++r) {
    double* ctr = ct + idx(r) * kBandLd;
    const double ur = u[r];
    for (int q = 0; q < cols; ++q) ctr[q] = fmadd(w[q], ur, ctr[q]);
  }
}

// Where sweep st keeps its reflector of rows q .. (q is the first): tau at slot(st, q), the
// vector's other elements after it. Sweep st's slots are the upper part of column n-1-st.
[[gnu::always_inline]] inline double* slots(double* a, std::size_t lda, int n, int st) {
  return a + idx(n - 1 - st) * lda;
}

// The reflector of rows first .. first+len-1 from the len values at x (stride 1) of the
// band, which become (beta, 0, ..., 0), mirrored into the row at mirror (stride ld); v and
// the slots take it.
[[gnu::always_inline]] inline double take_column(double* x, double* mirror, int len, double* v,
                                                 double* slot) {
  const double tau = reflector<Lanes2>(x, len, 1);
  v[0] = 1.0;
  for (int i = 1; i < len; ++i) {
    v[i] = tau == 0.0 ? 0.0 : x[i];
    x[i] = 0.0;
  }
  for (int i = 0; i < len; ++i) mirror[idx(i) * kBandLd] = x[i];
  slot[0] = tau;
  for (int i = 1; i < len; ++i) slot[i] = v[i];
  return tau;
}

// Step k of sweep st (k = 0 takes its column, k > 0 the k-th bulge). Step k > 0 works on
// rows and columns from st + 1 + (k - 1) B to st + (k + 1) B; the reflector of the step
// before it is read back from its slots, where it was kept as it was used.
[[gnu::always_inline]] inline void chase_step_on(Band& bd, int n, double* a, std::size_t lda,
                                                 double* d, double* e, int st, int k) {
  double v[B], pv[B];
  double* slot = slots(a, lda, n, st) - (st + 1);  // slot[q] for the rows q > st
  if (k == 0) {
    const int pa = st + 1;
    const int plen = std::min(B, n - pa);
    const double tau = take_column(bd.at(pa, st), bd.at(st, pa), plen, v, slot + pa);
    d[st] = *bd.at(st, st);
    e[st] = *bd.at(pa, st);
    if (tau != 0.0) two_sided(bd.at(pa, pa), plen, v, tau);
    return;
  }
  const int pa = st + 1 + (k - 1) * B;
  const int plen = B;  // every step but the last has B rows
  const int ra = pa + plen;
  const int rlen = std::min(B, n - ra);
  double* c = bd.at(ra, pa);
  double* ct = bd.at(pa, ra);
  const double ptau = slot[pa];
  pv[0] = 1.0;
  for (int i = 1; i < plen; ++i) pv[i] = slot[pa + i];
  if (ptau != 0.0) from_right(c, ct, rlen, plen, pv, ptau);
  const double tau = take_column(c, ct, rlen, v, slot + ra);
  if (tau != 0.0) {
    from_left(c + kBandLd, ct + 1, rlen, plen - 1, v, tau);
    two_sided(bd.at(ra, ra), rlen, v, tau);
  }
}

// The step built for the instruction set of kernel_lanes() (the products fused with their
// sums need FMA, which the base set leaves to the C library).
void chase_step(Band& bd, int n, double* a, std::size_t lda, double* d, double* e, int st, int k) {
  dispatch([&]<class V>()
               __attribute__((always_inline)) { chase_step_on(bd, n, a, lda, d, e, st, k); });
}

// Steps of sweep st: one for its column, one for each bulge.
int steps_of(int n, int st) { return (n - 1 - st + B - 1) / B; }

// Threads that chase bulges at once, at most.
constexpr int kChaseThreads = 8;

// The sweeps, in pieces of consecutive steps shared among threads. Step k of sweep st shares
// rows and columns only with steps k - 1 .. k + 1 of the sweep before it, and comes after
// them: it waits until that sweep has made step k + 1 and its own sweep step k - 1. The
// pieces are taken in order (sweep after sweep, each from its first step), so that every
// piece waits only for pieces already taken, and each element takes the same operations in
// the same order as on one thread. A sweep is cut into as many pieces as there are threads,
// so that a thread follows the one before it a sweep behind, on rows of its own.
//
// The steps made of sweep st are kept, as st * 2^32 + steps, in made[st % kRing]. Sweep
// st + kRing takes that counter over only once sweep st is done: its first piece is taken
// after every piece of the kRing - 1 sweeps between them, of which fewer than kChaseThreads
// are still under way, so one of those sweeps is done, and by the waits every sweep before it.
void band_to_tridiagonal(Band& bd, int n, double* a, std::size_t lda, double* d, double* e) {
  const int sweeps = n - 2;
  const int threads = std::min(rt::thread_count(), kChaseThreads);
  // About 6 B^2 multiply-adds a step, n / B steps a sweep, n sweeps.
  const double work = 6.0 * static_cast<double>(n) * n * B;
  if (threads <= 1 || !rt::worth_sharing(work)) {
    for (int st = 0; st < sweeps; ++st)
      for (int k = 0; k < steps_of(n, st); ++k) chase_step(bd, n, a, lda, d, e, st, k);
  } else {
    constexpr int kRing = 8 * kChaseThreads;
    static_assert(kRing > kChaseThreads);
    std::atomic<long long> made[kRing];
    rt::Bell rung[kRing];  // made[i] moved on
    for (auto& m : made) m.store(0, std::memory_order_relaxed);
    auto mark = [](int st, int steps) { return (static_cast<long long>(st) << 32) + steps; };
    auto wait = [&](int st, int steps) {
      const std::atomic<long long>& m = made[st % kRing];
      rung[st % kRing].wait_until(
          [&] { return m.load(std::memory_order_acquire) >= mark(st, steps); });
    };
    std::atomic<long long> next{0};
    const long long pieces = static_cast<long long>(sweeps) * threads;
    rt::for_each_block(threads, [&](int) {
      for (;;) {
        const long long piece = next.fetch_add(1, std::memory_order_relaxed);
        if (piece >= pieces) return;
        const int st = static_cast<int>(piece / threads);
        const int j = static_cast<int>(piece % threads);
        const int count = steps_of(n, st);
        const int k0 = count * j / threads, k1 = count * (j + 1) / threads;
        if (k0 == k1) continue;
        if (k0 > 0) wait(st, k0);
        int before = -1;  // steps of the sweep before known to be made
        for (int k = k0; k < k1; ++k) {
          if (st > 0) {
            const int least = std::min(k + 2, steps_of(n, st - 1));
            if (before < least) {
              wait(st - 1, least);
              before = static_cast<int>(made[(st - 1) % kRing].load(std::memory_order_acquire) -
                                        mark(st - 1, 0));
            }
          }
          chase_step(bd, n, a, lda, d, e, st, k);
          made[st % kRing].store(mark(st, k + 1), std::memory_order_release);
          rung[st % kRing].ring();
        }
      }
    });
  }
  d[n - 2] = *bd.at(n - 2, n - 2);
  e[n - 2] = *bd.at(n - 1, n - 2);
  d[n - 1] = *bd.at(n - 1, n - 1);
}

// ---------------------------------------------------------------------------------------
// Carrying vectors back.

// Sweeps taken together when carrying vectors back through the second stage.
constexpr int kSweepsTogether = 32;

// Calls apply(st, k) for reflector k of every sweep st of the second stage, in the order
// vectors are carried back through them, one that keeps a few rows of the vectors at hand.
// Made in the reverse order, the reflectors would be applied sweep after sweep from the last
// one. The reflectors of one sweep have rows apart, and reflector k of sweep st shares rows
// with no reflector before k of the sweeps before it (rows st + 1 + k B onwards against rows
// up to st + k B): so a group of sweeps may be applied reflector k of each sweep (from the
// last sweep) before reflector k + 1 of any, and every row still takes the same reflectors
// in the same order.
template <class Apply>
[[gnu::always_inline]] inline void in_carrying_order(int n, Apply&& apply) {
  for (int top = n - 3; top >= 0; top -= kSweepsTogether) {
    const int bottom = std::max(0, top - kSweepsTogether + 1);
    const int most = steps_of(n, bottom);
    for (int k = 0; k < most; ++k)
      for (int st = top; st >= bottom; --st)
        if (k < steps_of(n, st)) apply(st, k);
  }
}

// The second stage's reflectors on a panel of w vectors; W is w when known at compile time
// (a full panel), else 0.
template <int W>
[[gnu::always_inline]] inline void carry_second(const double* a, std::size_t lda, int n, double* z,
                                                int runtime_w) {
  const int w = W > 0 ? W : runtime_w;
  const std::size_t sw = idx(w);
  double s[32];
  auto apply = [&](int st, int k) {
    const double* slot = slots(const_cast<double*>(a), lda, n, st) - (st + 1);
    const int first = st + 1 + k * B;
    const int len = std::min(B, n - first);
    const double tau = slot[first];
    if (tau == 0.0 || len < 2) return;
    const double* v = slot + first;  // v[i] for i >= 1
    double* z0 = z + idx(first) * sw;
    for (int i = 0; i < w; ++i) s[i] = z0[i];
    for (int r = 1; r < len; ++r) {
      const double vr = v[r];
      const double* zr = z0 + idx(r) * sw;
      for (int i = 0; i < w; ++i) s[i] = fmadd(vr, zr[i], s[i]);
    }
    for (int i = 0; i < w; ++i) s[i] *= tau;
    for (int i = 0; i < w; ++i) z0[i] -= s[i];
    for (int r = 1; r < len; ++r) {
      const double vr = -v[r];
      double* zr = z0 + idx(r) * sw;
      for (int i = 0; i < w; ++i) zr[i] = fmadd(vr, s[i], zr[i]);
    }
  };
  in_carrying_order(n, apply);
}

// One panel of the first stage on a panel of w vectors: rows o .. o+m-1 less V (T (V' z)),
// V by rows in vr; W as for carry_second.
template <int W>
[[gnu::always_inline]] inline void carry_first(const double* vr, const double* t, int o, int m,
                                               double* z, int runtime_w) {
  const int w = W > 0 ? W : runtime_w;
  const std::size_t sw = idx(w);
  double s[B * 32], u[B * 32];
  std::fill(s, s + idx(B) * sw, 0.0);
  for (int r = 0; r < m; ++r) {
    const double* vrow = vr + idx(r) * B;
    const double* zr = z + idx(o + r) * sw;
    const int top = std::min(r, B - 1);
    for (int j = 0; j <= top; ++j) {
      const double vj = vrow[j];
      double* sj = s + idx(j) * sw;
      for (int i = 0; i < w; ++i) sj[i] = fmadd(vj, zr[i], sj[i]);
    }
  }
  std::fill(u, u + idx(B) * sw, 0.0);
  for (int j = 0; j < B; ++j)
    for (int l = j; l < B; ++l) {
      const double tjl = t[idx(j) * B + idx(l)];
      const double* sl = s + idx(l) * sw;
      double* uj = u + idx(j) * sw;
      for (int i = 0; i < w; ++i) uj[i] = fmadd(tjl, sl[i], uj[i]);
    }
  for (int r = 0; r < m; ++r) {
    const double* vrow = vr + idx(r) * B;
    double* zr = z + idx(o + r) * sw;
    double q[32] = {};
    const int top = std::min(r, B - 1);
    for (int j = 0; j <= top; ++j) {
      const double vj = vrow[j];
      const double* uj = u + idx(j) * sw;
      for (int i = 0; i < w; ++i) q[i] = fmadd(vj, uj[i], q[i]);
    }
    for (int i = 0; i < w; ++i) zr[i] -= q[i];
  }
}

// Both for a panel of w vectors (of a width that is not a few whole registers), full panels
// of 32 with the width known to the compiler, built for the instruction set of
// kernel_lanes() (the base set would leave each fused product to the C library).
void carry_second(const double* a, std::size_t lda, int n, double* z, int w) {
  dispatch([&]<class V>() __attribute__((always_inline)) {
    if (w == 32)
      carry_second<32>(a, lda, n, z, w);
    else
      carry_second<0>(a, lda, n, z, w);
  });
}

void carry_first(const double* vr, const double* t, int o, int m, double* z, int w) {
  dispatch([&]<class V>() __attribute__((always_inline)) {
    if (w == 32)
      carry_first<32>(vr, t, o, m, z, w);
    else
      carry_first<0>(vr, t, o, m, z, w);
  });
}

// The same for a panel of Q registers of vectors, the sums held in registers: each element
// takes the operations above in the same order.
template <class V, int Q>
struct CarryPanel {
  static constexpr int n = lanes_of<V>;
  static constexpr std::size_t sw = static_cast<std::size_t>(Q) * n;

  [[gnu::always_inline]] static void second(const double* a, std::size_t lda, int order,
                                            double* z) {
    auto apply = [&](int st, int k) __attribute__((always_inline)) {
      const double* slot = slots(const_cast<double*>(a), lda, order, st) - (st + 1);
      const int first = st + 1 + k * B;
      const int len = std::min(B, order - first);
      const double tau = slot[first];
      if (tau == 0.0 || len < 2) return;
      const double* v = slot + first;
      double* z0 = z + idx(first) * sw;
      V s[Q];
      for (int q = 0; q < Q; ++q) s[q] = load<V>(z0 + idx(q) * n);
      for (int r = 1; r < len; ++r) {
        const V vr = splat<V>(v[r]);
        const double* zr = z0 + idx(r) * sw;
        for (int q = 0; q < Q; ++q) s[q] = fmadd(vr, load<V>(zr + idx(q) * n), s[q]);
      }
      for (int q = 0; q < Q; ++q) s[q] *= tau;
      for (int q = 0; q < Q; ++q) store<V>(z0 + idx(q) * n, load<V>(z0 + idx(q) * n) - s[q]);
      for (int r = 1; r < len; ++r) {
        const V vr = splat<V>(-v[r]);
        double* zr = z0 + idx(r) * sw;
        for (int q = 0; q < Q; ++q)
          store<V>(zr + idx(q) * n, fmadd(vr, s[q], load<V>(zr + idx(q) * n)));
      }
    };
    in_carrying_order(order, apply);
  }

  // V' z takes four rows at a time once V is full (from row B - 1): each element of the
  // sums still takes its rows in increasing order.
  [[gnu::always_inline]] static void first(const double* vr, const double* t, int o, int m,
                                           double* z) {
    double s[B * sw], u[B * sw];
    std::fill(s, s + B * sw, 0.0);
    auto row = [&](int r) __attribute__((always_inline)) {
      const double* vrow = vr + idx(r) * B;
      const double* zr = z + idx(o + r) * sw;
      V x[Q];
      for (int q = 0; q < Q; ++q) x[q] = load<V>(zr + idx(q) * n);
      const int top = std::min(r, B - 1);
      for (int j = 0; j <= top; ++j) {
        double* sj = s + idx(j) * sw;
        const V vj = splat<V>(vrow[j]);
        for (int q = 0; q < Q; ++q)
          store<V>(sj + idx(q) * n, fmadd(vj, x[q], load<V>(sj + idx(q) * n)));
      }
    };
    int r = 0;
    for (; r < std::min(m, B - 1); ++r) row(r);
    for (; r + 4 <= m; r += 4) {
      const double* vrow = vr + idx(r) * B;
      const double* zr = z + idx(o + r) * sw;
      V x0[Q], x1[Q], x2[Q], x3[Q];
      for (int q = 0; q < Q; ++q) {
        x0[q] = load<V>(zr + idx(q) * n);
        x1[q] = load<V>(zr + sw + idx(q) * n);
        x2[q] = load<V>(zr + 2 * sw + idx(q) * n);
        x3[q] = load<V>(zr + 3 * sw + idx(q) * n);
      }
      for (int j = 0; j < B; ++j) {
        double* sj = s + idx(j) * sw;
        const V v0 = splat<V>(vrow[j]), v1 = splat<V>(vrow[B + j]), v2 = splat<V>(vrow[2 * B + j]),
                v3 = splat<V>(vrow[3 * B + j]);
        for (int q = 0; q < Q; ++q) {
          V acc = load<V>(sj + idx(q) * n);
          acc = fmadd(v0, x0[q], acc);
          acc = fmadd(v1, x1[q], acc);
          acc = fmadd(v2, x2[q], acc);
          acc = fmadd(v3, x3[q], acc);
          store<V>(sj + idx(q) * n, acc);
        }
      }
    }
    for (; r < m; ++r) row(r);
    for (int j = 0; j < B; ++j) {
      V acc[Q];
      for (int q = 0; q < Q; ++q) acc[q] = V{};
      for (int l = j; l < B; ++l) {
        const V tjl = splat<V>(t[idx(j) * B + idx(l)]);
        const double* sl = s + idx(l) * sw;
        for (int q = 0; q < Q; ++q) acc[q] = fmadd(tjl, load<V>(sl + idx(q) * n), acc[q]);
      }
      for (int q = 0; q < Q; ++q) store<V>(u + idx(j) * sw + idx(q) * n, acc[q]);
    }
    for (r = 0; r < m; ++r) {
      const double* vrow = vr + idx(r) * B;
      double* zr = z + idx(o + r) * sw;
      V acc[Q];
      for (int q = 0; q < Q; ++q) acc[q] = V{};
      const int top = std::min(r, B - 1);
      for (int j = 0; j <= top; ++j) {
        const V vj = splat<V>(vrow[j]);
        const double* uj = u + idx(j) * sw;
        for (int q = 0; q < Q; ++q) acc[q] = fmadd(vj, load<V>(uj + idx(q) * n), acc[q]);
      }
      for (int q = 0; q < Q; ++q) store<V>(zr + idx(q) * n, load<V>(zr + idx(q) * n) - acc[q]);
    }
  }
};

// Calls kernel.template operator()<q>() for the q registers of a panel, 1 to 4.
template <class Kernel>
[[gnu::always_inline]] inline void by_registers(int registers, const Kernel& kernel) {
  switch (registers) {
    case 1:
      return kernel.template operator()<1>();
    case 2:
      return kernel.template operator()<2>();
    case 3:
      return kernel.template operator()<3>();
    default:
      return kernel.template operator()<4>();
  }
}

// Registers of the kernels' width that a panel of w vectors fills, 0 when it is not 1 to 4
// whole registers.
int whole_registers(int w) {
  const int lanes = kernel_lanes();
  return w % lanes == 0 && w / lanes >= 1 && w / lanes <= 4 ? w / lanes : 0;
}

void carry_second_panel(const double* a, std::size_t lda, int n, const Panel& p) {
  const int registers = whole_registers(p.w);
  if (registers == 0) return carry_second(a, lda, n, p.z, p.w);
  dispatch([&]<class V>() __attribute__((always_inline)) {
    by_registers(
        registers, [&]<int Q>() __attribute__((always_inline)) {
          CarryPanel<V, Q>::second(a, lda, n, p.z);
        });
  });
}

void carry_first_panel(const double* vr, const double* t, int o, int m, const Panel& p) {
  const int registers = whole_registers(p.w);
  if (registers == 0) return carry_first(vr, t, o, m, p.z, p.w);
  dispatch([&]<class V>() __attribute__((always_inline)) {
    by_registers(
        registers, [&]<int Q>() __attribute__((always_inline)) {
          CarryPanel<V, Q>::first(vr, t, o, m, p.z);
        });
  });
}

}  // namespace

void to_band(double* a, std::size_t lda, int n, Record& rec) {
  rec.n = n;
  rec.t.clear();
  dense_to_band(a, lda, n, rec);
}

void reduce(double* a, std::size_t lda, int n, double* d, double* e, Record& rec) {
  to_band(a, lda, n, rec);
  Band bd(n);
  for (int c = 0; c < n; ++c)
    for (int r = c; r <= std::min(c + B, n - 1); ++r) {
      const double x = a[idx(c) * lda + idx(r)];
      *bd.at(r, c) = x;
      *bd.at(c, r) = x;
    }
  band_to_tridiagonal(bd, n, a, lda, d, e);
}

void carry_back(const double* a, std::size_t lda, const Record& rec,
                std::span<const Panel> panels) {
  const int n = rec.n;
  const int count = static_cast<int>(panels.size());
  double vectors = 0.0;
  for (const Panel& p : panels) vectors += p.w;
  // Each vector takes about 2 n^2 multiply-adds through the second stage's reflectors, and
  // 2 m B through the first stage's panel of m rows.
  rt::share(count, 2.0 * n * n * vectors,
            [&](int p) { carry_second_panel(a, lda, n, panels[idx(p)]); });
  std::vector<double> vr(idx(n) * B);
  const int first_panels = static_cast<int>(rec.t.size() / BB);
  for (int f = first_panels - 1; f >= 0; --f) {
    const int j0 = f * B;
    const int o = j0 + B;
    const int m = n - o;
    const int k = std::min(B, m - 1);
    for (int j = 0; j < B; ++j) {
      const double* col = a + idx(j0 + j) * lda + idx(o);
      for (int r = 0; r < m; ++r)
        vr[idx(r) * B + idx(j)] = r < j || j >= k ? 0.0 : r == j ? 1.0 : col[r];
    }
    const double* t = rec.t.data() + idx(f) * BB;
    rt::share(count, 2.0 * m * B * vectors,
              [&](int p) { carry_first_panel(vr.data(), t, o, m, panels[idx(p)]); });
  }
}

numeric::Words work(int n) {
  const Words rows = Words(n) * B;
  // A word a value, as every table of the work array counts: the first stage's panels (six
  // tables of n x B); its triangular factors (B x B for every B columns, at most n x B); the
  // band (n columns of 4B + 1); the first stage's vectors for carrying back (n x B); small
  // tables of B x B. The first stage holds a seventh table of n x B (V for the next panel as
  // well as this one's) and the packed table's last group of rows (less than kGroupWords):
  // its tables are given back before the band, larger than both, is made.
  static_assert(kGroupWords <= 2 * BB);
  return Words(6) * rows + rows + Words(n) * (4 * B + 1) + Words(4 * B + 1) + rows +
         Words(8) * Words(BB);
}

}  // namespace band
