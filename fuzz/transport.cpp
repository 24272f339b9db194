// External bases, A transport library: the member search, the descriptors, then every observation of the first member through BASCUL and AOUI.
// The whole input is the file; the list names every entry of its dictionary, the first as
// the identifier.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "../tests/exchange/exchange_harness.h"
#include "fuzz_support.h"
#include "runtime/units.h"
#include "state/run_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string file =
      fuzz::put_file("base", std::string_view(reinterpret_cast<const char*>(data), size));
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  RunState rs(units);
  rs.unites.IIMPR = rt::CONSOLE_UNIT;
  rs.etamon.DIASUP = true;
  exchange_test::read_table(rs, file, 'X', {}, "*", 100000);
  units.close_all();
  return 0;
}
