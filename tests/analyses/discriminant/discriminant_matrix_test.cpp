// The matrix routines of the discriminant engines: bordered inverses against inverses
// known in closed form, the collinear case of the Cholesky reduction carried through to
// zero weights, and the tie rule of the trace criterion.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analyses/discriminant/matrix.h"

namespace {

using namespace discriminant;

// A symmetric positive definite matrix of order n (leading dimension n): a(i, j) =
// n + 1 when i = j, else 1 / (1 + |i - j|).
std::vector<double> spd(int n) {
  std::vector<double> a(static_cast<size_t>(n * n));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      a[static_cast<size_t>(i + j * n)] = i == j ? n + 1.0 : 1.0 / (1.0 + std::abs(i - j));
  return a;
}

TEST(Invbor, OrderZeroAndTwoByTwo) {
  double W[2] = {0, 0}, anew[4] = {0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(INVBOR(0, 2, 4.0, nullptr, anew, nullptr, W), 4.0);
  EXPECT_DOUBLE_EQ(anew[0], 0.25);

  // (a, c; c, D) with a = 2, c = 1, D = 3: inverse (3, -1; -1, 2) / 5.
  const double aold[4] = {0.5, 0, 0, 0};
  const double b[1] = {1.0};
  EXPECT_DOUBLE_EQ(INVBOR(1, 2, 3.0, b, anew, aold, W), 2.5);
  EXPECT_NEAR(anew[0], 0.6, 1e-15);
  EXPECT_NEAR(anew[1], -0.2, 1e-15);
  EXPECT_NEAR(anew[2], -0.2, 1e-15);
  EXPECT_NEAR(anew[3], 0.4, 1e-15);
}

TEST(Invbor, GrowsTheInverseOneVariableAtATime) {
  const int n = 6;
  const auto a = spd(n);
  std::vector<double> inv(n * n, 0.0), next(n * n, 0.0), w(n), b(n);
  INVBOR(0, n, a[0], nullptr, inv.data(), nullptr, w.data());
  for (int k = 1; k < n; ++k) {
    for (int p = 0; p < k; ++p) b[p] = a[static_cast<size_t>(p + k * n)];
    ASSERT_GT(INVBOR(k, n, a[static_cast<size_t>(k + k * n)], b.data(), next.data(), inv.data(),
                     w.data()),
              0.0);
    inv.swap(next);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k)
        s += a[static_cast<size_t>(i + k * n)] * inv[static_cast<size_t>(k + j * n)];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-13) << i << "," << j;
    }
}

TEST(Invbor, ReportsAPivotThatIsNotPositive) {
  // The new variable is twice the first: d = 0 up to rounding, and ANEW is left alone.
  const double aold[1] = {1.0 / 2.0};
  const double b[1] = {4.0};
  double anew[4] = {7, 7, 7, 7}, W[1];
  const double d = INVBOR(1, 2, 8.0, b, anew, aold, W);
  EXPECT_FALSE(usable_pivot(d, 8.0));
  EXPECT_EQ(anew[0], 7.0);
  EXPECT_FALSE(usable_pivot(-1.0, 8.0));
  EXPECT_FALSE(usable_pivot(NAN, 8.0));
  EXPECT_TRUE(usable_pivot(1e-3, 8.0));
}

TEST(Choles, CollinearPairGivesZeroRowAndZeroWeights) {
  // Variable 2 is three times variable 1; variable 3 is independent.
  const int n = 3;
  std::vector<double> a = {4, 12, 1, 12, 36, 3, 1, 3, 5};
  int ierr = -1;
  CHOLES(n, ierr, n, a.data());
  EXPECT_EQ(ierr, 2);
  EXPECT_DOUBLE_EQ(a[0], 2.0);
  EXPECT_EQ(a[1 + 1 * n], 0.0);  // U(2, 2)
  EXPECT_EQ(a[1 + 2 * n], 0.0);  // U(2, 3)

  std::vector<double> b = {1, 2, 3, 2, 5, 6, 3, 6, 9};
  REDTRI(n, n, b.data(), a.data());
  for (int r = 0; r < n; ++r) EXPECT_EQ(b[static_cast<size_t>(r + 1 * n)], 0.0) << r;
  EXPECT_EQ(b[1], 0.0);

  std::vector<double> x = {1, 1, 1};
  SOLTRI(n, 1, n, a.data(), x.data());
  EXPECT_EQ(x[1], 0.0);
}

