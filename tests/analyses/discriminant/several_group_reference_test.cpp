// The several-group stepwise engine against numpy and scipy (fixtures/rerez3/
// engine_reference.py): REREZ3 on R's iris (tests/protocols/rerez3_iris), where the
// percentage falls at step 2, and VADOR3 on the tea case (tests/protocols/vador3_tea), on
// FactoMineR's factor coordinates. Entry order, percentages, discriminant powers and vectors,
// every assignment and distance, to the printed precision; the final directions also against
// MASS lda's scaling; VADOR3's model file to its eight digits.
#include <cmath>
#include <cstdio>
#include <map>

#include "analyses/discriminant/rerez3.h"
#include "analyses/discriminant/vador3.h"
#include "../../support/reference_file.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

// One factorial analysis of a step: its powers and its first two vectors.
struct Analysis {
  std::vector<double> powers;
  std::vector<std::vector<double>> vectors;
};

struct EngineReference {
  std::vector<std::string> enters;
  std::vector<double> pc, test_pc;
  std::vector<Analysis> analyses;                          // in the listing's order
  std::vector<std::pair<int, std::vector<double>>> dists;  // assigned group, distances
  std::vector<std::string> dist_ids;
  std::vector<std::vector<double>> means, tinv;
};

using unit_test::numbers;

EngineReference load(const fs::path& path) {
  EngineReference r;
  unit_test::read_reference(path, [&](unit_test::ReferenceLine& l) {
    const std::string& key = l.key;
    std::istringstream& ss = l.fields;
    std::string word, name;
    int k = 0, f = 0, a = 0;
    double pc = 0, tpc = 0;
    if (key == "step") {
      ss >> k >> word >> name >> word >> pc >> word >> tpc;
      r.enters.push_back(name);
      r.pc.push_back(pc);
      r.test_pc.push_back(tpc);
    } else if (key == "power") {
      ss >> k;
      r.analyses.push_back({numbers(ss), {}});
    } else if (key == "vector") {
      ss >> k >> f;
      r.analyses.back().vectors.push_back(numbers(ss));
    } else if (key == "dist") {
      ss >> k >> name >> a;
      r.dist_ids.push_back(name);
      r.dists.emplace_back(a, numbers(ss));
    } else if (key == "mean") {
      ss >> k;
      r.means.push_back(numbers(ss));
    } else if (key == "tinv") {
      ss >> k >> word >> k;
      r.tinv.push_back(numbers(ss));
    }
  });
  return r;
}

// What the listing shows of the engine.
struct Printed {
  std::vector<std::string> enters;  // the last label of each "VARIABLES ENTREES" line
  std::vector<double> pc;           // every percentage line: base, then test, per step
  std::vector<Analysis> analyses;
  std::vector<std::pair<int, std::vector<double>>> dists;
  std::vector<std::string> dist_ids;
};

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// An individual's line of an assignment listing: identifier in columns 7-10, then 8 blanks.
bool individual_line(const std::string& l) {
  return l.size() > 40 && l.compare(0, 6, "      ") == 0 && l[6] != ' ' &&
         l.compare(10, 8, "        ") == 0 && l.find(") ") != std::string::npos;
}

