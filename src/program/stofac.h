#pragma once
// The writer of the FACT files: copies the records of the factor scratch file to the
// factor-file outputs that the program opened.
#include <span>

struct RunState;
namespace program {
class RecordTable;
}

// STOFAC: copies the factor scratch records (rows in data order, then active columns, then
// supplementary columns, as a factorial program writes them) to the FACT outputs:
//   u1 active rows (STFI 1 or 3), u2 supplementary rows (STFI 2 or 3),
//   u3 active columns (STFJ 1 or 3), u4 supplementary columns (STFJ 2 or 3);
// each output is closed after its last record. A unit of 0 is an output the program did not
// open: its records are read over. work holds at least NF reals. The scratch file is rewound
// before and after; a failed close ends the writer at once. A program that works on its
// table times 2^head_scale has its records' inertia and weight divided by it as written
// (the inertia alone when its weights are not in the table's units: weights_scaled false).
void STOFAC(RunState& rs, int STFI, int STFJ, std::span<double> work, int NI, int NI1, int NI2,
            int NJ, int NJ1, int NJ2, int NF, int scratch, int u1, int u2, int u3, int u4,
            int head_scale = 0, bool weights_scaled = true);
// The same from a table of the factor records (heads INER and POID, NF = its width) rather
// than the factor scratch file; the table is left as it is.
void STOFAC(RunState& rs, int STFI, int STFJ, program::RecordTable& facts, int NI, int NI1, int NI2,
            int NJ1, int NJ2, int u1, int u2, int u3, int u4, int head_scale = 0,
            bool weights_scaled = true);
