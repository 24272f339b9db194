#pragma once
// State of the parameter-card reader that lasts across calls.
struct CardState {
  // Called before every program run, a re-run included.
  void start_program() {}
};
