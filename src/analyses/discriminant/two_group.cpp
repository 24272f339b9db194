/*
 * Gathers the moments of two groups of rows in one pass, then builds a linear function between
 * them by entering one variable per step. The calls go add for the rows of a group, end_group, the
 * same for the second group, then finish; the steps read the moments by reference, so these must
 * be complete and outlive them. Within a step, enter leaves the inverse in TINV_, function turns
 * it into coefficients and keep copies it to TINVP_, the base of the next step.
 */
#include "analyses/discriminant/two_group.h"

#include <algorithm>
#include <cmath>

#include "analyses/discriminant/matrix.h"
#include "listing/listing_util.h"

namespace discriminant {

namespace {
using listing::at;
}  // namespace

TwoGroupMoments::TwoGroupMoments(int nj)
    : NJ(nj),
      XMOY(3 * at(nj), 0.0),
      SD(2 * at(nj), 0.0),
      COVT(at(nj) * at(nj), 0.0),
      origin_(at(nj), 0.0),
      d_(at(nj), 0.0),
      sum_(at(nj), 0.0),
      sq_(at(nj), 0.0),
      total_(at(nj), 0.0) {}

void TwoGroupMoments::add(int, std::span<const double> x) {
  if (!started_) {
    std::copy(x.begin(), x.begin() + NJ, origin_.begin());
    started_ = true;
  }
  for (int j = 0; j < NJ; ++j) {
    const double d = x[at(j)] - origin_[at(j)];
    d_[at(j)] = d;
    sum_[at(j)] += d;
    sq_[at(j)] += d * d;
  }
  // Upper triangle of the cross products.
  for (int l = 0; l < NJ; ++l) {
    const double dl = d_[at(l)];
    if (dl == 0.0) continue;
    double* col = COVT.data() + at(l) * at(NJ);
    for (int j = 0; j <= l; ++j) col[j] += d_[at(j)] * dl;
  }
  rows_ += 1.0;
}

// Only sum_ and sq_ restart between groups; COVT, rows_ and total_ run over both. Values 5, 7, 9
// with origin 5 give sum 6 and squares 20, so m is 2, the mean 7 and the variance 20/3 - 4 = 2.67.
// n is a divisor and must not be 0.
void TwoGroupMoments::end_group(int g, int n) {
  for (int j = 0; j < NJ; ++j) {
    const double m = sum_[at(j)] / n;
    XMOY[at(g) + 3 * at(j)] = origin_[at(j)] + m;
    const double v = sq_[at(j)] / n - m * m;
    SD[at(g) + 2 * at(j)] = v > 0.0 ? std::sqrt(v) : v;
    total_[at(j)] += sum_[at(j)];
  }
  std::fill(sum_.begin(), sum_.end(), 0.0);
  std::fill(sq_.begin(), sq_.end(), 0.0);
}

// Turns the cross products in COVT into covariances in place, so it must run once only, after both
// groups have ended.
void TwoGroupMoments::finish() {
  for (int j = 0; j < NJ; ++j) {
    const double m = total_[at(j)] / rows_;
    XMOY[2 + 3 * at(j)] = origin_[at(j)] + m;
    d_[at(j)] = m;
  }
  for (int l = 0; l < NJ; ++l) {
    for (int j = 0; j <= l; ++j) {
      const double c = COVT[at(j) + at(l) * at(NJ)] / rows_ - d_[at(j)] * d_[at(l)];
      COVT[at(j) + at(l) * at(NJ)] = c;
      COVT[at(l) + at(j) * at(NJ)] = c;
    }
  }
}

TwoGroupSteps::TwoGroupSteps(const TwoGroupMoments& m, int npas, int n1, int n2)
    : IORD(at(m.NJ)),
      COEF(at(npas), 0.0),
      DIFM(at(npas), 0.0),
      m_(m),
      NPAS_(npas),
      n1_(n1),
      n2_(n2),
      WORK_(at(npas), 0.0),
      DT_(at(npas), 0.0),
      BV_(at(npas), 0.0),
      TINV_(at(npas) * at(npas), 0.0),
      TINVP_(at(npas) * at(npas), 0.0) {
  for (int j = 0; j < m.NJ; ++j) IORD[at(j)] = j;
}

// Borders the inverse held in TINVP_, so step K - 1 must have been kept before step K is tried.
// Each trial overwrites TINV_.
bool TwoGroupSteps::trial_inverse(int K, int v) {
  const double D = m_.covt(v, v);
  if (K == 1) {
    if (!usable_pivot(D, D)) return false;
    tinv(0, 0) = 1.0 / D;
    return true;
  }
  const int n = K - 1;
  for (int p = 0; p < n; ++p) BV_[at(p)] = m_.covt(entered(p), v);
  return usable_pivot(INVBOR(n, NPAS_, D, BV_.data(), TINV_.data(), TINVP_.data(), WORK_.data()),
                      D);
}

bool TwoGroupSteps::choose(int K, int& IBEST) {
  const int NCAND = m_.NJ - K + 1;
  double BEST = 0.0;
  bool found = false;
  for (int L = 0; L < NCAND; ++L) {
    const int v = IORD[at(L)];
    if (!trial_inverse(K, v)) continue;
    DIFM[at(K - 1)] = m_.xmoy(0, v) - m_.xmoy(1, v);
    double crit = 0.0;
    for (int p = 0; p < K; ++p) {
      double t = 0.0;
      for (int q = 0; q < K; ++q) t += DIFM[at(q)] * tinv(q, p);
      DT_[at(p)] = t;
      crit += t * DIFM[at(p)];
    }
    if (std::isfinite(crit) && crit >= BEST) {
      BEST = crit;
      IBEST = v;
      found = true;
    }
  }
  return found;
}

bool TwoGroupSteps::enter(int K, int& IBEST) {
  int best = IORD[0];
  if (K != m_.NJ && !choose(K, best)) return false;
  // TINV_ still holds the last candidate examined, not the best one, so the inverse is made again.
  if (!trial_inverse(K, best)) return false;
  const int last = m_.NJ - K;
  const auto L = std::find(IORD.begin(), IORD.begin() + last + 1, best) - IORD.begin();
  // Closes the gap and puts the chosen variable just before those already entered: with 4
  // variables, choosing 1 turns 0 1 2 3 into 0 2 3 1, and then choosing 0 gives 2 3 0 1.
  for (auto i = L; i < last; ++i) IORD[at(static_cast<int>(i))] = IORD[at(static_cast<int>(i)) + 1];
  IORD[at(last)] = best;
  DIFM[at(K - 1)] = m_.xmoy(0, best) - m_.xmoy(1, best);
  IBEST = best;
  return true;
}

double TwoGroupSteps::xmil(int v) const {
  return (n1_ * m_.xmoy(0, v) + n2_ * m_.xmoy(1, v)) / (n1_ + n2_);
}

double TwoGroupSteps::function(int K) {
  double cst = 0.0;
  for (int p = 0; p < K; ++p) {
    const int v = entered(p);
    DIFM[at(p)] = m_.xmoy(0, v) - m_.xmoy(1, v);
  }
  for (int p = 0; p < K; ++p) {
    double c = 0.0;
    for (int q = 0; q < K; ++q) c += DIFM[at(q)] * tinv(q, p);
    COEF[at(p)] = c;
    // Makes the function zero at the mean of the two group means weighted by group size.
    cst -= c * xmil(entered(p));
  }
  return cst;
}

void TwoGroupSteps::keep(int K) {
  for (int j = 0; j < K; ++j)
    for (int i = 0; i < K; ++i) tinvp(i, j) = tinv(i, j);
}

// Works for the step before the current one too: DIFM is in entry order, so its first KS values do
// not change when a later variable enters.
double TwoGroupSteps::kept_function(int KS, std::vector<double>& coef) {
  coef.assign(at(KS), 0.0);
  double cst = 0.0;
  for (int p = 0; p < KS; ++p) {
    double c = 0.0;
    for (int q = 0; q < KS; ++q) c += DIFM[at(q)] * tinvp(q, p);
    coef[at(p)] = c;
    cst -= c * xmil(entered(p));
  }
  return cst;
}

double TwoGroupSteps::value(std::span<const double> coef, int K, double cst,
                            std::span<const double> x) const {
  double v = 0.0;
  for (int p = 0; p < K; ++p) v += coef[at(p)] * x[at(entered(p))];
  return v + cst;
}

}  // namespace discriminant
