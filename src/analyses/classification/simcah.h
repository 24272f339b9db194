#pragma once
// SIMCAH: the hierarchy of a table by reducible neighbours, then the same classification of
// simulated tables whose rows have their values shuffled among the columns, with the level
// indices of every simulation beside the observed ones.
struct RunState;

void SIMCAH(RunState& rs, int& MEMOIR, int& status);

namespace classification {

// GENALE: one draw in [0, 1) of the 36-bit multiplicative generator (12-bit limbs) whose
// state lives in the run state.
float GENALE(RunState& rs);
// The state after count draws of GENALE, reached without drawing them one by one.
void skip_draws(RunState& rs, long long count);

}  // namespace classification
