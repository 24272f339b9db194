#include "listing/diagon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "../support/unit_support.h"
#include "numeric/band_reduction.h"
#include "state/run_state.h"
#include "runtime/threads.h"
#include "runtime/units.h"

using namespace listing;

namespace {

using unit_test::ConsoleRun;
using unit_test::fixtures;
using unit_test::read_file;

// A matrix with its reference eigenvalues and, when they are distinct, unit eigenvectors.
struct Reference {
  std::string name;
  int n = 0;
  std::vector<double> a;  // row-major, full
  std::vector<double> values;
  std::vector<std::vector<double>> vectors;
};

std::vector<Reference> load_references() {
  std::ifstream in(fixtures + "diagon_reference.txt");
  std::vector<Reference> refs;
  std::string word;
  while (in >> word) {
    if (word == "#") {
      std::getline(in, word);
    } else if (word == "case") {
      Reference r;
      in >> r.name >> r.n;
      r.a.resize(static_cast<std::size_t>(r.n) * r.n);
      for (double& e : r.a) in >> e;
      refs.push_back(r);
    } else if (word == "values") {
      refs.back().values.resize(refs.back().n);
      for (double& e : refs.back().values) in >> e;
    } else if (word == "vector") {
      int k;
      in >> k;
      std::vector<double> v(refs.back().n);
      for (double& e : v) in >> e;
      refs.back().vectors.push_back(v);
    } else if (word == "end") {
      break;
    }
  }
  return refs;
}

// One call of the solver on a listing captured from the console unit.
struct Solve : ConsoleRun {
  std::vector<double> A, VAL, D, E;
  std::vector<int> IW;
  int IERR = -99;
  double TRACE = -99.0;

  explicit Solve(int largim = 80) { rs.unites.LARGIM = largim; }

  // full: n x n row-major symmetric matrix, stored with leading dimension lda; the upper
  // triangle and the rows beyond n get values the solver must not use.
  void call(const std::vector<double>& full, int n, int lda, int nvec, int imp, int itriv,
            int nprt) {
    A.assign(static_cast<std::size_t>(lda) * n, 7777.0);
    for (int j = 0; j < n; ++j)
      for (int i = j; i < n; ++i) A[static_cast<std::size_t>(j) * lda + i] = full[i * n + j];
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < j; ++i) A[static_cast<std::size_t>(j) * lda + i] = -5555.0;
    VAL.assign(n, 0.0);
    D.assign(n, 0.0);
    E.assign(n, 0.0);
    IW.assign(n, 0);
    DIAGON(rs, A, VAL, D, E, IW,
           {.N = n, .LDA = lda, .NPRT = nprt, .NVEC = nvec, .IMP = imp, .ITRIV = itriv}, IERR,
           TRACE);
  }
  double vec(int lda, int row, int col) const {
    return A[static_cast<std::size_t>(col) * lda + row];
  }
};

// |M v - lambda v| for column k of the result.
double residual(const std::vector<double>& full, int n, const Solve& r, int lda, int k,
                double lambda) {
  double worst = 0.0;
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += full[i * n + j] * r.vec(lda, j, k);
    worst = std::max(worst, std::fabs(s - lambda * r.vec(lda, i, k)));
  }
  return worst;
}

double orthonormality_error(const Solve& r, int n, int lda) {
  double worst = 0.0;
  for (int p = 0; p < n; ++p)
    for (int q = p; q < n; ++q) {
      double s = 0.0;
      for (int i = 0; i < n; ++i) s += r.vec(lda, i, p) * r.vec(lda, i, q);
      worst = std::max(worst, std::fabs(s - (p == q ? 1.0 : 0.0)));
    }
  return worst;
}

}  // namespace

