#pragma once
// A data table printed with its rows and columns ordered by their coordinates on a factor.
struct RunState;

// DOVURO: the program's main routine (program code 303), run by the launcher.
void DOVURO(RunState& rs, int& MEMOIR, int& status);
