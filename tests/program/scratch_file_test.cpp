// Scratch records kept in memory answer as the file does: the same records, ends, skips,
// rewinds and truncation by a write, whether they stay in memory, pass the bound midway and go
// to the file, or are in the file from the start.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "program/frame.h"
#include "runtime/units.h"
#include "state/run_state.h"

namespace {

constexpr int kUnit = 17;

struct Scene {
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units{console, keyboard};
  RunState rs{units};

  Scene() {
    rt::OpenSpec spec;
    spec.status = rt::Status::Scratch;
    spec.form = rt::Form::Unformatted;
    EXPECT_EQ(units.open(kUnit, spec), 0);
  }
};

// What a sequence of operations sees: each status, and each record read.
std::vector<std::string> session(program::ScratchFile& file) {
  std::vector<std::string> seen;
  auto read = [&] {
    std::string ident;
    double head[1] = {0}, tail[2] = {0, 0};
    const int st = file.read(ident, head, tail);
    seen.push_back(std::to_string(st) + (st == 0 ? " " + ident + " " + std::to_string(head[0]) +
                                                       " " + std::to_string(tail[1])
                                                 : std::string()));
  };
  for (int i = 1; i <= 5; ++i) {
    const double head[1] = {double(i)}, tail[2] = {10.0 * i, 100.0 * i};
    seen.push_back(std::to_string(file.write("R" + std::to_string(i), head, tail)));
  }
  seen.push_back(std::to_string(file.rewind()));
  for (int i = 0; i < 6; ++i) read();  // five records, then the end
  file.rewind();
  seen.push_back(std::to_string(file.skip(2)));
  read();
  seen.push_back(std::to_string(file.skip(5)));  // past the end
  file.rewind();
  read();
  const double head[1] = {9}, tail[2] = {90, 900};
  seen.push_back(std::to_string(file.write("NEW", head, tail)));  // the file ends after it
  file.rewind();
  for (int i = 0; i < 3; ++i) read();
  file.rewind();
  std::string ident;
  double too_many[4];
  seen.push_back(std::to_string(file.read(ident, too_many)));  // a record shorter than asked
  return seen;
}

TEST(ScratchFile, HeldRecordsAnswerAsTheFile) {
  Scene on_file;
  program::ScratchFile file(on_file.rs, kUnit);
  const std::vector<std::string> expected = session(file);
  ASSERT_EQ(expected[6], "0 R1   1.000000 100.000000");
  ASSERT_EQ(expected[11], std::to_string(rt::IOSTAT_END));
  ASSERT_EQ(expected.back(), std::to_string(rt::IOSTAT_BAD_RECORD));

  for (std::size_t bound : {std::size_t{1} << 20, std::size_t{100}, std::size_t{1}}) {
    Scene held;
    program::ScratchFile memory(held.rs, kUnit, program::ScratchFile::Held::InMemory, bound);
    EXPECT_EQ(session(memory), expected) << "bound " << bound;
  }
}

}  // namespace