// Every reference matrix, stored with a leading dimension above its order: the eigenvalues
// agree with numpy in decreasing order (negative ones, even below -1, included), the
// vectors are orthonormal eigenvectors in the same order and equal numpy's up to sign, and
// neither the upper triangle nor the rows beyond the order are read or written.
TEST(Diagon, AgreesWithReferenceMatrices) {
  const std::vector<Reference> refs = load_references();
  ASSERT_GE(refs.size(), 8u);
  for (const Reference& ref : refs) {
    SCOPED_TRACE(ref.name);
    const int n = ref.n;
    const int lda = n + 2;
    Solve r;
    r.call(ref.a, n, lda, n, -1, 0, n);
    ASSERT_EQ(r.IERR, 0);
    EXPECT_EQ(r.console.str(), "");
    double scale = 0.0;
    for (double v : ref.values) scale = std::max(scale, std::fabs(v));
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(r.VAL[k], ref.values[k], 1e-12 * scale) << "value " << k + 1;
      if (k > 0) {
        EXPECT_GE(r.VAL[k - 1], r.VAL[k]);
      }
      EXPECT_LT(residual(ref.a, n, r, lda, k, r.VAL[k]), 1e-11 * scale) << "vector " << k + 1;
      sum += r.VAL[k];
    }
    EXPECT_NEAR(r.TRACE, sum, 1e-12 * scale);
    EXPECT_LT(orthonormality_error(r, n, lda), 1e-12);
    for (std::size_t k = 0; k < ref.vectors.size(); ++k) {
      const double sign = ref.vectors[k][0] * r.vec(lda, 0, static_cast<int>(k)) < 0 ? -1.0 : 1.0;
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR(r.vec(lda, i, static_cast<int>(k)), sign * ref.vectors[k][i], 1e-10)
            << "vector " << k + 1 << " row " << i + 1;
    }
    std::vector<int> iw = r.IW;
    std::sort(iw.begin(), iw.end());
    for (int k = 0; k < n; ++k) EXPECT_EQ(iw[k], k + 1);
    for (int j = 0; j < n; ++j)
      for (int i = n; i < lda; ++i) EXPECT_EQ(r.A[static_cast<std::size_t>(j) * lda + i], 7777.0);
  }
}

// A diagonal matrix needs no sweep: the sorted diagonal, unit columns in sorted order, and
// of two equal values the one found first comes first.
TEST(Diagon, DiagonalMatrixWithTies) {
  const std::vector<double> m = {3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
  Solve r;
  r.call(m, 4, 4, 4, -1, 0, 4);
  ASSERT_EQ(r.IERR, 0);
  EXPECT_EQ(r.VAL, (std::vector<double>{4, 3, 1, 1}));
  EXPECT_EQ(r.IW, (std::vector<int>{3, 1, 2, 4}));
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(std::fabs(r.vec(4, i, k)), i + 1 == r.IW[k] ? 1.0 : 0.0) << i << "," << k;
  EXPECT_EQ(r.TRACE, 9.0);
}

// Fewer ordered vectors than the order: the same vectors, signs included, as when every
// vector is wanted, and zero columns after them (a large matrix builds them one by one, see
// LargeMatrix); more than the order is bounded to it, and nothing outside the tables sized for the
// order is touched (the sanitizer builds check the bounds).
TEST(Diagon, OrderedVectorCount) {
  for (const Reference& ref : load_references()) {
    const int n = ref.n;
    Solve all;
    all.call(ref.a, n, n, n, 1, 0, n);
    ASSERT_EQ(all.IERR, 0);
    for (int nvec : {0, 2, n - 1, n + 5}) {
      SCOPED_TRACE(ref.name + " nvec " + std::to_string(nvec));
      Solve r;
      r.call(ref.a, n, n, nvec, 1, 0, n);
      ASSERT_EQ(r.IERR, 0);
      EXPECT_EQ(r.VAL, all.VAL);
      const int ordered = std::min(nvec, n);
      for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) {
          if (k < ordered)
            EXPECT_NEAR(r.vec(n, i, k), all.vec(n, i, k), 1e-12) << i << "," << k;
          else
            EXPECT_EQ(r.vec(n, i, k), 0.0) << i << "," << k;
        }
    }
  }
}

