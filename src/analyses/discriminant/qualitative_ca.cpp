/*
 * Builds the correspondence analysis tables from base rows and then places rows and columns on the
 * factors. The caller runs add, normalise, its eigen-solver on SJJ and VP, then columns; row and
 * column make sense after that, because SJJ and VP change meaning at each stage.
 */
#include "analyses/discriminant/qualitative_ca.h"

#include "analyses/discriminant/correspondence.h"
#include "listing/listing_util.h"
#include "runtime/threads.h"

namespace discriminant {

namespace {
using listing::at;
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
  thread_local rt::ThreadKept<std::vector<int>> nz_kept;
  std::vector<int>& nz = nz_kept.get();
  // The buffer outlives the call, so the places of the previous row must be cleared.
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

void QualitativeCA::normalise() { normalise_by_margins(SJJ, NJ, CJ); }

void QualitativeCA::centre(int g, std::span<double> x) const {
  // These are sums, not means; their total over j is GK(g), the total of the centre taken as a
  // row.
  for (int j = 0; j < NJ; ++j) x[at(j)] = GKJ[at(g + NG * j)];
}

void QualitativeCA::columns(int NF) {
  // In place: factor f reads eigenvalue f + 1 and eigenvector f + 1 only.
  principal_coordinates(SJJ, VP, NJ, NF, CJ, PTOT, VP, SJJ);
}

double QualitativeCA::row(std::span<const double> x, double s, std::span<double> FL,
                          std::span<double> ctrj) const {
  transition(SJJ, NJ, VP, x, s, FL);
  return chi_square(x, s, CJ, PTOT, ctrj);
}

}  // namespace discriminant
