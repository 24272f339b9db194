#pragma once
// VIZURU: estimation by balls of nearest neighbours. Each individual is estimated from the
// base individuals nearest to it in a space of factor coordinates, chi-square profiles or
// standardised columns: a continuous variable by the weighted mean of its neighbours, a
// qualitative variable or classes given by their sizes by a weighted vote.
struct RunState;

void VIZURU(RunState& rs, int& MEMOIR, int& status);