Printed parse(const std::vector<std::string>& lines) {
  Printed p;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind(" VARIABLES ENTREES :", 0) == 0) {
      p.enters.push_back(trim(l.substr(l.size() - 6)));
    } else if (l.rfind(" POURCENTAGE DE BIEN CLASSES :", 0) == 0) {
      p.pc.push_back(std::stod(l.substr(30)));
    } else if (l.find("ANALYSE FACTORIELLE DISCRIMINANTE AU PAS") != std::string::npos) {
      p.analyses.emplace_back();
    } else if (l.rfind(" POUVOIR DISCRIMINANT", 0) == 0) {
      p.analyses.back().powers.push_back(std::stod(l.substr(l.find(':') + 1)));
    } else if (l.find("VECTEUR PROPRE") != std::string::npos) {
      std::istringstream ss(lines[i + 2]);
      p.analyses.back().vectors.push_back(numbers(ss));
    } else if (individual_line(l)) {
      std::string rest = l.substr(30);
      while (i + 1 < lines.size() && lines[i + 1].rfind(std::string(30, ' '), 0) == 0 &&
             lines[i + 1].find(") ") != std::string::npos)
        rest += lines[++i].substr(30);
      std::vector<double> d;
      for (size_t at = 8; (at = rest.find(" (", at)) != std::string::npos; at += 2)
        d.push_back(std::stod(rest.substr(at - 8, 8)));
      p.dist_ids.push_back(l.substr(6, 4));
      p.dists.emplace_back(std::stoi(l.substr(18, 6)), d);
    }
  }
  return p;
}

fs::path case_file(const std::string& c, const std::string& name) {
  return fs::path(ZEVAN_TEST_DATA) / "protocols" / c / name;
}

// The printed engine against the reference, to the printed precision. Vectors are equal up
// to their sign (both are scaled to x' T x = 1); a power or a vector the step does not have
// prints as 0.
// variable_sign: per entry position, the sign that turns a variable into the reference's.
void compare(const Printed& got, const EngineReference& want,
             const std::vector<double>& variable_sign = {}) {
  auto vs = [&](size_t p) { return p < variable_sign.size() ? variable_sign[p] : 1.0; };
  ASSERT_EQ(got.enters.size(), want.enters.size());
  for (size_t k = 0; k < want.enters.size(); ++k) EXPECT_EQ(got.enters[k], want.enters[k]) << k;
  ASSERT_EQ(got.pc.size(), 2 * want.pc.size());
  for (size_t k = 0; k < want.pc.size(); ++k) {
    EXPECT_NEAR(got.pc[2 * k], want.pc[k], 0.005 + 1e-9) << k;
    EXPECT_NEAR(got.pc[2 * k + 1], want.test_pc[k], 0.005 + 1e-9) << k;
  }
  ASSERT_EQ(got.analyses.size(), want.analyses.size());
  for (size_t a = 0; a < want.analyses.size(); ++a) {
    SCOPED_TRACE("analysis " + std::to_string(a));
    const auto& g = got.analyses[a];
    const auto& w = want.analyses[a];
    const size_t K = w.powers.size();
    for (size_t f = 0; f < g.powers.size(); ++f)
      EXPECT_NEAR(g.powers[f], f < K ? w.powers[f] : 0.0, 5e-6 + 1e-9) << f;
    ASSERT_EQ(g.vectors.size(), 2u);
    for (size_t f = 0; f < 2; ++f) {
      ASSERT_EQ(g.vectors[f].size(), K);
      double sign = 1.0;
      for (size_t p = 0; p < K && f < w.vectors.size(); ++p)
        if (std::fabs(w.vectors[f][p]) > 1e-3)
          sign = (vs(p) * g.vectors[f][p] * w.vectors[f][p] < 0) ? -1 : 1;
      for (size_t p = 0; p < K; ++p)
        EXPECT_NEAR(sign * vs(p) * g.vectors[f][p], f < w.vectors.size() ? w.vectors[f][p] : 0.0,
                    5e-6 + 1e-9)
            << f << " " << p;
    }
  }
  ASSERT_EQ(got.dists.size(), want.dists.size());
  for (size_t k = 0; k < want.dists.size(); ++k) {
    SCOPED_TRACE(want.dist_ids[k]);
    EXPECT_EQ(got.dist_ids[k], want.dist_ids[k]);
    EXPECT_EQ(got.dists[k].first, want.dists[k].first);
    ASSERT_EQ(got.dists[k].second.size(), want.dists[k].second.size());
    for (size_t h = 0; h < want.dists[k].second.size(); ++h)
      EXPECT_NEAR(got.dists[k].second[h], want.dists[k].second[h], 5e-4 + 1e-9);
  }
}

