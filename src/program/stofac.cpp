#include "program/stofac.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "program/frame.h"
#include "workfiles/fmtstd.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "state/run_state.h"

using namespace workfiles;

namespace {

// Copies count records to unit (read over when unit is 0), then closes the unit with its
// ordinal. Returns false when the close failed.
bool copy_part(RunState& rs, program::ScratchFile& scratch, std::span<double> f, int NF, int count,
               int unit, int ordinal, const std::string& fmt, int head_scale, bool weights_scaled) {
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
      flush();
      program::scratch_failure(rs, scratch.unit(), st);
    }
    if (head_scale != 0) {
      head[0] = std::ldexp(head[0], -head_scale);
      if (weights_scaled) head[1] = std::ldexp(head[1], -head_scale);
    }
    idents.push_back(ident);
    heads.insert(heads.end(), head, head + 2);
    values.insert(values.end(), f.begin(), f.begin() + static_cast<std::ptrdiff_t>(nf));
    if (idents.size() == kBatch) flush();
  }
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

// Which records go to which output: rows in data order, then active and supplementary
// columns. skip(count) reads records over; copy(count, unit, ordinal) copies them to a unit,
// read over when the unit is 0, and gives false when closing it failed, which ends the writer.
// rewind() goes back to the first record.
template <class Skip, class Copy, class Rewind>
void route(int STFI, int STFJ, int NI, int NI1, int NI2, int NJ1, int NJ2, int u1, int u2, int u3,
           int u4, const Skip& skip, const Copy& copy, const Rewind& rewind) {
  // Rows.
  if (STFI < 1) {
    skip(NI);
  } else if (STFI == 2) {
    skip(NI1);
    if (NI2 > 0 && !copy(NI2, u2, 2)) return;
  } else if (STFI == 3) {
    if (!copy(NI1, u1, 1)) return;
    if (NI2 > 0 && !copy(NI2, u2, 2)) return;
  } else {  // 1, and any value above 3
    if (!copy(NI1, u1, 1)) return;
    if (STFJ == 0) {
      rewind();
      return;
    }
    skip(NI2);
  }

  // Columns.
  if (STFJ != 0) {
    if (STFJ == 2) {
      skip(NJ1);
      if (NJ2 > 0 && !copy(NJ2, u4, 4)) return;
    } else if (STFJ == 3) {
      if (!copy(NJ1, u3, 3)) return;
      if (NJ2 > 0 && !copy(NJ2, u4, 4)) return;
    } else {  // 1, negative values and values above 3
      if (!copy(NJ1, u3, 3)) return;
    }
  }
  rewind();
}

}  // namespace

void STOFAC(RunState& rs, std::span<double> work, const program::FactorRecords& records,
            const program::FactOutputs& outputs) {
  const int STFI = outputs.STFI, STFJ = outputs.STFJ;
  const int u1 = outputs.u1, u2 = outputs.u2, u3 = outputs.u3, u4 = outputs.u4;
  const int head_scale = outputs.head_scale;
  const bool weights_scaled = outputs.weights_scaled;
  const int NI = records.NI, NI1 = records.NI1, NI2 = records.NI2;
  const int NJ1 = records.NJ1, NJ2 = records.NJ2;
  int NF = records.NF;
  program::ScratchFile scratch(rs, records.scratch);
  scratch.rewind();
  std::string fmt;
  FMTST7(rs, "FACT", fmt);
  if (NF < 0) NF = 0;
  if (static_cast<size_t>(NF) > work.size()) NF = static_cast<int>(work.size());
  route(
      STFI, STFJ, NI, NI1, NI2, NJ1, NJ2, u1, u2, u3, u4,
      [&](int count) { read_over(rs, scratch, count); },
      [&](int count, int unit, int ordinal) {
        return copy_part(rs, scratch, work, NF, count, unit, ordinal, fmt, head_scale,
                         weights_scaled);
      },
      [&] { scratch.rewind(); });
}

void STOFAC(RunState& rs, program::RecordTable& facts, const program::FactorRecords& records,
            const program::FactOutputs& outputs) {
  const int STFI = outputs.STFI, STFJ = outputs.STFJ;
  const int u1 = outputs.u1, u2 = outputs.u2, u3 = outputs.u3, u4 = outputs.u4;
  const int head_scale = outputs.head_scale;
  const bool weights_scaled = outputs.weights_scaled;
  const int NI = records.NI, NI1 = records.NI1, NI2 = records.NI2;
  const int NJ1 = records.NJ1, NJ2 = records.NJ2;
  std::string fmt;
  FMTST7(rs, "FACT", fmt);
  const int NF = static_cast<int>(facts.width());
  std::size_t next = 0;  // the record the next part begins with
  // The records go to the file in batches edited on the threads (ECRFAC_rows) straight from
  // the table; a batch's text is small enough for the memory of the one before to take it.
  constexpr std::size_t kBatch = 2048;
  std::vector<double> heads;
  route(
      STFI, STFJ, NI, NI1, NI2, NJ1, NJ2, u1, u2, u3, u4,
      [&](int count) { next += static_cast<std::size_t>(std::max(count, 0)); },
      [&](int count, int unit, int ordinal) {
        const auto n = static_cast<std::size_t>(std::max(count, 0));
        if (unit == 0) {
          next += n;
          return true;
        }
        facts.visit(next, n, kBatch, [&](const program::RecordTable::Block& b) {
          std::span<const double> h(b.heads, 2 * b.count);
          if (head_scale != 0) {
            heads.assign(h.begin(), h.end());
            for (std::size_t k = 0; k < b.count; ++k) {
              heads[2 * k] = std::ldexp(heads[2 * k], -head_scale);
              if (weights_scaled) heads[2 * k + 1] = std::ldexp(heads[2 * k + 1], -head_scale);
            }
            h = heads;
          }
          ECRFAC_rows(
              rs, b.count, [&](std::size_t k) { return b.ident(k); }, h,
              std::span<const double>(b.values, b.width * b.count), NF, unit, fmt);
        });
        next += n;
        int error = 0;
        DEFUNI(rs, "ECRI", "FERM", unit, ordinal, error);
        return error == 0;
      },
      [] {});
}
