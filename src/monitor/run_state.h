#pragma once
// The run state: the shared blocks of the monitor, gathered in one object that the main
// routine creates and passes by reference, with the table of open units.
// Layers above the monitor keep their run-wide state behind `library` (created on first use)
// and register resets in `on_program_start`, which the launcher calls before every program
// run, a re-run included.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor/step_table.h"
#include "runtime/units.h"

struct LibraryState;  // the library's run-wide state (cards, run-time formats ...)

// Run-wide settings read by most routines.
struct UNITES {
  int IENTR = 45;          // card-input unit
  int IIMPR = 46;          // listing unit
  int LARGIM = 80;         // printer width, 80 or 132
  double ECHELL = 0.6;     // plot scale factor
  char CSAUT = '\f';       // page-eject character
  char CSEPAR = '/';       // directory separator
  int LONLIG = 0;          // $LAR= line width (0: none given)
  int MAJMIN = -32;        // upper minus lower case code difference
};

struct RunState {
  explicit RunState(rt::UnitTable& unit_table) : units(unit_table) {}

  rt::UnitTable& units;
  UNITES unites;
  StepTable ruvoru;  // the step monitor's unit table and reading state

  std::shared_ptr<LibraryState> library;
  std::vector<std::function<void(RunState&)>> on_program_start;
};
