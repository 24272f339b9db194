#pragma once
// P201: the step procedure of ANCORR (variant 0) and ANCOMP (variant 1): checks the step,
// writes the factor-output and data lines of the step file, converts the DATA= data set
// into a binary table and writes the program's cards. The program is the step's (StepFor),
// its variant taken from it.
#include <array>
#include <string>

#include "interface/steps/procedures.h"
#include "interface/work_area.h"
#include "state/run_state.h"

// The values of a step of ANCORR or ANCOMP, as the cards give them to the program.
struct P201Values {
  int variant = 0;  // 0 ANCORR, 1 ANCOMP
  int NJ1 = 0, NJ2 = 0, NJ = 0, NOTOT = 0;
  int NI = 100000, NI2 = 0, NF = 7;
  int IPOND = 0, LECIJ = 3;
  int row_code = 0, column_code = 0;  // read by the programs as STFI and STFJ
  int IOUT = 0, IMPVP = 0, IMPFI = 0, IMPFJ = 0;
  bool graphe = false;  // a GRAPHE statement was given
  int NGR = 0;          // plot requests, at most 8
  // Per request: X, Y, GI, GJ, NCHAR, 3, NPAGE, MODIF.
  std::array<std::array<int, 8>, 8> requests{};
  int ITYPID = 0;  // identifier: 0 rank, 1 numeric, 2 character
};

// The variant of a step of ANCORR or ANCOMP.
template <cards::Programs P>
constexpr int p201_variant(StepFor<P>) {
  static_assert(P == cards::Programs("ANCORR") || P == cards::Programs("ANCOMP"));
  return P == cards::Programs("ANCORR") ? 0 : 1;
}

template <cards::Programs P>
void P201(RunState& rs, const std::string& title, WorkView area, NameView names, StepFor<P> step);

// P201 up to its conversion: the checks, the factor-output lines, the PARAM and GRAPHE
// values, the names, the DATA= data set into the binary table NNN.L1 on the first step data
// unit, and NI and NI2 from the rows converted. A print request (print) accepts a VARPOI list
// of any size and declares no input line for the table.
void p201_prepare(RunState& rs, WorkView area, NameView names, int variant, bool print,
                  P201Values& v);

// The cards of P201 on the card file: title, PARAM, OPTIONS, ORGAN when NJ2 is not 0,
// GRAPHE when a GRAPHE statement was given, the NJ names (words 1 to NJ of names) and "*".
// The ORGAN digits pass through the integer view of the area. The PARAM card is the step's
// program's (v.variant is not read).
template <cards::Programs P>
void p201_cards(StepFor<P> step, RunState& rs, const std::string& title, const P201Values& v,
                WorkView area, const NameView& names);

// Pieces of P201 that the procedures of the same shape share.
// The output lines of OUT1= to OUT4= on the step file; the row and column output codes.
void p201_outputs(RunState& rs, P201Values& v);
// The plot requests of the first 8 GRAPHE statements (graphe set when one is given).
void p201_requests(RunState& rs, P201Values& v);
// The request card: 10 columns per request (X and Y in 2, the six others in 1).
void p201_request_card(RunState& rs, const P201Values& v);
// The DATA= data set into the binary table NNN.L1 on the first step data unit (values of
// lists 1 and 5, two samples, limits NI and NI2); the counts of the base and test samples.
// The converter's notes and its error end the run. A print request declares no input line
// for the table and says so on the listing.
void p201_convert(RunState& rs, const P201Values& v, int& base, int& test, bool print = false);
