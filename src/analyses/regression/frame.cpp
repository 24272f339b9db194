/*
 * Appends fixed-width numbers to a listing line and writes the three lines that open a titled
 * page.
 */
#include "analyses/regression/frame.h"

#include <algorithm>

#include "runtime/format_impl.h"
#include "state/run_state.h"

namespace regression {

void put_e(std::string& out, double value, int w, int d) {
  const size_t at = out.size();
  // Reserving the field as blanks first lets a failed edit star out just these w characters,
  // leaving earlier text intact.
  out.append(static_cast<size_t>(w), ' ');
  if (!rt::fmt_detail::edit_exp(out.data() + at, w, d, value, 'E'))
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), '*');
}

void heading(const program::Frame& f, std::string_view title, int stars) {
  f.line(std::string(1, f.rs.unites.CSAUT));
  f.line(std::string(10, ' ') + std::string(title));
  f.line(std::string(10, ' ') + std::string(static_cast<size_t>(stars), '*'));
}

}  // namespace regression