TEST(Diagon, OrderBelowOneTouchesNothing) {
  for (int n : {0, -3}) {
    std::vector<double> A = {5.0}, VAL = {1.0}, D = {2.0}, E = {3.0};
    std::vector<int> IW = {4};
    ConsoleRun run;
    RunState& rs = run.rs;
    int IERR = 0;
    double TRACE = 9.0;
    DIAGON(rs, A, VAL, D, E, IW, {.N = n, .LDA = 1, .NPRT = 1, .NVEC = 1, .IMP = 1, .ITRIV = 0},
           IERR, TRACE);
    EXPECT_EQ(IERR, 3);
    EXPECT_EQ(A[0], 5.0);
    EXPECT_EQ(VAL[0], 1.0);
    EXPECT_EQ(IW[0], 4);
    EXPECT_EQ(TRACE, 9.0);
    EXPECT_EQ(run.console.str(), "");
  }
}

// One element: its own eigenvalue, the vector 1, the trace (none when the axis is trivial).
TEST(Diagon, OrderOneIsItsOwnAxis) {
  for (int itriv : {0, 1}) {
    std::vector<double> A = {2.5}, VAL = {0.0}, D = {0.0}, E = {0.0};
    std::vector<int> IW = {0};
    ConsoleRun run;
    int IERR = -1;
    double TRACE = 9.0;
    DIAGON(run.rs, A, VAL, D, E, IW,
           {.N = 1, .LDA = 1, .NPRT = 1, .NVEC = 1, .IMP = 3, .ITRIV = itriv}, IERR, TRACE);
    EXPECT_EQ(IERR, 0);
    EXPECT_EQ(VAL[0], 2.5);
    EXPECT_EQ(A[0], 1.0);
    EXPECT_EQ(TRACE, itriv == 1 ? 0.0 : 2.5);
  }
}

// A matrix holding a value that is not a number cannot converge: the sweeps stop after
// their limit with the error and its line, and the eigenvalues are not set.
TEST(Diagon, NoConvergenceEndsWithError) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> m = {1, 2, 0, 2, nan, 1, 0, 1, 3};
  Solve r;
  r.call(m, 3, 3, 3, 2, 0, 3);
  EXPECT_EQ(r.IERR, 2);
  EXPECT_NE(r.console.str().find(" valeurs > sum="), std::string::npos);
  EXPECT_EQ(r.VAL, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(r.TRACE, -99.0);
}

TEST(Diagon, BadLeadingDimensionOrShortTablesAreRefused) {
  Solve r;
  std::vector<double> A = {2, 1, 1, 3}, VAL(2), D(2), E(2), short_val(1);
  std::vector<int> IW(2);
  int IERR = 0;
  double TRACE = 0;
  EXPECT_THROW(DIAGON(r.rs, A, VAL, D, E, IW,
                      {.N = 2, .LDA = 1, .NPRT = 2, .NVEC = 2, .IMP = -1, .ITRIV = 0}, IERR, TRACE),
               std::invalid_argument);
  EXPECT_THROW(DIAGON(r.rs, A, short_val, D, E, IW,
                      {.N = 2, .LDA = 2, .NPRT = 2, .NVEC = 2, .IMP = -1, .ITRIV = 0}, IERR, TRACE),
               std::invalid_argument);
  EXPECT_THROW(DIAGON(r.rs, std::span<double>(A).first(3), VAL, D, E, IW,
                      {.N = 2, .LDA = 2, .NPRT = 2, .NVEC = 2, .IMP = -1, .ITRIV = 0}, IERR, TRACE),
               std::invalid_argument);
}

