/*
 * Gives the time of day, read from the system or pinned by an environment variable. The pinned
 * text passes through the same strict parser that callers can use: fixed positions first, then
 * ranges and the calendar. Nothing is cached, so each call looks at the variable again.
 */
#include "runtime/clock.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace rt {

namespace {

// Reads exactly `width` digits at text[at].
bool digits(std::string_view text, size_t at, size_t width, int& value) {
  if (at + width > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool days_fit(int year, int month, int day) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  // February is 29 in the table, so only this rule turns the day away: 1900-02-29 fails,
  // 2000-02-29 passes.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

}  // namespace

bool parse_clock(std::string_view text, DateTime& out) {
  DateTime t;
  // Settling the length first keeps the fixed indexes below inside the text.
  if (text.size() != 19 && text.size() != 22) return false;
  if (!digits(text, 0, 4, t.year) || text[4] != '-' || !digits(text, 5, 2, t.month) ||
      text[7] != '-' || !digits(text, 8, 2, t.day) || text[10] != ' ' ||
      !digits(text, 11, 2, t.hour) || text[13] != ':' || !digits(text, 14, 2, t.minute) ||
      text[16] != ':' || !digits(text, 17, 2, t.second)) {
    return false;
  }
  if (text.size() == 22 && (text[19] != '.' || !digits(text, 20, 2, t.hundredths))) return false;
  if (!days_fit(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 59) {
    return false;
  }
  // Copied only once all checks pass: on failure out keeps its old value.
  out = t;
  return true;
}

DateTime now() {
  DateTime t;
  if (const char* fixed = std::getenv("ZEVAN_CLOCK"); fixed != nullptr && parse_clock(fixed, t)) {
    return t;
  }
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local;
  ::localtime_r(&ts.tv_sec, &local);
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = std::min(local.tm_sec, 59);  // a leap second shows as :59
  // Cut, not rounded: 999999999 ns gives 99, never 100.
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

}  // namespace rt
