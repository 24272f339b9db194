#pragma once
// BARYC2: barycentric discrimination between two groups.
struct RunState;

void BARYC2(RunState& rs, int& MEMOIR, int& status);
