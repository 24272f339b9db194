// Binary table reader: a table of 4-byte words (an identifier and its reals per row) on a
// direct-access unit, read row by row with the "*" format up to its end, then again after
// a rewind.
//   byte 1    values per row, 0 to 63
//   the rest  the table file
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "workfiles/tables.h"
#include "runtime/stop.h"
#include "runtime/units.h"
#include "state/run_state.h"

using namespace workfiles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  int n = static_cast<int>(in.byte() % 64);
  std::string table = fuzz::put_file("table.bin", in.rest);

  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  RunState rs(units);
  rs.unites.IIMPR = rt::CONSOLE_UNIT;
  if (units.open(12, {table, rt::Status::Old, rt::Action::Read, rt::Form::Direct, 4}) != 0)
    return 0;
  std::string fmt = "*";
  fmt.resize(1200, ' ');
  std::string ident(4, ' ');
  std::vector<double> x(static_cast<std::size_t>(n) + 1, 0.0);
  try {
    for (int pass = 0; pass < 2; ++pass) {
      int iend = 0;
      for (int row = 0; row < 100000 && iend == 0; ++row) TABLAF(rs, ident, x, n, 12, fmt, iend);
      rewind_table(rs, 12);
    }
  } catch (const rt::ProcessStop&) {
  }
  units.close_all();
  return 0;
}
