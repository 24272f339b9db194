#pragma once
// RUDURU: the transformation of a cloud of points with masses, written as a FACT file.
struct RunState;

void RUDURU(RunState& rs, int& MEMOIR, int& status);
