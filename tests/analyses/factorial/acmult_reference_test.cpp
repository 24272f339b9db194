// Multiple correspondence analyses of a public survey checked against independent reference
// values (fixtures/acmult/reference.R, FactoMineR's MCA): eigenvalues, coordinates of every
// category and individual from the FACT files, the aids printed in the factor tables, the
// question summaries and the flat counts. And the follow-up job of ACMSPE run by ANCORR.
#include <cmath>
#include <map>

#include "../../support/reference_file.h"
#include "../acmult_harness.h"

namespace {

using namespace acmult_test;

struct RefElement {
  std::string id;
  bool active = true;
  double mass = 0;
  std::vector<double> coord, cos2, ctr;
};

struct Reference {
  int NI = 0, NQ = 0, NI2 = 0, NQ2 = 0, NF = 0;
  std::vector<double> eig;
  double inertia = 0;
  std::map<std::string, std::map<int, int>> counts;  // question -> code -> count
  std::vector<std::string> questions;                // in order
  std::vector<RefElement> cats, inds;
};

Reference load(const std::string& name) {
  Reference r;
  unit_test::read_reference(fixture(name), [&](unit_test::ReferenceLine& l) {
    const std::string& key = l.key;
    std::istringstream& ss = l.fields;
    if (key == "table") {
      ss >> r.NI >> r.NQ >> r.NI2 >> r.NQ2 >> r.NF;
    } else if (key == "eig") {
      int k;
      double v;
      ss >> k >> v;
      r.eig.push_back(v);
    } else if (key == "inertia") {
      ss >> r.inertia;
    } else if (key == "count") {
      std::string q;
      int code, n;
      ss >> q >> code >> n;
      if (r.counts.find(q) == r.counts.end()) r.questions.push_back(q);
      r.counts[q][code] = n;
    } else if (key == "cat" || key == "ind") {
      RefElement e;
      // Names are 4 characters, some with a trailing blank.
      e.id = l.id4();
      std::istringstream rest = l.after_id4();
      std::string state;
      rest >> state;
      e.active = state == "active";
      if (key == "cat") rest >> e.mass;
      for (auto* v : {&e.coord, &e.cos2, &e.ctr}) {
        v->resize(static_cast<size_t>(r.NF));
        for (auto& x : *v) {
          std::string t;
          rest >> t;
          x = t == "NaN" ? std::nan("") : std::stod(t);
        }
      }
      (key == "cat" ? r.cats : r.inds).push_back(e);
    }
  });
  return r;
}

const std::string kListe =
    "LISTE IDEN(1,4) TEA(5,3) HOW(8,3) SUGA(11,3) PACK(14,3) WHER(17,3)\n"
    "  PRIC(20,3) SEX(23,3) BREA(26,3);\n";

std::string step(const std::string& program, const std::string& options,
                 const std::string& more_cards = "") {
  return "$L132\n$RUN " + program +
         "\n$PRT=acm.lis\n$F11=tea.dat\n$F21=i1.fac\n$F22=i2.fac\n$F23=j1.fac\n"
         "$F24=j2.fac\n$PAR=.\nTITRE The;\n"
         "PARAM NI=300 NQ=8 NF=5 NI2=20 NQ2=2 STFI=3 STFJ=3;\n"
         "OPTIONS " +
         options + ";\nORGAN 1 1 1 1 1 1 0 0;\n" + more_cards + kListe + "$END\n";
}

struct Case {
  const char* name;  // reference stem
  const char* program;
  std::string protocol;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AcmReference : public ::testing::TestWithParam<Case> {};

// The flat counts of the listing: question -> code -> count, read from the lines that
// follow a question's heading (ACMULT: two blanks and the name; ACMSPE: " Q", its number
// and the name).
std::map<std::string, std::map<int, int>> flat_counts(const std::vector<std::string>& listing,
                                                      bool specific) {
  std::map<std::string, std::map<int, int>> out;
  const auto lines = from(listing, "TRIS A PLAT");
  std::string q;
  const std::regex acmult_head("^  (\\S{1,4}) *$"), acmspe_head("^ Q[0-9]+ (\\S{1,4}) *$");
  const std::regex cat("^ {11}([- 0-9]{4}[0-9])(     \\* |       )(.{4})  ");
  for (const auto& l : lines) {
    std::smatch m;
    if (l.find(" AKT original=") != std::string::npos ||
        l.find("FICHIER ACMSPE.CLG") != std::string::npos)
      break;
    if (std::regex_match(l, m, specific ? acmspe_head : acmult_head)) {
      q = m[1];
    } else if (std::regex_search(l, m, cat)) {
      const size_t at = specific ? 29 : 31;
      out[q][std::stoi(m[1])] = std::stoi(l.substr(at, 7));
    }
  }
  return out;
}

TEST_P(AcmReference, AgreesWithIndependentMultipleCorrespondenceAnalysis) {
  const Case& c = GetParam();
  const Reference ref = load(std::string(c.name) + ".ref");
  const bool specific = std::string(c.program) == "ACMSPE";
  AcmRun run;
  run.copy_acm_fixture("tea.dat");
  ASSERT_EQ(run.run(c.protocol), 0) << run.console();
  const auto listing = run.lines("acm.lis");
  ASSERT_TRUE(has_line(listing, " FIN NORMALE DU PROGRAMME " + std::string(c.program)))
      << run.read("acm.lis");

  const int nf = ref.NF;
  const size_t ni1 = static_cast<size_t>(ref.NI - ref.NI2);
  std::vector<FactRecord> inds = run.fact("i1.fac", nf), cats = run.fact("j1.fac", nf);
  ASSERT_EQ(inds.size(), ni1);
  for (const auto& r : run.fact("i2.fac", nf)) inds.push_back(r);
  for (const auto& r : run.fact("j2.fac", nf)) cats.push_back(r);
  ASSERT_EQ(inds.size(), ref.inds.size());
  ASSERT_EQ(cats.size(), ref.cats.size());

  // Eigenvalues: the variance of the active individuals' coordinates on each axis.
  for (int a = 0; a < nf; ++a) {
    double l = 0;
    for (size_t i = 0; i < ni1; ++i) l += std::pow(inds[i].F[static_cast<size_t>(a)], 2);
    l /= static_cast<double>(ni1);
    EXPECT_NEAR(l, ref.eig[static_cast<size_t>(a)], 1e-5 * ref.eig[static_cast<size_t>(a)])
        << "eigenvalue " << a + 1;
  }
  if (specific) {
    // VP.DAT: every eigenvalue, then their sum.
    const auto vp = run.lines("VP.DAT");
    ASSERT_GE(vp.size(), static_cast<size_t>(nf) + 1);
    for (int a = 0; a < nf; ++a)
      EXPECT_NEAR(std::stod(vp[static_cast<size_t>(a)]), ref.eig[static_cast<size_t>(a)],
                  1e-5 * ref.eig[static_cast<size_t>(a)]);
    EXPECT_NEAR(std::stod(vp.back()), ref.inertia, 1e-5 * ref.inertia);
  }

  // Coordinates, each axis up to its sign (taken from the first individual).
  std::vector<double> sign(static_cast<size_t>(nf));
  for (size_t a = 0; a < sign.size(); ++a)
    sign[a] = inds[0].F[a] * ref.inds[0].coord[a] < 0 ? -1.0 : 1.0;
  const double akt = 6.0 * static_cast<double>(ni1);
  auto check = [&](const std::vector<FactRecord>& got, const std::vector<RefElement>& want,
                   bool categories) {
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].id, want[k].id);
      if (categories) {
        EXPECT_NEAR(got[k].POID / akt, want[k].mass, 1e-9) << want[k].id;
      }
      for (size_t a = 0; a < sign.size(); ++a) {
        const double w = sign[a] * want[k].coord[a];
        EXPECT_NEAR(got[k].F[a], w, 1e-4 * std::abs(w) + 1e-7) << want[k].id << " factor " << a + 1;
      }
    }
  };
  check(cats, ref.cats, true);
  check(inds, ref.inds, false);

  // Factor tables: individuals, then categories, every aid within one thousandth.
  const auto printed = factor_lines(listing, nf);
  ASSERT_EQ(printed.size(), ref.inds.size() + ref.cats.size());
  for (size_t k = 0; k < printed.size(); ++k) {
    const PrintedLine& p = printed[k];
    const bool is_ind = k < ref.inds.size();
    const RefElement& e = is_ind ? ref.inds[k] : ref.cats[k - ref.inds.size()];
    const std::string word = is_ind ? (e.active ? " I1 " : "ISUP") : (e.active ? " J1 " : "JSUP");
    EXPECT_EQ(p.word, word) << e.id;
    EXPECT_EQ(p.id, e.id);
    const double mass = is_ind ? 1.0 / static_cast<double>(ni1) : e.mass;
    EXPECT_NEAR(p.POID, 1000 * mass, 1.0) << e.id;
    double qlt = 0;
    for (double v : e.cos2) qlt += v;
    if (!std::isnan(qlt)) {
      EXPECT_NEAR(p.QLT, 1000 * qlt, 1.0) << e.id;
    }
    for (size_t a = 0; a < sign.size(); ++a) {
      EXPECT_NEAR(p.coord[a], 1000 * sign[a] * e.coord[a], 1.0) << e.id << " factor " << a + 1;
      if (!std::isnan(e.cos2[a])) {
        EXPECT_NEAR(p.COR[a], 1000 * e.cos2[a], 1.0) << e.id;
      }
      EXPECT_NEAR(p.CTR[a], 1000 * e.ctr[a], 1.0) << e.id;
    }
    if (is_ind && e.cos2[0] > 1e-6) {
      // Inertia: mass x squared distance / total inertia.
      const double d2 = e.coord[0] * e.coord[0] / e.cos2[0];
      EXPECT_NEAR(p.INR, 1000 * mass * d2 / ref.inertia, 1.0) << e.id;
    }
  }

  // Question summaries: the sums of the question's contributions.
  std::map<std::string, std::vector<double>> ctr_of_question;
  for (const auto& e : ref.cats)
    if (e.active) {
      auto& v = ctr_of_question[e.id.substr(0, 2)];
      v.resize(e.ctr.size());
      for (size_t a = 0; a < v.size(); ++a) v[a] += e.ctr[a];
    }
  int summaries = 0;
  for (const auto& l : listing) {
    std::smatch m;
    static const std::regex summary("^     !(\\S{2}.{2})!        ([ 0-9]{5})!");
    if (!std::regex_search(l, m, summary)) continue;
    ++summaries;
    const auto& v = ctr_of_question[std::string(m[1]).substr(0, 2)];
    for (size_t a = 0; a < v.size(); ++a)
      EXPECT_NEAR(std::stoi(l.substr(33 + 15 * a, 6)), 1000 * v[a], 1.0) << l;
    if (!specific && std::string(c.name) == "standard") {
      // In a complete analysis a question of K categories holds (K - 1) / (J - Q) of the
      // inertia, J the categories and Q the questions.
      int k = 0;
      for (const auto& e : ref.cats)
        if (e.active && e.id.substr(0, 2) == std::string(m[1]).substr(0, 2)) ++k;
      EXPECT_NEAR(std::stoi(m[2]), 1000.0 * (k - 1) / (21 - 6), 1.0) << l;
    }
  }
  EXPECT_EQ(summaries, 6);

  // Flat counts, against R's table.
  const auto counts = flat_counts(listing, specific);
  ASSERT_EQ(counts.size(), ref.counts.size());
  for (const auto& q : ref.questions) {
    auto it = counts.find(q);
    ASSERT_NE(it, counts.end()) << q;
    EXPECT_EQ(it->second, ref.counts.at(q)) << q;
  }
}

