#pragma once
// P207 and P208: the step procedures of REGQOX (regression of the VARDEP variable on the VAR
// variables) and VIZURU (estimation of the VQUANTI and VQUALI variables from the VAR
// variables by nearest neighbours). The observations fall into three samples by the value of
// the VARTEST variable: base (1), test (2) and anonymous (3).
#include <array>
#include <string>
#include <vector>

#include "interface/steps/procedures.h"
#include "interface/work_area.h"
#include "state/run_state.h"

// The values of a step of REGQOX, as the cards give them to the program.
struct P207Values {
  int NI = 0, NIB = 0, NIT = 0, NJ = 0, NMOY = 0, IPOS = 0, NPA = 0, NUM = 0, LECIJ = 3;
  int IOUT = 0, NYY = 0;
  std::array<int, 4> NGR{};
  float FENTR = 4.0f, FSORT = 3.8f;
};

// The values of a step of VIZURU, as the cards give them to the program.
struct P208Values {
  int NIB = 0, NIT = 0, NIA = 0, NJ1 = 0, NJ2 = 0, KBMAX = 0, IOPT = 1, IPOND = 0;
  int LECIJ1 = 1, LECIJ2 = 3;
  int NQUANT = 0, NQUALI = 0, NCLASS = 0, IOUT = 0, IVOIS = 0, IAFF = 0;
  std::vector<int> CLASSES;  // class counts of the VQUALI variables
  std::vector<int> VOISINS;  // the neighbour counts asked for (NESTIM of them)
  long read = 0;             // observations counted by the reading
  bool ids_cut = false;      // a numeric identifier did not fit its 4 columns
};

// The cards of REGQOX: title, PARAM, OPTIONS, SEUILS when NPA is 2, the NJ names (the
// dependent variable's last) and "*".
void p207_cards(StepFor<"REGQOX"> step, RunState& rs, const std::string& title, const P207Values& v,
                const NameView& names);

// The reading of VIZURU's data set: per observation kept (samples 1 to 3 within their
// limits, at most NI observations), with IOPT 1 a FACT record on unit1 (identifier, the
// weight twice, the VAR values) and a binary-table row on unit2 (the identifier, the values
// to estimate and the weight); otherwise a binary-table row of NJT values on unit1. Returns the counts
// per sample (without VARTEST: the observations kept less the test and anonymous limits,
// then those limits). Observations not sorted by sample stop the run.
std::array<int, 3> p208_read(RunState& rs, P208Values& v, const std::array<int, 3>& limits, int NI,
                             int NJT, int ITYPID, int unit1, int unit2);

// The cards of VIZURU: title, PARAM, OPTIONS, QUANT, QUALI and CLASSES as the counts ask,
// VOISINS, ORGAN when IOPT is not 1, the names (with IOPT 1 those of the variables to
// estimate; the weight's last) and "*".
void p208_cards(StepFor<"VIZURU"> step, RunState& rs, const std::string& title, const P208Values& v,
                const NameView& names);
