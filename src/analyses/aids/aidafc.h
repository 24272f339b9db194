#pragma once
// Interpretation aids of a correspondence analysis, from the factor files it wrote.
struct RunState;

// AIDAFC: the program's main routine (program code 301), run by the launcher.
void AIDAFC(RunState& rs, int& MEMOIR, int& status);
