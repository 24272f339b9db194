#pragma once
// The correspondence analysis of the groups x variables table of a base sample, on which
// the several-group barycentric discrimination rests: the table and its margins built as
// the base rows are read, the symmetric matrix of the group profiles handed to the
// eigen-solver, the principal coordinates of the groups, the variables by the transition
// formula, every individual as a supplementary row, their chi-square terms, and the
// assignment to the nearest group point.
#include <span>
#include <vector>

namespace discriminant {

struct GroupCA {
  GroupCA(int ng, int nj);

  int NG, NJ;
  std::vector<double> M;   // sums of the variables by group, (g, j) at g + NG j
  std::vector<double> GT;  // group totals
  std::vector<double> CT;  // variable totals
  double TOTAL = 0.0;      // grand total, once coordinates() has run

  // One base row of group g (from 0).
  void add(int g, std::span<const double> x);
  // The NG x NG matrix of the group profiles, column by column: entry (g1, g2) is the sum,
  // over the variables of positive total, of M(g1, j) M(g2, j) / CT(j), divided by the
  // square root of GT(g1) GT(g2); 0 for a group of null (or negative) total.
  std::vector<double> profile_matrix() const;

  // After the eigen-solver, B holding the eigenvectors as columns in the order of the
  // eigenvalues VAL (the trivial one first): s(f) the scale of factor f (factor_scale), the
  // group coordinates GF
  // (g, f) at g + NG f, the variable coordinates MF (j, f) at j + NJ f, and the chi-square
  // terms of each group and each variable.
  void coordinates(std::span<double> B, std::span<const double> VAL);
  std::vector<double> s, GF, MF, group_chi2, variable_chi2;

  // The NG - 1 coordinates F of a row x of total t (0 on every factor when t is 0), and its
  // chi-square term against the base sample's variable totals.
  double row(std::span<const double> x, double t, std::span<double> F) const;
};

// The group (from 1) whose point GF (g, f at g + ng f, nf factors) is nearest to c, the
// squared distances into D (ng): the first of the smallest. With ties_unassigned, a
// distance equal to the smallest for more than one group gives ng + 1 (no group). When
// base_sizes is given, a group of no base individual has no point of its own (it sits at the
// origin) and takes no one; its distance is still given.
int nearest_group(std::span<const double> GF, int ng, int nf, std::span<const double> c,
                  std::span<double> D, bool ties_unassigned, std::span<const int> base_sizes = {});

}  // namespace discriminant
