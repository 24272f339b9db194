#pragma once
// REREZ3: stepwise discriminant analysis between several groups on continuous variables.
struct RunState;

void REREZ3(RunState& rs, int& MEMOIR, int& status);
