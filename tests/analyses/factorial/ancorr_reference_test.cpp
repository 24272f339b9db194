// Correspondence analyses of two public tables checked against independent reference values
// (fixtures/ancorr/reference.R, FactoMineR's CA): eigenvalues and total inertia from the FACT
// files and the listing, coordinates of every row and column from the FACT files read back
// through TABFAC, and the aids printed in the factor tables.
#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

#include "../../support/reference_file.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

struct RefElement {
  std::string kind, id;
  bool active = true;
  double mass = 0, inr = 0;
  std::vector<double> coord, cos2, ctr;
};

struct Reference {
  int NI = 0, NJ = 0, NI2 = 0, NJ2 = 0, NF = 0;
  std::vector<double> eig;
  double phi2 = 0;
  std::vector<RefElement> rows, cols;
};

Reference load(const std::string& name) {
  Reference r;
  unit_test::read_reference(fixture(name), [&](unit_test::ReferenceLine& l) {
    const std::string& key = l.key;
    std::istringstream& ss = l.fields;
    if (key == "table") {
      ss >> r.NI >> r.NJ >> r.NI2 >> r.NJ2 >> r.NF;
    } else if (key == "eig") {
      int k;
      double v;
      ss >> k >> v;
      r.eig.push_back(v);
    } else if (key == "phi2") {
      ss >> r.phi2;
    } else if (key == "row" || key == "col") {
      RefElement e;
      e.kind = key;
      // Identifiers are 4 characters, some with a trailing blank.
      e.id = l.id4();
      std::istringstream rest = l.after_id4();
      std::string state;
      rest >> state >> e.mass >> e.inr;
      e.active = state == "active";
      for (auto* v : {&e.coord, &e.cos2, &e.ctr}) {
        v->resize(static_cast<size_t>(r.NF));
        for (auto& x : *v) rest >> x;
      }
      (key == "row" ? r.rows : r.cols).push_back(e);
    }
  });
  return r;
}

double phi2_line(const std::vector<std::string>& listing) {
  for (const auto& l : listing) {
    const auto at = l.find(" Phi-deux =");
    if (at != std::string::npos) return std::stod(l.substr(at + 11));
  }
  ADD_FAILURE() << "no Phi-deux line";
  return 0;
}

struct Case {
  const char* name;      // fixture stem
  const char* protocol;  // the protocol that analyses it
  int shown;             // factors shown in the listing's factor tables
  // Rows and columns of total 0 that the analysis leaves out: named on the listing, with a
  // weight of 0 and null factors in the factor files and tables, and absent from the
  // reference, which is the analysis of the table without them.
  std::vector<std::string> left_out = {};
  std::vector<std::string> left_out_lines = {};
};

