// Bi-weighted principal component analyses of a public table, with row weights, column
// weights, supplementary rows and supplementary columns, checked in each of the five ways of
// weighting the matrix against independent reference values (fixtures/acppon/reference.R,
// FactoMineR's PCA): eigenvalues, the variance of the cloud printed on the listing, and the
// FACT records of every row and column read back through TABFAC.
#include <algorithm>
#include <cmath>

#include "analyses/factorial/acppon.h"
#include "../../support/reference_file.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

fs::path acppon_fixture(const std::string& name) { return fixture_of("acppon", name); }

struct RefElement {
  std::string id;
  bool active = true;
  double iner = 0, poid = 0;  // poid: the column weight (rows: not in the reference)
  std::vector<double> coord;
};

struct Reference {
  int JPOND = 0, NRED = 0, NF = 0;
  std::vector<double> eig;
  double trace = 0;
  std::vector<RefElement> rows, cols;
};

Reference load(const std::string& name) {
  Reference r;
  unit_test::read_reference(acppon_fixture(name + ".ref"), [&](unit_test::ReferenceLine& l) {
    const std::string& key = l.key;
    std::istringstream& ss = l.fields;
    std::string word;
    if (key == "case") {
      ss >> word >> r.JPOND >> r.NRED >> r.NF;
    } else if (key == "eig") {
      int k;
      double v;
      ss >> k >> v;
      r.eig.push_back(v);
    } else if (key == "trace") {
      ss >> r.trace;
    } else if (key == "row" || key == "col") {
      RefElement e;
      std::string state;
      ss >> e.id >> state >> e.iner;
      if (key == "col") ss >> e.poid;
      e.active = state == "active";
      e.coord.resize(static_cast<size_t>(r.NF));
      for (auto& v : e.coord) ss >> v;
      (key == "row" ? r.rows : r.cols).push_back(e);
    }
  });
  return r;
}

std::string protocol(const Reference& ref) {
  std::ostringstream p;
  p << "$RUN ACPPON\n$PRT=dec.lis\n$F11=decathlon.dat\n"
       "$F21=rows.fac\n$F22=rowsup.fac\n$F23=cols.fac\n$F24=colsup.fac\n$PAR=.\n"
       "TITRE Decathlon;\n"
       "PARAM NI=41 NJ=12 NF="
    << ref.NF << " NI2=5 NJ2=2 IPOND=1 JPOND=" << ref.JPOND << " NRED=" << ref.NRED
    << " STFI=3 STFJ=3;\n"
       "OPTIONS IMPVP=-1;\n"
       "ORGAN 1 1 1 1 1 0 1 1 1 1 1 0;\n"
       "LISTE IDEN(1,4) 2*X100(5,8) LONG(13,8) .5*SHOT(21,8) HIGH(29,8)\n"
       "  1.5X400(37,8) RANK(45,8) 3*X110(53,8) DISC(61,8) 0.5*POLE(69,8)\n"
       "  JAVE(77,8) X150(85,8) POIN(93,8) POID(101,4);\n"
       "$END\n";
  return p.str();
}

double cloud_variance(const std::vector<std::string>& listing) {
  const std::string key = " VARIANCE DU NUAGE (SOMME DES VALEURS PROPRES) =  ";
  for (const auto& l : listing)
    if (l.rfind(key, 0) == 0) return std::stod(l.substr(key.size()));
  ADD_FAILURE() << "no variance line";
  return 0;
}

// Compares coordinates axis by axis, each up to its sign (taken from the first element),
// within 1e-4 of the largest coordinate of the axis.
void expect_coordinates(const std::vector<FactRecord>& got, const std::vector<RefElement>& ref,
                        int nf, const std::string& what) {
  ASSERT_EQ(got.size(), ref.size()) << what;
  for (int k = 0; k < nf; ++k) {
    const size_t a = static_cast<size_t>(k);
    double scale = 0;
    for (const auto& e : ref) scale = std::max(scale, std::abs(e.coord[a]));
    const double sign = got[0].F[a] * ref[0].coord[a] < 0 ? -1.0 : 1.0;
    for (size_t i = 0; i < ref.size(); ++i)
      EXPECT_NEAR(got[i].F[a], sign * ref[i].coord[a], 1e-4 * scale)
          << what << " " << ref[i].id << " factor " << k + 1;
  }
}

class AcpponReference : public ::testing::TestWithParam<const char*> {};

TEST_P(AcpponReference, AgreesWithIndependentPca) {
  const Reference ref = load(GetParam());
  ProtocolRun run;
  run.programs = {{"ACPPON", ACPPON}};
  run.write("decathlon.dat", slurp(acppon_fixture("decathlon.dat")));
  ASSERT_EQ(run.run(protocol(ref)), 0) << run.console();
  const auto listing = run.lines("dec.lis");
  ASSERT_TRUE(has_line(listing, " FIN NORMALE DU PROGRAMME ACPPON")) << run.read("dec.lis");

  const int nf = ref.NF;
  std::vector<FactRecord> rows = run.fact("rows.fac", nf);
  std::vector<FactRecord> cols = run.fact("cols.fac", nf);
  ASSERT_EQ(rows.size(), 36u);
  ASSERT_EQ(cols.size(), 10u);
  auto sup = run.fact("rowsup.fac", nf);
  rows.insert(rows.end(), sup.begin(), sup.end());
  sup = run.fact("colsup.fac", nf);
  cols.insert(cols.end(), sup.begin(), sup.end());

  // Eigenvalues: the weighted variance of the active rows' coordinates on each axis.
  double W = 0;
  for (size_t i = 0; i < 36; ++i) W += rows[i].POID;
  for (int k = 0; k < nf; ++k) {
    double l = 0;
    for (size_t i = 0; i < 36; ++i)
      l += rows[i].POID * std::pow(rows[i].F[static_cast<size_t>(k)], 2) / W;
    EXPECT_NEAR(l, ref.eig[static_cast<size_t>(k)], 1e-5 * ref.eig[static_cast<size_t>(k)])
        << "eigenvalue " << k + 1;
  }
  EXPECT_NEAR(cloud_variance(listing), ref.trace, 1e-5 * ref.trace);

  expect_coordinates(rows, ref.rows, nf, "row");
  expect_coordinates(cols, ref.cols, nf, "column");
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, ref.rows[i].id);
    EXPECT_NEAR(rows[i].INER, ref.rows[i].iner, 1e-5 * ref.rows[i].iner) << rows[i].id;
  }
  // Columns: the variance (divided by the weight when the matrix is) and the weight used,
  // 1 for every column when the matrix is not weighted.
  for (size_t j = 0; j < cols.size(); ++j) {
    EXPECT_EQ(cols[j].id, ref.cols[j].id);
    EXPECT_NEAR(cols[j].INER, ref.cols[j].iner, 1e-5 * ref.cols[j].iner) << cols[j].id;
    EXPECT_NEAR(cols[j].POID, ref.cols[j].poid, 1e-7) << cols[j].id;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AcpponReference,
                         ::testing::Values("correlations", "covariances", "weighted_correlations",
                                           "weighted_covariances", "reduced_by_weights"));

}  // namespace
