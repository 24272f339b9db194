/*
 * Cuts, pads, trims and raises text, reads numbers out of fixed-column fields and writes them back
 * at a given width. The two readers share squeeze, which drops blanks wherever they stand, and
 * return false for a field they refuse. The functions keep no state between calls.
 */
#include "monitor/monitor_text.h"

#include <cmath>
#include <cstdio>
#include <limits>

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

// The result is a view into the caller's text, which must outlive it; an all-blank text gives an
// empty view.
std::string_view trim_right(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

int last_non_blank(std::string_view text) { return static_cast<int>(trim_right(text).size()); }

namespace {

// The field without its blanks, which the record formats read as nothing.
std::string squeeze(std::string_view field) {
  std::string out;
  for (char c : field) {
    if (c != ' ') out += c;
  }
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A blank field or a lone sign reads as 0, and "1 2" as 12. The size is tested before the sign is
// applied, so -2147483648 is refused; value is left alone on a refusal.
bool read_int_field(std::string_view field, int& value) {
  std::string s = squeeze(field);
  size_t at = 0;
  bool negative = false;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
  long long v = 0;
  for (; at < s.size(); ++at) {
    if (!is_digit(s[at])) return false;
    v = v * 10 + (s[at] - '0');
    if (v > std::numeric_limits<int>::max()) return false;
  }
  value = static_cast<int>(negative ? -v : v);
  return true;
}

// The figures are gathered without the point, and a power of ten puts it back. A written point
// overrides decimals: with decimals 2, "12345" gives 12345 x 10^-2 = 123.45, while "1.5E3" gives
// 15 x 10^(3-1) = 1500.
bool read_real_field(std::string_view field, int decimals, double& value) {
  std::string s = squeeze(field);
  size_t at = 0;
  bool negative = false;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
  std::string digits;
  bool point = false;
  int after_point = 0;
  for (; at < s.size(); ++at) {
    char c = s[at];
    if (is_digit(c)) {
      digits += c;
      if (point) ++after_point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  int exponent = 0;
  if (at < s.size()) {
    char c = s[at];
    // The exponent letter may be missing: in "15-3" the sign stays in place for read_int_field to
    // take.
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++at;
    else if (c != '+' && c != '-') return false;
    if (at >= s.size()) return false;
    if (!read_int_field(std::string_view(s).substr(at), exponent)) return false;
    if (s[at] != '+' && s[at] != '-' && !is_digit(s[at])) return false;
  }
  if (digits.empty() && point) return false;  // a lone point
  double mantissa = digits.empty() ? 0.0 : std::strtod(digits.c_str(), nullptr);
  int scale = exponent - (point ? after_point : decimals);
  value = mantissa * std::pow(10.0, scale);
  if (negative) value = -value;
  return std::isfinite(value);
}

std::string int_field(long long value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) > width) return std::string(width, '*');
  return std::string(width - s.size(), ' ') + s;
}

// Unlike int_field, a number too wide is kept whole and lengthens the result.
std::string right_aligned(long long value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string real_field(double value, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s = buf;
  if (static_cast<int>(s.size()) > width) return std::string(width, '*');
  return std::string(width - s.size(), ' ') + s;
}

}  // namespace monitor_text
