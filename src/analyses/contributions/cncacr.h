#pragma once
// Contributions of the classes and nodes of a stored hierarchy to the columns of a
// correspondence table, in the chi-square metric.
struct RunState;

// CNCACR: the program's main routine (program code 309), run by the launcher.
void CNCACR(RunState& rs, int& MEMOIR, int& status);
