#pragma once
// Multiple correspondence analysis of a table of individuals described by questions.
struct RunState;

// ACMULT: the program's main routine (program code 224), run by the launcher.
void ACMULT(RunState& rs, int& MEMOIR, int& status);
