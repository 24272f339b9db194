/*
 * Pins the console's unit number at 6 by comparing the constant alone; no I/O is done.
 */
#include <gtest/gtest.h>

#include "runtime/units.h"

TEST(Units, ConsoleIsPreconnected) {
  EXPECT_EQ(rt::CONSOLE_UNIT, 6);
}