// Listings, compared with texts written by gfortran from the same numbers
// (fixtures/diagon_listing.f90): table and duzeriram at both widths, the trivial first
// value left out, the cut duzeriram, and the print levels.
TEST(Diagon, Listings) {
  const std::vector<Reference> refs = load_references();
  auto find = [&](const std::string& name) {
    for (const Reference& r : refs)
      if (r.name == name) return r;
    return Reference{};
  };
  struct Case {
    const char* golden;
    const char* matrix;
    int largim, nvec, imp, itriv, nprt;
  };
  const Case cases[] = {
      {"diagon_diagonal_80.txt", "diagonal_with_ties", 80, 4, 1, 0, 4},
      {"diagon_diagonal_132.txt", "diagonal_with_ties", 132, 3, 3, 0, 4},
      {"diagon_trivial_132.txt", "correspondence", 132, 4, 2, 1, 4},
      {"diagon_trivial_80.txt", "correspondence", 80, 4, 0, 1, 4},
      {"diagon_cut_80.txt", "toeplitz_twelve", 80, 2, 2, 0, 5},
      {"diagon_silent.txt", "toeplitz_twelve", 80, 2, -1, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    const Reference ref = find(c.matrix);
    Solve r(c.largim);
    r.call(ref.a, ref.n, ref.n, c.nvec, c.imp, c.itriv, c.nprt);
    ASSERT_EQ(r.IERR, 0);
    EXPECT_EQ(r.console.str(), read_file(fixtures + c.golden));
  }
}

// The trivial first value of a correspondence matrix stays out of the trace.
TEST(Diagon, TrivialValueLeftOutOfTrace) {
  const Reference ref = load_references()[3];
  Solve r;
  r.call(ref.a, ref.n, ref.n, 2, -1, 1, ref.n);
  ASSERT_EQ(r.IERR, 0);
  EXPECT_NEAR(r.TRACE, ref.values[1] + ref.values[2] + ref.values[3], 1e-12);
}

// The correspondence matrix of a table of proportional rows has the trivial value and
// rounding noise: the duzeriram shows zero percentages and no bars instead of ratios of
// noise. A table close to proportional, whose inertia is small but real, still shows its
// percentages and bars.
TEST(Diagon, TraceAtRoundingLevel) {
  auto correspondence = [](const std::vector<std::vector<double>>& t) {
    const std::size_t n = t[0].size();
    std::vector<double> row(t.size()), col(n), m(n * n);
    for (std::size_t i = 0; i < t.size(); ++i)
      for (std::size_t j = 0; j < n; ++j) {
        row[i] += t[i][j];
        col[j] += t[i][j];
      }
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t k = 0; k < n; ++k) {
        double s = 0.0;
        for (std::size_t i = 0; i < t.size(); ++i) s += t[i][j] * t[i][k] / row[i];
        m[j * n + k] = s / std::sqrt(col[j] * col[k]);
      }
    return m;
  };
  const std::vector<std::vector<double>> proportional = {
      {2, 4, 6, 8, 3}, {1, 2, 3, 4, 1.5}, {3, 6, 9, 12, 4.5}, {5, 10, 15, 20, 7.5}};
  std::vector<std::vector<double>> nearly = proportional;
  nearly[0][0] += 1e-3;
  nearly[3][2] -= 2e-3;

  Solve zero;
  zero.call(correspondence(proportional), 5, 5, 5, 2, 1, 5);
  ASSERT_EQ(zero.IERR, 0);
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> v;
    std::istringstream in(zero.console.str());
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[4].substr(20), "  0.000!  0.000!*******!");
  for (std::size_t r = 5; r < 8; ++r)
    EXPECT_EQ(lines[r].substr(20), "  0.000!  0.000!  0.000!") << r;

  Solve small;
  small.call(correspondence(nearly), 5, 5, 5, 2, 1, 5);
  ASSERT_EQ(small.IERR, 0);
  EXPECT_GT(small.TRACE, 1e-9);
  const std::string out = small.console.str();
  EXPECT_NE(out.find("!*******!*!***************!***************!\n"), std::string::npos);
  EXPECT_NE(out.find("!100.000!"), std::string::npos);
}

