#include "library/diagon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace {

constexpr int max_sweeps = 100;  // sweeps allowed per eigenvalue
constexpr int kFewVectorsFrom = 200;  // order from which a few vectors are built alone

// Off-diagonal elements below this fraction of the smaller neighbouring diagonal element
// are taken as zero (the threshold keeps its historical single-precision value).
const double negligible = static_cast<double>(1.0e-12f);

constexpr char text_table_title[] = " TABLEAU DES VALEURS PROPRES ET DES VECTEURS PROPRES";
constexpr char text_table_numero[] = " NUMERO !";
constexpr char text_table_val[] = " VAL PROPRE ";
constexpr char text_table_objet[] = "OBJET";
constexpr char text_duz_title[] = "  LES VALEURS  PROPRES";
constexpr char text_duz_val1[] = "VAL(1)=";
constexpr char text_duz_head[] = "!NUM ! VAL PROPRE ! POURC.! CUMUL !VARIAT.!*! ";
constexpr char text_duz_name[] = "DUZERIRAMME DES VALEURS PROPRES";
constexpr char text_duz_cut[] = " L'DUZERIRAMME A ETE COUPE A";
constexpr char text_duz_cut_end[] = " VALEURS PROPRES";
constexpr char text_no_convergence[] = " valeurs > sum=";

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
  __attribute__((target_clones("avx2", "default"))) void add_four_columns(int i, int k) {
    const Vec v = A_.column(i);
    const Vec c0 = A_.column(k), c1 = A_.column(k + 1), c2 = A_.column(k + 2),
              c3 = A_.column(k + 3);
    double* p = p_.data();
    const double v0 = v[k], v1 = v[k + 1], v2 = v[k + 2], v3 = v[k + 3];
    double acc0 = c0[k] * v0, acc1 = c1[k + 1] * v1, acc2 = c2[k + 2] * v2,
           acc3 = c3[k + 3] * v3;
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

// Builds in A the orthogonal matrix of the reduction from the stored reflectors.
void form_transformation(const Matrix& A, int N) {
  for (int l = N - 2; l >= 1; --l) {
    const Vec v = A.column(l);
    const double h = A(l, l);
    for (int j = l + 1; j <= N; ++j) {
      const Vec col = A.column(j);
      double sum = 0.0;
      for (int k = l + 1; k <= N; ++k) sum += v[k] * col[k];
      A(l, j) = sum / h;
    }
    for (int k = l + 1; k <= N; ++k) {
      const Vec col = A.column(k);
      const double alk = A(l, k);
      for (int j = l + 1; j <= N; ++j) col[j] -= v[j] * alk;
    }
    for (int j = l + 1; j <= N; ++j) {
      A(j, l) = 0.0;
      A(l, j) = 0.0;
    }
    A(l, l) = 1.0;
  }
}

// The plane rotations of the sweeps, in the order they were made: sweep k turned the
// pairs (first[k], first[k] + 1) ... one after the other, with the cosines and sines from
// offset start[k] on. Kept when only a few eigenvectors are wanted, so that each is built
// by itself instead of turning every column of the transformation.
struct RotationLog {
  struct Turn {
    double c, s;
  };
  std::vector<int> first;
  std::vector<std::size_t> start;
  std::vector<Turn> turns;
};

// Shifted sweeps of plane rotations until the sub-diagonal vanishes; the rotations are
// applied to the columns of A, or recorded in log when one is given. Returns IERR (0, 1 or
// 2); for 2 the caller writes the line made of failed_rows and failed_tolerance.
int iterate(const Matrix& A, Vec d, Vec e, int N, int& failed_rows,
            double& failed_tolerance, RotationLog* log) {
  int u = N;
  bool settling = true;
  double w0 = 5.0;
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
    if (settling) {
      // Until the estimate settles, a fixed shift.
      if (0.5 * std::fabs(w) > std::fabs(w - w0)) {
        settling = false;
      } else {
        w0 = w;
        t = 5.0;
      }
    }

    Rotation q = rot(d[m] - t, e[m]);
    if (log) {
      log->first.push_back(m);
      log->start.push_back(log->turns.size());
    }
    for (int j = m; j < u; ++j) {
      const double c = q.c;
      const double s = q.s;
      if (log) {
        log->turns.push_back({c, s});
      } else {
        const Vec x = A.column(j);
        const Vec y = A.column(j + 1);
        for (int k = 1; k <= N; ++k) {
          const double xk = x[k];
          const double yk = y[k];
          x[k] = c * xk + s * yk;
          y[k] = c * yk - s * xk;
        }
      }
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
        break;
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

// The eigenvector of the tridiagonal matrix that the iteration left in position p: column p
// of the product of the rotations, the last rotation applied first.
void tridiagonal_vector(const RotationLog& log, int p, Vec z, int N) {
  for (int k = 1; k <= N; ++k) z[k] = 0.0;
  z[p] = 1.0;
  for (std::size_t sweep = log.first.size(); sweep-- > 0;) {
    const std::size_t from = log.start[sweep];
    const std::size_t to = sweep + 1 < log.start.size() ? log.start[sweep + 1] : log.turns.size();
    for (std::size_t r = to; r-- > from;) {
      const int j = log.first[sweep] + static_cast<int>(r - from);
      const auto [c, s] = log.turns[r];
      const double zj = z[j];
      const double zn = z[j + 1];
      z[j] = c * zj - s * zn;
      z[j + 1] = s * zj + c * zn;
    }
  }
}

// Applies the orthogonal matrix of the reduction to z: the reflectors kept by reduce in the
// columns of A below the diagonal, the last one first.
void back_transform(const Matrix& A, Vec z, int N) {
  for (int l = N - 2; l >= 1; --l) {
    const Vec v = A.column(l);
    double sum = 0.0;
    for (int k = l + 1; k <= N; ++k) sum += v[k] * z[k];
    const double f = sum / A(l, l);
    for (int k = l + 1; k <= N; ++k) z[k] -= v[k] * f;
  }
}

// Formats of the listing, parsed once per call.
struct Layout {
  rt::Format i1 = rt::Format::parse("(I1)");
  rt::Format i3 = rt::Format::parse("(I3)");
  rt::Format f12_5 = rt::Format::parse("(F12.5)");
  rt::Format f11_5 = rt::Format::parse("(F11.5)");
  rt::Format f10_5 = rt::Format::parse("(F10.5)");
  rt::Format f7_3 = rt::Format::parse("(F7.3)");
};

std::string edit(const rt::Format& f, int value) { return rt::write_text(f, {value}); }
std::string edit(const rt::Format& f, double value) { return rt::write_text(f, {value}); }

// The table of eigenvalues and of the first eigenvectors.
void print_table(RunState& rs, const Layout& fmt, const Matrix& A, Vec val, int N,
                 int NVEC) {
  const int unit = rs.unites.IIMPR;
  const int nc = std::min(NVEC, rs.unites.LARGIM == 80 ? 4 : 8);
  std::string rule = " " + std::string(9, '-') + std::string(15 * static_cast<std::size_t>(nc), '-');

  rs.units.write_line(unit, text_table_title);
  rs.units.write_line(unit, rule);
  std::string line = std::string(" ") + text_table_numero;
  for (int k = 1; k <= nc; ++k) line += text_table_val + edit(fmt.i1, k) + " !";
  rs.units.write_line(unit, line);
  rs.units.write_line(unit, rule);
  line = std::string(9, ' ') + "!";
  for (int k = 1; k <= nc; ++k) line += edit(fmt.f12_5, val[k]) + "  !";
  rs.units.write_line(unit, line);
  rs.units.write_line(unit, rule);
  for (int j = 1; j <= N; ++j) {
    line = std::string(" ") + text_table_objet + edit(fmt.i3, j) + "!";
    for (int k = 1; k <= nc; ++k) line += "  " + edit(fmt.f10_5, A(j, k)) + "  !";
    rs.units.write_line(unit, line);
  }
  rs.units.write_line(unit, std::string(1, rs.unites.CSAUT));
}

// The bar of the duzeriram: n stars, the first in the "*" column, the others in groups of
// fifteen each opened by "!".
std::string duzeriram_bar(int n) {
  std::string bar;
  for (int star = 1; star <= n; ++star) {
    if (star > 1 && (star - 2) % 15 == 0) bar += '!';
    bar += '*';
  }
  if (n == 1 || n == 16 || n == 31 || n == 46) bar += '!';
  return bar;
}

// Magnitude below which an eigenvalue, or a sum of them, is rounding noise: a small
// multiple of the machine precision, times the order, times the largest magnitude.
double rounding_level(Vec val, int N) {
  double scale = 0.0;
  for (int k = 1; k <= N; ++k) scale = std::max(scale, std::fabs(val[k]));
  return 16.0 * N * std::numeric_limits<double>::epsilon() * scale;
}

// The duzeriram of the eigenvalues, from the first non-trivial one.
void print_duzeriram(RunState& rs, const Layout& fmt, Vec val, int N, int NPRT,
                     double TRACE, int ITRIV) {
  const int unit = rs.unites.IIMPR;
  const bool narrow = rs.unites.LARGIM == 80;
  const std::size_t wd = narrow ? 78 : 130;
  const int bar = narrow ? 30 : 60;
  const int first = ITRIV == 1 ? 2 : 1;
  const double top = val[first];
  const int rows = std::max(0, std::min(N, NPRT));
  const std::string dashes = " " + std::string(wd, '-');

  rs.units.write_line(unit, std::string(text_duz_title) + std::string(7, ' ') + text_duz_val1 +
                                edit(fmt.f10_5, val[1]));
  rs.units.write_line(unit, dashes);
  rs.units.write_line(unit, std::string(" ") + text_duz_head + text_duz_name);
  rs.units.write_line(unit, dashes);

  // A trace or a largest shown value within rounding error of zero (a table of
  // proportional rows leaves only rounding noise beside the trivial value) is taken as
  // zero: percentages of it show as 0 and bars scaled on it show no star, rather than
  // ratios of noise.
  const double noise = rounding_level(val, N);
  const bool no_trace = !(std::fabs(TRACE) > noise);
  auto percent = [&](double value) { return no_trace ? 0.0 : 100.0 * value / TRACE; };
  double cum = 0.0;
  for (int j = first; j <= rows; ++j) {
    const double pc = percent(val[j]);
    cum += pc;
    int n = 0;
    if (top > noise && std::isfinite(top)) {
      const double stars = bar * val[j] / top + 1.5;
      n = stars >= 1.0 ? static_cast<int>(std::min(stars, static_cast<double>(bar + 1))) : 0;
    }
    std::string line = " !" + edit(fmt.i3, j) + " !" + edit(fmt.f11_5, val[j]) + " !" +
                       edit(fmt.f7_3, pc) + "!" + edit(fmt.f7_3, cum) + "!" +
                       (j == first ? std::string("*******") : edit(fmt.f7_3, percent(val[j - 1] - val[j]))) +
                       "!" + duzeriram_bar(n);
    rs.units.write_line(unit, line);
  }
  if (rows < N) {
    rs.units.write_line(unit, std::string(text_duz_cut) + edit(fmt.i3, rows) + text_duz_cut_end);
  }
}

void require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("DIAGON: ") + what);
}

// Beyond these exponents of two the squares of the largest element leave the range of a
// double, or come near it; the matrix is then brought to the order of 1 (see DIAGON).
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

// Eigenvalues in decreasing order and their eigenvectors, with the optional listing.
void DIAGON(RunState& rs, std::span<double> A, std::span<double> VAL, std::span<double> D,
            std::span<double> E, std::span<int> IW, int N, int LDA, int NPRT, int& IERR,
            int NVEC, int IMP, double& TRACE, int ITRIV) {
  IERR = 0;
  if (N < 2) {
    IERR = 3;
    return;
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
  reduce(a, d, e, N);
  // Every vector is had most cheaply by turning the whole transformation; a few (the
  // factors of an analysis) of a large matrix each by itself, from the recorded rotations.
  // A small matrix keeps the whole transformation: it costs little there, and the vectors
  // of equal eigenvalues, which rounding alone decides, stay those of earlier runs.
  const bool few = NVEC < N && N >= kFewVectorsFrom;
  RotationLog log;
  // About one sweep of N / 2 turns per eigenvalue on a dense matrix: room for twice that.
  if (few) log.turns.reserve(n * n);
  if (N > 2 && !few) form_transformation(a, N);
  int failed_rows = 0;
  double failed_tolerance = 0.0;
  IERR = iterate(a, d, e, N, failed_rows, failed_tolerance, few ? &log : nullptr);
  if (IERR != 0) {
    if (IERR == 2) {
      rt::write_free(rs.units, rs.unites.IIMPR,
                     {failed_rows, text_no_convergence, std::ldexp(failed_tolerance, shift)});
    }
    return;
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

  TRACE = ITRIV == 1 ? -val[1] : 0.0;
  for (int i = 1; i <= N; ++i) TRACE += val[i];

  if (few) {
    std::vector<double> vectors(n * static_cast<std::size_t>(NVEC));
    for (int k = 1; k <= NVEC; ++k) {
      const Vec z{vectors.data() + static_cast<std::size_t>(k - 1) * n};
      tridiagonal_vector(log, IW[k - 1], z, N);
      back_transform(a, z, N);
    }
    for (int k = 1; k <= N; ++k) {
      const Vec col = a.column(k);
      for (int j = 1; j <= N; ++j) col[j] = k <= NVEC ? vectors[static_cast<std::size_t>(k - 1) * n + static_cast<std::size_t>(j - 1)] : 0.0;
    }
  } else {
    for (int j = 1; j <= N; ++j) {
      for (int k = 1; k <= N; ++k) d[k] = a(j, k);
      for (int k = 1; k <= N; ++k) a(j, k) = k <= NVEC ? d[IW[k - 1]] : 0.0;
    }
  }

  if (IMP == -1) return;
  const Layout fmt;
  if (IMP == 1 || IMP >= 3) print_table(rs, fmt, a, val, N, NVEC);
  print_duzeriram(rs, fmt, val, N, NPRT, TRACE, ITRIV);
}
