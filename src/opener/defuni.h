#pragma once
// The unit opener: the one way a program opens and closes the files of its step.
#include <string>
#include <string_view>

struct RunState;

// DEFUNI: opens (action "OUVE") or closes ("FERM") the file of one kind:
//   "TRAV" scratch, units 16-20      "LECT" text input, 11-14     "ECRI" text output, 21-25
//   "ENTR" card input, unit 45       "IMPR" listing, unit 46
//   "LBIN" 4-byte word input, 11-14  "EBIN" 4-byte word output, 21-25
// For OUVE, unit receives the unit connected (base + ordinal - 1; 45 and 46 whatever the
// ordinal; the listing may come back as the trace unit or the console 6). For FERM, unit is
// the unit to close. error: 0 on success, -1 on failure (messages already written).
// May throw rt::ProcessStop (the step monitor's fatal errors). Always returns 0.
int DEFUNI(RunState& rs, std::string_view kind, std::string_view action, int& unit, int ordinal,
           int& error);

// Reports, naming the file, a write, flush or close that did not reach it; the program then
// ends on an error (ProgramEnd::lost_write).
void write_failure(RunState& rs, const std::string& name, int unit, int status);
