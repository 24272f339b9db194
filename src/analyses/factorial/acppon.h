#pragma once
// Principal component analysis with weights on the rows and on the variables.
struct RunState;

// ACPPON: the program's main routine (program code 202), run by the launcher.
void ACPPON(RunState& rs, int& MEMOIR, int& status);
