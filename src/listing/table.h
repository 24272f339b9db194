#pragma once
// The pieces that the tables of a listing share: the bands of columns that a table too wide
// for its page is printed in, at a page of 80 columns or a wide one, and the refusal that
// ends a program with its reasons.
#include <string>
#include <string_view>
#include <vector>

namespace listing {

// The narrow page width; any other width prints as the wide page (132 columns).
inline constexpr int NARROW_PAGE = 80;

// Columns per band: narrow on a page of 80 columns, wide on any other.
inline int per_band(int page_width, int narrow, int wide) {
  return page_width == NARROW_PAGE ? narrow : wide;
}

// One band: the columns [first, last) of the table, numbered from 0.
struct Band {
  int first = 0;
  int last = 0;
  int size() const { return last - first; }
  bool operator==(const Band&) const = default;
};

// The bands of a table of `columns` columns, `per` in each and the last one shorter. A band
// never holds less than one column, so that a column wider than the page still prints, one
// to a band; a table of no columns has no band.
std::vector<Band> bands(int columns, int per);

// The lines of a refusal: its own lines as they stand, then " ARRET DU PROGRAMME".
std::vector<std::string> refusal(std::initializer_list<std::string_view> lines);
std::vector<std::string> refusal(const std::vector<std::string>& lines);

// The line that ends a refusal.
inline constexpr std::string_view STOP_LINE = " ARRET DU PROGRAMME";

}  // namespace listing
