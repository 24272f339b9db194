#pragma once
// The correspondence analysis of a base sample's table of counts (individuals x
// modalities; with complete disjunctive rows, the multiple correspondence analysis of the
// qualitative variables) on which the qualitative two-group discriminant works: the sums
// of the base rows, the normalised table and its factors, the coordinates of the
// modalities, the projection of any row, and a function of the factors rewritten as one
// coefficient per modality. Modalities and factors are numbered from 0.
#include <span>
#include <vector>

struct RunState;

namespace discriminant {

class ModalityTable {
 public:
  explicit ModalityTable(int nj);

  // One base row of group k (0 or 1): the totals and the products of its values over its
  // total (B, lower triangle).
  void add(int k, std::span<const double> x);
  // B(j, j') / sqrt(c(j) c(j')); a modality of total 0 keeps a row and column of 0.
  void normalise();
  // Diagonalises B (NF + 1 vectors, the trivial factor out of the trace) printing at level
  // imp; the solver's status (0 when done).
  int diagonalise(RunState& rs, int nf, int imp);
  // After diagonalise: MU and the principal coordinates G of the modalities.
  void coordinates();
  // The NF coordinates of a row by the transition formula and its chi-square distance d2 to
  // the profile of the base table; contribution (NJ, or empty) receives its terms by
  // modality. Returns the row's total.
  double project(std::span<const double> x, std::span<double> F, double& d2,
                 std::span<double> contribution = {}) const;
  // The coefficient of each modality of the function sum over i of coef(i) F(entered(i)):
  // for a row of total s > 0, sum over j of a(j) x(j) / s equals it.
  void by_modality(std::span<const double> coef, std::span<const int> entered,
                   std::span<double> a) const;

  double g(int j, int a) const {
    return G[static_cast<size_t>(j) + static_cast<size_t>(NJ) * static_cast<size_t>(a)];
  }
  double d(int k, int j) const { return D[static_cast<size_t>(k) + 2 * static_cast<size_t>(j)]; }

  int NJ, NF = 0;
  double T = 0.0;             // grand total
  double GT[2] = {0.0, 0.0};  // group totals
  double PHI2 = 0.0;          // total inertia (non-trivial eigenvalues)
  std::vector<double> C;      // column totals
  std::vector<double> D;      // group column totals, (k, j) at k + 2 j
  std::vector<double> B;      // NJ x NJ, column by column; then the eigenvectors
  std::vector<double> VAL;    // eigenvalues, the trivial one first
  std::vector<double> MU;     // square roots of the NF non-trivial eigenvalues kept
  std::vector<double> G;      // modality coordinates, (j, a) at j + NJ a

 private:
  std::vector<int> nz_;  // non-zero places of the row being added
};

}  // namespace discriminant
