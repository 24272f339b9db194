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

#include "../../support/reference_file.h"

namespace {

namespace fs = std::filesystem;

fs::path tests_dir() { return fs::path(ZEVAN_TEST_DATA); }

// A coefficient file: one DIST record, "(5E15.8)", five fields of 15 characters a line.
std::vector<double> dist_record(const fs::path& p) {
  std::vector<double> v;
  for (const std::string& l : unit_test::file_lines(p)) {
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

// Within tol of the reference, in proportion to it (relative) or to its magnitude above 1.
void expect_close(const std::vector<double>& got, const std::vector<double>& want, double tol,
                  const std::string& what, bool relative = false) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_LE(std::abs(got[k] - want[k]),
              tol * (relative ? std::abs(want[k]) : std::max(1.0, std::abs(want[k]))))
        << what << " [" << k << "]: " << got[k] << " vs " << want[k];
}

void check_reference_file(const std::string& ref_name) {
  const auto refs =
      unit_test::file_lines(tests_dir() / "analyses" / "fixtures" / "regqox" / ref_name);
  ASSERT_FALSE(refs.empty());
  for (const std::string& r : refs) {
    std::istringstream ss(r);
    std::string cas, file, kind;
    ss >> cas >> file >> kind;
    std::vector<double> want = unit_test::numbers(ss);
    // A kind written with a leading "r" is compared relatively: values of any magnitude.
    const bool relative = kind.size() > 1 && kind[0] == 'r';
    if (relative) kind.erase(0, 1);
    const fs::path out = tests_dir() / "protocols" / cas / "expected" / file;
    const std::string what = cas + "/" + file + " " + kind;
    if (kind == "dis") {
      expect_close(dist_record(out), want, 1e-6, what, relative);
      continue;
    }
    const auto lis = unit_test::file_lines(out);
    if (kind == "F") {
      expect_close(after(lis, "VALEUR DU F CORRESPONDANT=  "), want, 1e-6, what, relative);
    } else if (kind == "summary") {
      // The final report: R2, adjusted R2, sigma, F.
      std::vector<double> got = {after(lis, "R2= ").back(), after(lis, "RA2=").back(),
                                 after(lis, " SIGMA=").back(), after(lis, ")=").back()};
      expect_close(got, want, 1e-6, what, relative);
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
        for (size_t at = 5; at + 15 <= l.size(); at += 20)
          got.push_back(std::stod(l.substr(at, 15)));
      }
      expect_close(got, want, 1e-6, what);
    } else {
      ADD_FAILURE() << "unknown kind " << kind;
    }
  }
}

TEST(RegqoxReference, LeastSquaresAndStepsAgreeWithR) { check_reference_file("lm.ref"); }

TEST(RegqoxReference, ConstrainedFitsAgreeWithNnls) { check_reference_file("nnls.ref"); }

// The swiss fit with Education x1e-8, x1e6 and +1e7, and with Fertility x1e-8
// (protocols/regqox_table): the same R2, adjusted R2 and F, the coefficients rescaled.
TEST(RegqoxReference, TheSameFitInOtherUnits) {
  const fs::path dir = tests_dir() / "protocols" / "regqox_table" / "expected";
  auto summary = [&](const std::string& name) {
    const auto lis = unit_test::file_lines(dir / (name + ".lis"));
    return std::vector<double>{after(lis, "R2= ").back(), after(lis, "RA2=").back(),
                               after(lis, " SIGMA=").back(), after(lis, ")=").back()};
  };
  const std::vector<double> coef = dist_record(dir / "swiss.dis"), sum = summary("swiss");
  ASSERT_EQ(coef.size(), 6u);
  constexpr size_t EDUC = 2, CONST = 5;
  struct Variant {
    std::string name;
    double educ, all, offset;
  };
  for (const Variant& v : {Variant{"e8", 1e-8, 1.0, 0.0}, Variant{"e6", 1e6, 1.0, 0.0},
                           Variant{"e7", 1.0, 1.0, 1e7}, Variant{"f8", 1.0, 1e-8, 0.0}}) {
    std::vector<double> want = coef;
    for (double& b : want) b *= v.all;
    want[EDUC] /= v.educ;
    want[CONST] -= want[EDUC] * v.offset;
    expect_close(dist_record(dir / (v.name + ".dis")), want, 1e-7, v.name, true);
    std::vector<double> s = sum;
    s[2] *= v.all;
    expect_close(summary(v.name), s, 1e-7, v.name, true);
  }
}

}  // namespace
