#pragma once
// RIVER2: two-group discriminant analysis on qualitative variables: the stepwise linear
// discriminant on the factors of the correspondence analysis of the base sample's table.
struct RunState;

void RIVER2(RunState& rs, int& MEMOIR, int& status);
