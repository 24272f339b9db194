#pragma once
// A step of a protocol run in a fresh directory: the step's lines stand in a protocol file
// read on unit 61, and the step monitor reads them at its first open request.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "state/run_state.h"
#include "monitor/ruvoru.h"
#include "runtime/stop.h"
#include "runtime/units.h"

class StepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zevan-step-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    units.close_all();
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  // The lines after the step's $RUN line, one a line; the monitor reads them at the next
  // open request.
  void protocol(const std::string& lines, const std::string& run = "$RUN TSTSTP") {
    put("prot.par", lines);
    rt::OpenSpec spec;
    spec.file = "prot.par";
    spec.status = rt::Status::Old;
    spec.action = rt::Action::Read;
    ASSERT_EQ(units.open(61, spec), 0);
    rs.ligmon.line = run + std::string(80 - run.size(), ' ');
    rs.ligmon.unit = 61;
    rs.entmon.PREAPP = true;
  }

  // An open request; returns the unit connected or -1.
  int open(int unit, const char* code) {
    RUVORU(rs, unit, code);
    return unit;
  }
  void command(const char* code) {
    int none = 0;
    RUVORU(rs, none, code);
  }

  // Reads the step's lines with a request for a unit that no step defines.
  void read_lines() { open(99, "XXX"); }

  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool exists(const std::string& name) { return std::filesystem::exists(name); }

  // The console (and the trace, which is the console unless moved) so far.
  std::string out() { return console.str(); }
  bool said(const std::string& text) { return console.str().find(text) != std::string::npos; }

  const StepEntry* entry(int unit) const {
    for (const StepEntry& e : rs.ruvoru.entries) {
      if (e.unit == unit || e.unit == -unit) return &e;
    }
    return nullptr;
  }

  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units{console, keyboard};
  RunState rs{units};

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
};
