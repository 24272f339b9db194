// The statistics-system front end: a program text as the sysin of a run with -+ and -R, in
// a scratch directory, the keyboard at its end of input, the programs of the shipped build.
// Texts that could reach outside the scratch directory (an include of an absolute path or
// of "..", a command for the system's interpreter) are passed over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <unistd.h>

#include "fuzz_support.h"
#include "exchange/exchange.h"
#include "interface/front/front.h"
#include "interface/interface.h"
#include "monitor/main_routine.h"
#include "runtime/stop.h"
#include "runtime/units.h"
#include "zevan/programs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (fuzz::unsafe(text)) return 0;
  static const bool ready = [] {
    ::setenv("ZEVAN_CLOCK", "2026-01-02 10:20:30.40", 1);
    return ::chdir(fuzz::scratch_dir().c_str()) == 0;
  }();
  if (!ready) std::abort();
  fuzz::clear_dir();
  fuzz::put_file("prog.sas", text);

  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  static const MonitorSetup setup{shipped_programs(), W_VURED, exchange_readers()};
  try {
    zevan_main(units, {"-+", "-R", "prog.sas"}, setup);
  } catch (const rt::ProcessStop&) {
  }
  return 0;
}
