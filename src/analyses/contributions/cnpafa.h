#pragma once
// Mutual contributions of the classes of partitions and the factors of a factorial
// analysis: each class centre is placed on the factors read from a factor file.
#include "numeric/need.h"

struct RunState;

// The words of CNPAFA's tables while the input is read (need) and up to the end of the
// per-partition zone (used, the figure FINNOR reports).
numeric::Words cnpafa_need(int NI, int NF, int NFSTOC, int NP, int OPT, int NQMAX);
numeric::Words cnpafa_used(int NI, int NF, int NFSTOC, int NP, int NQMAX);

// CNPAFA: the program's main routine (program code 314), run by the launcher.
void CNPAFA(RunState& rs, int& MEMOIR, int& status);
