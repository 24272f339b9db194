#pragma once
// Description of a correspondence table: frequencies, profiles and contributions, without
// any factor analysis.
struct RunState;

// DSCORR: the program's main routine (program code 105), run by the launcher.
void DSCORR(RunState& rs, int& MEMOIR, int& status);
