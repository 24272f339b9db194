#pragma once
// Classes of a stored hierarchy drawn on the planes of a factorial analysis.
struct RunState;

// REPCAH: the program's main routine (program code 307), run by the launcher.
void REPCAH(RunState& rs, int& MEMOIR, int& status);
