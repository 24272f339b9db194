#pragma once
// VIZEVU: distances between the columns of a logical (presence / absence) table under twelve
// indices, with their listings, duzerirams and DIST files.
#include <span>
#include <string>
#include <vector>

struct RunState;

void VIZEVU(RunState& rs, int& MEMOIR, int& status);

namespace preparation {

// DLGTAB: the symmetric table given by its strict lower triangle D (pair (l, i), l < i, at
// l + (i-1)(i-2)/2 from 1) printed as integers with the element names and weights W, in
// bands of 50 elements and blocks of 10 columns (20 beyond printer width 80). DMAX below 0:
// D holds class numbers, printed unscaled and without the extremes.
void DLGTAB(RunState& rs, std::span<const double> D, int NJ, const std::vector<std::string>& names,
            std::span<const double> W, double DMAX, double DMIN);

}  // namespace preparation
