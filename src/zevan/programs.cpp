#include "zevan/programs.h"

#include "analyses/factorial/ancorr.h"

ProgramTable shipped_programs() {
  return {
      {"ANCORR", ANCORR},
  };
}
