#pragma once
// Duzerirams of the elements of the upper nodes of a stored hierarchy, projected on the axis
// that joins the centres of each node's two children.
struct RunState;

// HISTPR: the program's main routine (program code 312), run by the launcher.
void HISTPR(RunState& rs, int& MEMOIR, int& status);
