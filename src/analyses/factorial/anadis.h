#pragma once
// Factor analysis of a cloud of points known by their distances and masses.
struct RunState;

// ANADIS: the program's main routine (program code 212), run by the launcher.
void ANADIS(RunState& rs, int& MEMOIR, int& status);
