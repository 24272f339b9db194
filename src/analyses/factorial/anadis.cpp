#include "analyses/factorial/anadis.h"

#include "monitor/run_state.h"

void ANADIS(RunState&, int&, int&) {}
