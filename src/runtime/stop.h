#pragma once
// A stop of the process: thrown after the stop's message has been written, caught by main(),
// which closes the units in order and returns the exit status.
namespace rt {

struct ProcessStop {
  int exit_status = 1;  // 0 for an orderly end, 1 for an end on an error
};

}  // namespace rt
