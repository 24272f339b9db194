#pragma once
// Runs protocols with the multiple correspondence analyses (and ANCORR, which runs the
// follow-up job of ACMSPE) in this process, in a fresh temporary directory.
#include "analyses/factorial/acmspe.h"
#include "analyses/factorial/acmult.h"
#include "ancorr_harness.h"

namespace acmult_test {

using ancorr_test::factor_lines;
using ancorr_test::FactRecord;
using ancorr_test::has_line;
using ancorr_test::PrintedLine;
namespace fs = std::filesystem;

inline fs::path fixture(const std::string& name) { return ancorr_test::fixture_of("acmult", name); }

class AcmRun : public ancorr_test::ProtocolRun {
 public:
  AcmRun() { programs = {{"ANCORR", ANCORR}, {"ACMULT", ACMULT}, {"ACMSPE", ACMSPE}}; }

  void copy_acm_fixture(const std::string& name) const {
    fs::copy_file(fixture(name), dir() / name, fs::copy_options::overwrite_existing);
  }
};

// The lines of the listing from the first one that contains text.
inline std::vector<std::string> from(const std::vector<std::string>& lines,
                                     const std::string& text) {
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k].find(text) != std::string::npos)
      return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(k), lines.end());
  return {};
}

}  // namespace acmult_test
