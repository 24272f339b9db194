/*
 * Truncates a double toward zero and narrows it to an int only once the range test has passed;
 * otherwise reports the row and variable on the listing and leaves out untouched.
 */
#include "workfiles/checked_int.h"

#include <climits>
#include <cmath>
#include <string>

#include "runtime/units.h"
#include "state/run_state.h"

namespace workfiles {

namespace {
std::string trimmed(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}
}  // namespace

bool checked_int(RunState& rs, double v, int& out, std::string_view row,
                 std::string_view variable) {
  const double t = std::trunc(v);
  // Tested before the cast, which is undefined out of range: 2147483647.9 passes as 2147483647,
  // and a NaN fails both comparisons.
  if (t >= static_cast<double>(INT_MIN) && t <= static_cast<double>(INT_MAX)) {
    out = static_cast<int>(t);
    return true;
  }
  const int listing = rs.unites.IIMPR;
  rs.units.write_line(listing, "");
  rs.units.write_line(listing, " VALEUR HORS DES LIMITES D'UN ENTIER : LIGNE " + trimmed(row) +
                                   ", VARIABLE " + trimmed(variable));
  rs.units.write_line(listing, " ARRET DU PROGRAMME");
  return false;
}

}  // namespace workfiles
