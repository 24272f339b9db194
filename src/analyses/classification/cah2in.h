#pragma once
// CAH2IN: hierarchical classification of the rows of a contingency table by the information
// criterion, through reducible neighbours.
#include <span>

#include "analyses/classification/frame.h"

struct RunState;

void CAH2IN(RunState& rs, int& MEMOIR, int& status);

namespace classification {
// PERINF: the information (bits) lost by merging classes a and b of weights Wa, Wb, sums of
// profiles Xa, Xb and information contents Ha, Hb; fj the column margins.
double PERINF(double Ha, double Wa, std::span<const double> Xa, double Hb, double Wb,
              std::span<const double> Xb, std::span<const double> fj);
}  // namespace classification
