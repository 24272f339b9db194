#include "exchange/exchange.h"
#include "monitor/main_routine.h"
#include "runtime/shell.h"
#include "zevan/programs.h"

int main(int argc, char** argv) {
  return zevan_main(rt::command_arguments(argc, argv),
                    MonitorSetup{shipped_programs(), {}, exchange_readers()});
}
