#pragma once
// SUPCAH: supplementary elements attached to a stored hierarchy: each is placed under its
// nearest active element, listed, drawn under it on the dendrogram, and given its class
// among the NCL highest classes of the hierarchy.
struct RunState;

void SUPCAH(RunState& rs, int& MEMOIR, int& status);