const Case kCases[] = {
    {"haireye",
     "$RUN ANCORR\n"
     "$PRT=haireye.lis\n"
     "$F11=haireye.dat\n"
     "$F21=rows.fac\n"
     "$F23=cols.fac\n"
     "$PAR=.\n"
     "TITRE Couleur des cheveux et des yeux;\n"
     "PARAM NI=4 NJ=4 NF=5 STFI=1 STFJ=1;\n"
     "OPTIONS IMPVP=2 IMPFI=3 IMPFJ=3;\n"
     "LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);\n"
     "$END\n",
     3},
    {"children",
     "$L132\n"
     "$RUN ANCORR\n"
     "$PRT=children.lis\n"
     "$F11=children.dat\n"
     "$F21=rows.fac\n"
     "$F22=rowsup.fac\n"
     "$F23=cols.fac\n"
     "$F24=colsup.fac\n"
     "$PAR=.\n"
     "TITRE Enfants;\n"
     "PARAM NI=18 NJ=8 NF=9 NI2=4 NJ2=3 STFI=3 STFJ=3;\n"
     "OPTIONS IOUT=1 IMPVP=2 IMPFI=3 IMPFJ=3;\n"
     "ORGAN 5*1 3*0;\n"
     "LISTE IDEN(1,4) UNQU(5,8) CEP(13,8) BEPC(21,8) HIGH(29,8) UNIV(37,8)\n"
     "  THIR(45,8) FIFT(53,8) MORE(61,8);\n"
     "$END\n",
     4},
    {"emptycol",
     "$RUN ANCORR\n"
     "$PRT=emptycol.lis\n"
     "$F11=emptycol.dat\n"
     "$F21=rows.fac\n"
     "$F22=rowsup.fac\n"
     "$F23=cols.fac\n"
     "$F24=colsup.fac\n"
     "$PAR=.\n"
     "TITRE Une ligne et une colonne vides;\n"
     "PARAM NI=6 NJ=5 NF=2 NI2=1 NJ2=1 STFI=3 STFJ=3;\n"
     "OPTIONS IMPFI=3 IMPFJ=3;\n"
     "ORGAN 4*1 1*0;\n"
     "LISTE IDEN(1,4) COLA(5,8) COLB(13,8) COLC(21,8) COLD(29,8) SUPC(37,8);\n"
     "$END\n",
     2,
     {"ROW3", "COLD"},
     {" LIGNES DE POIDS NUL", " LIGNE    3     ROW3", " COLONNES DE POIDS NUL",
      " COLONNE    4     COLD"}},
};

class Reference_ : public ::testing::TestWithParam<Case> {};

