#include "numeric/eigen_solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "numeric/band_reduction.h"
#include "numeric/lanes.h"
#include "runtime/pages.h"
#include "runtime/threads.h"

namespace numeric {

namespace {

using namespace lanes;

constexpr int max_sweeps = 100;       // sweeps allowed per eigenvalue
constexpr int kFewVectorsFrom = 200;  // order from which a few vectors are built alone
constexpr int kTwoStagesFrom = 500;   // order from which the reduction takes two stages

// Off-diagonal elements below this fraction of the smaller neighbouring diagonal element
// are taken as zero (the threshold keeps its historical single-precision value).
const double negligible = static_cast<double>(1.0e-12f);

// A vector of the caller's, indexed from 1 as the algorithm is written.
struct Vec {
  double* p;
  double& operator[](int i) const { return p[i - 1]; }
};

// Column-major view of the caller's matrix, indexed from 1.
struct Matrix {
  double* a;
  std::size_t lda;
  double& operator()(int row, int col) const {
    return a[static_cast<std::size_t>(col - 1) * lda + static_cast<std::size_t>(row - 1)];
  }
  Vec column(int col) const { return {a + static_cast<std::size_t>(col - 1) * lda}; }
};

// Rows of a strip or of a panel of vectors: four registers of the width the kernels take.
int block_rows() { return 4 * kernel_lanes(); }

// Plane rotation taking (p, q) to (r, 0): cosine, sine and length.
struct Rotation {
  double c, s, r;
};

Rotation rot(double p, double q) {
  if (p == 0.0 && q == 0.0) return {1.0, 0.0, 0.0};
  const double ap = std::fabs(p);
  const double aq = std::fabs(q);
  double r;
  if (aq <= ap) {
    const double t = aq / ap;
    r = ap * std::sqrt(1.0 + t * t);
  } else {
    const double t = ap / aq;
    r = aq * std::sqrt(1.0 + t * t);
  }
  return {p / r, q / r, r};
}

// Householder reduction of the lower triangle to tridiagonal form: diagonal in d, the
// sub-diagonal in e[1..N-1]. Each reflector's vector stays in its column below the
// diagonal, its scale h on the diagonal (1 when there is no reflector). Loops run down the
// columns so that the matrix is read in storage order.
//
// Step i takes its reflector from column i (reflector), forms e[j] := (B v)_j / h less its
// part along v, B the trailing block (product, finish), and updates the block by the rank-2
// change (update). The update of step i and the product of step i + 1 pass over each column
// together, so that the block is read once per step; each element still takes the same
// operations in the same order as in two passes.
class Reduction {
 public:
  Reduction(const Matrix& A, Vec d, Vec e, int N)
      : A_(A), d_(d), e_(e), N_(N), p_(static_cast<std::size_t>(N) + 1) {}

  void run() {
    bool current = reflector(1);
    if (current) {
      start_product(1);
      for (int k = 2; k <= N_; ++k) add_column(1, k);
      finish(1);
    }
    for (int i = 1; i < N_; ++i) {
      if (current) update_column(i, i + 1);
      const bool next = reflector(i + 1);
      if (next) start_product(i + 1);
      int k = i + 2;
      for (; k + 3 <= N_; k += 4) {
        if (current)
          for (int c = k; c < k + 4; ++c) update_column(i, c);
        if (next) add_four_columns(i + 1, k);
      }
      for (; k <= N_; ++k) {
        if (current) update_column(i, k);
        if (next) add_column(i + 1, k);
      }
      if (next) finish(i + 1);
      current = next;
    }
    e_[N_ - 1] = A_(N_, N_ - 1);
    A_(N_, N_ - 1) = 0.0;
    A_(N_ - 1, N_) = 0.0;
  }

 private:
  // The reflector of column i from its present values; false when there is none.
  bool reflector(int i) {
    d_[i] = A_(i, i);
    A_(i, i) = 1.0;
    e_[i] = 0.0;
    if (i > N_ - 2) return false;
    const Vec v = A_.column(i);
    double scale = 0.0;
    for (int j = i + 1; j <= N_; ++j) scale = std::max(scale, std::fabs(v[j]));
    if (scale == 0.0) return false;
    double sum = 0.0;
    for (int j = i + 1; j <= N_; ++j) {
      v[j] /= scale;
      sum += v[j] * v[j];
    }
    double sigma = std::sqrt(sum);
    if (v[i + 1] < 0.0) sigma = -sigma;
    e_[i] = -scale * sigma;
    v[i + 1] += sigma;
    A_(i, i) = sigma * v[i + 1];
    return true;
  }

  void start_product(int i) {
    for (int j = i + 1; j <= N_; ++j) p_[static_cast<std::size_t>(j)] = 0.0;
  }