namespace {

// The generator of diagon_large_reference.py: values in (-0.5, 0.5).
struct Draw {
  std::uint64_t seed;
  double operator()() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
  }
};

// The matrices of diagon_large_reference.py, row-major and full.
std::vector<double> large_matrix(const std::string& kind, int n, std::uint64_t seed) {
  Draw draw{seed};
  const auto N = static_cast<std::size_t>(n);
  std::vector<double> a(N * N, 0.0);
  if (kind == "uniform") {
    for (std::size_t i = 0; i < N; ++i)
      for (std::size_t j = 0; j <= i; ++j) a[i * N + j] = a[j * N + i] = draw();
  } else if (kind == "gram") {
    const std::size_t rows = N + 7;
    std::vector<double> x(rows * N);
    for (double& v : x) v = draw() + 0.5;
    for (std::size_t i = 0; i < N; ++i)
      for (std::size_t j = 0; j <= i; ++j) {
        double s = 0.0;
        for (std::size_t k = 0; k < rows; ++k) s += x[k * N + i] * x[k * N + j];
        a[i * N + j] = a[j * N + i] = s;
      }
  } else if (kind == "repeated") {
    const std::size_t p = 16;
    std::vector<double> s(p * p);
    for (std::size_t i = 0; i < p; ++i)
      for (std::size_t j = 0; j <= i; ++j)
        s[i * p + j] = s[j * p + i] =
            static_cast<double>(static_cast<int>((draw() + 0.5) * 19.0) - 9);
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t j = 0; j < N; ++j) a[i * N + j] = s[(i % p) * p + j % p];
      a[i * N + i] += 1e-9 * static_cast<double>(i % 3);
    }
  }
  return a;
}

struct LargeReference {
  std::string kind;
  int n = 0;
  std::uint64_t seed = 0;
  std::vector<double> values;
};

std::vector<LargeReference> load_large_references() {
  std::ifstream in(fixtures + "diagon_large_reference.txt");
  std::vector<LargeReference> refs;
  std::string word;
  while (in >> word) {
    if (word == "#") {
      std::getline(in, word);
    } else if (word == "case") {
      LargeReference r;
      in >> r.kind >> r.n >> r.seed;
      r.values.resize(static_cast<std::size_t>(r.n));
      for (double& v : r.values) in >> v;
      refs.push_back(r);
    } else if (word == "end") {
      break;
    }
  }
  return refs;
}

// The largest |M v - lambda v| over the first count vectors, and the largest departure of
// their products from the identity.
struct Quality {
  double residual = 0.0, orthonormality = 0.0;
};

Quality quality(const std::vector<double>& full, int n, const Solve& r, int count) {
  Quality q;
  const auto N = static_cast<std::size_t>(n);
  for (int k = 0; k < count; ++k) {
    q.residual =
        std::max(q.residual, residual(full, n, r, n, k, r.VAL[static_cast<std::size_t>(k)]));
    for (int l = k; l < count; ++l) {
      double s = 0.0;
      for (std::size_t i = 0; i < N; ++i)
        s += r.vec(n, static_cast<int>(i), k) * r.vec(n, static_cast<int>(i), l);
      q.orthonormality = std::max(q.orthonormality, std::fabs(s - (k == l ? 1.0 : 0.0)));
    }
  }
  return q;
}

}  // namespace

