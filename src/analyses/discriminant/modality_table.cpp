/*
 * Accumulates a two-group table of counts, turns it into factors and expresses rows and functions
 * in terms of them. The calls must come in order: add for the base rows, normalise, diagonalise,
 * coordinates, and then project and by_modality, which read G and MU. B is reused along the way,
 * first for products, then for the normalised table and the eigenvectors.
 */
#include "analyses/discriminant/modality_table.h"

#include "analyses/discriminant/correspondence.h"
#include "listing/diagon.h"
#include "listing/listing_util.h"

using namespace listing;

namespace discriminant {

namespace {
using listing::at;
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

void ModalityTable::normalise() { normalise_by_margins(B, NJ, C); }

int ModalityTable::diagonalise(RunState& rs, int nf, int imp) {
  // NF is fixed here, and coordinates and project size their work by it.
  NF = nf;
  VAL.assign(at(NJ), 0.0);
  std::vector<double> d(at(NJ)), e(at(NJ));
  std::vector<int> iw(at(NJ));
  int ierr = 0;
  DIAGON(rs, B, VAL, d, e, iw,
         {.N = NJ, .LDA = NJ, .NPRT = NJ, .NVEC = nf + 1, .IMP = imp, .ITRIV = 1}, ierr, PHI2);
  return ierr;
}

void ModalityTable::coordinates() {
  MU.assign(at(NF), 0.0);
  G.assign(at(NJ) * at(NF), 0.0);
  principal_coordinates(B, VAL, NJ, NF, C, T, MU, G);
}

double ModalityTable::project(std::span<const double> x, std::span<double> F, double& d2,
                              std::span<double> contribution) const {
  double sum = 0.0;
  for (int j = 0; j < NJ; ++j) sum += x[at(j)];
  transition(G, NJ, MU, x, sum, F.first(at(NF)));
  d2 = chi_square(x, sum, C, T, contribution);
  return sum;
}

void ModalityTable::by_modality(std::span<const double> coef, std::span<const int> entered,
                                std::span<double> a) const {
  for (int j = 0; j < NJ; ++j) {
    double v = 0.0;
    for (size_t i = 0; i < entered.size(); ++i) {
      const int e = entered[i];
      // Dividing by MU applies the transition formula once per modality: coef 2, g 0.3 and MU 0.5
      // give 1.2. A factor of scale 0 is left out instead of dividing by it.
      if (MU[at(e)] > 0.0) v += coef[i] * g(j, e) / MU[at(e)];
    }
    a[at(j)] = v;
  }
}

}  // namespace discriminant
