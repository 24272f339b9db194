#pragma once
// The step monitor: reads a step's own `$` lines into the unit table, serves the open
// requests of the unit opener, and closes the step's files at its end.
#include <string>
#include <string_view>

#include "opener/defuni.h"

struct RunState;

// RUVORU: step monitor. command is one of
//   "SCR", "OLD", "UNK", "OBI", "NBI"  open request for `unit`: on return `unit` holds the
//                                      unit connected (the trace or the console for a
//                                      listing sent there), or -1 after a reported failure;
//   "RST"  close the step's open files, keeping them (after a step, before a re-run);
//   "FIN"  close them, deleting scratch and in-line work files unless -K (program end);
//          the outputs 21-25 take their new content only after a normal end with every
//          write complete, else they keep the old one (an empty file where there was none);
//   "END"  the step is over, however it ended (after the step, or when the run stops
//          during it): "RST" and then what "FIN" does, for the files still open;
//   "CHK"  warn of units defined and never opened (when the listing is closed);
//   "LIN"  read the step's lines if no open request has read them yet (a program that
//          ended before its first open), so that the lines after them are the monitor's.
// The first open request of a step (while ENTMON.PREAPP is set) reads the step's lines
// first and hands the line that ended them back in LIGMON. May throw rt::ProcessStop.
// Always returns 0.
int RUVORU(RunState& rs, int& unit, std::string_view command);

// Sends the pending output of every open file of the step and reports, naming the file,
// each one on which a write, flush or truncation failed (the program then ends on an
// error, ProgramEnd::lost_write). False when any failed.
bool check_step_writes(RunState& rs);

// The run's own folder for the work files (beside the work-file prefix of the step under way,
// $WRK=), made at its first need; "" when none can be made there.
std::string run_work_folder(RunState& rs);

// The run's own folders for the work files the monitor names itself go at the run's end,
// with whatever they still hold (what -K kept was moved out of them at its step's end).
void remove_private_folders(RunState& rs);

// Thrown by the first open request of a step that the step monitor refuses as a whole
// (an output on a file that the step or the run reads or writes elsewhere), once the
// refusal is written: the program does not run, the step ends on an error, the next runs.
struct StepRefused {};

// What identifies a file for the checks that no step writes over what it or the run reads:
// device and inode of an existing regular file, the full name (its folders' and its own
// links followed) of one not there yet; "" for a device, a pipe or a console, which many
// units may share.
std::string file_identity(const std::string& name);
