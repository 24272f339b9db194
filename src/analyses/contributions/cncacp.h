#pragma once
// Contributions of the classes and nodes of a stored hierarchy to the variables of a
// measurement table.
struct RunState;

// CNCACP: the program's main routine (program code 310), run by the launcher.
void CNCACP(RunState& rs, int& MEMOIR, int& status);
