#include "exchange/exchange.h"
#include "interface/interface.h"
#include "monitor/main_routine.h"
#include "runtime/shell.h"
#include "zevan/programs.h"

int main(int argc, char** argv) {
  return zevan_main(rt::command_arguments(argc, argv),
                    MonitorSetup{shipped_programs(), W_VURED, exchange_readers()});
}
