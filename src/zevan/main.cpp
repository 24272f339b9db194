#include "exchange/exchange.h"
#include "interface/front/front.h"
#include "interface/interface.h"
#include "monitor/main_routine.h"
#include "runtime/shell.h"
#include "zevan/programs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

constexpr char kNoMemoryToStart[] = "ERREUR: memoire insuffisante pour demarrer\n";

// Before main, the tables built as the program loads take their memory; where the address
// space cannot give it, not even the exception can be had and the C++ runtime terminates. That
// is a start without memory, said as main says it, with the same status.
std::terminate_handler handler_after_start = nullptr;

[[noreturn]] void terminate_before_main() {
  // Nothing here may allocate: the message is written as it stands.
  ssize_t written = ::write(STDERR_FILENO, kNoMemoryToStart, sizeof kNoMemoryToStart - 1);
  (void)written;
  std::_Exit(1);
}

// Runs before every static constructor of the executable (they run at the default priority).
__attribute__((constructor(101))) void guard_the_start() {
  handler_after_start = std::set_terminate(terminate_before_main);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(handler_after_start);
  try {
    return zevan_main(rt::command_arguments(argc, argv),
                      MonitorSetup{shipped_programs(), W_VURED, exchange_readers()});
  } catch (const std::bad_alloc&) {
    // Not even the run's state could be had.
    std::fputs(kNoMemoryToStart, stderr);
    return 1;
  }
}
