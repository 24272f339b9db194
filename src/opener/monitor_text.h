#pragma once
// Small text helpers of the monitor: fixed-length fields, raising letters, and reading the
// integer and real fields of monitor commands as the record formats I and F do.
#include <string>
#include <string_view>

namespace monitor_text {

// The text cut or blank-padded to `width` characters.
std::string fit(std::string_view text, size_t width);

// Letters a to z raised by plain code arithmetic; every other byte unchanged.
std::string raised(std::string_view text);

// The text without its trailing blanks.
std::string_view trim_right(std::string_view text);

// Whether a non-blank character stands after the first `columns` characters of a line.
bool past_column(std::string_view line, size_t columns);

// The text blank-padded to `width` characters, never cut.
std::string at_least(std::string_view text, size_t width);

// Position (1-based) of the last non-blank character; 0 for a blank text.
int last_non_blank(std::string_view text);

// Reads an integer field of the record format Iw: blanks count for nothing, an all-blank
// field is 0, a sign may lead. False for anything else.
bool read_int_field(std::string_view field, int& value);

// Reads a real field of the record format Fw.d, as the formats read it: blanks count for
// nothing, d implied decimals when no point is written, an optional exponent (E, D, or a
// bare sign). False also for a value that is not finite.
bool read_real_field(std::string_view field, int decimals, double& value);

// An integer right-aligned in `width` columns, asterisks when it does not fit.
std::string int_field(long long value, int width);

// An integer right-aligned in `width` columns, written whole when it is wider.
std::string right_aligned(long long value, int width);

// A real with `decimals` decimals right-aligned in `width` columns, as the record format
// Fw.d writes it.
std::string real_field(double value, int width, int decimals);

}  // namespace monitor_text
