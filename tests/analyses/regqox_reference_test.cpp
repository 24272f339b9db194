// REGQOX against independent references: the expected outputs of the regqox_* protocol
// cases (which the protocol tests hold the program to, byte for byte) against R's lm, add1
// and drop1 (fixtures/regqox/reference.R -> lm.ref) and scipy's nnls
// (fixtures/regqox/nnls.py -> nnls.ref), on the same data files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path tests_dir() { return fs::path(ZEVAN_TEST_DATA); }

std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A coefficient file: one DIST record, "(5E15.8)", five fields of 15 characters a line.
std::vector<double> dist_record(const fs::path& p) {
  std::vector<double> v;
  for (const std::string& l : lines_of(p)) {
    EXPECT_LE(l.size(), 75u) << p;
    for (size_t at = 0; at + 15 <= l.size(); at += 15) v.push_back(std::stod(l.substr(at, 15)));
  }
  return v;
}

// The value after a label on each listing line holding it, in order.
std::vector<double> after(const std::vector<std::string>& lis, const std::string& label) {
  std::vector<double> v;
  for (const std::string& l : lis) {
    const size_t at = l.find(label);
    if (at != std::string::npos) v.push_back(std::stod(l.substr(at + label.size(), 15)));
  }
  return v;
}

void expect_close(const std::vector<double>& got, const std::vector<double>& want, double tol,
                  const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_LE(std::abs(got[k] - want[k]), tol * std::max(1.0, std::abs(want[k])))
        << what << " [" << k << "]: " << got[k] << " vs " << want[k];
}

void check_reference_file(const std::string& ref_name) {
  const auto refs = lines_of(tests_dir() / "analyses" / "fixtures" / "regqox" / ref_name);
  ASSERT_FALSE(refs.empty());
  for (const std::string& r : refs) {
    std::istringstream ss(r);
    std::string cas, file, kind;
    ss >> cas >> file >> kind;
    std::vector<double> want;
    for (double x; ss >> x;) want.push_back(x);
    const fs::path out = tests_dir() / "protocols" / cas / "expected" / file;
    const std::string what = cas + "/" + file + " " + kind;
    if (kind == "dis") {
      expect_close(dist_record(out), want, 1e-6, what);
      continue;
    }
    const auto lis = lines_of(out);
    if (kind == "F") {
      expect_close(after(lis, "VALEUR DU F CORRESPONDANT=  "), want, 1e-6, what);
    } else if (kind == "summary") {
      // The final report: R2, adjusted R2, sigma, F.
      std::vector<double> got = {after(lis, "R2= ").back(), after(lis, "RA2=").back(),
                                 after(lis, " SIGMA=").back(), after(lis, ")=").back()};
      expect_close(got, want, 1e-6, what);
    } else if (kind == "test") {
      std::vector<double> got = {
          after(lis, "CARRE DU COSINUS ENTRE Y ET YY SUR L'ECHANTILLON TEST        ").back(),
          after(lis, "VARIANCE RESIDUELLE SUR L'ECHANTILLON TEST  ").back()};
      expect_close(got, want, 1e-6, what);
    } else if (kind == "pred") {
      // Six pairs a line at 132 columns: identifier (1X, A4), value E15.8.
      std::vector<double> got;
      for (size_t i = 0; i < lis.size(); ++i) {
        if (lis[i].find("PREVISION DE Y") == std::string::npos) continue;
        const std::string& l = lis[i + 1];
        for (size_t at = 5; at + 15 <= l.size(); at += 20) got.push_back(std::stod(l.substr(at, 15)));
      }
      expect_close(got, want, 1e-6, what);
    } else {
      ADD_FAILURE() << "unknown kind " << kind;
    }
  }
}

TEST(RegqoxReference, LeastSquaresAndStepsAgreeWithR) { check_reference_file("lm.ref"); }

TEST(RegqoxReference, ConstrainedFitsAgreeWithNnls) { check_reference_file("nnls.ref"); }

}  // namespace
