#pragma once
// Test-only programs: each file of tests/support/ registers its programs with a static
// RegisterTestProgram object; the test executable adds them to the shipped table.
#include "state/program.h"

ProgramTable& test_program_registry();

struct RegisterTestProgram {
  RegisterTestProgram(const char* name, ProgramMain main) {
    test_program_registry().push_back({name, main});
  }
};
