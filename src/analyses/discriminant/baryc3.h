#pragma once
// BARYC3: barycentric discrimination between several groups, on the factors of the
// correspondence analysis of the groups.
struct RunState;

void BARYC3(RunState& rs, int& MEMOIR, int& status);
