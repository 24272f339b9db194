/*
 * Cuts, pads and reads the blank-filled text fields of the monitor, passing the numeric formats on
 * to the runtime. trim_right returns a view into the caller's text, so that text must outlive the
 * result.
 */
#include "opener/monitor_text.h"

#include <limits>

#include "runtime/format.h"

namespace monitor_text {

std::string fit(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string raised(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string_view trim_right(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

int last_non_blank(std::string_view text) { return static_cast<int>(trim_right(text).size()); }

// The field is read into 64 bits and then tested against the range of int, so 3000000000 is
// refused instead of wrapping. On failure value keeps what it held.
bool read_int_field(std::string_view field, int& value) {
  long long v = 0;
  if (!rt::read_int_field(field, v) || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(v);
  return true;
}

bool read_real_field(std::string_view field, int decimals, double& value) {
  return rt::read_real_field(field, decimals, value);
}

std::string int_field(long long value, int width) { return rt::int_field(value, width); }

std::string right_aligned(long long value, int width) {
  std::string s = std::to_string(value);
  // The value 12 in width 4 gets two blanks in front; a value of five digits in width 4 is left
  // whole.
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string real_field(double value, int width, int decimals) {
  return rt::fixed_field(value, width, decimals);
}

bool past_column(std::string_view line, size_t columns) {
  // The search starts at index columns: with 72 it looks from the 73rd character on.
  return line.size() > columns && line.find_first_not_of(' ', columns) != std::string_view::npos;
}

std::string at_least(std::string_view text, size_t width) {
  std::string out(text);
  if (out.size() < width) out.resize(width, ' ');
  return out;
}

}  // namespace monitor_text
