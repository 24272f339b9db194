#pragma once
// Interpretation aids of a principal component analysis, from the factor files it wrote.
struct RunState;

// AIDACP: the program's main routine (program code 302), run by the launcher.
void AIDACP(RunState& rs, int& MEMOIR, int& status);
