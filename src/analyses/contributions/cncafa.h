#pragma once
// Mutual contributions of the classes and nodes of a stored hierarchy and the factors of a
// factorial analysis of the same elements.
#include "numeric/need.h"

struct RunState;

// The words of CNCAFA's fifteen tables, its reading buffer holding NFSTOC factors.
numeric::Words cncafa_need(int NI, int NF, int NFSTOC, int NNS);

// CNCAFA: the program's main routine (program code 308), run by the launcher.
void CNCAFA(RunState& rs, int& MEMOIR, int& status);
