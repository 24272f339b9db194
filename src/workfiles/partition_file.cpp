/*
 * Passes the class table on as one stored by columns, with the number of identifiers as row
 * dimension.
 */
#include "workfiles/partition_file.h"

#include "workfiles/integer_table_file.h"

namespace workfiles {

int write_partition_file(RunState& rs, std::span<const std::string> ids,
                         std::span<const int> classes, int NP, int unit) {
  const int NI = static_cast<int>(ids.size());
  return write_integer_rows(rs, "PART", ids, classes, NI, NP, NI, unit);
}

}  // namespace workfiles
