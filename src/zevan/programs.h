#pragma once
#include "state/program.h"

// The programs this build ships, by name, for the dispatcher.
ProgramTable shipped_programs();
