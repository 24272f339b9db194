// RAZUD2 on the Pima tables (MASS): base Pima.tr, test Pima.te, seven variables. The
// engine's means, entry order, coefficients, constants and classification tables against
// numpy (fixtures/razud2/make_reference.py), its last function against MASS lda's LD1
// (fixtures/razud2/lda.R), and the printed figures against the references rounded.
#include <cmath>
#include <cstdio>

#include "analyses/discriminant/razud2.h"
#include "analyses/discriminant/two_group.h"
#include "../../support/reference_file.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

fs::path razud2_fixture(const std::string& name) { return fixture_of("razud2", name); }

// What one step should give. The variable number counts from 1, and the coefficients stand in
// order of entry, not in data order. The four counts are group 1 positive, group 1 negative, group
// 2 positive, group 2 negative, for the base (ncb) and the test sample (nct).
struct RefStep {
  int enters = 0;
  std::vector<double> coef;
  double cst = 0;
  int ncb[4] = {}, nct[4] = {};
};

struct Reference {
  std::vector<std::array<double, 5>> moments;  // m1, m2, global, sd1, sd2
  std::vector<RefStep> steps;
  std::vector<double> lda;
};

// The file is read as a sequence: coef and ncb lines complete the latest step, so a step line must
// come before them, or back() would be called on an empty vector. Lines with other keys are
// skipped.
Reference load_reference() {
  Reference r;
  unit_test::read_reference(razud2_fixture("pima.ref"), [&](unit_test::ReferenceLine& l) {
    const std::string& key = l.key;
    std::istringstream& ss = l.fields;
    std::string word;
    if (key == "mean") {
      std::array<double, 5> m{};
      int j;
      // The variable's number is read only to get past it; moments are indexed by order of
      // appearance, so the mean lines must follow the order of the data columns.
      ss >> j >> m[0] >> m[1] >> m[2] >> word >> m[3] >> m[4];
      r.moments.push_back(m);
    } else if (key == "step") {
      RefStep s;
      int k;
      ss >> k >> word >> s.enters;
      r.steps.push_back(s);
    } else if (key == "coef") {
      // The number of coefficients grows with the step, so the word const, not a count, ends the
      // list.
      for (std::string t; ss >> t;) {
        if (t == "const") {
          ss >> r.steps.back().cst;
          break;
        }
        r.steps.back().coef.push_back(std::stod(t));
      }
    } else if (key == "ncb") {
      auto& s = r.steps.back();
      ss >> s.ncb[0] >> s.ncb[1] >> s.ncb[2] >> s.ncb[3] >> word;
      for (int& v : s.nct) ss >> v;
    } else if (key == "lda") {
      r.lda = unit_test::numbers(ss);
    }
  });
  return r;
}

// Cuts each line at fixed positions: four characters of identifier, then seven fields of eight,
// the same columns as the LISTE card below. A file that cannot be opened gives no rows, which the
// callers' size checks catch.
std::vector<std::vector<double>> load_rows(const std::string& name) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(razud2_fixture(name));
  for (std::string line; std::getline(in, line);) {
    std::vector<double> x(7);
    for (int k = 0; k < 7; ++k)
      x[static_cast<size_t>(k)] = std::stod(line.substr(4 + 8 * static_cast<size_t>(k), 8));
    rows.push_back(x);
  }
  return rows;
}

// The tolerance is relative above 1 in magnitude and absolute below it: with tol = 1e-6, a
// reference of 100 allows 1e-4 and one of 0.02 allows 1e-6. A NaN fails, since its comparison is
// false.
void expect_rel(double got, double want, double tol, const std::string& what) {
  EXPECT_LE(std::abs(got - want), tol * std::max(1.0, std::abs(want)))
      << what << ": " << got << " vs " << want;
}

