/*
 * Checks how a clock text is parsed and how the environment fixes the current time. The first test
 * hands accepted and refused texts straight to parse_clock and compares the fields of the accepted
 * ones. The second sets ZEVAN_CLOCK through a guard object, which must still be alive when
 * rt::now() is called because its destructor puts the variable back. The environment belongs to
 * the whole process, so no other thread may use it meanwhile.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/clock.h"

namespace {

// Sets ZEVAN_CLOCK for one test and puts back what was there.
class FixedClock {
 public:
  explicit FixedClock(const char* value) {
    // Copied before the change, because setenv and unsetenv may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv("ZEVAN_CLOCK")) saved_ = old;
    if (value)
      ::setenv("ZEVAN_CLOCK", value, 1);
    else
      ::unsetenv("ZEVAN_CLOCK");
  }
  ~FixedClock() {
    if (saved_)
      ::setenv("ZEVAN_CLOCK", saved_->c_str(), 1);
    else
      ::unsetenv("ZEVAN_CLOCK");
  }

 private:
  // Empty when the variable was not set, so that the destructor removes it instead of leaving an
  // empty text.
  std::optional<std::string> saved_;
};

TEST(Clock, ParsesTheFixedClockText) {
  struct Case {
    const char* text;
    bool ok;
    rt::DateTime want;
  } cases[] = {
      {"1999-02-01 09:05:03.07", true, {1999, 2, 1, 9, 5, 3, 7}},
      {"2026-01-02 10:20:30.40", true, {2026, 1, 2, 10, 20, 30, 40}},
      {"2024-02-29 23:59:59", true, {2024, 2, 29, 23, 59, 59, 0}},
      {"2023-02-29 10:00:00.00", false, {}},
      {"2026-13-02 10:20:30.40", false, {}},
      {"2026-01-02 24:00:00.00", false, {}},
      {"2026-01-02T10:20:30.40", false, {}},
      {"2026-01-02 10:20:30.4", false, {}},
      {"2026-1-02 10:20:30.40", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    rt::DateTime t{1, 1, 1, 1, 1, 1, 1};
    ASSERT_EQ(rt::parse_clock(c.text, t), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(t.year, c.want.year);
    EXPECT_EQ(t.month, c.want.month);
    EXPECT_EQ(t.day, c.want.day);
    EXPECT_EQ(t.hour, c.want.hour);
    EXPECT_EQ(t.minute, c.want.minute);
    EXPECT_EQ(t.second, c.want.second);
    EXPECT_EQ(t.hundredths, c.want.hundredths);
  }
}

TEST(Clock, EnvironmentFixesTheTime) {
  {
    FixedClock fixed("1999-02-01 09:05:03.07");
    rt::DateTime t = rt::now();
    EXPECT_EQ(t.year, 1999);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hundredths, 7);
  }
  // A malformed setting, or none, gives the real time.
  for (const char* value : {"tomorrow", static_cast<const char*>(nullptr)}) {
    FixedClock fixed(value);
    rt::DateTime t = rt::now();
    EXPECT_GE(t.year, 2024);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.hour <= 23 && t.minute <= 59 && t.second <= 59);
    EXPECT_TRUE(t.hundredths >= 0 && t.hundredths <= 99);
  }
}

}  // namespace
