#pragma once
// The dispatcher and the launcher: a $RUN step's program is found by its name and run with
// a work array of MEMOIR words, again and again while it reports that the array was too small.
#include <string_view>

#include "state/program.h"

struct RunState;

// APPPRG: runs the program of a $RUN step. name is 6 characters, compared exactly. The
// programs of this build come from `programs` (a known name that the build lacks counts as
// unknown; names outside the 52 are test programs). An unknown name writes
// "$run demande un programme inconnu: " and the name on the console and sets status to -1.
void APPPRG(RunState& rs, const ProgramTable& programs, std::string_view name, int& status);

// ALLOC3: runs a program with the work-array size of the last $MEM (20000 words by default),
// and runs it again with the size it asks for while it reports a shortfall. status is set
// to 0 first; 1 when $MEM cannot be read. An array that cannot be had ends the program
// on an error, and the run goes on.
void ALLOC3(RunState& rs, int& status, ProgramMain program);

// ALLRUN: obtains an array of max(MEMOIR, 0) words and runs the program once.
// Returns 0 after the run, 1 when no array was obtained (MEMOIR is then 0).
int ALLRUN(RunState& rs, ProgramMain program, int word_size, int& MEMOIR, int& status);
