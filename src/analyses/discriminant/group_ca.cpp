#include "analyses/discriminant/group_ca.h"

#include <algorithm>
#include <cmath>

namespace discriminant {

namespace {
size_t at(long long k) { return static_cast<size_t>(k); }
}  // namespace

GroupCA::GroupCA(int ng, int nj)
    : NG(ng), NJ(nj), M(at(ng) * at(nj), 0.0), GT(at(ng), 0.0), CT(at(nj), 0.0) {}

void GroupCA::add(int g, std::span<const double> x) {
  for (int j = 0; j < NJ; ++j) {
    const double v = x[at(j)];
    M[at(g) + at(NG) * at(j)] += v;
    GT[at(g)] += v;
    CT[at(j)] += v;
  }
}

std::vector<double> GroupCA::profile_matrix() const {
  std::vector<double> B(at(NG) * at(NG), 0.0);
  for (int g2 = 0; g2 < NG; ++g2) {
    for (int g1 = 0; g1 < NG; ++g1) {
      // Totals below zero (negative data) would give the root of a negative product.
      if (GT[at(g1)] <= 0.0 || GT[at(g2)] <= 0.0) continue;
      double sum = 0.0;
      for (int j = 0; j < NJ; ++j)
        if (CT[at(j)] > 0.0)
          sum += M[at(g1) + at(NG) * at(j)] * M[at(g2) + at(NG) * at(j)] / CT[at(j)];
      B[at(g1) + at(NG) * at(g2)] = sum / std::sqrt(GT[at(g1)] * GT[at(g2)]);
    }
  }
  return B;
}

void GroupCA::coordinates(std::span<const double> B, std::span<const double> VAL) {
  const int NF = NG - 1;
  TOTAL = 0.0;
  for (double t : GT) TOTAL += t;
  s.assign(at(NF), 0.0);
  GF.assign(at(NG) * at(NF), 0.0);
  MF.assign(at(NJ) * at(NF), 0.0);
  for (int f = 0; f < NF; ++f) {
    s[at(f)] = std::sqrt(std::max(0.0, VAL[at(f) + 1]));
    for (int g = 0; g < NG; ++g)
      if (GT[at(g)] > 0.0)
        GF[at(g) + at(NG) * at(f)] = B[at(g) + at(NG) * (at(f) + 1)] * s[at(f)] *
                                     std::sqrt(TOTAL / GT[at(g)]);
  }
  group_chi2.assign(at(NG), 0.0);
  variable_chi2.assign(at(NJ), 0.0);
  for (int j = 0; j < NJ; ++j) {
    for (int g = 0; g < NG; ++g) {
      const double e = TOTAL > 0.0 ? GT[at(g)] * CT[at(j)] / TOTAL : 0.0;
      if (e <= 0.0) continue;
      const double d = M[at(g) + at(NG) * at(j)] - e;
      group_chi2[at(g)] += d * d / e;
      variable_chi2[at(j)] += d * d / e;
    }
    for (int f = 0; f < NF; ++f) {
      const double w = CT[at(j)] * s[at(f)];
      if (w <= 0.0) continue;
      double sum = 0.0;
      for (int g = 0; g < NG; ++g) sum += GF[at(g) + at(NG) * at(f)] * M[at(g) + at(NG) * at(j)];
      MF[at(j) + at(NJ) * at(f)] = sum / w;
    }
  }
}

double GroupCA::row(std::span<const double> x, double t, std::span<double> F) const {
  for (size_t f = 0; f < F.size(); ++f) {
    const double w = t * s[f];
    double sum = 0.0;
    if (w > 0.0)
      for (int j = 0; j < NJ; ++j) sum += MF[at(j) + at(NJ) * f] * x[at(j)];
    F[f] = w > 0.0 ? sum / w : 0.0;
  }
  double chi2 = 0.0;
  for (int j = 0; j < NJ; ++j) {
    const double e = TOTAL > 0.0 ? t * CT[at(j)] / TOTAL : 0.0;
    if (e > 0.0) chi2 += (x[at(j)] - e) * (x[at(j)] - e) / e;
  }
  return chi2;
}

int nearest_group(std::span<const double> GF, int ng, int nf, std::span<const double> c,
                  std::span<double> D, bool ties_unassigned) {
  for (int h = 0; h < ng; ++h) {
    double d = 0.0;
    for (int f = 0; f < nf; ++f) {
      const double u = GF[at(h) + at(ng) * at(f)] - c[at(f)];
      d += u * u;
    }
    D[at(h)] = d;
  }
  int best = 0;
  for (int h = 1; h < ng; ++h)
    if (D[at(h)] < D[at(best)]) best = h;
  if (ties_unassigned) {
    int ties = 0;
    for (int h = 0; h < ng; ++h)
      if (D[at(h)] == D[at(best)]) ++ties;
    if (ties != 1) return ng + 1;
  }
  return best + 1;
}

}  // namespace discriminant
