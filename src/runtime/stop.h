#pragma once
// A stop of the process: thrown after the stop's message has been written, caught by main(),
// which closes the units in order and returns the exit status.
namespace rt {

struct ProcessStop {
  int exit_status = 1;  // 0 for an orderly end, 1 for an end on an error
};

// A fault in the data of the running program (a cell that cannot be read, a tab among the
// columns read): thrown after its message; the program ends on an error and the next step
// runs. A caller that ends its own program on a reader's stop catches it as a ProcessStop.
struct ProgramStop : ProcessStop {};

}  // namespace rt
