// RIVER2's mathematics on the poison fixtures (fixtures/river2): the correspondence
// analysis of the base table against FactoMineR's CA (ca.R: eigenvalues, modality
// coordinates, base rows, and test, anonymous and group rows as supplementary rows, each
// axis up to its sign), the stepwise function on the factors against numpy (steps.py: the
// factor entered at each step, b = V⁻¹D, b0, the classification tables, every row's value),
// the last function against MASS lda, and the function by modality against the function of
// the factors for every row.
#include <cmath>

#include "analyses/discriminant/modality_table.h"
#include "analyses/discriminant/two_group.h"
#include "../../support/reference_file.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

constexpr int NJ = 12, NF = 5, NIB = 34, NIT = 16, NIA = 5, N1 = 23, T1 = 12;
size_t at(int k) { return static_cast<size_t>(k); }

struct Reference {
  std::vector<double> eig, lda, values;
  std::vector<std::vector<double>> col = std::vector<std::vector<double>>(NJ), row;
  std::vector<int> enters;
  std::vector<std::vector<double>> coef;
  std::vector<double> cst;
  std::vector<std::array<int, 8>> tables;
};

Reference load_reference() {
  Reference r;
  unit_test::read_reference(fixture_of("river2", "poison.ref"), [&](unit_test::ReferenceLine& l) {
    using unit_test::numbers;
    const std::string& key = l.key;
    std::istringstream& ss = l.fields;
    std::string word;
    if (key == "eig")
      r.eig = numbers(ss);
    else if (key == "lda")
      r.lda = numbers(ss);
    else if (key == "values")
      r.values = numbers(ss);
    else if (key == "col" || key == "row") {
      int k = 0;
      ss >> k;
      if (key == "col")
        r.col[at(k - 1)] = numbers(ss);
      else
        r.row.push_back(numbers(ss));
    } else if (key == "step") {
      int s = 0, e = 0;
      ss >> s >> word >> e;
      r.enters.push_back(e - 1);
    } else if (key == "coef") {
      std::vector<double> c;
      for (std::string t; ss >> t;) {
        if (t == "const") {
          double v = 0;
          ss >> v;
          r.cst.push_back(v);
          break;
        }
        c.push_back(std::stod(t));
      }
      r.coef.push_back(c);
    } else if (key == "ncb") {
      std::array<int, 8> t{};
      for (int k = 0; k < 4; ++k) ss >> t[at(k)];
      ss >> word;
      for (int k = 4; k < 8; ++k) ss >> t[at(k)];
      r.tables.push_back(t);
    }
  });
  return r;
}

struct Row {
  std::string id;
  std::vector<double> x;
};

std::vector<Row> load_rows(const std::string& name) {
  std::vector<Row> rows;
  std::ifstream in(fixture_of("river2", name));
  for (std::string line; std::getline(in, line);) {
    Row r{line.substr(0, 4), std::vector<double>(NJ)};
    for (int j = 0; j < NJ; ++j) r.x[at(j)] = std::stod(line.substr(4 + 2 * at(j), 2));
    rows.push_back(r);
  }
  return rows;
}

void expect_close(double got, double want, double tol, const std::string& what) {
  EXPECT_LE(std::abs(got - want), tol * std::max(1.0, std::abs(want)))
      << what << ": " << got << " vs " << want;
}

