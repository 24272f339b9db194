#include "zevan/programs.h"

ProgramTable shipped_programs() {
  return {};
}
