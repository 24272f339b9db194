/*
 * Accumulates a groups by variables table one base row at a time, then turns it into factor
 * coordinates and chi-square terms. Calls must follow an order: every add, then profile_matrix,
 * whose result the caller passes through an eigen-solver, then coordinates, and only then row,
 * which reads the MF, s and TOTAL set there. nearest_group keeps no state and works on whatever
 * group points it is given.
 */
#include "analyses/discriminant/group_ca.h"

#include "analyses/discriminant/correspondence.h"
#include "listing/listing_util.h"
#include "numeric/products.h"

namespace discriminant {

namespace {
using listing::at;
}  // namespace

GroupCA::GroupCA(int ng, int nj)
    : NG(ng), NJ(nj), M(at(ng) * at(nj), 0.0), GT(at(ng), 0.0), CT(at(nj), 0.0) {}

void GroupCA::add(int g, std::span<const double> x) {
  for (int j = 0; j < NJ; ++j) {
    const double v = x[at(j)];
    // Groups vary fastest: with NG = 3, group 1 of variable 2 goes to 1 + 3 * 2 = 7. coordinates
    // relies on this to view a variable's column as one contiguous span.
    M[at(g) + at(NG) * at(j)] += v;
    GT[at(g)] += v;
    CT[at(j)] += v;
  }
}

std::vector<double> GroupCA::profile_matrix() const {
  std::vector<double> B(at(NG) * at(NG), 0.0);
  for (int g2 = 0; g2 < NG; ++g2)
    for (int g1 = 0; g1 < NG; ++g1) {
      double sum = 0.0;
      // A variable whose total is not positive is skipped, since CT(j) is the divisor.
      for (int j = 0; j < NJ; ++j)
        if (CT[at(j)] > 0.0)
          sum +=
              numeric::mul_div(M[at(g1) + at(NG) * at(j)], M[at(g2) + at(NG) * at(j)], CT[at(j)]);
      B[at(g1) + at(NG) * at(g2)] = sum;
    }
  normalise_by_margins(B, NG, GT);
  return B;
}

void GroupCA::coordinates(std::span<double> B, std::span<const double> VAL) {
  // One factor fewer than groups, as the trivial eigenvector is not kept.
  const int NF = NG - 1;
  TOTAL = 0.0;
  for (double t : GT) TOTAL += t;
  s.assign(at(NF), 0.0);
  GF.assign(at(NG) * at(NF), 0.0);
  MF.assign(at(NJ) * at(NF), 0.0);
  principal_coordinates(B, VAL, NG, NF, GT, TOTAL, s, GF);
  group_chi2.assign(at(NG), 0.0);
  variable_chi2.assign(at(NJ), 0.0);
  std::vector<double> F(at(NF));
  for (int j = 0; j < NJ; ++j) {
    // Column j of M is the variable's profile over the groups.
    const std::span<const double> column(M.data() + at(NG) * at(j), at(NG));
    variable_chi2[at(j)] = chi_square(column, CT[at(j)], GT, TOTAL, group_chi2);
    transition(GF, NG, s, column, CT[at(j)], F);
    for (int f = 0; f < NF; ++f) MF[at(j) + at(NJ) * at(f)] = F[at(f)];
  }
}

double GroupCA::row(std::span<const double> x, double t, std::span<double> F) const {
  transition(MF, NJ, s, x, t, F);
  return chi_square(x, t, CT, TOTAL);
}

int nearest_group(std::span<const double> GF, int ng, int nf, std::span<const double> c,
                  std::span<double> D, bool ties_unassigned, std::span<const int> base_sizes) {
  auto candidate = [&](int h) { return base_sizes.empty() || base_sizes[at(h)] > 0; };
  for (int h = 0; h < ng; ++h) {
    double d = 0.0;
    for (int f = 0; f < nf; ++f) {
      const double u = GF[at(h) + at(ng) * at(f)] - c[at(f)];
      d += u * u;
    }
    D[at(h)] = d;
  }
  // Start from the first group allowed to win, so that an empty group's distance is never the one
  // to beat.
  int best = 0;
  while (best + 1 < ng && !candidate(best)) ++best;
  for (int h = best + 1; h < ng; ++h)
    if (candidate(h) && D[at(h)] < D[at(best)]) best = h;
  if (ties_unassigned) {
    // With D = 4, 1, 1 and all groups allowed, best is 1 and ties is 2, so the result is 4;
    // without ties_unassigned it is 2.
    int ties = 0;
    for (int h = 0; h < ng; ++h)
      if (candidate(h) && D[at(h)] == D[at(best)]) ++ties;
    if (ties != 1) return ng + 1;
  }
  return best + 1;
}

}  // namespace discriminant
