// A weighted principal component analysis of a public table, with supplementary rows and
// variables, checked against independent reference values (fixtures/ancomp/reference.R,
// FactoMineR's PCA): eigenvalues, coordinates of every row and variable and the variances
// and sums from the FACT files read back through TABFAC, and the aids printed in the factor
// tables.
#include <cmath>
#include <regex>

#include "analyses/factorial/ancomp.h"
#include "../../support/reference_file.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

fs::path ancomp_fixture(const std::string& name) { return fixture_of("ancomp", name); }

struct RefElement {
  std::string id;
  bool active = true;
  double head1 = 0, head2 = 0;  // rows: weight, d; variables: variance, weighted sum
  std::vector<double> coord, cos2, ctr;
};

struct Reference {
  int NI = 0, NJ = 0, NI2 = 0, NJ2 = 0, NF = 0;
  std::vector<double> eig;
  std::vector<RefElement> rows, vars;
};

Reference load_reference() {
  Reference r;
  unit_test::read_reference(ancomp_fixture("decathlon.ref"), [&](unit_test::ReferenceLine& l) {
    const std::string& key = l.key;
    std::istringstream& ss = l.fields;
    if (key == "table") {
      ss >> r.NI >> r.NJ >> r.NI2 >> r.NJ2 >> r.NF;
    } else if (key == "eig") {
      int k;
      double v;
      ss >> k >> v;
      r.eig.push_back(v);
    } else if (key == "row" || key == "var") {
      RefElement e;
      std::string state;
      ss >> e.id >> state >> e.head1 >> e.head2;
      e.active = state == "active";
      for (auto* v : {&e.coord, &e.cos2, &e.ctr}) {
        v->resize(static_cast<size_t>(r.NF));
        for (auto& x : *v) ss >> x;
      }
      (key == "row" ? r.rows : r.vars).push_back(e);
    }
  });
  return r;
}

// Element lines of the factor tables, under their table word: QLT, POID, INR, then
// coordinate, COR and CTR per factor shown.
struct Printed {
  std::string word, id;
  std::vector<int> values;
};

std::vector<Printed> factor_lines(const std::vector<std::string>& listing, int shown) {
  std::vector<Printed> out;
  std::string word;
  const std::regex head("^     !(.{4})! QLT POID INR!");
  const std::regex elem("^ [ 0-9]{3}[0-9]!.{4}!");
  for (const auto& l : listing) {
    std::smatch m;
    if (std::regex_search(l, m, head)) {
      word = m[1];
      continue;
    }
    if (!std::regex_search(l, elem)) continue;
    Printed p{word, l.substr(6, 4), {}};
    p.values = {std::stoi(l.substr(11, 4)), std::stoi(l.substr(15, 5)), std::stoi(l.substr(20, 4))};
    for (int a = 0; a < shown; ++a) {
      const size_t at = 25 + 15 * static_cast<size_t>(a);
      for (auto [off, w] : {std::pair{0, 5}, {5, 5}, {10, 4}})
        p.values.push_back(
            std::stoi(l.substr(at + static_cast<size_t>(off), static_cast<size_t>(w))));
    }
    out.push_back(p);
  }
  return out;
}

// Thousandths as the listing rounds them (halves away from zero).
int thousandths(double v) { return static_cast<int>(std::lround(1000.0 * v)); }

const char* kProtocol =
    "$L132\n"
    "$RUN ANCOMP\n"
    "$PRT=pca.lis\n"
    "$F11=decathlon.dat\n"
    "$F21=rows.fac\n"
    "$F22=rowsup.fac\n"
    "$F23=vars.fac\n"
    "$F24=varsup.fac\n"
    "$PAR=.\n"
    "TITRE Decathlon, poids 1 a 3;\n"
    "PARAM NI=41 NJ=12 NF=5 NI2=4 NJ2=2 IPOND=1 STFI=3 STFJ=3;\n"
    "OPTIONS IMPVP=-1 IMPFI=3 IMPFJ=3;\n"
    "ORGAN 1 1 1 1 1 0 1 1 1 1 1 0;\n"
    "LISTE IDEN(1,4) M100(5,10) LONG(15,10) SHOT(25,10) HIGH(35,10) M400(45,10)\n"
    "  RANK(55,10) H110(65,10) DISC(75,10) POLE(85,10) JAVE(95,10) M150(105,10)\n"
    "  POINTS(115,10) WEIGHT(125,4);\n"
    "$END\n";

