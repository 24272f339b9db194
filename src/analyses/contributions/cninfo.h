#pragma once
// The information decomposition of a contingency table by a stored hierarchy of its rows:
// the information shared by rows and columns, the information of each row's and each
// class's profile against the mean profile, and the information lost at each node.
#include "numeric/need.h"

struct RunState;

// The words of CNINFO's nine tables.
numeric::Words cninfo_need(int NI, int NJ);

// CNINFO: the program's main routine (program code 319), run by the launcher.
void CNINFO(RunState& rs, int& MEMOIR, int& status);
