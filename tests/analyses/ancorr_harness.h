#pragma once
// Runs protocols through the system in this process, in a fresh temporary directory, and
// reads back what they leave: listings and FACT files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analyses/factorial/ancorr.h"
#include "workfiles/fmtstd.h"
#include "workfiles/tables.h"
#include "exchange/exchange.h"
#include "monitor/main_routine.h"
#include "state/run_state.h"
#include "runtime/units.h"

namespace ancorr_test {

namespace fs = std::filesystem;

// A file of a program's fixtures (the folder of its lower-case name).
inline fs::path fixture_of(const std::string& program, const std::string& name) {
  return fs::path(ZEVAN_TEST_DATA) / "analyses" / "fixtures" / program / name;
}

inline fs::path fixture(const std::string& name) { return fixture_of("ancorr", name); }

// A whole file as bytes.
inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One FACT record as TABFAC reads it.
struct FactRecord {
  std::string id;
  double INER = 0, POID = 0;
  std::vector<double> F;
};

class ProtocolRun {
 public:
  ProtocolRun() {
    dir_ = fs::temp_directory_path() /
           ("ancorr_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~ProtocolRun() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  const fs::path& dir() const { return dir_; }

  // The programs the protocols may run.
  ProgramTable programs{{"ANCORR", ANCORR}};

  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  void copy_fixture(const std::string& name) const {
    fs::copy_file(fixture(name), dir_ / name, fs::copy_options::overwrite_existing);
  }
  bool exists(const std::string& name) const { return fs::exists(dir_ / name); }
  std::string read(const std::string& name) const { return slurp(dir_ / name); }
  std::vector<std::string> lines(const std::string& name) const {
    std::vector<std::string> out;
    std::istringstream in(read(name));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  // Runs the protocol text as prot.par with option -R; returns the exit status.
  int run(const std::string& protocol) {
    write("prot.par", protocol);
    return run_args({"-R", "prot.par"});
  }
  // Runs the system on these arguments, with the statistics-system front end when given.
  int run_args(const std::vector<std::string>& args, InterfaceFrontEnd front_end = {}) {
    const fs::path back = fs::current_path();
    fs::current_path(dir_);
    ::setenv("ZEVAN_CLOCK", "2026-01-02 10:20:30.40", 1);
    std::istringstream keyboard;
    int status = 0;
    {
      rt::UnitTable units(console_, keyboard);
      MonitorSetup setup{programs, std::move(front_end), exchange_readers()};
      status = zevan_main(units, args, setup);
    }
    fs::current_path(back);
    return status;
  }
  std::string console() const { return console_.str(); }

  // Reads a FACT file back through the system's own reader.
  std::vector<FactRecord> fact(const std::string& name, int nf) const {
    std::ostringstream con;
    std::istringstream key;
    rt::UnitTable units(con, key);
    RunState rs(units);
    rt::OpenSpec spec;
    spec.file = (dir_ / name).string();
    spec.status = rt::Status::Old;
    spec.action = rt::Action::Read;
    std::vector<FactRecord> out;
    EXPECT_EQ(units.open(21, spec), 0) << name;
    std::string fmt;
    EXPECT_EQ(workfiles::FMTSTD(rs, "FACT", fmt), 0);
    for (;;) {
      FactRecord r;
      r.F.assign(static_cast<size_t>(nf), 0.0);
      int iend = 0;
      workfiles::TABFAC(rs, r.id, r.INER, r.POID, r.F, nf, 21, fmt, iend);
      if (iend != 0) break;
      out.push_back(r);
    }
    units.close(21);
    return out;
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  fs::path dir_;
  std::ostringstream console_;
};

// A FACT file's identifiers in order.
inline std::vector<std::string> ids(const std::vector<FactRecord>& recs) {
  std::vector<std::string> out;
  for (const auto& r : recs) out.push_back(r.id);
  return out;
}

// One element line of a factor table, in thousandths, with the table word it came under.
struct PrintedLine {
  std::string word, id;
  int number = 0, QLT = 0, POID = 0, INR = 0;
  std::vector<int> coord, COR, CTR;
};

// The element lines of the factor tables that show shown factors.
inline std::vector<PrintedLine> factor_lines(const std::vector<std::string>& listing, int shown) {
  std::vector<PrintedLine> out;
  std::string word;
  const std::regex head("^     !(.{4})! QLT POID INR!");
  const std::regex elem("^ [ 0-9]{3}[0-9]!.{4}!");
  for (const auto& l : listing) {
    std::smatch m;
    if (std::regex_search(l, m, head)) {
      word = m[1];
      continue;
    }
    if (!std::regex_search(l, elem) || l.size() < 25u + 15u * static_cast<size_t>(shown)) continue;
    PrintedLine p;
    p.word = word;
    p.number = std::stoi(l.substr(1, 4));
    p.id = l.substr(6, 4);
    p.QLT = std::stoi(l.substr(11, 4));
    p.POID = std::stoi(l.substr(15, 5));
    p.INR = std::stoi(l.substr(20, 4));
    for (int a = 0; a < shown; ++a) {
      const size_t at = 25 + 15 * static_cast<size_t>(a);
      p.coord.push_back(std::stoi(l.substr(at, 5)));
      p.COR.push_back(std::stoi(l.substr(at + 5, 5)));
      p.CTR.push_back(std::stoi(l.substr(at + 10, 4)));
    }
    out.push_back(p);
  }
  return out;
}

// True when the text holds the line.
inline bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

}  // namespace ancorr_test
