#pragma once
// What the unit tests share: the fixtures folder, whole-file reads, the widths of
// register the machine has, a thread count set for a scope, a run whose listing is the
// captured console, and a scratch directory named after the running test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/lanes.h"
#include "runtime/threads.h"
#include "state/run_state.h"
#include "runtime/units.h"

namespace unit_test {

inline const std::string fixtures =
    std::string(ZEVAN_TEST_DATA) + "/" ZEVAN_TEST_FOLDER "/fixtures/";

// The bytes of a file (empty when it cannot be read).
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The widths of register this machine has, narrowest first: 2 doubles always, 4 with AVX2
// and fused multiply-add, 8 with AVX-512 (lanes::lanes_available). A test takes one with
// lanes::UseLanes.
inline std::vector<int> lanes_here() {
  std::vector<int> lanes;
  for (const int l : {2, 4, 8})
    if (lanes::lanes_available(l)) lanes.push_back(l);
  return lanes;
}

// The kernels' thread count for a scope (the caller included; 0 the machine's), the
// machine's again after it: for the tests that compare results across thread counts. With
// more than one thread, any work of more than one block is shared, so that a test's small
// tables take the threaded paths (one thread: the rule as it stands).
struct ThreadCount {
  explicit ThreadCount(int threads) : share_(threads > 1 ? 0.0 : rt::share_from()) {
    rt::set_thread_count(threads);
  }
  ~ThreadCount() { rt::set_thread_count(0); }
  ThreadCount(const ThreadCount&) = delete;
  ThreadCount& operator=(const ThreadCount&) = delete;

 private:
  rt::ShareFrom share_;
};

// A run whose listing unit is the console, captured in `console`.
struct ConsoleRun {
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units{console, keyboard};
  RunState rs{units};

  ConsoleRun() { rs.unites.IIMPR = rt::CONSOLE_UNIT; }
};

// Creates a fresh directory "zevan_<prefix>_<pid>_<test name>" under the system's
// temporary directory; the caller removes it.
inline std::filesystem::path make_test_dir(const std::string& prefix) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("zevan_" + prefix + "_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace unit_test
