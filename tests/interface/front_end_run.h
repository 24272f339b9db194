#pragma once
// The whole run of the executable, front end included, in a harness's directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "interface_harness.h"
#include "monitor/main_routine.h"

namespace interface_test {

// Runs zevan with args in h's directory; returns the exit status.
inline int run_zevan(Harness& h, const std::vector<std::string>& args) {
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(h.dir.c_str()), 0);
  MonitorSetup setup;
  setup.W_VURED = W_VURED;
  const int status = zevan_main(h.units, args, setup);
  EXPECT_EQ(chdir(here), 0);
  return status;
}

}  // namespace interface_test