TEST(Choles, NonPositiveDiagonal) {
  std::vector<double> a = {1, 0, 0, -2};
  int ierr = 0;
  CHOLES(2, ierr, 2, a.data());
  EXPECT_EQ(ierr, 2);
  EXPECT_EQ(a[3], 0.0);
}

TEST(Redtri, ReducesTheGeneralisedProblem) {
  // C = U⁻ᵀ B U⁻¹ and U x = y, checked against products formed here.
  const int n = 4;
  auto t = spd(n);
  std::vector<double> b(n * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      b[static_cast<size_t>(i + j * n)] = (i + 1.0) * (j + 1.0) + (i == j);
  auto u = t;
  int ierr = 0;
  CHOLES(n, ierr, n, u.data());
  ASSERT_EQ(ierr, 0);
  auto U = [&](int i, int j) { return i <= j ? u[static_cast<size_t>(i + j * n)] : 0.0; };
  auto c = b;
  REDTRI(n, n, c.data(), u.data());
  // U' C U must give B back (lower triangle of C, symmetric).
  auto C = [&](int i, int j) {
    return i >= j ? c[static_cast<size_t>(i + j * n)] : c[static_cast<size_t>(j + i * n)];
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) s += U(k, i) * C(k, l) * U(l, j);
      EXPECT_NEAR(s, b[static_cast<size_t>(i + j * n)], 1e-12) << i << "," << j;
    }
  std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto y = x;
  SOLTRI(n, 2, n, u.data(), x.data());
  for (int col = 0; col < 2; ++col)
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int j = 0; j < n; ++j) s += U(i, j) * x[static_cast<size_t>(j + col * n)];
      EXPECT_NEAR(s, y[static_cast<size_t>(i + col * n)], 1e-12);
    }
}

TEST(Invsub, EqualCriteriaTakeTheLastCandidateAndAStepBorders) {
  // Two variables of equal variance and between-group variance: the second wins at step 1.
  const int nv = 3, npas = 3;
  std::vector<double> covt = {2, 0.5, 0, 0.5, 2, 0, 0, 0, 1};
  std::vector<double> covb = {1, 0, 0, 0, 1, 0, 0, 0, 0.1};
  std::vector<int> iord = {0, 1, 2};
  std::vector<double> tinv(9), tinvp(9), bs(9), bv(3), r(3), w(3);
  int ibest = -1;
  ASSERT_TRUE(INVSUB({.NCAND = 3, .K = 1, .NV = nv, .NPAS = npas}, ibest, iord, bv.data(),
                     covt.data(), tinv.data(), tinvp.data(), covb.data(), bs.data(), r.data(),
                     w.data()));
  EXPECT_EQ(ibest, 1);

  // Step 2 with variable 1 entered (last in IORD): the trace of T⁻¹B for {1, c}.
  iord = {0, 2, 1};
  tinvp[0] = 0.5;
  bs[0] = 1.0;
  ibest = -1;
  ASSERT_TRUE(INVSUB({.NCAND = 2, .K = 2, .NV = nv, .NPAS = npas}, ibest, iord, bv.data(),
                     covt.data(), tinv.data(), tinvp.data(), covb.data(), bs.data(), r.data(),
                     w.data()));
  // {1, 0}: T = (2, .5; .5, 2), B = I: trace T⁻¹ = 4 / 3.75; {1, 2}: 0.5 + 0.1 = 0.6.
  EXPECT_EQ(ibest, 0);
}

TEST(Invsub, NoCandidateLeavesIbestAlone) {
  std::vector<double> covt = {0, 0, 0, 0};
  std::vector<double> covb = {1, 0, 0, 1};
  std::vector<int> iord = {0, 1};
  std::vector<double> tinv(4), tinvp(4), bs(4), bv(2), r(2), w(2);
  int ibest = 7;
  EXPECT_FALSE(INVSUB({.NCAND = 2, .K = 1, .NV = 2, .NPAS = 2}, ibest, iord, bv.data(), covt.data(),
                      tinv.data(), tinvp.data(), covb.data(), bs.data(), r.data(), w.data()));
  EXPECT_EQ(ibest, 7);
}

}  // namespace