  // Column k's part of B v for the reflector of column i, into p.
  void add_column(int i, int k) {
    const Vec v = A_.column(i);
    const Vec col = A_.column(k);
    double* p = p_.data();
    const double vk = v[k];
    double acc = col[k] * vk;
    for (int r = k + 1; r <= N_; ++r) {
      p[r] += col[r] * vk;
      acc += col[r] * v[r];
    }
    p[k] += acc;
  }

  // add_column for columns k .. k+3 in one pass over their common rows: four sums under way
  // at once instead of one after the other. Each element of p and each column's sum takes
  // the same terms in the same order as four calls of add_column would give it.
  // Built for AVX2 at most: AVX-512 makes it no faster, and slower on the matrices of a few
  // hundred rows that take this reduction.
  void add_four_columns(int i, int k) {
    dispatch(
        std::min(kernel_lanes(), 4), [&]<class V>() __attribute__((always_inline)) {
          add_four_columns_on(i, k);
        });
  }

  [[gnu::always_inline]] void add_four_columns_on(int i, int k) {
    const Vec v = A_.column(i);
    const Vec c0 = A_.column(k), c1 = A_.column(k + 1), c2 = A_.column(k + 2),
              c3 = A_.column(k + 3);
    double* p = p_.data();
    const double v0 = v[k], v1 = v[k + 1], v2 = v[k + 2], v3 = v[k + 3];
    double acc0 = c0[k] * v0, acc1 = c1[k + 1] * v1, acc2 = c2[k + 2] * v2, acc3 = c3[k + 3] * v3;
    // The rows above the block's last diagonal element, column by column.
    for (int r = k + 1; r <= k + 3; ++r) {
      p[r] += c0[r] * v0;
      acc0 += c0[r] * v[r];
    }
    for (int r = k + 2; r <= k + 3; ++r) {
      p[r] += c1[r] * v1;
      acc1 += c1[r] * v[r];
    }
    p[k + 3] += c2[k + 3] * v2;
    acc2 += c2[k + 3] * v[k + 3];
    for (int r = k + 4; r <= N_; ++r) {
      const double vr = v[r];
      double pr = p[r];
      pr += c0[r] * v0;
      pr += c1[r] * v1;
      pr += c2[r] * v2;
      pr += c3[r] * v3;
      p[r] = pr;
      acc0 += c0[r] * vr;
      acc1 += c1[r] * vr;
      acc2 += c2[r] * vr;
      acc3 += c3[r] * vr;
    }
    p[k] += acc0;
    p[k + 1] += acc1;
    p[k + 2] += acc2;
    p[k + 3] += acc3;
  }

  // e[j] := p_j / h less its part along v.
  void finish(int i) {
    const Vec v = A_.column(i);
    const double h = A_(i, i);
    double g = 0.0;
    for (int j = i + 1; j <= N_; ++j) {
      e_[j] = p_[static_cast<std::size_t>(j)] / h;
      g += v[j] * e_[j];
    }
    const double f = g * 0.5 / h;
    for (int j = i + 1; j <= N_; ++j) e_[j] -= f * v[j];
  }

  // The rank-2 change of step i on column k of the block.
  void update_column(int i, int k) {
    const Vec v = A_.column(i);
    const Vec col = A_.column(k);
    const double vk = v[k];
    const double ek = e_[k];
    for (int r = k; r <= N_; ++r) col[r] -= v[r] * ek + vk * e_[r];
  }

