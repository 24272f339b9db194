#pragma once
// State of the LISTE reader and the run-time formats.
struct ListeState {
  // Called before every program run, a re-run included.
  void start_program() {}
};
