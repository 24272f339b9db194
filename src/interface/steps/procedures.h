#pragma once
// The step procedures as the step-file generator's program table calls them. Each gets the
// title image, the work area from idv1 (its three views), from idv2 and from idv3, the names
// from idv3, and the tag of the program its step runs (the program of the step file's "$run"
// line): a procedure writes the cards of that program alone, under labels that name it
// (card_keywords), and one that serves two programs is a template of the program, whose
// branches for each are chosen when it is built.
#include <string>

#include "cards/card_label.h"
#include "interface/work_area.h"
#include "state/run_state.h"

struct ProcedureCall {
  const std::string& title;
  WorkView r1, r2, r3;
  NameView n3;
};
using StepProcedure = void (*)(RunState& rs, ProcedureCall& call);

// The program a step runs, as a type: StepFor<"CAH2CO">.
template <cards::Programs P>
struct StepFor {
  static constexpr cards::Programs program = P;
};

// One declaration per procedure; a program whose procedure is not yet in the table has a
// null entry there.
template <cards::Programs P>
void P201_step(RunState& rs, ProcedureCall& call, StepFor<P>);  // ANCORR, ANCOMP
template <cards::Programs P>
void P203(RunState& rs, ProcedureCall& call, StepFor<P>);  // CAH2CO, CAHVOR
void P205(RunState& rs, ProcedureCall& call, StepFor<"NUEDYN">);
void P206(RunState& rs, ProcedureCall& call, StepFor<"BOULOP">);
void P207(RunState& rs, ProcedureCall& call, StepFor<"REGQOX">);
void P208(RunState& rs, ProcedureCall& call, StepFor<"VIZURU">);
template <cards::Programs P>
void P209(RunState& rs, ProcedureCall& call, StepFor<P>);  // RAZUD2, REREZ3
void P211(RunState& rs, ProcedureCall& call, StepFor<"KELMA2">);
void P224(RunState& rs, ProcedureCall& call, StepFor<"ACMULT">);
template <cards::Programs P>
void P301(RunState& rs, ProcedureCall& call, StepFor<P>);  // AIDAFC, AIDACP
void P304(RunState& rs, ProcedureCall& call, StepFor<"IMPCAH">);
void P305(RunState& rs, ProcedureCall& call, StepFor<"CLACAH">);
void P306(RunState& rs, ProcedureCall& call, StepFor<"SUPCAH">);
void P307(RunState& rs, ProcedureCall& call, StepFor<"REPCAH">);
void P308(RunState& rs, ProcedureCall& call, StepFor<"CNCAFA">);
template <cards::Programs P>
void P309(RunState& rs, ProcedureCall& call, StepFor<P>);  // CNCACR, CNCACP
void P311(RunState& rs, ProcedureCall& call, StepFor<"ZOZEVA">);
void P312(RunState& rs, ProcedureCall& call, StepFor<"HISTPR">);
void P313(RunState& rs, ProcedureCall& call, StepFor<"REPPAR">);
void P314(RunState& rs, ProcedureCall& call, StepFor<"CNPAFA">);
template <cards::Programs P>
void P315(RunState& rs, ProcedureCall& call, StepFor<P>);  // CNPACR, CNPACP
void P317(RunState& rs, ProcedureCall& call, StepFor<"COMPQU">);
// The print request and the step of the name XXXXXX, which run no program of the table.
void PPRINT(RunState& rs, ProcedureCall& call);
void PXXXXX(RunState& rs, ProcedureCall& call);
