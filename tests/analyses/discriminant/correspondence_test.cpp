// The correspondence analysis that the discriminant programs on tables of counts share, on
// a table small enough to work by hand: two rows (3 1 0 0) and (1 1 2 0), whose last column
// no row uses. Its chi-square is 3 on a total of 8, so the one factor of positive inertia
// has eigenvalue 3/8; the second is 0 but for rounding (the table has rank 2) and the
// third exactly 0 (the empty column).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "analyses/discriminant/correspondence.h"
#include "listing/diagon.h"
#include "runtime/units.h"
#include "state/run_state.h"

using namespace listing;

namespace {

using namespace discriminant;

constexpr int NJ = 4, NF = 2;
const std::vector<std::vector<double>> ROWS = {{3, 1, 0, 0}, {1, 1, 2, 0}};

TEST(Correspondence, FactorScaleCutsRoundingNoiseOnly) {
  struct Case {
    double eigenvalue, trivial, scale;
  } cases[] = {
      {0.25, 1.0, 0.5},    {1.0e-11, 1.0, std::sqrt(1.0e-11)},
      {1.0e-13, 1.0, 0.0}, {-1.0e-16, 1.0, 0.0},
      {1.0e-12, 1.0, 0.0}, {4.0e-14, 0.01, std::sqrt(4.0e-14)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(factor_scale(c.eigenvalue, c.trivial), c.scale) << c.eigenvalue << " " << c.trivial;
}

TEST(Correspondence, SmallTableWithAnEmptyColumnAndANullFactor) {
  // The modalities' matrix: sum over the rows of x(j) x(k) / s, normalised by the margins.
  std::vector<double> S(NJ * NJ, 0.0), c(NJ, 0.0);
  double total = 0.0;
  for (const auto& x : ROWS) {
    double s = 0.0;
    for (double v : x) s += v;
    total += s;
    for (int j = 0; j < NJ; ++j) {
      c[j] += x[j];
      for (int k = 0; k < NJ; ++k) S[j + NJ * k] += x[j] * x[k] / s;
    }
  }
  normalise_by_margins(S, NJ, c);
  EXPECT_DOUBLE_EQ(S[0], 2.5 / 4.0);
  for (int k = 0; k < NJ; ++k) {
    EXPECT_EQ(S[3 + NJ * k], 0.0);
    EXPECT_EQ(S[k + NJ * 3], 0.0);
  }

  std::ostringstream out;
  std::istringstream in;
  rt::UnitTable units{out, in};
  RunState rs{units};
  std::vector<double> VAL(NJ), D(NJ), E(NJ);
  std::vector<int> IW(NJ);
  int IERR = 0;
  double TRACE = 0.0;
  DIAGON(rs, S, VAL, D, E, IW,
         {.N = NJ, .LDA = NJ, .NPRT = NJ, .NVEC = NF + 1, .IMP = -1, .ITRIV = 1}, IERR, TRACE);
  ASSERT_EQ(IERR, 0);
  EXPECT_NEAR(VAL[0], 1.0, 1e-12);
  EXPECT_NEAR(VAL[1], 0.375, 1e-12);
  EXPECT_NEAR(TRACE, 0.375, 1e-12);

  std::vector<double> s(NF), G(NJ * NF);
  principal_coordinates(S, VAL, NJ, NF, c, total, s, G);
  EXPECT_NEAR(s[0], std::sqrt(0.375), 1e-12);
  EXPECT_EQ(s[1], 0.0);
  const double sign = G[0] > 0 ? 1.0 : -1.0;
  const double want[NJ] = {0.5, 0.0, -1.0, 0.0};
  for (int j = 0; j < NJ; ++j) {
    EXPECT_NEAR(sign * G[j], want[j], 1e-12) << "modality " << j;
    EXPECT_EQ(G[j + NJ], 0.0) << "modality " << j << " on the null factor";
  }
  EXPECT_EQ(G[3], 0.0);

  // The rows by the transition formula: +-sqrt(3/8) on the first factor, 0 on the null one;
  // a row that only the empty column takes, and a row of zeros, stand at the origin.
  struct Row {
    std::vector<double> x;
    double f1, chi2;
  } rows[] = {
      {ROWS[0], std::sqrt(0.375), 1.5},
      {ROWS[1], -std::sqrt(0.375), 1.5},
      {{0, 0, 0, 5}, 0.0, 2.5 + 1.25 + 1.25},
      {{0, 0, 0, 0}, 0.0, 0.0},
  };
  std::vector<double> terms(NJ, 0.0);
  for (const Row& r : rows) {
    double t = 0.0;
    for (double v : r.x) t += v;
    std::vector<double> F(NF, 7.0);
    transition(G, NJ, s, r.x, t, F);
    EXPECT_NEAR(sign * F[0], r.f1, 1e-12);
    EXPECT_EQ(F[1], 0.0);
    EXPECT_NEAR(chi_square(r.x, t, c, total, terms), r.chi2, 1e-12);
  }
  EXPECT_EQ(terms[3], 0.0);  // the empty column takes no part in any chi-square
  EXPECT_NEAR(terms[0] + terms[1] + terms[2], 1.5 + 1.5 + 5.0, 1e-12);
}

}  // namespace
