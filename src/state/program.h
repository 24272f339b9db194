#pragma once
// The one signature of every program's main routine, and the table of programs that the
// executable hands to the dispatcher.
#include <string>
#include <vector>

struct RunState;

// MEMOIR: the work array's size in 4-byte words; a program that needs more sets it to its
// need after ABANDO and returns, and the launcher runs it again.
// status: the status word (0 on entry; a program sets it non-zero only for the returned
// errors that end the run).
using ProgramMain = void (*)(RunState& rs, int& MEMOIR, int& status);

struct ProgramEntry {
  std::string name;  // six-letter program name, upper case
  ProgramMain main;  // nullptr: a name the dispatcher knows but this build lacks
};

using ProgramTable = std::vector<ProgramEntry>;