TEST_P(Reference_, AgreesWithIndependentCorrespondenceAnalysis) {
  const Case& c = GetParam();
  const Reference ref = load(std::string(c.name) + ".ref");
  ProtocolRun run;
  run.copy_fixture(std::string(c.name) + ".dat");
  ASSERT_EQ(run.run(c.protocol), 0) << run.console();
  const auto listing = run.lines(std::string(c.name) + ".lis");
  ASSERT_TRUE(has_line(listing, " FIN NORMALE DU PROGRAMME ANCORR"))
      << run.read(std::string(c.name) + ".lis");

  // FACT files: active rows and columns, then the supplementary ones when there are any.
  const int nf = ref.NF;
  std::vector<FactRecord> rows = run.fact("rows.fac", nf);
  std::vector<FactRecord> cols = run.fact("cols.fac", nf);
  for (const std::string& l : c.left_out_lines) EXPECT_TRUE(has_line(listing, l)) << l;
  auto left_out = [&](const std::string& id) {
    return std::find(c.left_out.begin(), c.left_out.end(), id) != c.left_out.end();
  };
  for (auto* v : {&rows, &cols}) {
    for (const FactRecord& r : *v)
      if (left_out(r.id)) {
        EXPECT_EQ(r.POID, 0.0) << r.id;
        for (double x : r.F) EXPECT_EQ(x, 0.0) << r.id;
      }
    std::erase_if(*v, [&](const FactRecord& r) { return left_out(r.id); });
  }
  ASSERT_EQ(rows.size(), static_cast<size_t>(ref.NI - ref.NI2));
  ASSERT_EQ(cols.size(), static_cast<size_t>(ref.NJ - ref.NJ2));
  if (ref.NI2 > 0) {
    auto sup = run.fact("rowsup.fac", nf);
    ASSERT_EQ(sup.size(), static_cast<size_t>(ref.NI2));
    rows.insert(rows.end(), sup.begin(), sup.end());
  }
  if (ref.NJ2 > 0) {
    auto sup = run.fact("colsup.fac", nf);
    ASSERT_EQ(sup.size(), static_cast<size_t>(ref.NJ2));
    cols.insert(cols.end(), sup.begin(), sup.end());
  }

  // Eigenvalues: the inertia of the active rows' cloud along each axis; the total inertia
  // from the rows' chi-square sums and from the listing.
  double N = 0, chi2 = 0;
  for (int i = 0; i < ref.NI - ref.NI2; ++i) {
    N += rows[static_cast<size_t>(i)].POID;
    chi2 += rows[static_cast<size_t>(i)].INER;
  }
  for (int a = 0; a < nf; ++a) {
    double l = 0;
    for (int i = 0; i < ref.NI - ref.NI2; ++i)
      l += rows[static_cast<size_t>(i)].POID / N *
           std::pow(rows[static_cast<size_t>(i)].F[static_cast<size_t>(a)], 2);
    EXPECT_NEAR(l, ref.eig[static_cast<size_t>(a)], 1e-5 * ref.eig[static_cast<size_t>(a)])
        << "eigenvalue " << a + 1;
  }
  EXPECT_NEAR(chi2 / N, ref.phi2, 1e-5 * ref.phi2);
  EXPECT_NEAR(phi2_line(listing), ref.phi2, 1e-5 * ref.phi2);

  // Coordinates, each axis up to its sign (taken from the first active row).
  std::vector<double> sign(static_cast<size_t>(nf));
  for (int a = 0; a < nf; ++a)
    sign[static_cast<size_t>(a)] =
        rows[0].F[static_cast<size_t>(a)] * ref.rows[0].coord[static_cast<size_t>(a)] < 0 ? -1.0
                                                                                          : 1.0;
  auto check = [&](const std::vector<FactRecord>& got, const std::vector<RefElement>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].id, want[k].id);
      EXPECT_NEAR(got[k].POID / N, want[k].mass, 1e-6) << want[k].id;
      for (int a = 0; a < nf; ++a) {
        const double w = sign[static_cast<size_t>(a)] * want[k].coord[static_cast<size_t>(a)];
        EXPECT_NEAR(got[k].F[static_cast<size_t>(a)], w, 1e-4 * std::abs(w) + 1e-9)
            << want[k].kind << " " << want[k].id << " factor " << a + 1;
      }
    }
  };
  check(rows, ref.rows);
  check(cols, ref.cols);

  // Factor tables: every printed aid within one thousandth.
  auto printed = factor_lines(listing, c.shown);
  std::erase_if(printed, [&](const PrintedLine& p) { return left_out(p.id); });
  ASSERT_EQ(printed.size(), static_cast<size_t>(ref.NI + ref.NJ));
  std::vector<const RefElement*> order;
  for (const auto& e : ref.rows) order.push_back(&e);
  for (const auto& e : ref.cols) order.push_back(&e);
  for (size_t k = 0; k < printed.size(); ++k) {
    const PrintedLine& p = printed[k];
    const RefElement& e = *order[k];
    const std::string word =
        e.kind == "row" ? (e.active ? " I1 " : "ISUP") : (e.active ? " J1 " : "JSUP");
    EXPECT_EQ(p.word, word) << e.id;
    EXPECT_EQ(p.id, e.id);
    double qlt = 0;
    for (double v : e.cos2) qlt += v;
    EXPECT_NEAR(p.QLT, 1000 * qlt, 1.0) << e.id;
    EXPECT_NEAR(p.POID, 1000 * e.mass, 1.0) << e.id;
    EXPECT_NEAR(p.INR, 1000 * e.inr, 1.0) << e.id;
    for (int a = 0; a < c.shown; ++a) {
      EXPECT_NEAR(p.coord[static_cast<size_t>(a)],
                  1000 * sign[static_cast<size_t>(a)] * e.coord[static_cast<size_t>(a)], 1.0)
          << e.id << " factor " << a + 1;
      EXPECT_NEAR(p.COR[static_cast<size_t>(a)], 1000 * e.cos2[static_cast<size_t>(a)], 1.0)
          << e.id;
      EXPECT_NEAR(p.CTR[static_cast<size_t>(a)], 1000 * e.ctr[static_cast<size_t>(a)], 1.0) << e.id;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PublicTables, Reference_, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
