#pragma once
// Running a command line through the system's command interpreter, and the program's
// command-line arguments.
#include <string>
#include <string_view>
#include <vector>

namespace rt {

struct ShellOutcome {
  bool started = false;  // the interpreter could be started
  int error = 0;         // the system's error number when it could not
  int exit_status = 0;   // the command's exit status; 128 + signal when a signal ended it
};

// Runs `command` with /bin/sh -c and waits for its end. The command inherits the standard
// input, output and error: flush pending console output first (UnitTable::flush_all).
ShellOutcome run_shell(std::string_view command);

// The arguments after the program's own name, in order.
std::vector<std::string> command_arguments(int argc, const char* const* argv);

}  // namespace rt