  const Matrix& A_;
  Vec d_, e_;
  int N_;
  std::vector<double> p_;  // B v of the step under way, indexed from 1
};

void reduce(const Matrix& A, Vec d, Vec e, int N) { Reduction(A, d, e, N).run(); }

// Builds in A the orthogonal matrix of the reduction from the stored reflectors. Step l
// takes each column j after l its product with the reflector v of column l, then the change
// along v; a column is finished before the next is read, four columns at a time so that
// their sums run side by side. Each sum takes its terms in storage order, as one column
// alone would.
[[gnu::always_inline]] inline void form_transformation_on(const Matrix& A, int N) {
  for (int l = N - 2; l >= 1; --l) {
    const double* __restrict v = &A(1, l);  // v[k - 1] is A(k, l)
    const double h = A(l, l);
    int j = l + 1;
    for (; j + 3 <= N; j += 4) {
      double* __restrict c0 = &A(1, j);
      double* __restrict c1 = &A(1, j + 1);
      double* __restrict c2 = &A(1, j + 2);
      double* __restrict c3 = &A(1, j + 3);
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      for (int k = l; k < N; ++k) {
        const double vk = v[k];
        s0 += vk * c0[k];
        s1 += vk * c1[k];
        s2 += vk * c2[k];
        s3 += vk * c3[k];
      }
      const double a0 = s0 / h, a1 = s1 / h, a2 = s2 / h, a3 = s3 / h;
      for (int k = l; k < N; ++k) {
        const double vk = v[k];
        c0[k] -= vk * a0;
        c1[k] -= vk * a1;
        c2[k] -= vk * a2;
        c3[k] -= vk * a3;
      }
    }
    for (; j <= N; ++j) {
      double* __restrict col = &A(1, j);
      double sum = 0.0;
      for (int k = l; k < N; ++k) sum += v[k] * col[k];
      const double alk = sum / h;
      for (int k = l; k < N; ++k) col[k] -= v[k] * alk;
    }
    for (int k = l + 1; k <= N; ++k) {
      A(k, l) = 0.0;
      A(l, k) = 0.0;
    }
    A(l, l) = 1.0;
  }
}

void form_transformation(const Matrix& A, int N) {
  dispatch([&]<class V>() __attribute__((always_inline)) { form_transformation_on(A, N); });
}

// One plane rotation of a sweep.
struct Turn {
  double c, s;
};

// Where the iteration stands between two sweeps: the last row not yet converged and the
// shift's settling state. With the diagonal and the sub-diagonal (whose element u counts
// the sweeps spent on row u) it decides every later sweep.
struct SweepState {
  int u;
  bool settling = true;
  double w0 = 5.0;
};

constexpr int kSwept = -1;

// Convergence tests and, unless the iteration ends first, one shifted sweep: its rotations
// go to turns[0 .. count), the first turning rows (m, m + 1). Returns kSwept after a sweep,
// else IERR (0, 1 or 2); for 2 the caller writes the line made of failed_rows and
// failed_tolerance.
int next_sweep(Vec d, Vec e, SweepState& st, Turn* turns, int& m_out, int& count, int& failed_rows,
               double& failed_tolerance) {
  int& u = st.u;
  for (;;) {
    int m = 1;
    double tolerance = 0.0;
    for (int j = u - 1; j >= 1; --j) {
      tolerance = negligible * std::min(std::fabs(d[j]), std::fabs(d[j + 1]));
      if (std::fabs(e[j]) <= tolerance) {
        e[j] = 0.0;
        m = j + 1;
        break;
      }
    }
    if (m == u) {
      if (u == 2) return 0;
      --u;
      continue;
    }
    // e[u] no longer belongs to the matrix: it counts the sweeps spent on row u.
    e[u] += 1.0;
    if (e[u] > max_sweeps) {
      if (m > 1) return 1;
      failed_rows = u - 1;
      failed_tolerance = tolerance;
      return 2;
    }

    const int l = u - 1;
    const double g = (d[l] - d[u]) / 2.0;
    double r = std::sqrt(g * g + e[l] * e[l]);
    if (g < 0.0) r = -r;
    const double w = d[u] - e[l] * e[l] / (r + g);
    double t = w;
    if (st.settling) {
      // Until the estimate settles, a fixed shift.
      if (0.5 * std::fabs(w) > std::fabs(w - st.w0)) {
        st.settling = false;
      } else {
        st.w0 = w;
        t = 5.0;
      }
    }

    m_out = m;
    count = u - m;
    Rotation q = rot(d[m] - t, e[m]);
    for (int j = m; j < u; ++j) {
      const double c = q.c;
      const double s = q.s;
      turns[j - m] = {c, s};
      const double d1 = d[j];
      const double d2 = d[j + 1];
      const double e1 = e[j];
      d[j] = c * c * d1 + s * (s * d2 + 2.0 * c * e1);
      d[j + 1] = c * d2 - s * e1;
      e[j] = -t * s;
      if (j == u - 1) {
        const double du = d[u];
        const double el = e[u - 1];
        e[u - 1] = s * du + c * el;
        d[u] = c * du - s * el;
        return kSwept;
      }
      if (std::fabs(c) < std::fabs(s)) {
        const double p = c * e[j] + s * d[j + 1];
        const double bulge = s * e[j + 1];
        e[j + 1] = c * e[j + 1];
        d[j + 1] = p * c / s + t;
        q = rot(p, bulge);
        e[j] = q.r;
      } else {
        const double ratio = s / c;
        d[j + 1] = c * d[j + 1] - s * e[j];
        const double p = d[j + 1] - t;
        e[j + 1] = c * e[j + 1];
        q = rot(p, e[j + 1]);
        e[j] = q.r * ratio;
      }
    }
  }
}

// Sweeps made and not yet applied, each the pairs (first, first + 1) ... turned by count
// rotations, the rotations of all of them one after the other in turns.
struct SweepLog {
  struct Sweep {
    int first, count;
  };
  rt::LargeVector<Turn> turns;
  std::vector<Sweep> sweeps;
  std::size_t used = 0;

