#pragma once
// Principal component analysis on the correlation matrix, with optional row weights.
struct RunState;

// ANCOMP: the program's main routine (program code 202), run by the launcher.
void ANCOMP(RunState& rs, int& MEMOIR, int& status);
