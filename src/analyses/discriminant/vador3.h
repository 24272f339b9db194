#pragma once
// VADOR3: discriminant analysis between several groups of individuals described by
// qualitative variables, through a correspondence analysis of the base sample.
#include "state/program.h"

void VADOR3(RunState& rs, int& MEMOIR, int& status);
