#pragma once
// Contributions of the classes of partitions of the rows of a correspondence table to its
// columns, in the chi-square metric.
struct RunState;

// CNPACR: the program's main routine (program code 315), run by the launcher.
void CNPACR(RunState& rs, int& MEMOIR, int& status);
