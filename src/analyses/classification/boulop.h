#pragma once
// BOULOP: partitioning into balls of a largest radius, at most NMAX of them.
struct RunState;

void BOULOP(RunState& rs, int& MEMOIR, int& status);