std::vector<std::string> first_step_listing(const std::string& c,
                                            const std::vector<std::string>& files,
                                            const std::string& listing,
                                            const std::string& extra_units = "",
                                            ProtocolRun* keep = nullptr) {
  ProtocolRun local;
  ProtocolRun& run = keep ? *keep : local;
  run.programs = {{"VADOR3", VADOR3}, {"REREZ3", REREZ3}};
  for (const auto& name : files) run.write(name, slurp(case_file(c, name)));
  std::string prot = slurp(case_file(c, "prot.par"));
  // The case's first step only.
  const auto second = prot.find("$RUN", prot.find("$RUN") + 1);
  if (second != std::string::npos) prot = prot.substr(0, second) + "$END\n";
  const auto par = prot.find("$PAR=.");
  prot.insert(par, extra_units);
  run.run(prot);
  return run.lines(listing);
}

TEST(SeveralGroupReference, Rerez3OnIrisAgainstNumpy) {
  const auto want = load(fixture_of("rerez3", "reference.txt"));
  const auto got = parse(first_step_listing("rerez3_iris", {"rows.dat"}, "iris.lis"));
  compare(got, want);
  // The final directions against MASS lda's scaling (variables SL SW PL PW; the steps
  // entered PL SW PW SL): proportional column by column.
  std::ifstream in(fixture_of("rerez3", "lda.txt"));
  std::string word;
  in >> word;
  const auto lda = numbers(in);
  ASSERT_EQ(lda.size(), 8u);
  const int order[4] = {2, 1, 3, 0};  // entry position -> variable
  for (int f = 0; f < 2; ++f) {
    const auto& v = got.analyses.back().vectors[static_cast<size_t>(f)];
    const double ratio = v[0] / lda[static_cast<size_t>(4 * f + order[0])];
    for (int p = 1; p < 4; ++p)
      EXPECT_NEAR(v[static_cast<size_t>(p)] / lda[static_cast<size_t>(4 * f + order[p])], ratio,
                  2e-3 * std::fabs(ratio))
          << f << " " << p;
  }
}

TEST(SeveralGroupReference, Vador3OnTeaAgainstNumpyAndItsModelFile) {
  const auto want = load(fixture_of("vador3", "engine_reference.txt"));
  ProtocolRun run;
  const auto lines =
      first_step_listing("vador3_tea", {"base.dat", "test.dat", "anon.dat"}, "tea.lis", "", &run);
  // The model file: IENT, then the group means on the five factors, then the inverse, in
  // entry order; the factors' signs are the solver's, so each is matched to the reference
  // by group 1's mean.
  std::istringstream file(run.read("model.txt"));
  std::vector<int> IENT(5);
  for (int& v : IENT) file >> v;
  EXPECT_EQ(IENT, (std::vector<int>{4, 1, 2, 3, 5}));
  std::vector<double> sign(5);
  for (size_t g = 0; g < 5; ++g)
    for (size_t fa = 0; fa < 5; ++fa) {
      double m;
      file >> m;
      if (g == 0) sign[fa] = m * want.means[0][fa] < 0 ? -1.0 : 1.0;
      EXPECT_NEAR(sign[fa] * m, want.means[g][fa], 1e-7 * std::fabs(want.means[g][fa]) + 1e-12);
    }
  for (size_t p = 0; p < 5; ++p)
    for (size_t q = 0; q < 5; ++q) {
      double t;
      file >> t;
      const double s =
          sign[static_cast<size_t>(IENT[p] - 1)] * sign[static_cast<size_t>(IENT[q] - 1)];
      EXPECT_NEAR(s * t, want.tinv[p][q], 1e-7 * std::fabs(want.tinv[p][p]));
    }
  std::vector<double> entry_sign;
  for (int v : IENT) entry_sign.push_back(sign[static_cast<size_t>(v - 1)]);
  compare(parse(lines), want, entry_sign);
}

}  // namespace
