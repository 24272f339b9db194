#pragma once
// NUEDYN: partitioning by dynamic clouds with kernels of standard elements, the draws'
// partitions crossed into strong forms, written as a partition file.
#include <vector>

struct RunState;

void NUEDYN(RunState& rs, int& MEMOIR, int& status);

namespace classification {

// ALEATO: n values between 1 and N; X is the generator's state, set to the seed at the
// first draw of a run (previous draw number 0).
void ALEATO(int previous_draw, std::vector<int>& values, int n, int N, int seed, long long& X);

}  // namespace classification
