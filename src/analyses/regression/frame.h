#pragma once
// What the regression programs share: the listing edits of their result lines and the
// page headings of their passes. The cards, the scratch file and the ends are those of the
// discriminant frame (the same samples: base, test, then rows to estimate).
#include <string>
#include <string_view>

#include "analyses/discriminant/frame.h"

namespace regression {

using discriminant::Next;

// Fortran's Ew.d edit, appended to out (w asterisks when the value does not fit).
void put_e(std::string& out, double value, int w, int d);

// A page heading: the page-eject line, then the title from column 11 with a row of as many
// asterisks below it.
void heading(const program::Frame& f, std::string_view title, int stars);

// The refusal of a card value (the factorial frame's).
inline Next refuse(const program::Frame& f, std::string_view text, long long value) {
  return program::refuse_value(f, text, value);
}

}  // namespace regression
