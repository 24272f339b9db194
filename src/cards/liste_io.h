#pragma once
// Small helpers shared by the list reader, the table readers and the work-file formats:
// lines on a unit and fixed-width numbers, as the listing shows them.
#include <initializer_list>
#include <string>
#include <string_view>

#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace cards {

namespace liste_io {

// One line on the unit, as it stands.
inline void line(RunState& rs, int unit, std::string_view text) { rs.units.write_line(unit, text); }

// One line in the free output form.
inline void free(RunState& rs, int unit, std::initializer_list<rt::OutItem> items) {
  rt::write_free(rs.units, unit, items);
}

// An integer right-aligned in `width` columns; asterisks when it does not fit.
inline std::string iw(long long value, int width) { return rt::int_field(value, width); }

// Stops the process after an error whose lines are written.
[[noreturn]] inline void stop() { throw rt::ProcessStop{1}; }

}  // namespace liste_io

}  // namespace cards
