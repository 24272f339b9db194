#pragma once
// The listing of a recoded integer table, shared by the recoding programs.
#include <span>
#include <string>

struct RunState;

namespace preparation {

// IMPREC: the first min(NOUT, NI) rows of the table (stored by columns, row dimension ld),
// in blocks of 12 columns (20 beyond printer width 80), divided by a power of ten when the
// largest value shown has more than four digits.
void IMPREC(RunState& rs, std::span<const std::string> ids, std::span<const std::string> names,
            std::span<const int> table, int NI, int NJ, int ld, int NOUT);

}  // namespace preparation
