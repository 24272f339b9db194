#pragma once
// COMPQU: supplementary elements assigned to the classes of a stored hierarchy by a chain of
// dichotomies, each node's threshold on a distance ratio set from its base elements.
struct RunState;

void COMPQU(RunState& rs, int& MEMOIR, int& status);
