// BARYC3 on the three iris species (tests/protocols/baryc3_iris): the correspondence analysis
// of the groups against FactoMineR CA (eigenvalues, group and variable coordinates, every
// individual as a supplementary row), the chi-square terms, the nearest-centre assignments
// and the percentages of well classified against numpy, and the printed aids against the
// same values rounded (fixtures/baryc3: make_reference.R, then reference.py).
#include <cmath>
#include <map>

#include "analyses/discriminant/baryc3.h"
#include "analyses/discriminant/group_ca.h"
#include "../../support/reference_file.h"
#include "../ancorr_harness.h"
#include "listing/diagon.h"

using namespace listing;

namespace {

using namespace ancorr_test;

constexpr int NJ = 4, NG = 3, NF = 2;

fs::path case_file(const std::string& name) {
  return fs::path(ZEVAN_TEST_DATA) / "protocols" / "baryc3_iris" / name;
}

struct RefRow {
  std::string set, id;
  double chi2 = 0, weight = 0;
  std::vector<double> F;
};

struct Reference {
  std::vector<double> eig;
  std::vector<RefRow> rows;                      // groups, variables, base, test, anonymous
  std::map<std::string, std::vector<int>> aids;  // "set id" -> printed figures
  std::map<std::string, int> group;              // "set id" -> assigned group
  std::map<std::string, double> percentage;      // set -> well classified
};

Reference load_reference() {
  Reference r;
  // After the key, columns: a set of four characters, then an identifier of four (either may
  // hold blanks).
  unit_test::read_reference(fixture_of("baryc3", "reference.txt"),
                            [&](unit_test::ReferenceLine& l) {
                              const std::string& key = l.key;
                              const std::string& line = l.line;
                              if (key == "EIG") {
                                int f;
                                double v;
                                l.fields >> f >> v;
                                r.eig.push_back(v);
                                return;
                              }
                              const std::string set = line.substr(4, 4);
                              if (key == "PCT") {
                                r.percentage[set] = std::stod(line.substr(9));
                                return;
                              }
                              const std::string id = line.substr(9, 4);
                              std::istringstream rest(line.substr(13));
                              if (key == "ROW") {
                                RefRow row;
                                row.set = set;
                                row.id = id;
                                rest >> row.chi2 >> row.weight;
                                for (double v; rest >> v;) row.F.push_back(v);
                                r.rows.push_back(row);
                              } else if (key == "AID") {
                                std::vector<int> v;
                                for (int x; rest >> x;) v.push_back(x);
                                r.aids[set + " " + id] = v;
                              } else if (key == "ASG") {
                                rest >> r.group[set + " " + id];
                              }
                            });
  return r;
}

std::vector<std::pair<std::string, std::vector<double>>> read_rows(const std::string& name) {
  std::vector<std::pair<std::string, std::vector<double>>> out;
  std::ifstream in(case_file(name));
  for (std::string l; std::getline(in, l);) {
    std::vector<double> x;
    for (int j = 0; j < NJ; ++j)
      x.push_back(std::stod(l.substr(4 + 6 * static_cast<size_t>(j), 6)));
    out.emplace_back(l.substr(0, 4), x);
  }
  return out;
}

// The group (from 0) of an individual, from the last character of its identifier.
int group_of(const std::string& id) { return static_cast<int>(std::string("SVG").find(id[3])); }

TEST(Baryc3Reference, GroupAnalysisAndAssignmentsAgainstFactoMineRAndNumpy) {
  const Reference ref = load_reference();
  ASSERT_EQ(ref.rows.size(), 3u + 4u + 150u);
  const auto base = read_rows("base.dat");
  discriminant::GroupCA ca(NG, NJ);
  for (const auto& [id, x] : base) ca.add(group_of(id), x);

  std::ostringstream con;
  std::istringstream key;
  rt::UnitTable units(con, key);
  RunState rs(units);
  std::vector<double> B = ca.profile_matrix(), VAL(NG), D(NG), E(NG);
  std::vector<int> IW(NG);
  int IERR = 0;
  double TRACE = 0;
  DIAGON(rs, B, VAL, D, E, IW, {.N = NG, .LDA = NG, .NPRT = NG, .NVEC = NG, .IMP = -1, .ITRIV = 1},
         IERR, TRACE);
  ASSERT_EQ(IERR, 0);
  EXPECT_NEAR(VAL[0], 1.0, 1e-12);  // the trivial eigenvalue
  for (size_t f = 0; f < NF; ++f) EXPECT_NEAR(VAL[f + 1], ref.eig[f], 1e-9 * ref.eig[f]);
  EXPECT_NEAR(TRACE, ref.eig[0] + ref.eig[1], 1e-12);
  ca.coordinates(B, VAL);

  // Groups, variables, then every individual; each axis's sign taken from the first group.
  auto all = base;
  for (auto& r : read_rows("test.dat")) all.push_back(r);
  for (auto& r : read_rows("anon.dat")) all.push_back(r);
  std::vector<double> sign(NF), F(NF), Dg(NG);
  std::vector<int> well(2, 0);
  for (size_t r = 0; r < ref.rows.size(); ++r) {
    const RefRow& want = ref.rows[r];
    SCOPED_TRACE(want.set + " " + want.id);
    double chi2 = 0, weight = 0;
    if (r < 3) {
      for (size_t f = 0; f < NF; ++f) F[f] = ca.GF[r + NG * f];
      chi2 = ca.group_chi2[r];
      weight = ca.GT[r];
    } else if (r < 7) {
      for (size_t f = 0; f < NF; ++f) F[f] = ca.MF[r - 3 + NJ * f];
      chi2 = ca.variable_chi2[r - 3];
      weight = ca.CT[r - 3];
    } else {
      const auto& [id, x] = all[r - 7];
      ASSERT_EQ(id, want.id);
      for (double v : x) weight += v;
      chi2 = ca.row(x, weight, F);
      const bool anonymous = want.set == "ANO.";
      const int best = discriminant::nearest_group(ca.GF, NG, NF, F, Dg, !anonymous);
      EXPECT_EQ(best, ref.group.at(want.set + " " + want.id));
      if (!anonymous && best == group_of(id) + 1) ++well[want.set == "BASE" ? 0 : 1];
    }
    EXPECT_NEAR(chi2, want.chi2, 1e-9 * std::max(1.0, want.chi2));
    EXPECT_NEAR(weight, want.weight, 1e-9 * want.weight);
    for (size_t f = 0; f < NF; ++f) {
      if (r == 0) sign[f] = F[f] * want.F[f] < 0 ? -1.0 : 1.0;
      EXPECT_NEAR(sign[f] * F[f], want.F[f], 1e-7);
    }
  }
  EXPECT_NEAR(100.0 * well[0] / 75, ref.percentage.at("BASE"), 0.005);
  EXPECT_NEAR(100.0 * well[1] / 69, ref.percentage.at("TEST"), 0.005);
}

// The factor tables of the listing: every figure the reference rounded, within one
// thousandth (the coordinates up to each axis's sign); the percentages as printed.
TEST(Baryc3Reference, PrintedFiguresAreTheReferenceRounded) {
  const Reference ref = load_reference();
  ProtocolRun run;
  run.programs = {{"BARYC3", BARYC3}};
  for (const char* name : {"base.dat", "test.dat", "anon.dat"})
    run.write(name, slurp(case_file(name)));
  run.run(slurp(case_file("prot.par")));
  const auto listing = run.lines("iris.lis");
  const auto lines = factor_lines(listing, NF);
  ASSERT_EQ(lines.size(), 3u + 4u + 150u);
  std::vector<int> sign;
  for (const auto& l : lines) {
    SCOPED_TRACE(l.word + " " + l.id);
    const auto it = ref.aids.find(l.word + " " + l.id);
    ASSERT_NE(it, ref.aids.end());
    const auto& want = it->second;
    EXPECT_NEAR(l.QLT, want[0], 1);
    EXPECT_NEAR(l.POID, want[1], 1);
    EXPECT_NEAR(l.INR, want[2], 1);
    for (size_t f = 0; f < NF; ++f) {
      if (sign.size() <= f) sign.push_back(l.coord[f] * want[3 + 3 * f] < 0 ? -1 : 1);
      EXPECT_NEAR(sign[f] * l.coord[f], want[3 + 3 * f], 1);
      EXPECT_NEAR(l.COR[f], want[4 + 3 * f], 1);
      EXPECT_NEAR(l.CTR[f], want[5 + 3 * f], 1);
    }
  }
  char base[64], test[64];
  std::snprintf(base, sizeof base, " POURCENTAGE DE BIEN CLASSES : %7.2f",
                ref.percentage.at("BASE"));
  std::snprintf(test, sizeof test, " POURCENTAGE DE BIEN CLASSES : %7.2f",
                ref.percentage.at("TEST"));
  EXPECT_TRUE(has_line(listing, base));
  EXPECT_TRUE(has_line(listing, test));
}

// The nearest group: the first of the smallest distances; for base and test individuals a
// tie leaves the individual unassigned (NG + 1).
TEST(Baryc3Rule, NearestGroupAndTies) {
  // Five groups on one factor at -2, 0, 1, 3, 1 (groups 3 and 5 at the same place).
  const std::vector<double> GF = {-2, 0, 1, 3, 1};
  struct Case {
    double c;
    bool ties_unassigned;
    int want;
  } cases[] = {
      {-1.9, true, 1}, {0.2, true, 2},   {2.9, true, 4},  // plain nearest
      {-1.0, true, 6}, {-1.0, false, 1},                  // half way between 1 and 2
      {1.0, true, 6},  {1.2, false, 3},                   // groups 3 and 5 tie: the first
  };
  std::vector<double> D(5);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.c);
    const double c[1] = {k.c};
    EXPECT_EQ(discriminant::nearest_group(GF, 5, 1, c, D, k.ties_unassigned), k.want);
  }
  EXPECT_DOUBLE_EQ(D[0], (1.2 + 2) * (1.2 + 2));
}

}  // namespace
