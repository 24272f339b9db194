#pragma once
// Specific multiple correspondence analysis: the excluded categories are left out of the
// cloud while the others keep their weights in the complete disjunctive table.
struct RunState;

// ACMSPE: the program's main routine (program code 224, like ACMULT), run by the launcher.
// Besides its listing and FACT files it leaves a follow-up job for ANCORR (ACMSPECOR.PAR
// and the disjunctive table ACMSPECOR.CLG) and the eigenvalues (VP.DAT) in the current
// directory.
void ACMSPE(RunState& rs, int& MEMOIR, int& status);
