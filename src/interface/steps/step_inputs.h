#pragma once
// The input files of the classification and class-representation steps: input k of the
// step on its data unit, formatted (a factor, hierarchy or partition file) or direct (a
// binary table), then its step-file line.
#include <string>

#include "interface/steps/converters.h"
#include "interface/steps/frame.h"
#include "opener/monitor_text.h"
#include "runtime/units.h"
#include "state/interface_messages.h"

// Opens input k (1 to 4) on its data unit and writes "$F1k=NNN.Lk", with one trailing blank
// when `blank`; returns the unit. A file that cannot be opened ends the run with its name.
inline int open_step_input(RunState& rs, int k, bool formatted, bool blank) {
  const int unit = rs.iface.pascom.data_units[static_cast<std::size_t>(k - 1)];
  const std::string file = step_input_file(rs, k);
  if (formatted) {
    rt::OpenSpec spec;
    spec.file = std::string(monitor_text::trim_right(file));
    spec.status = rt::Status::Unknown;
    const int status = rs.units.open(unit, spec);
    if (status != 0) {
      fatal_stop(rs, " ouverture impossible de " + spec.file + ": " + rt::iostat_text(status));
    }
  } else {
    OUVDIR(rs, unit, file);
  }
  rs.units.write_line(rs.iface.ficsas.step_unit, "$F1" + std::to_string(k) + "=" +
                                                     step_digits_text(rs) + ".L" +
                                                     std::to_string(k) + (blank ? " " : ""));
  return unit;
}
