#pragma once
// Contributions of the classes of partitions of the rows of a measurement table to its
// standardised variables.
struct RunState;

// CNPACP: the program's main routine (program code 316), run by the launcher.
void CNPACP(RunState& rs, int& MEMOIR, int& status);
