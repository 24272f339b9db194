/*
 * Copies records from one sequential scratch file to as many as four output units, rows before
 * columns. STFI and STFJ choose which of the NI1, NI2, NJ1 and NJ2 parts are written. The scratch
 * file is read forward only, so an unwanted part that precedes a wanted one must be read over to
 * keep the position right.
 */
#include "analyses/factorial/stofac.h"

#include <cmath>
#include <string>
#include <vector>

#include "program/frame.h"
#include "workfiles/fmtstd.h"
#include "workfiles/tables.h"
#include "monitor/defuni.h"
#include "state/run_state.h"

using namespace workfiles;

namespace {

// Copies count records to unit (read over when unit is 0), then closes the unit with its
// ordinal. Returns false when the close failed.
bool copy_part(RunState& rs, program::ScratchFile& scratch, std::span<double> f, int NF, int count,
               int unit, int ordinal, const std::string& fmt, int head_scale, bool weights_scaled) {
  // Unit 0 still consumes the records, so the next part starts where it should; no file is closed.
  if (unit == 0) {
    if (count <= 0) return true;
    const int st = scratch.skip(count);
    if (st != 0) program::scratch_failure(rs, scratch.unit(), st);
    return true;
  }
  // The records go to the file a batch at a time, edited together (ECRFAC_rows).
  constexpr std::size_t kBatch = 256;
  const auto nf = static_cast<std::size_t>(NF);
  std::vector<std::string> idents;
  std::vector<double> heads, values;
  auto flush = [&] {
    ECRFAC_rows(rs, idents, heads, values, NF, unit, fmt);
    idents.clear();
    heads.clear();
    values.clear();
  };
  std::string ident;
  double head[2] = {0.0, 0.0};
  for (int k = 0; k < count; ++k) {
    const int st = scratch.read(ident, head, f.first(nf));
    if (st != 0) {
      // Records batched before the failed read are written out before the failure is reported.
      flush();
      program::scratch_failure(rs, scratch.unit(), st);
    }
    if (head_scale != 0) {
      // Divides by 2**head_scale: with head_scale 3, 8.0 becomes 1.0.
      head[0] = std::ldexp(head[0], -head_scale);
      if (weights_scaled) head[1] = std::ldexp(head[1], -head_scale);
    }
    idents.push_back(ident);
    heads.insert(heads.end(), head, head + 2);
    values.insert(values.end(), f.begin(), f.begin() + static_cast<std::ptrdiff_t>(nf));
    if (idents.size() == kBatch) flush();
  }
  // Writes the last, partial batch before the unit is closed: 600 records go out as 256, 256 and
  // 88.
  flush();
  int error = 0;
  DEFUNI(rs, "ECRI", "FERM", unit, ordinal, error);
  return error == 0;
}

void read_over(RunState& rs, program::ScratchFile& scratch, int count) {
  if (count <= 0) return;
  const int st = scratch.skip(count);
  if (st != 0) program::scratch_failure(rs, scratch.unit(), st);
}

}  // namespace

void STOFAC(RunState& rs, int STFI, int STFJ, std::span<double> work, int NI, int NI1, int NI2,
            int NJ, int NJ1, int NJ2, int NF, int scratch_unit, int u1, int u2, int u3, int u4,
            int head_scale, bool weights_scaled) {
  (void)NJ;
  program::ScratchFile scratch(rs, scratch_unit);
  scratch.rewind();
  std::string fmt;
  FMTST7(rs, "FACT", fmt);
  // A negative NF must become 0 first, since the cast to size_t would turn it into a huge count.
  // The second bound keeps each record's values within work.
  if (NF < 0) NF = 0;
  if (static_cast<size_t>(NF) > work.size()) NF = static_cast<int>(work.size());
  auto copy = [&](int count, int unit, int ordinal) {
    return copy_part(rs, scratch, work, NF, count, unit, ordinal, fmt, head_scale, weights_scaled);
  };

  // Rows.
  if (STFI < 1) {
    // NI has to span both row parts for the columns to be found next.
    read_over(rs, scratch, NI);
  } else if (STFI == 2) {
    read_over(rs, scratch, NI1);
    if (NI2 > 0 && !copy(NI2, u2, 2)) return;
  } else if (STFI == 3) {
    if (!copy(NI1, u1, 1)) return;
    if (NI2 > 0 && !copy(NI2, u2, 2)) return;
  } else {  // 1, and any value above 3
    if (!copy(NI1, u1, 1)) return;
    if (STFJ == 0) {
      scratch.rewind();
      return;
    }
    // The NI2 records lie between the rows just copied and the first column.
    read_over(rs, scratch, NI2);
  }

  // Columns.
  if (STFJ != 0) {
    if (STFJ == 2) {
      read_over(rs, scratch, NJ1);
      if (NJ2 > 0 && !copy(NJ2, u4, 4)) return;
    } else if (STFJ == 3) {
      if (!copy(NJ1, u3, 3)) return;
      if (NJ2 > 0 && !copy(NJ2, u4, 4)) return;
    } else {  // 1, negative values and values above 3
      if (!copy(NJ1, u3, 3)) return;
    }
  }
  scratch.rewind();
}
