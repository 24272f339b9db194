#pragma once
// ZORAZI: a table of integers rearranged so that its rows and its columns come in increasing
// order of their sums, listed with its margins and written in the PART record format.
struct RunState;

void ZORAZI(RunState& rs, int& MEMOIR, int& status);
