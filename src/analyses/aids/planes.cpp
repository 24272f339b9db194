/*
 * Checks and opens the inputs of the plane programs and words the messages of their refusals.
 * Nothing here ends the run: the caller does so on a false result, on a Next other than Go, or by
 * itself after printing a message.
 */
#include "analyses/aids/planes.h"

#include <string>

#include "workfiles/short_file.h"
#include "opener/defuni.h"
#include "state/run_state.h"

using namespace workfiles;

namespace aids {

using program::put_i;

bool input_switch_ok(const program::Frame& f, std::string_view name, int value, bool none_allowed) {
  if (value == 1 || value == 2 || (none_allowed && value == -1)) return true;
  f.line("");
  std::string l = " VALEUR DE ";
  l += name;
  l += " NON PREVUE (1 OU 2) :";
  put_i(l, value, 5);
  program::refuse(f, {l});
  return false;
}

program::Next open_plane_input(program::Frame& f, int sw, int ordinal, int& unit, int& status) {
  unit = 0;
  // Any other switch, such as -1, opens nothing: unit stays 0 and the result is still Go.
  if (sw == 2) {
    unit = f.rs.unites.IENTR;
  } else if (sw == 1) {
    DEFUNI(f.rs, "LECT", "OUVE", unit, ordinal, status);
    // The code of a failed opening stays in status, so the caller should hand this Return on
    // unchanged.
    if (status != 0) return program::Next::Return;
  }
  return program::Next::Go;
}

void short_input(const program::Frame& f, int read, std::string_view file, int unit,
                 bool one_line) {
  short_file(f.rs, read, file, unit, one_line ? ShortForm::OneLine : ShortForm::TwoLines);
}

void out_of_range(const program::Frame& f, std::string_view name, long long value, long long first,
                  long long last) {
  f.line("");
  std::string l = " LE PARAMETRE ";
  l += name;
  l += " (=";
  put_i(l, value, 11);
  l += " ) DOIT ETRE COMPRIS ENTRE ";
  l += std::to_string(first);
  l += " ET ";
  l += std::to_string(last);
  l += " - STOP";
  f.line(l);
}

}  // namespace aids
