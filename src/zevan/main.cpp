#include "exchange/exchange.h"
#include "interface/front/front.h"
#include "interface/interface.h"
#include "monitor/main_routine.h"
#include "runtime/shell.h"
#include "zevan/programs.h"

#include <cstdio>
#include <new>

int main(int argc, char** argv) {
  try {
    return zevan_main(rt::command_arguments(argc, argv),
                      MonitorSetup{shipped_programs(), W_VURED, exchange_readers()});
  } catch (const std::bad_alloc&) {
    // Not even the run's state could be had.
    std::fputs("ERREUR: memoire insuffisante pour demarrer\n", stderr);
    return 1;
  }
}
