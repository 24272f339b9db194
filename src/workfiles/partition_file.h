#pragma once
// The partition work file PART: one record "(A4,15I5/(16I5))" per element, its identifier
// and its class number in each of NP partitions.
#include <span>
#include <string>
#include <vector>

struct RunState;

namespace workfiles {

// Writes one record per element e: ids[e] and classes[k * NI + e] for k = 0 ... NP-1 (the
// table holds the partitions one after the other), then closes the unit (kept on disk).
// Returns the close's error word (0, or -1 when the file could not be closed).
int write_partition_file(RunState& rs, std::span<const std::string> ids,
                         std::span<const int> classes, int NP, int unit);

}  // namespace workfiles