  // Room for capacity rotations, and as many sweeps (each turns at least one pair).
  explicit SweepLog(std::size_t capacity) : turns(capacity) { sweeps.reserve(capacity); }
  bool room(int N) const { return turns.size() - used >= static_cast<std::size_t>(N); }
  void clear() {
    sweeps.clear();
    used = 0;
  }
  // The next sweep from st into the log.
  int add(Vec d, Vec e, SweepState& st, int& failed_rows, double& failed_tolerance) {
    int m = 0, count = 0;
    const int r =
        next_sweep(d, e, st, turns.data() + used, m, count, failed_rows, failed_tolerance);
    if (r == kSwept) {
      sweeps.push_back({m, count});
      used += static_cast<std::size_t>(count);
    }
    return r;
  }
};

// The logged sweeps are applied to strips of rows of A, all the columns of a strip copied
// side by side so that it stays in cache while several sweeps pass over it.

// The logged sweeps applied, in the order they were made, to a strip of L vectors V of rows
// whose column j is at strip + (j - 1) R. A sweep's rotation of (j, j + 1) finishes column j;
// column j + 1 goes on to the next rotation in registers.
template <class V, int L>
[[gnu::always_inline]] inline void turn_strip(const SweepLog& log, double* strip) {
  constexpr int n = sizeof(V) / sizeof(double);
  constexpr int R = L * n;
  std::size_t t = 0;
  for (const SweepLog::Sweep& sw : log.sweeps) {
    double* x = strip + static_cast<std::size_t>(sw.first - 1) * R;
    V carry[L];
    for (int i = 0; i < L; ++i) carry[i] = load<V>(x + n * i);
    for (int j = sw.first; j < sw.first + sw.count; ++j, ++t) {
      const double c = log.turns[t].c, s = log.turns[t].s;
      double* y = x + R;
      for (int i = 0; i < L; ++i) {
        const V xk = carry[i];
        const V yk = load<V>(y + n * i);
        store<V>(x + n * i, c * xk + s * yk);
        carry[i] = c * yk - s * xk;
      }
      x = y;
    }
    for (int i = 0; i < L; ++i) store<V>(x + n * i, carry[i]);
  }
}

// The same on rows r0 .. r1 of A itself, one at a time.
void turn_rows(const Matrix& A, const SweepLog& log, int r0, int r1) {
  std::size_t t = 0;
  for (const SweepLog::Sweep& sw : log.sweeps) {
    for (int j = sw.first; j < sw.first + sw.count; ++j, ++t) {
      const double c = log.turns[t].c, s = log.turns[t].s;
      for (int k = r0; k <= r1; ++k) {
        const double xk = A(k, j);
        const double yk = A(k, j + 1);
        A(k, j) = c * xk + s * yk;
        A(k, j + 1) = c * yk - s * xk;
      }
    }
  }
}

// The logged sweeps applied to the columns of A, in the order they were made: each element
// takes the same operations in the same order as when each rotation turns two whole columns
// at once. Strips of four registers' rows, then of one, then the rows left one at a time.
template <class V>
[[gnu::always_inline]] inline void apply_to_columns(const Matrix& A, const SweepLog& log, int N,
                                                    double* strip) {
  constexpr int n = sizeof(V) / sizeof(double);
  auto in_strip = [&](int r0, int rows, auto turn) __attribute__((always_inline)) {
    for (int j = 1; j <= N; ++j)
      std::memcpy(strip + static_cast<std::size_t>(j - 1) * rows, &A(r0, j),
                  static_cast<std::size_t>(rows) * sizeof(double));
    turn();
    for (int j = 1; j <= N; ++j)
      std::memcpy(&A(r0, j), strip + static_cast<std::size_t>(j - 1) * rows,
                  static_cast<std::size_t>(rows) * sizeof(double));
  };
  int r0 = 1;
  for (; r0 + 4 * n - 1 <= N; r0 += 4 * n)
    in_strip(
        r0, 4 * n, [&]() __attribute__((always_inline)) { turn_strip<V, 4>(log, strip); });
  for (; r0 + n - 1 <= N; r0 += n)
    in_strip(
        r0, n, [&]() __attribute__((always_inline)) { turn_strip<V, 1>(log, strip); });
  if (r0 <= N) turn_rows(A, log, r0, N);
}

void apply_to_columns(const Matrix& A, const SweepLog& log, int N, double* strip) {
  dispatch([&]<class V>()
               __attribute__((always_inline)) { apply_to_columns<V>(A, log, N, strip); });
}

// The whole transformation: formed from the reflectors, then turned by every sweep, a few
// sweeps at a time.
int iterate_whole(const Matrix& A, Vec d, Vec e, int N, SweepState& st, int& failed_rows,
                  double& failed_tolerance) {
  if (N > 2) form_transformation(A, N);
  SweepLog log(static_cast<std::size_t>(N) * 16);
  std::vector<double> strip(static_cast<std::size_t>(N) * static_cast<std::size_t>(block_rows()));
  for (;;) {
    if (!log.room(N)) {
      apply_to_columns(A, log, N, strip.data());
      log.clear();
    }
    const int r = log.add(d, e, st, failed_rows, failed_tolerance);
    if (r != kSwept) {
      apply_to_columns(A, log, N, strip.data());
      return r;
    }
  }
}

// The record of the sweeps for the vectors built alone. The sweeps are cut into chunks,
// each as many sweeps as the log holds; the iteration's state at the start of some chunks is
// kept, and only the last chunk's rotations. The vectors take the chunks last first: each is
// made again from the nearest state kept before it, the same rotations to the last bit, so
// that the record stays within a fixed size however many sweeps the matrix takes.
struct RecordSize {
  std::size_t chunk_turns;  // rotations of one chunk
  std::size_t chunks;       // states kept at most
};

RecordSize record_size(int N) {
  const auto n = static_cast<std::size_t>(N);
  const auto q = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(N))));
  // About 1.5 N^2 rotations on a dense matrix: room for about 4 N^2 before states are let go.
  return {n * q, 4 * q + 1};
}

