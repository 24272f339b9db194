// Products of raw totals at any magnitude, and the trivial axis of a table of blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numeric/products.h"
#include "numeric/trivial_axis.h"

namespace {

TEST(Products, PlainFormulaBitsWhereItHoldsRightValueWhereItOverflows) {
  struct Case {
    double a, b, c;
  };
  // Ordinary operands: the plain formula's bits, whatever the rounding of its product.
  for (const Case& k : {Case{119, 235, 592}, Case{0.1, 0.7, 3.0}, Case{1e-3, 7e5, 1.0 / 3.0},
                        Case{0, 5, 2}, Case{-3.5, 2.25, 7}})
    EXPECT_EQ(numeric::mul_div(k.a, k.b, k.c), k.a * k.b / k.c);
  for (double a : {2.0, 3.0, 0.3, 1e10, 7e-20})
    for (double b : {5.0, 0.7, 1e-5, 123456.0})
      EXPECT_EQ(numeric::sqrt_product(a, b), std::sqrt(a * b)) << a << " " << b;
  EXPECT_EQ(numeric::mul_mul_div(592, 163, 0.5 + 163, 235), 592.0 * 163 * (0.5 + 163) / 235);
  // Counts x1e150 and x1e-150: the value of the counts, scaled.
  for (double f : {1e150, 1e-150, 1e300, 1e-300}) {
    EXPECT_DOUBLE_EQ(numeric::mul_div(119 * f, 235 * f, 592 * f), 119.0 * 235 / 592 * f);
    EXPECT_DOUBLE_EQ(numeric::sqrt_product(119 * f, 235 * f), std::sqrt(119.0 * 235) * f);
  }
  EXPECT_DOUBLE_EQ(numeric::mul_mul_div(592e150, 163e150, 200e150, 235e150),
                   592.0 * 163 * 200 / 235 * 1e300);
}

// Two blocks of 2 columns: margins (3, 1 | 2, 2), total 8. The eigenspace of 1 is spanned by
// the blocks' own trivial vectors; the solver may return any basis of it.
TEST(TrivialAxis, TableOfBlocksPutsTheKnownVectorFirst) {
  const std::vector<double> u = {std::sqrt(3.0), 1.0, std::sqrt(2.0), std::sqrt(2.0)};
  const double n1 = 2.0, n2 = 2.0;  // norms of the blocks' parts of u
  std::vector<double> b1 = {u[0] / n1, u[1] / n1, 0, 0}, b2 = {0, 0, u[2] / n2, u[3] / n2};
  std::vector<double> A(16, 0.0);
  for (int i = 0; i < 4; ++i) {  // the solver's vectors: the blocks themselves
    A[static_cast<size_t>(i)] = b1[static_cast<size_t>(i)];
    A[4 + static_cast<size_t>(i)] = b2[static_cast<size_t>(i)];
  }
  A[8] = 0.1;  // a third vector, of another eigenvalue, left alone
  const std::vector<double> VAL = {1.0, 1.0 - 1e-15, 0.3, 0.0};
  EXPECT_EQ(numeric::remove_trivial_axis(A, 4, 4, VAL, 3, u), 2);
  const double norm = std::sqrt(8.0);
  double along = 0.0, length = 0.0;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(A[i], u[i] / norm, 1e-15);
    along += A[4 + i] * u[i];
    length += A[4 + i] * A[4 + i];
  }
  EXPECT_NEAR(along, 0.0, 1e-15);
  EXPECT_NEAR(length, 1.0, 1e-15);
  // The split: each block's columns in proportion to its trivial part, of opposite signs.
  EXPECT_NEAR(A[4] / u[0], A[5] / u[1], 1e-15);
  EXPECT_NEAR(A[6] / u[2], A[7] / u[3], 1e-15);
  EXPECT_LT(A[4] * A[6], 0.0);
  EXPECT_EQ(A[8], 0.1);

  // A single eigenvalue 1: nothing changes.
  std::vector<double> B = A;
  B[0] = 0.5;
  EXPECT_EQ(numeric::remove_trivial_axis(B, 4, 4, std::vector<double>{1.0, 0.9, 0.3, 0.0}, 3, u),
            0);
  EXPECT_EQ(B[0], 0.5);
}

// Eigenvalues close to 1 but apart (blocks linked by a few small counts): the solver's
// vectors are in the order of their eigenvalues, the first one mostly trivial. The step
// keeps that order, whatever the lengths left once the trivial part is removed.
TEST(TrivialAxis, NearSplitKeepsTheEigenvalueOrder) {
  const std::vector<double> u = {0.5, 0.5, 0.5, 0.5};  // unit already
  const std::vector<double> a = {0.5, 0.5, -0.5, -0.5}, b = {0.5, -0.5, 0.5, -0.5};
  const double c = std::cos(0.01), s = std::sin(0.01);
  std::vector<double> A(16, 0.0);
  for (size_t i = 0; i < 4; ++i) {
    A[i] = c * u[i] + s * a[i];       // mostly trivial
    A[4 + i] = -s * u[i] + c * a[i];  // the first split, a little along the trivial vector
    A[8 + i] = b[i];                  // the second split
  }
  const std::vector<double> VAL = {1.0, 1.0 - 2.3e-9, 1.0 - 1.01e-8, 0.4};
  EXPECT_EQ(numeric::remove_trivial_axis(A, 4, 4, VAL, 4, u), 3);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(A[i], u[i], 1e-15);
    EXPECT_NEAR(std::abs(A[4 + i]), std::abs(a[i]), 1e-15);
    EXPECT_NEAR(std::abs(A[8 + i]), std::abs(b[i]), 1e-15);
  }
  EXPECT_GT(A[4] * a[0], 0.0);  // the sign of the solver's vector
}

}  // namespace
