#pragma once
// Duzerirams and correlations of the variables of a table within chosen classes of a
// stored hierarchy.
struct RunState;

// ZOZEVA: the program's main routine (program code 311), run by the launcher.
void ZOZEVA(RunState& rs, int& MEMOIR, int& status);
