#pragma once
// RAZUD2: stepwise linear discriminant analysis between two groups.
struct RunState;

void RAZUD2(RunState& rs, int& MEMOIR, int& status);
