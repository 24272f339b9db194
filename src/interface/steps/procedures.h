#pragma once
// The step procedures as the step-file generator's program table calls them. Each gets the
// title image, the work area from idv1 (its three views), from idv2 and from idv3, the names
// from idv3, and the variant of procedures that serve two programs (0 or 1).
#include <string>

#include "interface/work_area.h"
#include "state/run_state.h"

struct ProcedureCall {
  const std::string& title;
  WorkView r1, r2, r3;
  NameView n3;
};
using StepProcedure = void (*)(RunState& rs, ProcedureCall& call, int variant);

// One declaration per procedure; a program whose procedure is not yet in the table has a
// null entry there.
void P201_step(RunState& rs, ProcedureCall& call, int variant);  // ANCORR, ANCOMP
void P203(RunState& rs, ProcedureCall& call, int variant);       // CAH2CO, CAHVOR
void P205(RunState& rs, ProcedureCall& call, int variant);       // NUEDYN
void P206(RunState& rs, ProcedureCall& call, int variant);       // BOULOP
void P207(RunState& rs, ProcedureCall& call, int variant);       // REGQOX
void P208(RunState& rs, ProcedureCall& call, int variant);       // VIZURU
void P209(RunState& rs, ProcedureCall& call, int variant);       // RAZUD2, REREZ3
void P211(RunState& rs, ProcedureCall& call, int variant);       // KELMA2
void P224(RunState& rs, ProcedureCall& call, int variant);       // ACMULT
void P301(RunState& rs, ProcedureCall& call, int variant);       // AIDAFC, AIDACP
void P304(RunState& rs, ProcedureCall& call, int variant);       // IMPCAH
void P305(RunState& rs, ProcedureCall& call, int variant);       // CLACAH
void P306(RunState& rs, ProcedureCall& call, int variant);       // SUPCAH
void P307(RunState& rs, ProcedureCall& call, int variant);       // REPCAH
void P308(RunState& rs, ProcedureCall& call, int variant);       // CNCAFA
void P309(RunState& rs, ProcedureCall& call, int variant);       // CNCACR, CNCACP
void P311(RunState& rs, ProcedureCall& call, int variant);       // ZOZEVA
void P312(RunState& rs, ProcedureCall& call, int variant);       // HISTPR
void P313(RunState& rs, ProcedureCall& call, int variant);       // REPPAR
void P314(RunState& rs, ProcedureCall& call, int variant);       // CNPAFA
void P315(RunState& rs, ProcedureCall& call, int variant);       // CNPACR, CNPACP
void P317(RunState& rs, ProcedureCall& call, int variant);       // COMPQU
void PPRINT(RunState& rs, ProcedureCall& call, int variant);     // PRINT
void PXXXXX(RunState& rs, ProcedureCall& call, int variant);     // XXXXXX