TEST(AncompReference, DecathlonWeightedWithSupplementaryElements) {
  const Reference ref = load_reference();
  ASSERT_EQ(ref.NF, 5);
  ProtocolRun run;
  run.programs = {{"ANCOMP", ANCOMP}};
  run.write("decathlon.dat", slurp(ancomp_fixture("decathlon.dat")));
  ASSERT_EQ(run.run(kProtocol), 0) << run.console();

  const int nf = ref.NF;
  auto rows = run.fact("rows.fac", nf);
  const auto rowsup = run.fact("rowsup.fac", nf);
  rows.insert(rows.end(), rowsup.begin(), rowsup.end());
  auto vars = run.fact("vars.fac", nf);
  const auto varsup = run.fact("varsup.fac", nf);
  vars.insert(vars.end(), varsup.begin(), varsup.end());
  ASSERT_EQ(rows.size(), ref.rows.size());
  ASSERT_EQ(vars.size(), ref.vars.size());

  // The eigenvalues are the weighted variances of the row coordinates.
  double W = 0;
  std::vector<double> lambda(static_cast<size_t>(nf), 0.0);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!ref.rows[i].active) continue;
    W += rows[i].POID;
    for (size_t a = 0; a < lambda.size(); ++a)
      lambda[a] += rows[i].POID * std::pow(rows[i].F[a], 2);
  }
  for (int a = 0; a < nf; ++a) {
    const double want = ref.eig[static_cast<size_t>(a)];
    EXPECT_NEAR(lambda[static_cast<size_t>(a)] / W, want, 1e-5 * want) << "eigenvalue " << a + 1;
  }

  // Coordinates up to the sign of each axis, which the reference fixes its own way.
  std::vector<double> sign(static_cast<size_t>(nf), 1.0);
  for (int a = 0; a < nf; ++a)
    if (rows[0].F[static_cast<size_t>(a)] * ref.rows[0].coord[static_cast<size_t>(a)] < 0)
      sign[static_cast<size_t>(a)] = -1.0;
  auto check = [&](const FactRecord& got, const RefElement& want, const char* what) {
    SCOPED_TRACE(std::string(what) + " " + want.id);
    EXPECT_EQ(got.id, want.id);
    for (int a = 0; a < nf; ++a) {
      const size_t k = static_cast<size_t>(a);
      EXPECT_NEAR(sign[k] * got.F[k], want.coord[k], 1e-4 * std::max(1.0, std::abs(want.coord[k])))
          << "factor " << a + 1;
    }
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    check(rows[i], ref.rows[i], "row");
    EXPECT_NEAR(rows[i].POID, ref.rows[i].head1, 1e-6);
    EXPECT_NEAR(rows[i].INER, ref.rows[i].head2, 1e-5 * ref.rows[i].head2);
  }
  for (size_t j = 0; j < vars.size(); ++j) {
    check(vars[j], ref.vars[j], "variable");
    EXPECT_NEAR(vars[j].INER, ref.vars[j].head1, 1e-6 * ref.vars[j].head1);
    EXPECT_NEAR(vars[j].POID, ref.vars[j].head2, 1e-6 * std::abs(ref.vars[j].head2));
  }

  // The factor tables: COR and CTR in thousandths, to within one thousandth; coordinates of
  // the variables (their correlations) in thousandths as well.
  const auto printed = factor_lines(run.lines("pca.lis"), nf);
  std::vector<const RefElement*> want;
  for (const auto& e : ref.rows) want.push_back(&e);
  for (const auto& e : ref.vars) want.push_back(&e);
  ASSERT_EQ(printed.size(), want.size());
  for (size_t k = 0; k < printed.size(); ++k) {
    const Printed& p = printed[k];
    const RefElement& e = *want[k];
    SCOPED_TRACE(p.word + " " + p.id);
    EXPECT_EQ(p.id, e.id);
    const bool variable = k >= ref.rows.size();
    double qlt = 0;
    for (int a = 0; a < nf; ++a) {
      const size_t f = static_cast<size_t>(a);
      qlt += e.cos2[f];
      if (variable) {
        EXPECT_NEAR(p.values[3 + 3 * f], thousandths(sign[f] * e.coord[f]), 1);
      }
      EXPECT_NEAR(p.values[4 + 3 * f], thousandths(e.cos2[f]), 1) << "COR " << a + 1;
      EXPECT_NEAR(p.values[5 + 3 * f], thousandths(e.ctr[f]), 1) << "CTR " << a + 1;
    }
    EXPECT_NEAR(p.values[0], thousandths(qlt), 1) << "QLT";
    // The trace is the number of active variables, none being constant.
    const double trace = ref.NJ - ref.NJ2;
    EXPECT_NEAR(p.values[1], variable ? 1 : thousandths(e.head1 / W), 1) << "POID";
    EXPECT_NEAR(p.values[2], thousandths(variable ? 1 / trace : e.head2 / (trace * W)), 1) << "INR";
  }
}

}  // namespace
