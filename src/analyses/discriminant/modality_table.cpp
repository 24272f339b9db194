#include "analyses/discriminant/modality_table.h"

#include <algorithm>
#include <cmath>

#include "library/diagon.h"

namespace discriminant {

namespace {
size_t at(int k) { return static_cast<size_t>(k); }
// Share of the trivial eigenvalue (1) under which an eigenvalue is 0.
constexpr double ZERO_EIGENVALUE = 1.0e-12;
}  // namespace

ModalityTable::ModalityTable(int nj)
    : NJ(nj), C(at(nj), 0.0), D(2 * at(nj), 0.0), B(at(nj) * at(nj), 0.0) {}

void ModalityTable::add(int k, std::span<const double> x) {
  double sum = 0.0;
  nz_.clear();
  for (int j = 0; j < NJ; ++j) {
    const double v = x[at(j)];
    if (v == 0.0) continue;
    nz_.push_back(j);
    sum += v;
    C[at(j)] += v;
    D[at(k) + 2 * at(j)] += v;
  }
  GT[k] += sum;
  T += sum;
  if (sum == 0.0) return;
  // Disjunctive rows are sparse: only the products of their non-zero values.
  for (size_t p = 0; p < nz_.size(); ++p) {
    const int j = nz_[p];
    const double xj = x[at(j)] / sum;
    double* col = B.data() + at(j) * at(NJ);
    for (size_t q = p; q < nz_.size(); ++q) col[at(nz_[q])] += xj * x[at(nz_[q])];
  }
}

void ModalityTable::normalise() {
  for (int j = 0; j < NJ; ++j)
    for (int l = j; l < NJ; ++l) {
      double& b = B[at(l) + at(j) * at(NJ)];
      b = C[at(j)] > 0.0 && C[at(l)] > 0.0 ? b / std::sqrt(C[at(j)] * C[at(l)]) : 0.0;
    }
}

int ModalityTable::diagonalise(RunState& rs, int nf, int imp) {
  NF = nf;
  VAL.assign(at(NJ), 0.0);
  std::vector<double> d(at(NJ)), e(at(NJ));
  std::vector<int> iw(at(NJ));
  int ierr = 0;
  DIAGON(rs, B, VAL, d, e, iw, NJ, NJ, NJ, ierr, nf + 1, imp, PHI2, 1);
  return ierr;
}

void ModalityTable::coordinates() {
  MU.assign(at(NF), 0.0);
  // An eigenvalue that is 0 but for rounding (the table's rank is below NF + 1) has an
  // eigenvector of noise: its factor is 0, not that noise scaled up by 1 / mu.
  for (int a = 0; a < NF; ++a) {
    const double v = VAL[at(a + 1)];
    MU[at(a)] = v > ZERO_EIGENVALUE * std::abs(VAL[0]) ? std::sqrt(v) : 0.0;
  }
  G.assign(at(NJ) * at(NF), 0.0);
  for (int a = 0; a < NF; ++a)
    for (int j = 0; j < NJ; ++j)
      if (C[at(j)] > 0.0 && T > 0.0)
        G[at(j) + at(NJ) * at(a)] =
            B[at(j) + at(NJ) * at(a + 1)] * MU[at(a)] * std::sqrt(T / C[at(j)]);
}

double ModalityTable::project(std::span<const double> x, std::span<double> F, double& d2,
                              std::span<double> contribution) const {
  double sum = 0.0;
  for (int j = 0; j < NJ; ++j) sum += x[at(j)];
  for (int a = 0; a < NF; ++a) {
    const double den = sum * MU[at(a)];
    double t = 0.0;
    if (den > 0.0)
      for (int j = 0; j < NJ; ++j)
        if (x[at(j)] != 0.0) t += g(j, a) * x[at(j)];
    F[at(a)] = den > 0.0 ? t / den : 0.0;
  }
  d2 = 0.0;
  if (T > 0.0)
    for (int j = 0; j < NJ; ++j) {
      const double e = sum * C[at(j)] / T;
      if (e <= 0.0) continue;
      const double term = (x[at(j)] - e) * (x[at(j)] - e) / e;
      d2 += term;
      if (!contribution.empty()) contribution[at(j)] += term;
    }
  return sum;
}

void ModalityTable::by_modality(std::span<const double> coef, std::span<const int> entered,
                                std::span<double> a) const {
  for (int j = 0; j < NJ; ++j) {
    double v = 0.0;
    for (size_t i = 0; i < entered.size(); ++i) {
      const int e = entered[i];
      if (MU[at(e)] > 0.0) v += coef[i] * g(j, e) / MU[at(e)];
    }
    a[at(j)] = v;
  }
}

}  // namespace discriminant
