#pragma once
// The date and time of day to the hundredth of a second, local time.
// When the environment variable ZEVAN_CLOCK holds "YYYY-MM-DD HH:MM:SS.cc" the clock stands
// still at that moment, so that runs give the same listings every time.
#include <string_view>

namespace rt {

struct DateTime {
  int year = 0;        // four digits
  int month = 0;       // 1-12
  int day = 0;         // 1-31
  int hour = 0;        // 0-23
  int minute = 0;      // 0-59
  int second = 0;      // 0-59
  int hundredths = 0;  // 0-99
};

// The current moment, or the fixed one of ZEVAN_CLOCK when it is set and well formed.
DateTime now();

// Reads "YYYY-MM-DD HH:MM:SS.cc" (the hundredths may be left out); false on anything else.
bool parse_clock(std::string_view text, DateTime& out);

}  // namespace rt
