// The executable of the protocol tests: the shipped programs and the test-only programs.
#include "exchange/exchange.h"
#include "monitor/main_routine.h"
#include "runtime/shell.h"
#include "test_registry.h"
#include "zevan/programs.h"

ProgramTable& test_program_registry() {
  static ProgramTable registry;
  return registry;
}

int main(int argc, char** argv) {
  ProgramTable programs = shipped_programs();
  for (const ProgramEntry& e : test_program_registry()) programs.push_back(e);
  return zevan_main(rt::command_arguments(argc, argv),
                    MonitorSetup{programs, {}, exchange_readers()});
}