// The states kept: state k is the one at the start of chunk k * spacing. When they fill their
// room, every other one is let go and the spacing doubles.
struct Checkpoints {
  int N;
  std::size_t capacity;
  std::size_t spacing = 1;
  std::size_t chunks = 0;      // chunks begun
  rt::LargeVector<double> de;  // d then e of each state kept
  std::vector<SweepState> states;

  Checkpoints(int n, std::size_t cap) : N(n), capacity(std::max<std::size_t>(cap, 2)) {
    de.reserve(capacity * 2 * static_cast<std::size_t>(n));
    states.reserve(capacity);
  }
  // The state at the start of the next chunk.
  void begin_chunk(Vec d, Vec e, const SweepState& st) {
    if (chunks % spacing == 0 && states.size() == capacity) thin();
    if (chunks % spacing == 0) {
      de.insert(de.end(), d.p, d.p + N);
      de.insert(de.end(), e.p, e.p + N);
      states.push_back(st);
    }
    ++chunks;
  }
  void thin() {
    const std::size_t block = 2 * static_cast<std::size_t>(N);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < states.size(); k += 2, ++kept) {
      std::copy(de.begin() + static_cast<std::ptrdiff_t>(k * block),
                de.begin() + static_cast<std::ptrdiff_t>((k + 1) * block),
                de.begin() + static_cast<std::ptrdiff_t>(kept * block));
      states[kept] = states[k];
    }
    states.resize(kept);
    de.resize(kept * block);
    spacing *= 2;
  }
  void restore(std::size_t k, Vec d, Vec e, SweepState& st) const {
    const double* from = de.data() + k * 2 * static_cast<std::size_t>(N);
    std::copy(from, from + N, d.p);
    std::copy(from + N, from + 2 * N, e.p);
    st = states[k];
  }
};

// x with every lane below the smallest normal double in magnitude made a zero of its sign.
// The recorded sweeps leave the far components of a tridiagonal vector ever smaller; once
// they fall below the normal range each operation on them costs tens of times an ordinary
// one, while they are far below the last bit of any result. Flushing them is done by the
// lanes' bits, the same way on every instruction set and machine.
template <class V>
[[gnu::always_inline]] inline V flush_tiny(V x) {
  typedef long long Bits __attribute__((vector_size(sizeof(V))));
  constexpr long long sign = static_cast<long long>(0x8000000000000000ULL);
  constexpr long long smallest_normal = 0x0010000000000000LL;
  const Bits bits = reinterpret_cast<Bits>(x);
  return reinterpret_cast<V>((bits & ~sign) >= smallest_normal ? bits : (bits & sign));
}

// The logged sweeps applied to a panel of tridiagonal vectors, L vectors V side by side in
// each row, the last rotation first. A sweep's rotation of (j, j + 1) finishes row j + 1;
// row j goes on to the rotation before in registers.
template <class V, int L>
[[gnu::always_inline]] inline void turn_panel(const SweepLog& log, double* panel) {
  constexpr int n = sizeof(V) / sizeof(double);
  constexpr int W = L * n;
  std::size_t to = log.used;
  for (auto sw = log.sweeps.rbegin(); sw != log.sweeps.rend(); ++sw) {
    std::size_t t = to;
    to -= static_cast<std::size_t>(sw->count);
    double* zn = panel + static_cast<std::size_t>(sw->first + sw->count - 1) * W;
    V carry[L];
    for (int i = 0; i < L; ++i) carry[i] = load<V>(zn + n * i);
    while (t-- > to) {
      const V cv = splat<V>(log.turns[t].c), sv = splat<V>(log.turns[t].s);
      double* z = zn - W;
      for (int i = 0; i < L; ++i) {
        const V zj = load<V>(z + n * i);
        const V zk = carry[i];
        carry[i] = flush_tiny(fmadd(cv, zj, -(sv * zk)));
        store<V>(zn + n * i, flush_tiny(fmadd(sv, zj, cv * zk)));
      }
      zn = z;
    }
    for (int i = 0; i < L; ++i) store<V>(zn + n * i, carry[i]);
  }
}

