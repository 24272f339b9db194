/*
 * Runs real command lines through rt::run_shell and checks the exit status each one reports.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/shell.h"

namespace {

TEST(Shell, RunsTheLineThroughTheShellAndWaits) {
  auto file = std::filesystem::temp_directory_path() / "zevan-shell-test.txt";
  // A file left by an earlier run could otherwise pass for this command's output.
  std::filesystem::remove(file);
  rt::ShellOutcome ok = rt::run_shell("echo 'a b' > " + file.string() + " && exit 3");
  EXPECT_TRUE(ok.started);
  EXPECT_EQ(ok.exit_status, 3);
  std::string line;
  std::getline(std::ifstream(file), line);  // the command has ended: its output is there
  EXPECT_EQ(line, "a b");
  std::filesystem::remove(file);

  // The shell expands $$ to its own pid, so it kills itself: 128 + 9 = 137.
  rt::ShellOutcome killed = rt::run_shell("kill -9 $$");
  EXPECT_TRUE(killed.started);
  EXPECT_EQ(killed.exit_status, 128 + 9);
  EXPECT_EQ(rt::run_shell("no-such-command-here 2>/dev/null").exit_status, 127);
}

}  // namespace
