#pragma once
// Correspondence analysis of a table of non-negative values.
struct RunState;

// ANCORR: the program's main routine (program code 201), run by the launcher.
void ANCORR(RunState& rs, int& MEMOIR, int& status);
