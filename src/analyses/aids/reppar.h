#pragma once
// Classes of stored partitions drawn on the planes of a factorial analysis.
struct RunState;

// REPPAR: the program's main routine (program code 313), run by the launcher.
void REPPAR(RunState& rs, int& MEMOIR, int& status);