TEST(Razud2Reference, EngineAgreesWithNumpyAndLda) {
  const Reference ref = load_reference();
  ASSERT_EQ(ref.steps.size(), 7u);
  const auto base = load_rows("base.dat");
  const auto test = load_rows("test.dat");
  const int n1 = 132, n2 = 68, t1 = 223;
  ASSERT_EQ(base.size(), 200u);
  ASSERT_EQ(test.size(), 332u);

  discriminant::TwoGroupMoments m(7);
  // The file holds the groups one after the other, so the row index alone gives the group; each
  // group is closed after its last row, and finish() comes once both are closed.
  for (int i = 0; i < 200; ++i) {
    m.add(i < n1 ? 0 : 1, base[static_cast<size_t>(i)]);
    if (i == n1 - 1) m.end_group(0, n1);
  }
  m.end_group(1, n2);
  m.finish();
  for (int j = 0; j < 7; ++j) {
    const auto& r = ref.moments[static_cast<size_t>(j)];
    for (int g = 0; g < 3; ++g) expect_rel(m.xmoy(g, j), r[static_cast<size_t>(g)], 1e-12, "mean");
    for (int g = 0; g < 2; ++g) expect_rel(m.sd(g, j), r[static_cast<size_t>(3 + g)], 1e-12, "sd");
  }

  discriminant::TwoGroupSteps steps(m, 7, n1, n2);
  std::vector<double> last;
  // The steps must run in order, each entering one variable beside those already in.
  for (int K = 1; K <= 7; ++K) {
    const RefStep& r = ref.steps[static_cast<size_t>(K - 1)];
    int ibest = -1;
    ASSERT_TRUE(steps.enter(K, ibest));
    EXPECT_EQ(ibest + 1, r.enters) << "step " << K;
    const double cst = steps.function(K);
    for (int p = 0; p < K; ++p)
      expect_rel(steps.COEF[static_cast<size_t>(p)], r.coef[static_cast<size_t>(p)], 1e-6, "coef");
    expect_rel(cst, r.cst, 1e-6, "const");
    int ncb[4] = {}, nct[4] = {};
    for (int i = 0; i < 200; ++i) {
      const double f = steps.value(steps.COEF, K, cst, base[static_cast<size_t>(i)]);
      const int g = i < n1 ? 0 : 1;
      // A positive value assigns the row to group 1, a negative one to group 2, and an exact zero
      // is counted in neither. A group 2 row with f < 0 goes to ncb[3].
      if (f > 0) ++ncb[2 * g];
      if (f < 0) ++ncb[2 * g + 1];
    }
    for (int i = 0; i < 332; ++i) {
      const double f = steps.value(steps.COEF, K, cst, test[static_cast<size_t>(i)]);
      const int g = i < t1 ? 0 : 1;
      if (f > 0) ++nct[2 * g];
      if (f < 0) ++nct[2 * g + 1];
    }
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(ncb[k], r.ncb[k]) << "step " << K;
      EXPECT_EQ(nct[k], r.nct[k]) << "step " << K;
    }
    // The kept copy must return the same constant as the step just made; after the seventh pass,
    // last holds the full function for the comparison with LD1.
    steps.keep(K);
    const double kept = steps.kept_function(K, last);
    expect_rel(kept, cst, 1e-12, "kept const");
  }
  // The last function, in data order, is proportional to LD1 (its sign is lda's choice).
  std::vector<double> byvar(7, 0.0);
  // last is in order of entry and LD1 in data order, so each coefficient is moved to its
  // variable's place first.
  for (int p = 0; p < 7; ++p)
    byvar[static_cast<size_t>(steps.entered(p))] = last[static_cast<size_t>(p)];
  double dot = 0, na = 0, nb = 0;
  for (int j = 0; j < 7; ++j) {
    dot += byvar[static_cast<size_t>(j)] * ref.lda[static_cast<size_t>(j)];
    na += byvar[static_cast<size_t>(j)] * byvar[static_cast<size_t>(j)];
    nb += ref.lda[static_cast<size_t>(j)] * ref.lda[static_cast<size_t>(j)];
  }
  // The cosine ignores both scale and sign. A gap of 1e-9 from 1 corresponds to an angle of about
  // 4.5e-5 radians.
  EXPECT_NEAR(std::abs(dot) / std::sqrt(na * nb), 1.0, 1e-9);
}

// The printed coefficient line of each step and the two tables, as the listing shows them.
TEST(Razud2Reference, ListingShowsTheReferencesRounded) {
  const Reference ref = load_reference();
  ProtocolRun run;
  run.programs = {{"RAZUD2", RAZUD2}};
  for (const char* name : {"base.dat", "test.dat"})
    fs::copy_file(razud2_fixture(name), run.dir() / name);
  ASSERT_EQ(run.run("$RUN RAZUD2\n$L132\n$PRT=pima.lis\n$F11=base.dat\n$F12=test.dat\n$PAR=.\n"
                    "TITRE Pima;\nPARAM NIB=200 NIT=332 NJ=7;\nGRBASE 132 68;\nGRTEST 223 109;\n"
                    "LISTE IDEN(1,4) NPRE(5,8) GLU(13,8) BP(21,8) SKIN(29,8)\n"
                    "  BMI(37,8) PED(45,8) AGE(53,8);\n$END\n"),
            0);
  const auto lines = run.lines("pima.lis");
  // Rounds a reference as the listing does, so that the check can compare whole lines of text,
  // spacing included.
  auto fixed = [](double v, int w, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
    return std::string(buf);
  };
  size_t k = 0;
  int step = 0;
  std::vector<std::string> tables;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(" PAS NUMERO ", 0) == 0) {
      ++step;
      continue;
    }
    // The figures stand three lines below this heading: the constant on 8 columns, 10 blanks, then
    // 10 columns per coefficient, hence 38 characters at step 2. The step number comes from the
    // last PAS NUMERO line seen.
    if (lines[i].rfind(" CONSTANTE", 0) == 0) {
      ASSERT_LE(step, 7);
      const RefStep& r = ref.steps[static_cast<size_t>(step - 1)];
      std::string want = fixed(r.cst, 8, 3) + std::string(10, ' ');
      for (double c : r.coef) want += fixed(c, 10, 3);
      EXPECT_EQ(lines[i + 3], want) << "step " << step;
      ++k;
    }
    // Table rows are recognised by their group label; dropping the first 23 characters leaves the
    // two counts.
    if (lines[i].rfind("                   1 ", 0) == 0 ||
        lines[i].rfind("                   2 ", 0) == 0)
      tables.push_back(lines[i].substr(23));
  }
  EXPECT_EQ(step, 7);
  EXPECT_EQ(k, 7u);
  // Four rows per step, two groups for each of two samples; without this check the indexing below
  // could run past the end.
  ASSERT_EQ(tables.size(), 7u * 4u);
  for (int s = 0; s < 7; ++s) {
    const RefStep& r = ref.steps[static_cast<size_t>(s)];
    char buf[64];
    for (int t = 0; t < 2; ++t) {
      const int* n = t == 0 ? r.ncb : r.nct;
      for (int g = 0; g < 2; ++g) {
        std::snprintf(buf, sizeof buf, "%7d%7d", n[2 * g], n[2 * g + 1]);
        // Within a step the base table comes before the test table: step 3, test sample, group 2
        // is row 4 * 2 + 2 * 1 + 1 = 11.
        EXPECT_EQ(tables[static_cast<size_t>(4 * s + 2 * t + g)], buf) << "step " << s + 1;
      }
    }
  }
  EXPECT_TRUE(has_line(lines, " FIN NORMALE DU PROGRAMME RAZUD2"));
}

}  // namespace
