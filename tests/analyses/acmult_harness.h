#pragma once
// Runs protocols with the multiple correspondence analyses (and ANCORR, which runs the
// follow-up job of ACMSPE) in this process, in a fresh temporary directory.
#include <regex>

#include "analyses/factorial/acmspe.h"
#include "analyses/factorial/acmult.h"
#include "ancorr_harness.h"

namespace acmult_test {

using ancorr_test::FactRecord;
using ancorr_test::has_line;
namespace fs = std::filesystem;

inline fs::path fixture(const std::string& name) {
  return fs::path(ZEVAN_TEST_DATA) / "analyses" / "fixtures" / "acmult" / name;
}

class AcmRun : public ancorr_test::ProtocolRun {
 public:
  void copy_acm_fixture(const std::string& name) const {
    fs::copy_file(fixture(name), dir() / name, fs::copy_options::overwrite_existing);
  }

  // Runs the protocol text as prot.par with option -R; returns the exit status.
  int run(const std::string& protocol) {
    write("prot.par", protocol);
    const fs::path back = fs::current_path();
    fs::current_path(dir());
    ::setenv("ZEVAN_CLOCK", "2026-01-02 10:20:30.40", 1);
    std::istringstream keyboard;
    int status = 0;
    {
      rt::UnitTable units(console_, keyboard);
      MonitorSetup setup{ProgramTable{{"ANCORR", ANCORR}, {"ACMULT", ACMULT}, {"ACMSPE", ACMSPE}},
                         {}};
      status = zevan_main(units, {"-R", "prot.par"}, setup);
    }
    fs::current_path(back);
    return status;
  }
  std::string console() const { return console_.str(); }

 private:
  std::ostringstream console_;
};

// One element line of a factor table, in thousandths, with the table word it came under.
struct PrintedLine {
  std::string word, id;
  int number = 0, QLT = 0, POID = 0, INR = 0;
  std::vector<int> coord, COR, CTR;
};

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

// The lines of the listing from the first one that contains text.
inline std::vector<std::string> from(const std::vector<std::string>& lines,
                                     const std::string& text) {
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k].find(text) != std::string::npos)
      return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(k), lines.end());
  return {};
}

}  // namespace acmult_test
