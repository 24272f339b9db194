#pragma once
// CLACAH: partitions cut from a stored hierarchy at chosen numbers of classes, listed and
// written to a partition file.
#include <vector>

#include "workfiles/hierarchy_file.h"

struct RunState;

void CLACAH(RunState& rs, int& MEMOIR, int& status);

namespace classification {

using workfiles::Hierarchy;
// COUPAR: cuts the tree at each class count NC[k]: part[k * NI + e - 1] receives the class of
// element e in partition k, top[k][c - 1] the node or element that heads class c.
void COUPAR(const workfiles::Hierarchy& t, const std::vector<int>& NC, std::vector<int>& part,
            std::vector<std::vector<int>>& top);
}  // namespace classification