TEST(River2Reference, FactorsFunctionAndModalitiesAgreeWithCaNumpyAndLda) {
  const Reference ref = load_reference();
  ASSERT_EQ(ref.eig.size(), 5u);
  ASSERT_EQ(ref.row.size(), 57u);
  std::vector<Row> rows = load_rows("base.dat");
  for (Row& r : load_rows("anon.dat")) rows.push_back(r);
  ASSERT_EQ(rows.size(), at(NIB + NIT + NIA));

  discriminant::ModalityTable t(NJ);
  for (int i = 0; i < NIB; ++i) t.add(i < N1 ? 0 : 1, rows[at(i)].x);
  Row gr[2] = {{"GR1.", std::vector<double>(NJ)}, {"GR2.", std::vector<double>(NJ)}};
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < NJ; ++j) gr[k].x[at(j)] = t.d(k, j);
  rows.push_back(gr[0]);
  rows.push_back(gr[1]);
  t.normalise();
  std::ostringstream con;
  std::istringstream key;
  rt::UnitTable units(con, key);
  RunState rs(units);
  ASSERT_EQ(t.diagonalise(rs, NF, -1), 0);
  t.coordinates();

  // Eigenvalues, and each axis's sign from the modality of largest coordinate.
  std::array<double, NF> sign{};
  for (int a = 0; a < NF; ++a) {
    expect_close(t.MU[at(a)] * t.MU[at(a)], ref.eig[at(a)], 1e-5, "eigenvalue");
    sign[at(a)] = t.g(2, a) * ref.col[2][at(a)] < 0 ? -1.0 : 1.0;
  }
  for (int j = 0; j < NJ; ++j)
    for (int a = 0; a < NF; ++a) {
      if (ref.col[at(j)].empty())  // the modality that no base row takes
        EXPECT_EQ(t.g(j, a), 0.0);
      else
        expect_close(sign[at(a)] * t.g(j, a), ref.col[at(j)][at(a)], 1e-4, "modality");
    }

  // Every row, aligned on the reference's signs.
  std::vector<std::vector<double>> F(rows.size(), std::vector<double>(NF));
  for (size_t i = 0; i < rows.size(); ++i) {
    double d2 = 0;
    const double s = t.project(rows[i].x, F[i], d2);
    // CA takes a supplementary profile over the modalities it kept.
    const double kept = s - rows[i].x[4];
    for (int a = 0; a < NF; ++a) {
      F[i][at(a)] *= sign[at(a)];
      expect_close(F[i][at(a)], ref.row[i][at(a)] * kept / s, 1e-4, "row " + rows[i].id);
    }
  }

  // The steps on the base rows' factors.
  discriminant::TwoGroupMoments m(NF);
  for (int i = 0; i < NIB; ++i) {
    m.add(i < N1 ? 0 : 1, F[at(i)]);
    if (i == N1 - 1) m.end_group(0, N1);
  }
  m.end_group(1, NIB - N1);
  m.finish();
  discriminant::TwoGroupSteps steps(m, NF, N1, NIB - N1);
  const int K = static_cast<int>(ref.enters.size());
  double cst = 0;
  for (int k = 1; k <= K; ++k) {
    int e = -1;
    ASSERT_TRUE(steps.enter(k, e));
    EXPECT_EQ(e, ref.enters[at(k - 1)]) << "step " << k;
    cst = steps.function(k);
    for (int p = 0; p < k; ++p)
      expect_close(steps.COEF[at(p)], ref.coef[at(k - 1)][at(p)], 1e-4, "coefficient");
    EXPECT_NEAR(cst, ref.cst[at(k - 1)], 1e-6);
    std::array<int, 8> n{};
    for (int i = 0; i < NIB + NIT; ++i) {
      const double f = steps.value(steps.COEF, k, cst, F[at(i)]);
      const bool base = i < NIB;
      const int g = base ? (i < N1 ? 0 : 1) : (i - NIB < T1 ? 0 : 1);
      const size_t c = (base ? 0 : 4) + 2 * at(g);
      if (f > 0) ++n[c];
      if (f < 0) ++n[c + 1];
    }
    EXPECT_EQ(n, ref.tables[at(k - 1)]) << "step " << k;
    steps.keep(k);
  }
  std::vector<double> byfactor(NF, 0.0), coef_raw(at(K));
  std::vector<int> entered(at(K));
  for (int p = 0; p < K; ++p) {
    entered[at(p)] = steps.entered(p);
    byfactor[at(entered[at(p)])] = steps.COEF[at(p)];
    coef_raw[at(p)] = steps.COEF[at(p)] * sign[at(entered[at(p)])];
  }
  double dot = 0, na = 0, nb = 0;
  for (int a = 0; a < NF; ++a) {
    dot += byfactor[at(a)] * ref.lda[at(a)];
    na += byfactor[at(a)] * byfactor[at(a)];
    nb += ref.lda[at(a)] * ref.lda[at(a)];
  }
  EXPECT_NEAR(std::abs(dot) / std::sqrt(na * nb), 1.0, 1e-6);

  // The function by modality gives every row its value on the factors.
  std::vector<double> a(NJ);
  t.by_modality(coef_raw, entered, a);
  for (size_t i = 0; i < rows.size(); ++i) {
    const double f = steps.value(steps.COEF, K, cst, F[i]);
    double s = 0, v = 0;
    for (int j = 0; j < NJ; ++j) {
      s += rows[i].x[at(j)];
      v += a[at(j)] * rows[i].x[at(j)];
    }
    EXPECT_NEAR(cst + v / s, f, 1e-9) << rows[i].id;
    if (i < 55) expect_close(f, ref.values[i], 1e-4, "value " + rows[i].id);
  }
}

}  // namespace
