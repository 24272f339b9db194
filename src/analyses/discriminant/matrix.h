#pragma once
// Linear algebra of the stepwise discriminant engines. Matrices are held column by column
// with an explicit leading dimension: A(i, j), both from 0, is a[i + j * lda]. Nothing here
// allocates: every routine works in the caller's arrays, sized by the number of steps.
#include <span>

namespace discriminant {

// A bordered pivot d = D - b'A⁻¹b at or below this share of D makes the new variable a
// linear combination of the entered ones (in double precision, an exact combination leaves
// a remainder of the order of 1e-16 D).
constexpr double PIVOT_TOLERANCE = 1.0e-10;

// Whether a pivot d of the diagonal element D leaves an inverse that can be used.
bool usable_pivot(double d, double D);

// INVBOR: the inverse of a symmetric matrix bordered by one variable, from the inverse of
// order N. AOLD (N x N) is the known inverse, BV (N) the covariances of the new variable
// with the old ones, D its diagonal element; ANEW receives the inverse of order N + 1, the
// new variable last. Done as the rank-one update ANEW = AOLD + w w'/d (w = AOLD b), which
// costs N² operations. W (N) is work. Returns the pivot d = D - b'w; when it is not usable
// (usable_pivot) ANEW is left untouched and the caller must not take the new variable.
// ANEW and AOLD share the leading dimension LDA and must not overlap.
double INVBOR(int N, int LDA, double D, const double* BV, double* ANEW, const double* AOLD,
              double* W);

// The step INVSUB works at and the orders of its tables.
struct InvsubStep {
  int NCAND = 0;  // candidates: IORD[0 .. NCAND-1]
  int K = 0;      // the step, from 1: K-1 variables entered
  int NV = 0;     // variables, leading dimension of COVT and COVB
  int NPAS = 0;   // leading dimension of TINVP, order of the work tables
};

// INVSUB: the choice of the next variable of the several-group engine at step K (K from 1)
// by the trace of T⁻¹B for the entered variables and one candidate. Candidates are
// IORD[0 .. NCAND-1], the K-1 entered variables IORD[NV-1], IORD[NV-2], ... (variables
// numbered from 0). COVT and COVB (leading dimension NV) are the total and between-group
// covariances; TINVP (leading dimension NPAS) the inverse for the entered variables. TINV,
// BS, BV, R and W are work of NPAS x NPAS, NPAS x NPAS, NPAS, NPAS and NPAS words. IBEST is
// set only when a candidate qualifies (a usable pivot and a criterion of at least 0); the
// return tells whether one did. Among equal criteria the candidate examined last wins.
// At K = 1, TINVP(0, 0) receives the last candidate's variance, as the engine expects.
bool INVSUB(const InvsubStep& step, int& IBEST, std::span<const int> IORD, double* BV,
            const double* COVT, double* TINV, double* TINVP, const double* COVB, double* BS,
            double* R, double* W);

// CHOLES: upper Cholesky factor U (A = U'U) of the symmetric N x N matrix whose upper
// triangle is given, in place. A pivot whose share of the variance left unexplained by the
// variables before it is below 1e-5 (or a diagonal element not positive) gives a zero row;
// IERR is the last such index (from 1), 0 when none.
void CHOLES(int N, int& IERR, int LDA, double* A);

// REDTRI: the lower triangle of the symmetric B (lower triangle given) replaced by that of
// C = U⁻ᵀ B U⁻¹, U from CHOLES; a zero pivot of U zeroes that row and column of C.
void REDTRI(int N, int LDA, double* B, const double* U);

// SOLTRI: the M columns of X (N rows) replaced by the solutions of U x = column; the
// component of a zero pivot is 0.
void SOLTRI(int N, int M, int LDA, const double* U, double* X);

}  // namespace discriminant
