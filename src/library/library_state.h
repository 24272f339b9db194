#pragma once
// The library's run-wide state, kept in the run state and created on first use.
#include "library/card_state.h"
#include "library/liste_state.h"
#include "state/run_state.h"

struct LibraryState {
  CardState cards;    // the card reader's latches, labels and pending statements
  ListeState liste;   // run-time formats FMTLEC and the LISTE reader's state
};

// The library's state of this run; created, with its reset before each program run, on first use.
LibraryState& library_state(RunState& rs);
