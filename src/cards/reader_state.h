#pragma once
// The card reader's run-wide state, kept in the run state and created on first use.
#include "cards/card_state.h"
#include "cards/liste_state.h"
#include "state/run_state.h"

namespace cards {

struct ReaderState {
  CardState cards;   // the card reader's latches, labels and pending statements
  ListeState liste;  // run-time formats FMTLEC and the LISTE reader's state
};

// The readers' state of this run; created, with its reset before each program run, on first use.
ReaderState& reader_state(RunState& rs);

}  // namespace cards