// Larger matrices, on both sides of the orders from which a few vectors are built alone and
// the reduction takes two stages (random, a Gram matrix, clusters of equal and nearly equal
// eigenvalues): the eigenvalues scipy gives, to 1e-12 of the largest, and orthonormal
// vectors of small residual, for a few vectors and for more than a panel of them. The same matrix scaled by 1e-200 and 1e+200 gives the same
// results, scaled.
TEST(Diagon, AgreesWithReferenceLargerMatrices) {
  const std::vector<LargeReference> refs = load_large_references();
  ASSERT_EQ(refs.size(), 9u);
  for (const LargeReference& ref : refs) {
    const int n = ref.n;
    const std::vector<double> m = large_matrix(ref.kind, n, ref.seed);
    const double top = std::max(std::fabs(ref.values.front()), std::fabs(ref.values.back()));
    const bool scaled = ref.kind == "uniform" && n > 550;
    for (const double scale :
         scaled ? std::vector<double>{1.0, 1e-200, 1e+200} : std::vector<double>{1.0}) {
      std::vector<double> ms = m;
      for (double& v : ms) v *= scale;
      for (const int nvec : {5, 40}) {
        SCOPED_TRACE(ref.kind + " " + std::to_string(n) + " scale " +
                     std::to_string(std::log10(scale)) + " vectors " + std::to_string(nvec));
        Solve r;
        r.call(ms, n, n, nvec, -1, 0, n);
        ASSERT_EQ(r.IERR, 0);
        for (int k = 0; k < n; ++k)
          ASSERT_NEAR(r.VAL[static_cast<std::size_t>(k)] / scale,
                      ref.values[static_cast<std::size_t>(k)], 1e-12 * top)
              << "value " << k + 1;
        const Quality q = quality(ms, n, r, nvec);
        EXPECT_LT(q.residual / scale, 1e-12 * top);
        EXPECT_LT(q.orthonormality, 1e-12);
      }
    }
  }
}

namespace {

// A digest of the bits of the eigenvalues and of the first nvec vectors.
std::uint64_t digest(const Solve& r, int n, int nvec) {
  std::uint64_t h = 1469598103934665603ULL;
  auto mix = [&](double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    h = (h ^ bits) * 1099511628211ULL;
  };
  for (const double v : r.VAL) mix(v);
  for (int k = 0; k < nvec; ++k)
    for (int i = 0; i < n; ++i) mix(r.vec(n, i, k));
  return h;
}

}  // namespace

// The reduction in two stages and the vectors carried back share their work among threads,
// as do the vectors built after the reduction in one stage (order 263): the same bits with
// 1, 2, 3 and 16 threads, for no vector and for two panels of them. The bits are those of
// every machine and instruction set (SSE2, AVX2 and AVX-512 builds all give this digest).
TEST(Diagon, SameBitsWhateverTheThreads) {
  for (const auto& [n, nvec] : {std::pair{640, 0}, std::pair{640, 40}, std::pair{263, 37}}) {
    SCOPED_TRACE(n);
    SCOPED_TRACE(nvec);
    const std::vector<double> m = large_matrix("uniform", n, 77);
    Solve one;
    {
      const unit_test::ThreadCount single(1);
      one.call(m, n, n, nvec, -1, 0, n);
    }
    ASSERT_EQ(one.IERR, 0);
    if (n == 640 && nvec == 40) {
      EXPECT_EQ(digest(one, n, nvec), 0xa42dc8c9e54ab595ULL);
    }
    for (const int threads : {2, 3, 16}) {
      SCOPED_TRACE(threads);
      const unit_test::ThreadCount count(threads);
      Solve many;
      many.call(m, n, n, nvec, -1, 0, n);
      ASSERT_EQ(many.IERR, 0);
      EXPECT_EQ(0, std::memcmp(one.VAL.data(), many.VAL.data(), one.VAL.size() * sizeof(double)));
      EXPECT_EQ(0, std::memcmp(one.A.data(), many.A.data(), one.A.size() * sizeof(double)));
    }
  }
}

