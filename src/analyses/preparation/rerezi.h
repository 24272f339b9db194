#pragma once
// REREZI: a table of marks doubled (each mark, then the maximum less the mark), listed and
// written in the PART record format.
struct RunState;

void REREZI(RunState& rs, int& MEMOIR, int& status);
