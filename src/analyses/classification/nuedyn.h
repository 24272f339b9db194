#pragma once
// NUEDYN: partitioning by dynamic clouds with kernels of standard elements, the draws'
// partitions crossed into strong forms, written as a partition file.
#include <vector>

struct RunState;

void NUEDYN(RunState& rs, int& MEMOIR, int& status);

namespace classification {

// ALEATO: n values between 1 and N; X is the generator's state, set to the seed at the
// first draw of a run (previous draw number 0). classic: 15 times X := 5X mod 8191 per value,
// the value X mod N + 1; it repeats every 91 values and reaches 8190 rows at most. Otherwise
// a generator of period 2^64 whose values are uniform over 1 ... N.
void ALEATO(int previous_draw, std::vector<int>& values, int n, int N, int seed, long long& X,
            bool classic = true);
// Whether the classic generator gives every draw of a step distinct values that can reach
// every row: N rows at most 8190, and fewer than 91 values drawn in the whole step.
bool classic_draws(int N, long long values_in_step);

}  // namespace classification