// Applies the orthogonal matrix of the reduction to a panel of vectors, L vectors V side by
// side in each row: the reflectors kept by reduce in the columns of A below the diagonal, the
// last one first. The change along one reflector and the products with the next pass over
// the panel together; each product still takes its terms in storage order.
template <class V, int L>
[[gnu::always_inline]] inline void reflect_panel(const Matrix& A, double* panel, int N) {
  constexpr int n = sizeof(V) / sizeof(double);
  constexpr int W = L * n;
  if (N < 3) return;
  auto row = [&](int k) { return panel + static_cast<std::size_t>(k - 1) * W; };
  // The products with the last reflector.
  V sum[L];
  for (int i = 0; i < L; ++i) sum[i] = V{};
  {
    const Vec v = A.column(N - 2);
    for (int k = N - 1; k <= N; ++k)
      for (int i = 0; i < L; ++i) sum[i] = sum[i] + v[k] * load<V>(row(k) + n * i);
  }
  for (int l = N - 2; l >= 1; --l) {
    const Vec v = A.column(l);
    const double h = A(l, l);
    V f[L];
    for (int i = 0; i < L; ++i) f[i] = sum[i] / h;
    if (l == 1) {
      for (int k = l + 1; k <= N; ++k)
        for (int i = 0; i < L; ++i) store<V>(row(k) + n * i, load<V>(row(k) + n * i) - v[k] * f[i]);
      break;
    }
    // The next reflector's products: row l first, which this one leaves as it is.
    const Vec w = A.column(l - 1);
    for (int i = 0; i < L; ++i) sum[i] = V{} + w[l] * load<V>(row(l) + n * i);
    for (int k = l + 1; k <= N; ++k) {
      const double vk = v[k], wk = w[k];
      double* z = row(k);
      for (int i = 0; i < L; ++i) {
        const V zk = load<V>(z + n * i) - vk * f[i];
        store<V>(z + n * i, zk);
        sum[i] = sum[i] + wk * zk;
      }
    }
  }
}

// A panel of L registers' width V: turned by the logged sweeps, or reflected.
template <class V>
[[gnu::always_inline]] inline void panel_work(const SweepLog& log, const Matrix& A, double* panel,
                                              int N, int L, bool reflect) {
  switch (L) {
    case 1:
      return reflect ? reflect_panel<V, 1>(A, panel, N) : turn_panel<V, 1>(log, panel);
    case 2:
      return reflect ? reflect_panel<V, 2>(A, panel, N) : turn_panel<V, 2>(log, panel);
    case 3:
      return reflect ? reflect_panel<V, 3>(A, panel, N) : turn_panel<V, 3>(log, panel);
    default:
      return reflect ? reflect_panel<V, 4>(A, panel, N) : turn_panel<V, 4>(log, panel);
  }
}

// A panel whose rows hold L registers of the width the kernels take.
void panel_work(const SweepLog& log, const Matrix& A, double* panel, int N, int L, bool reflect) {
  dispatch([&]<class V>()
               __attribute__((always_inline)) { panel_work<V>(log, A, panel, N, L, reflect); });
}

// The iteration for vectors built alone: the sweeps are recorded in chunks. Returns IERR.
int iterate_recorded(Vec d, Vec e, int N, SweepState& st, SweepLog& log, Checkpoints& cp,
                     int& failed_rows, double& failed_tolerance) {
  cp.begin_chunk(d, e, st);
  for (;;) {
    if (!log.room(N)) {
      cp.begin_chunk(d, e, st);
      log.clear();
    }
    const int r = log.add(d, e, st, failed_rows, failed_tolerance);
    if (r != kSwept) return r;
  }
}

