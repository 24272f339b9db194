#pragma once
// The mathematics of the two-group stepwise discriminant analysis, apart from its cards,
// scratch passes and listings: the group means, standard deviations and total covariances
// of the base sample, and the steps that enter one variable at a time by the largest
// DIFM'·T⁻¹·DIFM, keeping the inverse of the entered block up to date by bordering.
// Variables are numbered from 0; matrices are held column by column.
#include <span>
#include <vector>

namespace discriminant {

// The statistics of the base sample (MOYET2's sums). The sums are taken on the values less
// those of the first row: the moments are the same, a constant variable gets exactly 0 and
// large values lose no precision in the differences.
class TwoGroupMoments {
 public:
  explicit TwoGroupMoments(int nj);
  // One row of group g (0 or 1); group 0's rows come first.
  void add(int g, std::span<const double> x);
  // Ends group g of n rows: its means and standard deviations (a variance that is not
  // positive is left as it is, 0 or a small negative number, in place of its root).
  void end_group(int g, int n);
  // Global means and total covariances, divisor the base size.
  void finish();

  int NJ;
  std::vector<double> XMOY;  // (g, j) at g + 3 j: group 1, group 2, global mean
  std::vector<double> SD;    // (g, j) at g + 2 j
  std::vector<double> COVT;  // NJ x NJ, total covariances
  double xmoy(int g, int j) const { return XMOY[static_cast<size_t>(g + 3 * j)]; }
  double sd(int g, int j) const { return SD[static_cast<size_t>(g + 2 * j)]; }
  double covt(int j, int l) const {
    return COVT[static_cast<size_t>(j) + static_cast<size_t>(l) * static_cast<size_t>(NJ)];
  }

 private:
  bool started_ = false;
  double rows_ = 0.0;
  std::vector<double> origin_, d_, sum_, sq_, total_;
};

// The stepwise engine's tables and the function of a step.
class TwoGroupSteps {
 public:
  // n1, n2: the base group sizes, which weight the group means in the constant.
  TwoGroupSteps(const TwoGroupMoments& m, int npas, int n1, int n2);

  // CHOIX2 and the entry of step K (from 1): the candidate with the largest criterion
  // (the last examined among equals; at K = NJ the one left, unexamined), its inverse into
  // TINV, its move to the entered part of IORD and its mean difference into DIFM. false
  // when no candidate leaves a usable inverse: nothing is changed then.
  bool enter(int K, int& IBEST);
  // The function of step K from TINV: COEF and the returned constant (FONDI2).
  double function(int K);
  // Keeps the inverse of step K: TINVP := TINV.
  void keep(int K);
  // The function of step KS from the kept inverse TINVP into coef; returns the constant
  // (AFFEC2).
  double kept_function(int KS, std::vector<double>& coef);
  // The value of the function for a row: coef over the entered variables, plus cst.
  double value(std::span<const double> coef, int K, double cst, std::span<const double> x) const;
  // The p-th entered variable (p from 0).
  int entered(int p) const { return IORD[static_cast<size_t>(m_.NJ - 1 - p)]; }

  std::vector<int> IORD;     // candidates first, entered variables from the end
  std::vector<double> COEF;  // coefficients of the current step, in entry order
  std::vector<double> DIFM;  // group 1 less group 2 means of the entered variables

 private:
  bool choose(int K, int& IBEST);
  // Bordered inverse for the entered variables and v into TINV; false when not usable.
  bool trial_inverse(int K, int v);
  double& tinv(int i, int j) { return TINV_[idx(i, j)]; }
  double& tinvp(int i, int j) { return TINVP_[idx(i, j)]; }
  size_t idx(int i, int j) const {
    return static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(NPAS_);
  }
  double xmil(int v) const;

  const TwoGroupMoments& m_;
  int NPAS_;
  double n1_, n2_;
  std::vector<double> WORK_, DT_, BV_, TINV_, TINVP_;
};

}  // namespace discriminant
