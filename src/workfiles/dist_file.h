#pragma once
// The distance work file DIST: two records in "(5E15.8)", the strict lower triangle of a
// symmetric table of n elements (pair (i, j), i < j, at place i + (j-1)(j-2)/2), then the n
// element weights.
#include <span>

struct RunState;

namespace workfiles {

// STODIS: writes the P values of D and the NJ weights W on the output unit of kind ECRI and
// the given ordinal, closes it, advances the ordinal and prints the file's lines on the
// listing. A unit that cannot be opened or closed leaves the ordinal and the listing as
// they were.
void STODIS(RunState& rs, int NJ, int P, std::span<const double> D, std::span<const double> W,
            int& ordinal);

}  // namespace workfiles
