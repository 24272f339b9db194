/*
 * Writes each id with its NP classes through ECRLAI, then returns ier as the last DEFUNI call
 * leaves it.
 */
#include "library/partition_file.h"

#include "library/fmtstd.h"
#include "library/tables.h"
#include "monitor/defuni.h"

int write_partition_file(RunState& rs, std::span<const std::string> ids,
                          std::span<const int> classes, int NP, int unit) {
  std::string fmt;
  FMTST7(rs, "PART", fmt);
  const size_t NI = ids.size();
  std::vector<int> row(static_cast<size_t>(NP));
  for (size_t e = 0; e < NI; ++e) {
    // Partitions lie one after another: with NI = 3, element 1 in partition 2 is classes[7],
    // counting from 0.
    for (size_t k = 0; k < row.size(); ++k) row[k] = classes[k * NI + e];
    ECRLAI(rs, ids[e], row, NP, unit, fmt);
  }
  int ier = 0;
  DEFUNI(rs, "ECRI", "FERM", unit, 1, ier);
  return ier;
}
