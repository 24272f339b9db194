#include "analyses/discriminant/qualitative_ca.h"

#include <algorithm>
#include <cmath>

namespace discriminant {

namespace {
size_t at(long long k) { return static_cast<size_t>(k); }
}  // namespace

QualitativeCA::QualitativeCA(int nj, int ng)
    : NJ(nj),
      NG(ng),
      CJ(at(nj), 0.0),
      GK(at(ng), 0.0),
      GKJ(at(ng) * at(nj), 0.0),
      SJJ(at(nj) * at(nj), 0.0),
      VP(at(nj), 0.0) {}

void QualitativeCA::add(int g, std::span<const double> x, double s) {
  thread_local std::vector<int> nz;
  nz.clear();
  for (int j = 0; j < NJ; ++j) {
    const double v = x[at(j)];
    if (v == 0.0) continue;
    GK[at(g)] += v;
    CJ[at(j)] += v;
    GKJ[at(g + NG * j)] += v;
    nz.push_back(j);
  }
  PTOT += s;
  if (s == 0.0) return;
  for (size_t a = 0; a < nz.size(); ++a) {
    const int k = nz[a];
    const double xk = x[at(k)] / s;
    double* col = SJJ.data() + at(k) * at(NJ);
    for (size_t b = a; b < nz.size(); ++b) col[at(nz[b])] += x[at(nz[b])] * xk;
  }
}

void QualitativeCA::normalise() {
  for (int k = 0; k < NJ; ++k)
    for (int j = k; j < NJ; ++j)
      if (CJ[at(j)] != 0.0 && CJ[at(k)] != 0.0)
        SJJ[at(j) + at(k) * at(NJ)] /= std::sqrt(CJ[at(j)] * CJ[at(k)]);
}

void QualitativeCA::centre(int g, std::span<double> x) const {
  for (int j = 0; j < NJ; ++j) x[at(j)] = GKJ[at(g + NG * j)];
}

void QualitativeCA::columns(int NF) {
  const size_t nj = at(NJ);
  for (int f = 0; f < NF; ++f) {
    // An eigenvalue that rounding leaves a hair below zero is zero.
    VP[at(f)] = std::sqrt(std::max(0.0, VP[at(f) + 1]));
    for (size_t j = 0; j < nj; ++j) {
      const double v = SJJ[j + (at(f) + 1) * nj];
      SJJ[j + at(f) * nj] = CJ[j] > 0.0 ? v * VP[at(f)] * std::sqrt(PTOT / CJ[j]) : 0.0;
    }
  }
}

double QualitativeCA::row(std::span<const double> x, double s, std::span<double> FL,
                          std::span<double> ctrj) const {
  const size_t nj = at(NJ);
  for (size_t f = 0; f < FL.size(); ++f) {
    const double d = s * VP[f];
    double sum = 0.0;
    if (d > 0.0) {
      const double* col = SJJ.data() + f * nj;
      for (size_t j = 0; j < nj; ++j)
        if (x[j] != 0.0) sum += col[j] * x[j];
    }
    FL[f] = d > 0.0 ? sum / d : 0.0;
  }
  double chi2 = 0.0;
  for (size_t j = 0; j < nj; ++j) {
    const double e = PTOT != 0.0 ? s * CJ[j] / PTOT : 0.0;
    if (e > 0.0) {
      const double t = (x[j] - e) * (x[j] - e) / e;
      chi2 += t;
      if (!ctrj.empty()) ctrj[j] += t;
    }
  }
  return chi2;
}

}  // namespace discriminant