// Eigenvectors 1 .. NVEC (of the eigenvalues in positions IW) from the record, carried back
// through the reduction, into the columns of A, the others zero. Panel p holds vectors
// P p + b, P = block_rows(), b below its width: P, or for the last panel what is left,
// rounded up to whole registers. The panels are shared among threads: each vector takes the
// same operations whichever panel and thread it falls to.
void recorded_vectors(const Matrix& A, int N, int NVEC, std::span<const int> IW, SweepLog& log,
                      const Checkpoints& cp, const band::Record* rec) {
  const auto n = static_cast<std::size_t>(N);
  const int lanes = kernel_lanes();
  const int P = block_rows();
  const int panels = (NVEC + P - 1) / P;
  auto registers = [&](int p) { return std::min(4, (NVEC - p * P + lanes - 1) / lanes); };
  auto width = [&](int p) { return registers(p) * lanes; };
  rt::LargeVector<double> z(static_cast<std::size_t>(panels) * n * static_cast<std::size_t>(P),
                            0.0);
  auto panel = [&](int p) {
    return z.data() + static_cast<std::size_t>(p) * n * static_cast<std::size_t>(P);
  };
  for (int k = 0; k < NVEC; ++k) {
    const int p = k / P;
    panel(p)[static_cast<std::size_t>(IW[static_cast<std::size_t>(k)] - 1) * width(p) +
             static_cast<std::size_t>(k % P)] = 1.0;
  }
  // The work shared among threads (rt::share): a rotation takes four multiply-adds on each
  // vector; one made, its square root and divisions, about forty; a reflector two on each of
  // its rows of each vector.
  const double vectors = NVEC;
  auto turn_all = [&](const SweepLog& chunk) {
    rt::share(panels, 4.0 * static_cast<double>(chunk.used) * vectors,
              [&](int p) { panel_work(chunk, A, panel(p), N, registers(p), false); });
  };
  // The last chunk is in the log; each earlier one is made again from the nearest state
  // kept before it, two at a time (each in its own log, from its own copy of the
  // diagonals), so that two threads can make them.
  turn_all(log);
  SweepLog second(cp.chunks > 2 ? log.turns.size() : 0);
  std::vector<double> diagonals(4 * n);
  auto remake = [&](SweepLog& into, std::size_t c, double* dd, double* ee) {
    int unused_rows = 0;
    double unused_tolerance = 0.0;
    SweepState st;
    const std::size_t k = c / cp.spacing;
    cp.restore(k, Vec{dd}, Vec{ee}, st);
    for (std::size_t chunk = k * cp.spacing;; ++chunk) {
      into.clear();
      bool ended = false;
      while (!ended && into.room(N))
        ended = into.add(Vec{dd}, Vec{ee}, st, unused_rows, unused_tolerance) != kSwept;
      if (chunk == c || ended) break;
    }
  };
  for (std::size_t left = cp.chunks - 1; left > 0;) {
    const bool two = left >= 2;
    auto task = [&](int b) {
      double* dd = diagonals.data() + 2 * n * static_cast<std::size_t>(b);
      if (b == 0)
        remake(log, left - 1, dd, dd + n);
      else
        remake(second, left - 2, dd, dd + n);
    };
    rt::share(two ? 2 : 1, 40.0 * static_cast<double>(log.turns.size()), task);
    turn_all(log);
    if (two) turn_all(second);
    left -= two ? 2 : 1;
  }
  // Back through the reduction: the two stages, or the reflectors of the one.
  if (rec != nullptr) {
    std::vector<band::Panel> list;
    for (int p = 0; p < panels; ++p) list.push_back({panel(p), width(p)});
    band::carry_back(A.a, A.lda, *rec, list);
  } else {
    rt::share(panels, static_cast<double>(N) * N * vectors,
              [&](int p) { panel_work(log, A, panel(p), N, registers(p), true); });
  }
  for (int k = 1; k <= N; ++k) {
    const Vec col = A.column(k);
    if (k > NVEC) {
      for (int j = 1; j <= N; ++j) col[j] = 0.0;
      continue;
    }
    const int p = (k - 1) / P;
    const int w = width(p);
    const double* from = panel(p) + (k - 1) % P;
    for (int j = 1; j <= N; ++j) col[j] = from[static_cast<std::size_t>(j - 1) * w];
  }
}

// Whether NVEC of N vectors are built alone from the recorded sweeps, and whether the matrix
// is reduced in two stages. A large matrix is, unless every vector is asked: the whole
// transformation then costs less than carrying each vector back. A small matrix keeps the
// one-stage reduction and the whole transformation: it costs little there, and the vectors
// of equal eigenvalues, which rounding alone decides, stay those of earlier runs; from the
// order kFewVectorsFrom a few vectors are built alone, and from kTwoStagesFrom, where it
// costs less (bench/bench_diagon.cpp), the reduction takes two stages.
bool vectors_alone(int N, int NVEC) { return N >= kFewVectorsFrom && NVEC > 0 && NVEC < N; }
bool two_stage(int N, int NVEC) { return N >= kTwoStagesFrom && NVEC < N; }

void require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("eigen_symmetric: ") + what);
}

// Beyond these exponents of two the squares of the largest element leave the range of a
// double, or come near it; the matrix is then brought to the order of 1 (see eigen_symmetric).
constexpr int kLargestOrdinaryExponent = 256;

// The exponent by which the lower triangle of a was divided (0 when it was left as it is).
int magnitude_shift(const Matrix& a, int N) {
  double largest = 0.0;
  for (int k = 1; k <= N; ++k)
    for (int j = k; j <= N; ++j) largest = std::max(largest, std::fabs(a(j, k)));
  if (!(largest > 0.0) || !std::isfinite(largest)) return 0;
  int shift = 0;
  std::frexp(largest, &shift);
  if (std::abs(shift) <= kLargestOrdinaryExponent) return 0;
  for (int k = 1; k <= N; ++k)
    for (int j = k; j <= N; ++j) a(j, k) = std::ldexp(a(j, k), -shift);
  return shift;
}

}  // namespace

