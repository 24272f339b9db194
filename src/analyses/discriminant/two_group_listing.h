#pragma once
// The stepwise two-group discriminant analysis as the programs run it on a scratch file:
// the means and standard deviations of the base groups with their table, the steps with
// their function and classification tables, and the assignment of every individual. The
// programs differ in what their variables are (data columns, or factors) and in the words
// their listings use; the records they read may carry leading reals before the variables.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/discriminant/frame.h"
#include "analyses/discriminant/two_group.h"

namespace discriminant {

// The words of the listings that name the variables.
struct TwoGroupWords {
  std::string_view heading;    // first column of the means table, 9 characters
  std::string_view entered;    // first line of the entered variables
  std::string_view number;     // over the names of the function's blocks
  std::string_view no_spread;  // first line of the message of a variable without spread
  // The lines of a stop of the steps (no candidate leaves a usable inverse): the first
  // before the step number, its end after it, and the second line.
  std::string_view none_enters, combinations, end_of_steps;
};

// One run of the analysis on the records of a scratch file: base rows (group 1 then group
// 2), test rows, anonymous rows, each an identifier, lead reals, then the nv variables.
class TwoGroupAnalysis {
 public:
  TwoGroupAnalysis(program::Frame& f, program::ScratchFile& file, const Samples& s,
                   const std::vector<std::string>& names, int nv, int lead,
                   const TwoGroupWords& words);

  // The means and standard deviations of the base groups, the total covariances and their
  // table; Error after the message when a variable has no spread in either group.
  Next moments();
  // The steps, up to NPAS, and the assignment listing of the last one done.
  void steps(int NPAS);

  // The function of the last step done: its number (0 when none), constant, coefficients
  // and variables (from 0) in entry order.
  int KLAST = 0;
  double CLAST = 0.0;
  std::vector<double> COEFL;
  std::vector<int> IENT;

 private:
  void read(std::string& ident);
  void FONDI2(int K);
  void AFFEC2(int KS);
  void print_step(int K, double PC);
  void classification_table(bool base, const int (&N)[2][2], double pct);
  double xmoy(int g, int j) const { return moments_->xmoy(g, j); }
  int NIB() const { return s_.size[BASE]; }
  int NIT() const { return s_.size[TEST]; }
  int NIA() const { return s_.size[ANONYMOUS]; }

  program::Frame& f;
  program::ScratchFile& file_;
  const Samples& s_;
  const std::vector<std::string>& names_;
  int NV_, lead_;
  TwoGroupWords words_;
  std::vector<double> record_;  // lead reals, then the variables
  std::span<double> X;          // the variables of the record
  std::optional<TwoGroupMoments> moments_;
  std::optional<TwoGroupSteps> steps_;
  std::vector<double> COEF2;  // the function of an assignment listing
  double CONST = 0.0;
  int NCB[2][2] = {{0, 0}, {0, 0}};
  int NCT[2][2] = {{0, 0}, {0, 0}};
};

}  // namespace discriminant
