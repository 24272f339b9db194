#pragma once
// The step monitor's unit table: the files that the current step's own `$F` lines bind to
// numbered units, refilled at the first open request of every step.
#include <map>
#include <string>
#include <vector>

// One file of the step.
struct StepEntry {
  int unit = 0;          // as defined; negated while served (opened through the monitor
                         // and not yet closed); 0 once released by a close through DEFUNI
  std::string name;      // file name as bound (prefix applied), the in-line work file's
                         // name, or ";" for an in-line block that received no line
  bool in_line = false;  // built from in-line lines: deleted at the program's end like a
                         // scratch file
  std::string host;      // where a work file the monitor names itself (in-line, TRAVnn.AAA)
                         // lives: in the run's own folder; "" for a name the step gave
  bool kept = false;     // an input left open by a step that starts again, read anew from
                         // its start when the program asks for it again
  const std::string& file() const { return host.empty() ? name : host; }
};

struct StepTable {
  static constexpr int MAX_ENTRIES = 20;

  std::vector<StepEntry> entries;  // in the order of the step's `$F` lines
  // The included files that the step's own lines were read from and ran to their end:
  // closed by then, they are still files the step may not write.
  std::vector<std::string> read_includes;
  // The step's listing goes to the console alone: no $PRT= at all, or $PRT=CON: or $PRT=.
  // while the trace is the console (no $TRA= nor run log taking its lines too).
  bool listing_on_console = false;
  // The step ended by itself and goes on to the next: at its end, when it ended normally,
  // its pipes are read on to their ends within a bound (a run that stops, or a step that
  // ended on an error, lets them go as they are).
  bool pipes_to_end = false;
  // The run's own folders for the work files it names itself, one per work-file prefix,
  // made at the first need ("" when none could be made).
  std::map<std::string, std::string> private_dirs;
  // The outputs (units 21-25) the running program has opened, by the names the step gave:
  // at its end they hold its results, or, when it ended on an error, what they held before.
  std::vector<std::string> opened_outputs;

  // Length of the longest name the table shows in full; shorter ones are blank-padded to it
  // in the messages that list names.
  static constexpr int NAME_LENGTH = 75;
};
