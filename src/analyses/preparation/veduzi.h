#pragma once
// VEDUZI: the crossed table of row variables by column variables of a table of integers
// (the sum over the rows of the products of their values), its file, the rows restricted to
// the column variables, and its listing.
#include "numeric/need.h"

struct RunState;

// The words of the work array: names, the two variable lists and the row buffer (NJ each),
// and the NL x NC crossed table.
numeric::Words veduzi_need(int NJ, int NL, int NC);

// VEDUZI: the program's main routine (program code 106), run by the launcher.
void VEDUZI(RunState& rs, int& MEMOIR, int& status);
