#pragma once
// P224: the step procedure of ACMULT (multiple correspondence analysis of the VAR questions,
// active, and the VARSUP questions, supplementary), and LIRMOD, the reader of the
// supplementary modalities of the step's in-line card file.
#include <string>
#include <vector>

#include "interface/steps/ancorr_ancomp_steps.h"
#include "interface/steps/procedures.h"
#include "interface/work_area.h"
#include "state/run_state.h"

constexpr int MAX_MODSUP = 100;

// The values of a step of ACMULT, as the cards give them to the program. base holds what
// ACMULT shares with ANCORR: NI, NI2, NF, NJ (the questions), NJ2 (the supplementary ones),
// LECIJ, the output codes, the print options and the plot requests.
struct P224Values {
  P201Values base;
  int NJMAX = 300, MODMAX = 20;
  int EFFMIN = 0;
  int MODSUP = 0;                // the PARAM flag; then the number of modalities read
  std::vector<int> NUMQ, MODAL;  // per supplementary modality: question place, modality
};

// LIRMOD: the items "name=(n)" of the step's in-line card file (unit 35), several to a line,
// blanks and "(" ignored, names raised to upper case and matched whole against questions
// (the question names in the order of the name list). Returns the number of modalities read
// into NUMQ (place of the question, from 1) and MODAL; error 1, after its own line on the
// interface listing, at the first fault: a modality that is not a number, more than 100
// items, an unknown, ambiguous or over-long name, an item without "=" or not closed on its
// line, or no in-line card file in the step.
int LIRMOD(RunState& rs, const std::vector<std::string>& questions, std::vector<int>& NUMQ,
           std::vector<int>& MODAL, int& error);

// The cards of ACMULT on the card file: title, PARAM, OPTIONS, ORGAN when there are
// supplementary questions, one MODSUP line per supplementary modality, GRAPHE when there are
// plot requests, the question names (words 1 to NJ of names) and "*".
void p224_cards(StepFor<"ACMULT"> step, RunState& rs, const std::string& title, const P224Values& v,
                const NameView& names);