// The vectors' kernels take the same bits with every width of register the machine has, on
// orders that take each path: the whole transformation turned by the sweeps (below 200, rows
// not a multiple of a strip), vectors built alone after the reduction in one stage (200 to
// 499) and after the two stages (500 on); a vector count that leaves a panel part full at
// every width.
TEST(Diagon, SameBitsWhateverTheWidth) {
  const std::vector<int> widths = unit_test::lanes_here();
  for (const auto& [n, nvec, seed] :
       {std::tuple{157, 157, 71}, std::tuple{263, 37, 72}, std::tuple{521, 37, 73}}) {
    SCOPED_TRACE("order " + std::to_string(n));
    const std::vector<double> m = large_matrix("uniform", n, static_cast<std::uint64_t>(seed));
    Solve widest;
    widest.call(m, n, n, nvec, -1, 0, n);
    ASSERT_EQ(widest.IERR, 0);
    for (const int lanes : widths) {
      if (lanes == widths.back()) continue;
      SCOPED_TRACE("lanes " + std::to_string(lanes));
      Solve narrow;
      {
        ::lanes::UseLanes width(lanes);
        ASSERT_TRUE(width.ok());
        narrow.call(m, n, n, nvec, -1, 0, n);
      }
      ASSERT_EQ(narrow.IERR, 0);
      EXPECT_EQ(
          0, std::memcmp(widest.VAL.data(), narrow.VAL.data(), widest.VAL.size() * sizeof(double)));
      EXPECT_EQ(0, std::memcmp(widest.A.data(), narrow.A.data(), widest.A.size() * sizeof(double)));
    }
  }
}

// A large dense matrix: exact eigenpairs, in time proportional to the cube of the order.
TEST(Diagon, LargeMatrix) {
  const int n = 300;
  std::vector<double> m(static_cast<std::size_t>(n) * n);
  std::uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) m[i * n + j] = m[j * n + i] = next();
  Solve r;
  const auto start = std::chrono::steady_clock::now();
  r.call(m, n, n, n, -1, 0, n);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.IERR, 0);
  EXPECT_LT(seconds, 20.0);
  for (int k = 0; k < n; k += 37) EXPECT_LT(residual(m, n, r, n, k, r.VAL[k]), 1e-10);
  EXPECT_LT(orthonormality_error(r, n, n), 1e-11);
  // The factors of an analysis, built alone in panels of one to many vectors (a panel part
  // full, several panels, all but one vector), are those of the whole solution up to sign,
  // and the columns after them are zero.
  for (const int nvec : {1, 6, 8, 9, 33, 64, n - 1}) {
    SCOPED_TRACE(nvec);
    Solve few;
    few.call(m, n, n, nvec, -1, 0, n);
    ASSERT_EQ(few.IERR, 0);
    EXPECT_EQ(few.VAL, r.VAL);
    double worst = 0.0;
    for (int k = 0; k < nvec; ++k)
      for (int i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(few.vec(n, i, k) - r.vec(n, i, k)));
    EXPECT_LT(worst, 1e-12);
    for (int k = nvec; k < n; ++k)
      for (int i = 0; i < n; ++i) ASSERT_EQ(few.vec(n, i, k), 0.0);
  }
}

// The work the solver takes besides its arguments: none where it turns the whole
// transformation (a small matrix, every vector), and for a large matrix the panels and band
// of the two-stage reduction and, for a few vectors, a record that stays a part of the
// matrix, however many sweeps it takes.
TEST(Diagon, WorkBesidesTheArguments) {
  EXPECT_EQ(DIAGON_WORK(199, 5).count(), 0);
  EXPECT_EQ(DIAGON_WORK(200, 200).count(), 0);
  EXPECT_EQ(DIAGON_WORK(1, 1).count(), 0);
  const long long none = DIAGON_WORK(2000, 0).count();
  EXPECT_GT(none, 0);
  EXPECT_LT(none, 2000LL * 2000 / 4);
  const long long few = DIAGON_WORK(2000, 10).count();
  EXPECT_GT(few, none);
  EXPECT_LT(few, 2000LL * 2000 / 2);
  // The vectors themselves are counted.
  EXPECT_GT(DIAGON_WORK(2000, 1999).count(), 1999LL * 2000);
}
