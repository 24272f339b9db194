#pragma once
// The writer of the FACT files: copies the records of the factor scratch file to the
// factor-file outputs that the program opened.
#include <span>

struct RunState;
namespace program {
class RecordTable;
}

namespace program {

// Where a factorial program's factor records are and how many of each kind: rows in data
// order, then active columns, then supplementary columns.
struct FactorRecords {
  int NI = 0;       // rows (active and supplementary)
  int NI1 = 0;      // active rows
  int NI2 = 0;      // supplementary rows
  int NJ = 0;       // columns (active and supplementary)
  int NJ1 = 0;      // active columns
  int NJ2 = 0;      // supplementary columns
  int NF = 0;       // factors of each record
  int scratch = 0;  // unit of the factor scratch file that holds the records
};

// The FACT outputs that STOFAC writes: what STFI and STFJ ask for, the units the program
// opened and the scale of the program's table.
struct FactOutputs {
  int STFI = 0;                // rows asked: 1 active, 2 supplementary, 3 both
  int STFJ = 0;                // columns asked: 1 active, 2 supplementary, 3 both
  int u1 = 0;                  // unit of the active rows (0: not opened)
  int u2 = 0;                  // unit of the supplementary rows (0: not opened)
  int u3 = 0;                  // unit of the active columns (0: not opened)
  int u4 = 0;                  // unit of the supplementary columns (0: not opened)
  int head_scale = 0;          // the program works on its table times 2^head_scale
  bool weights_scaled = true;  // the weights are in the table's units (divided as well)
};

}  // namespace program

// STOFAC: copies the factor scratch records (rows in data order, then active columns, then
// supplementary columns, as a factorial program writes them) to the FACT outputs:
//   u1 active rows (STFI 1 or 3), u2 supplementary rows (STFI 2 or 3),
//   u3 active columns (STFJ 1 or 3), u4 supplementary columns (STFJ 2 or 3);
// each output is closed after its last record. A unit of 0 is an output the program did not
// open: its records are read over. work holds at least NF reals. The scratch file is rewound
// before and after; a failed close ends the writer at once. A program that works on its
// table times 2^head_scale has its records' inertia and weight divided by it as written
// (the inertia alone when its weights are not in the table's units: weights_scaled false).
void STOFAC(RunState& rs, std::span<double> work, const program::FactorRecords& records,
            const program::FactOutputs& outputs);
// The same from a table of the factor records (heads INER and POID, NF = its width) rather
// than the factor scratch file (records' NJ, NF and scratch are not read); the table is left
// as it is.
void STOFAC(RunState& rs, program::RecordTable& facts, const program::FactorRecords& records,
            const program::FactOutputs& outputs);
