// Hierarchy files (PCAH): read for a given number of elements; a file read as a tree is then
// walked from its root, as the programs that print or cut a stored hierarchy do.
//   byte 1    the number of elements, 2 to 65
//   the rest  the hierarchy file
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "workfiles/hierarchy_file.h"
#include "runtime/stop.h"
#include "runtime/units.h"
#include "state/run_state.h"

using namespace workfiles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int NI = 2 + static_cast<int>(in.byte() % 64);
  std::string file = fuzz::put_file("tree.cah", in.rest);

  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  RunState rs(units);
  rs.unites.IIMPR = rt::CONSOLE_UNIT;
  if (units.open(11, {file, rt::Status::Old, rt::Action::Read}) != 0) return 0;
  try {
    Hierarchy t;
    t.reset(NI);
    if (read_hierarchy_file(rs, 11, t).status == HierarchyRead::Ok) {
      std::vector<int> members, stack;
      t.members(t.N2(), members, stack);
      // Every element once, from a tree.
      if (members.size() != static_cast<std::size_t>(NI)) __builtin_trap();
      // The rows of the elements, when the file gives them: one per element, increasing.
      if (!t.rows.empty() && t.rows.size() != static_cast<std::size_t>(NI)) __builtin_trap();
      for (std::size_t k = 1; k < t.rows.size(); ++k)
        if (t.rows[k] <= t.rows[k - 1]) __builtin_trap();
    }
  } catch (const rt::ProcessStop&) {
  }
  units.close_all();
  return 0;
}
