// Formatted table readers: a data table read row by row under a record format, through one
// of the row readers, up to its end; then read once more after a rewind.
//   byte 1    the reader (low 3 bits)
//   byte 2    values per row, 1 to 32
//   line 1    the record format
//   the rest  the table file
#include <array>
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

namespace {

// One row through the chosen reader; returns its end flag.
int read_row(RunState& rs, unsigned reader, int n, std::span<char> fmt) {
  std::string ident(4, ' ');
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  std::vector<int> ix(static_cast<std::size_t>(n), 0);
  std::vector<std::string> ich(static_cast<std::size_t>(n), "    ");
  double a = 0.0, b = 0.0;
  std::array<int, 4> node{};
  int iend = 0;
  switch (reader) {
    case 0:
      TABLAF(rs, ident, x, n, 11, fmt, iend);
      break;
    case 1:
      TABLAI(rs, ident, ix, n, 11, fmt, iend);
      break;
    case 2:
      TABALF(rs, ich, n, 11, fmt, iend);
      break;
    case 3:
      TABLA0(rs, ident, 11, fmt, iend);
      break;
    case 4:
      TABLAA(rs, ident, ich, n, 11, fmt, iend);
      break;
    case 5:
      TABFAC(rs, ident, a, b, x, n, 11, fmt, iend);
      break;
    case 6:
      TABCAH(rs, node, a, 11, fmt, iend);
      break;
    default:
      TABDIS(rs, n, x, 11, fmt, iend);
      break;
  }
  return iend;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  unsigned reader = in.byte() & 7;
  int n = 1 + static_cast<int>(in.byte() % 32);
  std::string fmt(in.line());
  // The binary path has its own target; external bases are not read here.
  if (fmt.empty() || fmt[0] == '*' || fmt[0] == '#') return 0;
  fmt.resize(std::max<std::size_t>(fmt.size(), 1200), ' ');
  std::string table = fuzz::put_file("table.txt", in.rest);

  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  RunState rs(units);
  rs.unites.IIMPR = rt::CONSOLE_UNIT;
  if (units.open(11, {table, rt::Status::Old, rt::Action::Read}) != 0) return 0;
  try {
    for (int pass = 0; pass < 2; ++pass) {
      for (int row = 0; row < 2000; ++row)
        if (read_row(rs, reader, n, fmt) != 0) break;
      rewind_table(rs, 11);
    }
  } catch (const rt::ProcessStop&) {
  }
  units.close_all();
  return 0;
}
