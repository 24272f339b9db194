#pragma once
// The pieces that the tables of a listing share: the bands of columns that a table too wide
// for its page is printed in, at a page of 80 columns or a wide one, and the refusal that
// ends a program with its reasons.
#include <span>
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

// The layout of the element lines of a table framed with '!': after one blank, lead, the
// element's number in number_w columns, after_number, its identifier in ident_w columns,
// after_ident; when clear_w is not 0, its identifier in clear in clear_w columns and
// after_clear; then the values, each in its width and closed by '!' (a single width serves
// every value).
struct RowLayout {
  std::string_view lead;
  int number_w = 4;
  std::string_view after_number;
  int ident_w = 4;
  std::string_view after_ident;
  int clear_w = 0;
  std::string_view after_clear;
  std::vector<int> widths;
};

// One element line in the layout: integers right-aligned (asterisks when they do not fit),
// texts cut or blank-padded on the right. With dotted set, each field shows as blanks and a
// dot in its last column, the texts between the fields kept: the line that marks rows left
// out.
std::string framed_row(const RowLayout& layout, long long number, std::string_view ident,
                       std::string_view clear, std::span<const long long> values,
                       bool dotted = false);

// The lines of a refusal: its own lines as they stand, then " ARRET DU PROGRAMME".
std::vector<std::string> refusal(std::initializer_list<std::string_view> lines);
std::vector<std::string> refusal(const std::vector<std::string>& lines);

// The line that ends a refusal.
inline constexpr std::string_view STOP_LINE = " ARRET DU PROGRAMME";

}  // namespace listing
