// The parts of the run state that are held apart from its header.
#include "state/interface_state.h"
#include "state/run_state.h"

InterfaceState* new_interface_state() { return new InterfaceState(); }

void delete_interface_state(InterfaceState* state) { delete state; }
