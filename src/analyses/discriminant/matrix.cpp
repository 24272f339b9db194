/*
 * Inverts, factorises and solves small symmetric systems so that the stepwise engines can add one
 * variable at a time. INVSUB tries the candidates in turn: it borders the known inverse through
 * INVBOR and scores the result by a trace. CHOLES, REDTRI and SOLTRI form a chain, the factor U of
 * the first feeding the other two, which reduce a second symmetric matrix and carry vectors back.
 * A dropped pivot is stored as an exact 0, and the later routines recognise it by that value.
 */
#include "analyses/discriminant/matrix.h"

#include <cmath>
#include <cstddef>

namespace discriminant {

namespace {
// Element (i, j) of a matrix of leading dimension ld.
inline std::size_t ix(int i, int j, int ld) {
  return static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(ld);
}
// Share of a variable's variance left by the ones before it under which CHOLES drops it.
constexpr double CHOLESKY_SHARE = 1.0e-5;
}  // namespace

bool usable_pivot(double d, double D) {
  // The finite test comes first because NaN and infinity must not enter an inverse. The bound is
  // relative: with D = 4, a remainder of 3e-10 is refused and 5e-10 is kept.
  return std::isfinite(d) && d > 0.0 && d > PIVOT_TOLERANCE * std::abs(D);
}

double INVBOR(int N, int LDA, double D, const double* BV, double* ANEW, const double* AOLD,
              double* W) {
  double c = 0.0;
  for (int i = 0; i < N; ++i) {
    double s = 0.0;
    for (int j = 0; j < N; ++j) s += AOLD[ix(i, j, LDA)] * BV[j];
    W[i] = s;
    c += s * BV[i];
  }
  // With AOLD = [0.5], b = 1 and D = 2: W = 0.5, c = 0.5, d = 1.5, so ANEW gets 0.667 on the
  // diagonal and -0.333 off it, the inverse of [[2, 1], [1, 2]].
  const double d = D - c;
  if (!usable_pivot(d, D)) return d;
  for (int i = 0; i < N; ++i) {
    const double wi = W[i] / d;
    for (int k = 0; k < N; ++k) ANEW[ix(k, i, LDA)] = AOLD[ix(k, i, LDA)] + W[k] * wi;
    ANEW[ix(i, N, LDA)] = -wi;
    ANEW[ix(N, i, LDA)] = -wi;
  }
  ANEW[ix(N, N, LDA)] = 1.0 / d;
  return d;
}

// On entry the leading K-1 rows and columns of BS must already hold the between-group values of
// the entered variables, since just the last row and column are written here. On return TINV and
// the border of BS belong to the last candidates tried, not necessarily to IBEST.
bool INVSUB(const InvsubStep& step, int& IBEST, std::span<const int> IORD, double* BV,
            const double* COVT, double* TINV, double* TINVP, const double* COVB, double* BS,
            double* R, double* W) {
  const int NCAND = step.NCAND, K = step.K, NV = step.NV, NPAS = step.NPAS;
  double BEST = 0.0;
  bool found = false;
  const int n = K - 1;  // order of the known inverse
  for (int c = 0; c < NCAND; ++c) {
    const int v = IORD[static_cast<std::size_t>(c)];
    const double Dv = COVT[ix(v, v, NV)];
    if (K == 1) {
      TINVP[0] = Dv;
      if (!usable_pivot(Dv, Dv)) continue;
      TINV[0] = 1.0 / Dv;
      BS[0] = COVB[ix(v, v, NV)];
    } else {
      for (int p = 0; p < n; ++p) {
        const int u = IORD[static_cast<std::size_t>(NV - 1 - p)];
        BV[p] = COVT[ix(u, v, NV)];
        BS[ix(n, p, NPAS)] = COVB[ix(v, u, NV)];
        BS[ix(p, n, NPAS)] = COVB[ix(u, v, NV)];
      }
      BS[ix(n, n, NPAS)] = COVB[ix(v, v, NV)];
      if (!usable_pivot(INVBOR(n, NPAS, Dv, BV, TINV, TINVP, W), Dv)) continue;
    }
    double crit = 0.0;
    for (int i = 0; i < K; ++i) {
      double s = 0.0;
      for (int j = 0; j < K; ++j) s += TINV[ix(i, j, NPAS)] * BS[ix(j, i, NPAS)];
      R[i] = s;
      crit += s;
    }
    // BEST starts at 0 and the test is >=, so a criterion of exactly 0 still qualifies.
    if (std::isfinite(crit) && crit >= BEST) {
      BEST = crit;
      IBEST = v;
      found = true;
    }
  }
  return found;
}

void CHOLES(int N, int& IERR, int LDA, double* A) {
  IERR = 0;
  for (int i = 0; i < N; ++i) {
    const double a = A[ix(i, i, LDA)];
    double s = a;
    for (int k = 0; k < i; ++k) s -= A[ix(k, i, LDA)] * A[ix(k, i, LDA)];
    // Testing a first keeps the division away from 0. For [[4, 2], [2, 1]] the first row is (2,
    // 1), then s = 1 - 1 = 0 and IERR becomes 2.
    if (!(a > 0.0) || s / a < CHOLESKY_SHARE) {
      IERR = i + 1;
      s = 0.0;
    }
    const double u = std::sqrt(s);
    A[ix(i, i, LDA)] = u;
    for (int j = i + 1; j < N; ++j) {
      double t = A[ix(i, j, LDA)];
      for (int k = 0; k < i; ++k) t -= A[ix(k, i, LDA)] * A[ix(k, j, LDA)];
      A[ix(i, j, LDA)] = u == 0.0 ? 0.0 : t / u;
    }
  }
}

// Step i finishes column i of B U⁻¹, then row i of C. The second part reads rows already finished
// and, through symmetry, the entries of row i just computed, so both loops must run upwards.
void REDTRI(int N, int LDA, double* B, const double* U) {
  for (int i = 0; i < N; ++i) {
    const double u = U[ix(i, i, LDA)];
    // A pivot CHOLES dropped is exactly 0; any other divides, whatever the units.
    if (!(std::abs(u) > 0.0)) {
      for (int r = 0; r < N; ++r) B[ix(r, i, LDA)] = 0.0;
      for (int r = 0; r <= i; ++r) B[ix(i, r, LDA)] = 0.0;
      continue;
    }
    // Column i of B U⁻¹ below the diagonal.
    for (int j = i; j < N; ++j) {
      double& b = B[ix(j, i, LDA)];
      for (int k = 0; k < i; ++k) b -= U[ix(k, i, LDA)] * B[ix(j, k, LDA)];
      b /= u;
    }
    // Row i of U⁻ᵀ (B U⁻¹) up to the diagonal.
    for (int j = 0; j <= i; ++j) {
      double& b = B[ix(i, j, LDA)];
      for (int k = 0; k < j; ++k) b -= U[ix(k, i, LDA)] * B[ix(j, k, LDA)];
      for (int k = j; k < i; ++k) b -= U[ix(k, i, LDA)] * B[ix(k, j, LDA)];
      b /= u;
    }
  }
}

void SOLTRI(int N, int M, int LDA, const double* U, double* X) {
  for (int c = 0; c < M; ++c) {
    double* x = X + static_cast<std::size_t>(c) * static_cast<std::size_t>(LDA);
    // Runs from the last row up, since x[i] needs the components after it. A component set to 0
    // then adds nothing to the rows above.
    for (int i = N - 1; i >= 0; --i) {
      double s = x[i];
      for (int j = i + 1; j < N; ++j) s -= U[ix(i, j, LDA)] * x[j];
      const double u = U[ix(i, i, LDA)];
      x[i] = !(std::abs(u) > 0.0) ? 0.0 : s / u;
    }
  }
}

}  // namespace discriminant