Words eigen_symmetric_work(int N, int NVEC) {
  NVEC = std::clamp(NVEC, 0, std::max(N, 0));
  if (N < 2) return 0;
  const Words reduction = two_stage(N, NVEC) ? band::work(N) : Words(0);
  if (!vectors_alone(N, NVEC)) return reduction;
  const RecordSize size = record_size(N);
  // Panels of at most 32 vectors, the widest the machine's registers make.
  const Words panels = (Words(NVEC) + 31) / 32;
  const auto chunk = static_cast<long long>(size.chunk_turns);
  const auto chunks = static_cast<long long>(size.chunks);
  // The vectors; two logs of a chunk's rotations (two words each) and sweeps (one word
  // each), with a copy of the diagonals each to make chunks again; the states kept (the
  // diagonals and three words).
  return reduction + panels * N * 32 + Words(2) * (Words(3) * chunk + Words(2) * N) +
         Words(chunks) * (Words(2) * N + 3);
}

EigenInfo eigen_symmetric(std::span<double> A, int N, int LDA, std::span<double> VAL,
                          std::span<double> D, std::span<double> E, std::span<int> IW, int NVEC) {
  EigenInfo info;
  if (N < 1) {
    info.status = EigenStatus::Empty;
    return info;
  }
  if (N == 1) {
    // A matrix of one element is its own eigenvalue, on the one axis: an analysis of one
    // variable is the trivial analysis, not a failure.
    require(A.size() >= 1 && VAL.size() >= 1 && IW.size() >= 1, "work table too small");
    VAL[0] = A[0];
    A[0] = NVEC >= 1 ? 1.0 : 0.0;
    IW[0] = 1;
    return info;
  }
  const auto n = static_cast<std::size_t>(N);
  require(LDA >= N, "leading dimension below the order");
  require(A.size() >= static_cast<std::size_t>(LDA) * (n - 1) + n, "matrix table too small");
  require(VAL.size() >= n && D.size() >= n && E.size() >= n && IW.size() >= n,
          "work table too small");
  NVEC = std::clamp(NVEC, 0, N);

  const Matrix a{A.data(), static_cast<std::size_t>(LDA)};
  const Vec d{D.data()};
  const Vec e{E.data()};
  const Vec val{VAL.data()};

  // A matrix of very large or very small elements (the products of an analysis of values
  // near 1e150 or 1e-150) is divided by the power of two of its largest element, which is
  // exact: its squares and sums neither over- nor underflow, and the eigenvalues are
  // multiplied back. A matrix of ordinary magnitude is taken as it is.
  const int shift = magnitude_shift(a, N);
  // A large matrix of which not every vector is asked is reduced in two stages; its vectors
  // are built alone from the recorded sweeps.
  const bool large = two_stage(N, NVEC);
  band::Record rec;
  if (large) {
    band::reduce(A.data(), static_cast<std::size_t>(LDA), N, D.data(), E.data(), rec);
    e[N] = 0.0;
  } else {
    reduce(a, d, e, N);
  }
  SweepState st{N};
  int failed_rows = 0;
  double failed_tolerance = 0.0;
  const bool recorded = vectors_alone(N, NVEC);
  const RecordSize size = record_size(N);
  SweepLog log(recorded ? size.chunk_turns : NVEC == 0 ? n : 0);
  Checkpoints cp(N, recorded ? size.chunks : 0);
  int status = 0;
  if (NVEC == 0) {
    // No vector: the sweeps are made and forgotten.
    do {
      log.clear();
      status = log.add(d, e, st, failed_rows, failed_tolerance);
    } while (status == kSwept);
  } else if (recorded) {
    status = iterate_recorded(d, e, N, st, log, cp, failed_rows, failed_tolerance);
  } else {
    status = iterate_whole(a, d, e, N, st, failed_rows, failed_tolerance);
  }
  if (status != 0) {
    info.status = static_cast<EigenStatus>(status);
    if (status == 2) {
      info.failed_rows = failed_rows;
      info.failed_tolerance = std::ldexp(failed_tolerance, shift);
    }
    return info;
  }

  if (shift != 0)
    for (int k = 1; k <= N; ++k) d[k] = std::ldexp(d[k], shift);

  // Decreasing order of every eigenvalue; equal values keep their order of computation.
  // A value that is not a number sorts last.
  auto key = [&](int k) {
    return std::isnan(d[k]) ? -std::numeric_limits<double>::infinity() : d[k];
  };
  std::iota(IW.begin(), IW.begin() + N, 1);
  std::stable_sort(IW.begin(), IW.begin() + N, [&](int p, int q) { return key(p) > key(q); });
  for (int i = 1; i <= N; ++i) val[i] = d[IW[i - 1]];

  if (recorded) {
    recorded_vectors(a, N, NVEC, IW, log, cp, large ? &rec : nullptr);
  } else {
    for (int j = 1; j <= N; ++j) {
      for (int k = 1; k <= N; ++k) d[k] = a(j, k);
      for (int k = 1; k <= N; ++k) a(j, k) = k <= NVEC ? d[IW[k - 1]] : 0.0;
    }
  }
  return info;
}

}  // namespace numeric
