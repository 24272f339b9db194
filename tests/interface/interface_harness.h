/*
 * Gives a test a RunState whose console and keyboard are string streams and whose files live in a
 * fresh temporary directory. A test fills the state or calls sysin, runs the code through stop_of,
 * then reads lines() or the files under path(). The unit table refers to the streams and the state
 * to the unit table, so the order in which these members are declared must stay.
 */
#pragma once
// A run state on string streams and a temporary directory, for the interface's tests.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "interface/front/front.h"
#include "interface/interface.h"
#include "runtime/stop.h"
#include "runtime/units.h"
#include "state/interface_state.h"
#include "state/run_state.h"

namespace interface_test {

struct Harness {
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units{console, keyboard};
  RunState rs{units};
  std::filesystem::path dir;

  explicit Harness(const std::string& keyboard_text = "") : keyboard(keyboard_text) {
    char pattern[] = "/tmp/zevan_iface_XXXXXX";
    dir = mkdtemp(pattern);
    rs.iface.parsas.no_prompt = true;
  }
  ~Harness() {
    units.close_all();
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

  // Opens text as the sysin.
  void sysin(const std::string& text) {
    std::string name = write("prog.sas", text);
    name.resize(80, ' ');
    OPENFI(rs, name, 'O');
    rs.iface.lexsas.column = 999;
  }

  // Runs f; returns the stop's exit status, or -1 when f returned.
  template <class F>
  int stop_of(F&& f) {
    // Only ProcessStop is caught, so any other exception leaves stop_of and fails the test.
    try {
      f();
    } catch (const rt::ProcessStop& stop) {
      return stop.exit_status;
    }
    return -1;
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(console.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

}  // namespace interface_test
