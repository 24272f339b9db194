#pragma once
// The stepwise discriminant engine between several groups that VADOR3 (on the factors of
// its correspondence analysis) and REREZ3 (on the columns of its table) share: the group
// means and covariances of the base sample, the steps that enter one variable at a time by
// the trace of T⁻¹B, the assignment of every individual to the nearest group mean in the
// Mahalanobis metric, the factorial discriminant analysis of a step with its plot, and the
// assignment listings. The samples stay on the scratch file: base rows group by group,
// then test rows group by group, then anonymous rows; the steps keep a copy of the base and
// test rows in memory where it fits in kHeldBytes.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "numeric/nearest_group.h"
#include "program/frame.h"

namespace discriminant {

// What differs between the two programs that run the engine.
struct SeveralGroupMember {
  bool factors = false;  // VADOR3: variables are factors, labels "F1  ", records carry two
                         // words before the values; REREZ3 otherwise
};

// The samples and names the engine works on. Groups and variables are numbered from 0.
struct SeveralGroupInput {
  int NG = 0, NV = 0, NPAS = 0;
  int NIB = 0, NIT = 0, NIA = 0;
  std::vector<int> NB, NT;        // base and test group sizes (NT all 0 when NIT is 0)
  std::vector<std::string> NOMG;  // NG + 1 group names, the last one the whole sample's
  std::vector<std::string> NOMV;  // NV variable labels (made by MOYECT for the factors)
};

// The engine's results that the model file needs.
struct SeveralGroupResult {
  int K = 0;                  // the final step (0 when no step could be made)
  std::vector<int> IENT;      // NPAS entries: the variable (from 0) entered at each step
  std::vector<double> TINVP;  // NPAS x NPAS: inverse of the entered variables' total
                              // covariance at the final step; zeros past step K
  std::vector<double> XMOY;   // (NG + 1) x NV, XMOY(g, v) at g + (NG + 1) v
};

class SeveralGroupEngine {
 public:
  SeveralGroupEngine(program::Frame& f, program::ScratchFile& file, SeveralGroupMember member,
                     SeveralGroupInput& in);

  // MOYECT: means, standard deviations, COVT and COVB, with their tables. Error: a variable
  // without spread in any group (after its message).
  program::Next MOYECT();
  // PASDIS: the steps, their listings and the final results.
  void PASDIS();

  const SeveralGroupResult& result() const { return res_; }

 private:
  double& xmoy(int g, int v) { return res_.XMOY[static_cast<size_t>(g + (in_.NG + 1) * v)]; }
  double xmoy(int g, int v) const { return res_.XMOY[static_cast<size_t>(g + (in_.NG + 1) * v)]; }
  int entered(int p) const { return IORD_[static_cast<size_t>(in_.NV - 1 - p)]; }
  bool read(std::string& ident);
  void rewind();
  // The distances of the current record to the group means at step K with the inverse
  // tinv; returns the nearest group (the lowest among equals).
  int assign(int K, const std::vector<double>& tinv);
  void CLAECH(int K, bool test, std::vector<int>& CL, const std::vector<double>& tinv);
  void step_listing(int K, double PC);
  void classification_table(bool base, const std::vector<int>& CL, double pct);
  void results(int K, const std::vector<double>& tinv, std::vector<double>& bs,
               std::vector<double>& ts);
  void AFDPAS(int K, std::vector<double>& BSX, std::vector<double>& TSX);
  void GRADIS(double XMIN, double XMAX, double YMIN, double YMAX, const std::vector<double>& F1,
              const std::vector<double>& F2, const std::vector<double>& G1,
              const std::vector<double>& G2);
  void AFFDIS(int K, bool test, const std::vector<int>& NS, const std::vector<double>& tinv);
  void AFFANO(int K, const std::vector<double>& tinv);
  void distance_line(const std::string& ident, int a, bool shifted);
  void separator();
  bool narrow() const;

  program::Frame& f_;
  program::ScratchFile& file_;
  SeveralGroupMember member_;
  SeveralGroupInput& in_;
  SeveralGroupResult res_;
  std::vector<double> COVT_, COVB_, X_, D_, skipped_;
  std::vector<int> IORD_;
  std::vector<double> TINV_, TINVP_, BS_, TS_;  // NPAS x NPAS, entry order
  std::vector<int> CLB_, CLT_;                  // NG x NG classification tables
  // The base and test rows the steps assign: the whole samples once held_, else a chunk
  // of at most chunk_rows_ rows.
  static constexpr std::size_t kHeldBytes = std::size_t{256} << 20;
  numeric::RowPanels base_rows_, test_rows_;
  bool held_ = false;
  std::size_t chunk_rows_ = 0;
};

}  // namespace discriminant
