#pragma once
// The step monitor: reads a step's own `$` lines into the unit table, serves the open
// requests of the unit opener, and closes the step's files at its end.
#include <string>
#include <string_view>

struct RunState;

// RUVORU: step monitor. command is one of
//   "SCR", "OLD", "UNK", "OBI", "NBI"  open request for `unit`: on return `unit` holds the
//                                      unit connected (the trace or the console for a
//                                      listing sent there), or -1 after a reported failure;
//   "RST"  close the step's open files, keeping them (after a step, before a re-run);
//   "FIN"  close them, deleting scratch and in-line work files unless -K (program end);
//          after an error end (no normal end written) an output file left empty is removed;
//   "END"  the step is over, however it ended (after the step, or when the run stops
//          during it): "RST" and then what "FIN" does, for the files still open;
//   "CHK"  warn of units defined and never opened (when the listing is closed).
// The first open request of a step (while ENTMON.PREAPP is set) reads the step's lines
// first and hands the line that ended them back in LIGMON. May throw rt::ProcessStop.
// Always returns 0.
int RUVORU(RunState& rs, int& unit, std::string_view command);

// Sends the pending output of every open file of the step and reports, naming the file,
// each one on which a write, flush or truncation failed (the program then ends on an
// error, ProgramEnd::lost_write). False when any failed.
bool check_step_writes(RunState& rs);

// Reports, naming the file, a write, flush or close that did not reach it; the program then
// ends on an error (ProgramEnd::lost_write).
void write_failure(RunState& rs, const std::string& name, int unit, int status);
