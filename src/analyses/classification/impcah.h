#pragma once
// IMPCAH: a stored hierarchy printed: its duzeriram and class description on request, then
// the dendrogram of the whole tree (labelled with identifiers or texts) or of the sub-tree
// of its highest nodes with the contents of the classes.
struct RunState;

void IMPCAH(RunState& rs, int& MEMOIR, int& status);
