#pragma once
// CAHVOR: hierarchical classification by Ward's criterion through chains of reciprocal
// nearest neighbours.
#include <vector>

#include "analyses/classification/frame.h"

struct RunState;

void CAHVOR(RunState& rs, int& MEMOIR, int& status);

namespace classification {
// VOIREC: builds the tree of the cloud into t (sized for c.NI); returns SUMLEV. The cloud's
// coordinates and weights are used as work space.
double VOIREC(Cloud& c, Hierarchy& t);
// TRINIV: the merge numbers 1 ... count in increasing order of level (levels equal within
// a relative 1e-5 in increasing order of size); levels and sizes are indexed by merge
// number (entry 0 unused).
std::vector<int> TRINIV(const std::vector<double>& levels, const std::vector<int>& sizes,
                        int count);
}  // namespace classification