INSTANTIATE_TEST_SUITE_P(
    TeaSurvey, AcmReference,
    ::testing::Values(
        Case{"standard", "ACMULT", step("ACMULT", "IMPFI=3 IMPFJ=3")},
        // PRIC 2 is taken by 7 individuals in all; PRIC 1 is named on a MODSUP card.
        Case{"acmult_specific", "ACMULT",
             step("ACMULT", "EFFMIN=7 MODSUP=1 IMPFI=3 IMPFJ=3", "MODSUP NUMQ=6 MODAL=1;\n")},
        // Judged on the active individuals: HOW 4 (9), PRIC 2 (5), PRIC 4 (10 of 12).
        Case{"acmspe_specific", "ACMSPE", step("ACMSPE", "EFFMIN=10 IMPFI=3 IMPFJ=3")}),
    [](const auto& info) { return std::string(info.param.name); });

// The follow-up job of ACMSPE, its placeholder names replaced, runs in the same protocol.
// With the supplementary questions as the only excluded categories, the correspondence
// analysis of the active columns of its table is the analysis itself: same eigenvalues.
TEST(AcmspeFollowUp, JobRunsAndGivesTheEigenvalues) {
  const Reference ref = load("standard.ref");
  AcmRun run;
  run.copy_acm_fixture("tea.dat");
  std::string first = step("ACMSPE", "");
  first.replace(first.find("$L132\n"), 6, "");
  run.write("acmspe.par", first);
  ASSERT_EQ(run.run("$INC=acmspe.par\n"
                    "$DOS sed -e s/x*.DAT/ACMSPECOR.CLG/ -e s/xxxxxx/job/ ACMSPECOR.PAR>job.par\n"
                    "$INC=job.par\n"
                    "$END\n"),
            0)
      << run.console();
  ASSERT_TRUE(run.exists("TOTO")) << run.console();
  ASSERT_TRUE(has_line(run.lines("TOTO"), " FIN NORMALE DU PROGRAMME ANCORR")) << run.read("TOTO");

  // The table: one line per individual, its identifier and one digit per category, a single
  // 1 among the categories of each question.
  const auto table = run.lines("ACMSPECOR.CLG");
  ASSERT_EQ(table.size(), 300u);
  EXPECT_EQ(table[0].substr(0, 6), " T001 ");
  for (const auto& l : table) {
    ASSERT_EQ(l.size(), 6u + 25u) << l;
    EXPECT_EQ(std::count(l.begin() + 6, l.end(), '1'), 8) << l;
  }

  const auto vp = run.lines("VP.DAT");
  const auto rows = run.fact("job.I1", ref.NF);
  ASSERT_EQ(rows.size(), 280u);
  double N = 0;
  for (const auto& r : rows) N += r.POID;
  for (int a = 0; a < ref.NF; ++a) {
    double l = 0;
    for (const auto& r : rows) l += r.POID / N * std::pow(r.F[static_cast<size_t>(a)], 2);
    const double want = std::stod(vp[static_cast<size_t>(a)]);
    EXPECT_NEAR(l, want, 1e-5 * want) << "eigenvalue " << a + 1;
    EXPECT_NEAR(want, ref.eig[static_cast<size_t>(a)], 1e-5 * want);
  }
}

}  // namespace
