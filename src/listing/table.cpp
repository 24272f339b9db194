/*
 * Cuts a table's columns into page-sized bands, builds its element lines field by field, and
 * closes a refusal with the stop line. The functions share no state and return their text or bands
 * for the caller to print.
 */
#include "listing/table.h"

#include <algorithm>

#include "runtime/format.h"

namespace listing {

// With 10 columns and per 4 the bands are {0,4}, {4,8} and {8,10}; a per of 0 or less counts as 1,
// which also keeps the division below valid.
std::vector<Band> bands(int columns, int per) {
  std::vector<Band> out;
  if (columns <= 0) return out;
  per = std::max(per, 1);
  out.reserve(static_cast<std::size_t>((columns + per - 1) / per));
  for (int first = 0; first < columns; first += std::min(per, columns - first))
    out.push_back({first, first + std::min(per, columns - first)});
  return out;
}

std::string framed_row(const RowLayout& layout, long long number, std::string_view ident,
                       std::string_view clear, std::span<const long long> values, bool dotted) {
  std::string l = " ";
  // Width 4 gives three blanks and the dot; a width of 0 or less still gives the dot.
  auto dot = [&](int w) {
    l.append(static_cast<std::size_t>(std::max(w - 1, 0)), ' ');
    l += '.';
  };
  auto integer = [&](long long v, int w) {
    if (dotted) return dot(w);
    rt::append_int_field(l, v, w);
  };
  auto text = [&](std::string_view t, int w) {
    if (dotted) return dot(w);
    const std::size_t n = static_cast<std::size_t>(std::max(w, 0));
    t = t.substr(0, std::min(t.size(), n));
    l += t;
    l.append(n - t.size(), ' ');
  };
  l += layout.lead;
  integer(number, layout.number_w);
  l += layout.after_number;
  text(ident, layout.ident_w);
  l += layout.after_ident;
  if (layout.clear_w > 0) {
    text(clear, layout.clear_w);
    l += layout.after_clear;
  }
  for (std::size_t k = 0; k < values.size(); ++k) {
    const bool one = layout.widths.size() == 1;
    // With several widths, at() throws std::out_of_range when the values outnumber them.
    integer(values[k], layout.widths.at(one ? 0 : k));
    l += '!';
  }
  return l;
}

std::vector<std::string> refusal(std::initializer_list<std::string_view> lines) {
  std::vector<std::string> out(lines.begin(), lines.end());
  out.emplace_back(STOP_LINE);
  return out;
}

std::vector<std::string> refusal(const std::vector<std::string>& lines) {
  std::vector<std::string> out = lines;
  out.emplace_back(STOP_LINE);
  return out;
}

}  // namespace listing
