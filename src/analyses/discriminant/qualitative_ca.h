#pragma once
// The correspondence analysis that turns VADOR3's qualitative base sample (individuals by
// modalities) into factors: the tables accumulated while the base rows are read, the
// normalised matrix handed to the eigen-solver, the coordinates of the columns, and the
// coordinates and chi-square value of any row (base, test, anonymous or group centre) by
// the transition formula.
#include <span>
#include <vector>

namespace discriminant {

struct QualitativeCA {
  QualitativeCA(int nj, int ng);

  int NJ, NG;
  double PTOT = 0.0;        // grand total of the base rows
  std::vector<double> CJ;   // column totals of the base rows
  std::vector<double> GK;   // group totals
  std::vector<double> GKJ;  // group-by-column sums, GKJ(g, j) at g + NG j
  // NJ x NJ (column by column): the cross products x_j x_k / s (lower triangle), then the
  // normalised matrix, then the eigenvectors from the solver, then the column coordinates.
  std::vector<double> SJJ;
  // The eigenvalues from the solver; after columns(), the square roots of the first NF
  // after the trivial one.
  std::vector<double> VP;

  // One base row of group g (from 0) with its total s. Only its non-zero values cost work.
  void add(int g, std::span<const double> x, double s);
  // Divides SJJ(j, k) by the square root of CJ(j) CJ(k); 0 where either is not positive.
  void normalise();
  // The centre of group g as a row of NJ values.
  void centre(int g, std::span<double> x) const;
  // From the eigenvectors 2 to NF + 1 in SJJ: the column coordinates in its first NF
  // columns, VP(f) the scale of factor f (factor_scale).
  void columns(int NF);
  // The coordinates FL (NF) of a row of total s, and its chi-square value, which is added,
  // term by term, to ctrj when that is not empty.
  double row(std::span<const double> x, double s, std::span<double> FL,
             std::span<double> ctrj = {}) const;
  // The coordinates of column j.
  double column(int j, int f) const { return SJJ[static_cast<size_t>(j + NJ * f)]; }
};

}  // namespace discriminant
