// Multiple factor analysis of the wine table (fixtures/afmult: the data, the protocol and
// reference.R, FactoMineR's MFA) in three forms: standardised groups, centred groups, and
// with an active qualitative group coded in indicators. Checked: global and separate
// eigenvalues from the listing, rows and partial rows, columns and groups from the FACT
// files read back through TABFAC, canonical correlations and inertia ratios as printed.
#include <cmath>
#include <map>

#include "analyses/multitable/afmult.h"
#include "../../support/reference_file.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

// One named analysis of the reference. A key that recurs gathers one vector per line, in file
// order, so v["row"][i] is row i and v["prow"][i * nblact + g] is row i seen by active group g.
struct Case {
  std::map<std::string, std::vector<std::vector<double>>> v;  // key -> lines of values
};

// A "case" line moves c to a new entry, and the value lines after it go there. The pointer stays
// good while further cases are added because std::map never moves its elements. The reference must
// open with a "case" line, since c is null until one is read.
std::map<std::string, Case> load_reference() {
  std::map<std::string, Case> cases;
  Case* c = nullptr;
  unit_test::read_reference(fixture_of("afmult", "wine.ref"), [&](unit_test::ReferenceLine& l) {
    if (l.key == "case") {
      std::string name;
      l.fields >> name;
      c = &cases[name];
      return;
    }
    c->v[l.key].push_back(unit_test::numbers(l.fields));
  });
  return cases;
}

// The eigenvalues printed in the duzeriram that follows a heading line.
std::vector<double> eigenvalues_after(const std::vector<std::string>& lis,
                                      const std::string& head) {
  std::vector<double> out;
  bool in = false;
  // Captures the second field: " !  1 !  3.46000 !" gives 3.46.
  const std::regex row("^ !\\s*[0-9]+ !\\s*(-?[0-9.]+) !");
  for (const auto& l : lis) {
    if (l.find(head) != std::string::npos) {
      in = true;
      continue;
    }
    // Lines between the heading and the first value are passed over. Once a value has been had,
    // the first line of another form ends the table, so values of a later table are not added.
    if (!in) continue;
    std::smatch m;
    if (std::regex_search(l, m, row)) {
      out.push_back(std::stod(m[1]));
    } else if (!out.empty()) {
      break;
    }
  }
  return out;
}

// The integers of the lines of a table that begin with prefix, after the first "!".
std::vector<std::vector<int>> table_lines(const std::vector<std::string>& lis, size_t from,
                                          const std::string& prefix, size_t count) {
  std::vector<std::vector<int>> out;
  for (size_t i = from; i < lis.size() && out.size() < count; ++i) {
    if (lis[i].rfind(prefix, 0) != 0) continue;
    std::vector<int> v;
    // The first five characters hold the line's label and are dropped, so that digits in it are
    // not read as values. With the bars blanked, "!    ! 981 ! 920 !" gives 981 and 920. Reading
    // stops at the first word that is not an integer, so a heading gives a short or empty vector
    // but still counts towards count.
    std::string rest = lis[i].substr(5);
    std::replace(rest.begin(), rest.end(), '!', ' ');
    std::istringstream ss(rest);
    for (int x; ss >> x;) v.push_back(x);
    out.push_back(v);
  }
  return out;
}

// Gives lis.size() when the text is absent. table_lines then finds nothing, and the caller's check
// of the number of lines fails.
size_t find_line(const std::vector<std::string>& lis, const std::string& text) {
  for (size_t i = 0; i < lis.size(); ++i)
    if (lis[i].find(text) != std::string::npos) return i;
  return lis.size();
}

// The dimensions of one analysis, from which check works out where each record lies. nbl and nj
// count the supplementary groups and columns too, nblact only the active groups. The nind
// indicator columns come first among the columns, and the njsup supplementary ones last.
struct Shape {
  std::string name;
  int nblact, nj, njsup, nind, nbl;
  std::vector<int> nfac;  // factors kept per group
};

// AFMULT is run once for the whole suite, and each test then reads the listing and the FACT files
// of its own analysis by the name in its Shape. The status is kept and asserted in check, so a
// failed run is reported by each test.
class AfmultWine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new ProtocolRun;
    run_->programs = {{"AFMULT", AFMULT}};
    for (const char* f : {"wine.dat", "wine.par"})
      fs::copy_file(fixture_of("afmult", f), run_->dir() / f);
    status_ = run_->run(run_->read("wine.par"));
    ref_ = new std::map<std::string, Case>(load_reference());
  }
  static void TearDownTestSuite() {
    delete run_;
    delete ref_;
  }
  static ProtocolRun* run_;
  static int status_;
  static std::map<std::string, Case>* ref_;

  void check(const Shape& s) {
    ASSERT_EQ(status_, 0);
    const Case& r = ref_->at(s.name);
    const int NF = 5, NI = 21;
    const auto lis = run_->lines("afm_" + s.name + ".lis");
    ASSERT_TRUE(has_line(lis, " FIN NORMALE DU PROGRAMME AFMULT"));
    // Global eigenvalues (printed with 5 decimals) and separate ones.
    const auto eig = eigenvalues_after(lis, "ANALYSE DE L ENSEMBLE DES GROUPES .");
    // Five printed decimals may be off by half a unit, 5e-6; the tolerance is just above that.
    for (int a = 0; a < NF; ++a) EXPECT_NEAR(eig[a], r.v.at("eig")[0][a], 6e-6) << a;
    for (int g = 1; g <= s.nbl; ++g) {
      char head[32];
      // The number is three wide, as in the listing: group 1 is sought as "GROUPE  1".
      std::snprintf(head, sizeof head, "ANALYSE DU GROUPE%3d", g);
      const auto sep = eigenvalues_after(lis, head);
      const auto& want = r.v.at("sep" + std::to_string(g))[0];
      // A qualitative group's eigenvalues are its number of variables times its MCA's.
      const double scale = (s.nind > 0 && g == 1) ? 2.0 : 1.0;
      for (size_t k = 0; k < std::min<size_t>(3, want.size()); ++k)
        EXPECT_NEAR(sep[k], scale * want[k], 6e-6) << "group " << g << " value " << k;
    }
    // Rows: (NBLACT+1) records a row, partial points first; principal coordinates.
    const int njact = s.nj - s.njsup;
    const auto rows = run_->fact("rows_" + s.name + ".fac", NF);
    // The nind categories have blocks of records like the rows, placed after them: 5 x 21 = 105
    // records for "s", 6 x (21 + 7) = 168 for "n".
    ASSERT_EQ(rows.size(), static_cast<size_t>((s.nblact + 1) * (NI + s.nind)));
    // An axis may come out reversed with respect to the reference. One sign per axis is taken from
    // the global points and then used for partial points and columns as well, so that these must
    // agree with the rows' orientation and not merely in absolute value.
    std::vector<double> sign(NF, 0.0);
    for (int a = 0; a < NF; ++a) {
      double dot = 0;
      for (int i = 0; i < NI; ++i)
        dot += rows[static_cast<size_t>(i * (s.nblact + 1) + s.nblact)].F[a] * r.v.at("row")[i][a];
      sign[a] = dot < 0 ? -1.0 : 1.0;
    }
    // The tolerance is absolute for values up to 1 and relative beyond: with tol 1e-4, a wanted
    // 3.5 allows 3.5e-4.
    auto near = [&](double ours, double want, double tol, const std::string& what) {
      EXPECT_NEAR(ours, want, tol * std::max(1.0, std::abs(want))) << what;
    };
    for (int i = 0; i < NI; ++i) {
      for (int g = 0; g <= s.nblact; ++g) {
        const auto& rec = rows[static_cast<size_t>(i * (s.nblact + 1) + g)];
        const auto& want = g == s.nblact ? r.v.at("row")[i] : r.v.at("prow")[i * s.nblact + g];
        for (int a = 0; a < NF; ++a)
          near(sign[a] * rec.F[a], want[a], 1e-4, rec.id + " axis " + std::to_string(a + 1));
      }
    }
    // Columns, then the partial axes, then the groups.
    const auto cols = run_->fact("cols_" + s.name + ".fac", NF);
    int nftot = 0;
    for (int n : s.nfac) nftot += n;
    // For "s" this is 29 columns + 20 partial axes + 5 groups = 54 records; for "n", 36 + 25 + 6 =
    // 67.
    ASSERT_EQ(cols.size(), static_cast<size_t>(s.nj + nftot + s.nbl));
    const int nquanti = njact - s.nind;
    for (int k = 0; k < nquanti; ++k)
      for (int a = 0; a < NF; ++a)
        near(sign[a] * cols[static_cast<size_t>(s.nind + k)].F[a], r.v.at("col")[k][a], 1e-4,
             cols[static_cast<size_t>(s.nind + k)].id);
    for (int k = 0; k < s.njsup; ++k)
      for (int a = 0; a < NF; ++a)
        near(sign[a] * cols[static_cast<size_t>(njact + k)].F[a], r.v.at("colsup")[k][a], 1e-4,
             cols[static_cast<size_t>(njact + k)].id);
    for (int g = 0; g < s.nbl; ++g) {
      const auto& rec = cols[static_cast<size_t>(s.nj + nftot + g)];
      // Index 0 is enough for the supplementary groups because each Shape used has just one, nbl
      // being nblact + 1.
      const auto& want = g < s.nblact ? r.v.at("group")[g] : r.v.at("groupsup")[0];
      // No sign is applied: a group's coordinate is the inertia its variables give to the axis,
      // which reversing the axis does not change.
      for (int a = 0; a < NF; ++a) near(rec.F[a], want[a], 1e-4, rec.id);
    }
    // Canonical correlations and inertia ratios, as printed (thousandths, truncated).
    const int shown = s.name == "s" ? 3 : 5;
    const size_t at = find_line(lis, "CORRELATIONS ENTRE LES VARIABLES CANONIQUES");
    const auto can = table_lines(lis, at, "!GR", static_cast<size_t>(s.nblact));
    ASSERT_EQ(can.size(), static_cast<size_t>(s.nblact));
    // The absolute value is taken since the reference's sign follows its own axes. Truncation
    // loses less than one unit: 0.9816 is 981.6 and prints as 981.
    for (int g = 0; g < s.nblact; ++g)
      for (int a = 0; a < shown; ++a)
        EXPECT_NEAR(can[g][a], 1000 * std::abs(r.v.at("cancor")[g][a]), 1.0) << g << " " << a;
    const auto ratio = table_lines(lis, find_line(lis, "RAPPORT : INERTIE INTER"), "!    !", 2);
    ASSERT_EQ(ratio.size(), 2u);  // the heading, then the values
    for (int a = 0; a < shown; ++a)
      EXPECT_NEAR(ratio[1][a], 1000 * r.v.at("ratio")[0][a], 1.0) << a;
  }
};

// A status of -1 until the run is done keeps check from passing without one.
ProtocolRun* AfmultWine::run_ = nullptr;
int AfmultWine::status_ = -1;
std::map<std::string, Case>* AfmultWine::ref_ = nullptr;

TEST_F(AfmultWine, StandardisedGroupsAgreeWithReference) {
  check({"s", 4, 29, 2, 0, 5, {5, 3, 5, 5, 2}});
}

TEST_F(AfmultWine, CentredGroupsAgreeWithReference) {
  check({"c", 4, 29, 2, 0, 5, {5, 3, 5, 5, 2}});
}

// The qualitative group comes first: its 7 indicators bring the columns from 29 to 36, and its 5
// factors lead nfac. That leaves 36 - 2 - 7 = 27 active quantitative columns, as in the other two
// forms.
TEST_F(AfmultWine, QualitativeGroupAgreesWithReference) {
  check({"n", 5, 36, 2, 7, 6, {5, 5, 3, 5, 5, 2}});
}

// A partial point's name has four characters: the group number overwrites the end of the row's
// name, taking as many places as it has digits, and a shorter name is first filled with blanks. A
// number of three digits is refused and leaves the output as it was.
TEST(Crenom, BuildsPartialNames) {
  multitable::NameBuilder b;
  std::string name;
  EXPECT_TRUE(b.build("ABCD", 3, name));
  EXPECT_EQ(name, "ABC3");
  EXPECT_TRUE(b.build("ABCD", 12, name));
  EXPECT_EQ(name, "AB12");
  EXPECT_TRUE(b.build(" 300", 2, name));
  EXPECT_EQ(name, " 302");
  EXPECT_TRUE(b.build("1200", 11, name));
  EXPECT_EQ(name, "1211");
  EXPECT_TRUE(b.build("AB", 1, name));
  EXPECT_EQ(name, "AB 1");
  EXPECT_FALSE(b.build("ABCD", 100, name));
  EXPECT_EQ(name, "AB 1");  // the last name built
}

// The partial points of C001 are named C002, C003 ... as rows are: the listing notes them.
TEST(Crenom, PartialPointsNamedAsAnotherRowAreNoted) {
  ProtocolRun run;
  run.programs = {{"AFMULT", AFMULT}};
  run.write("c10.dat",
      "C001  5.1  2.9  6.0  1.0  0.0  0.0  9.3  1.6  1.9  7.8  2.2\n"
      "C002  5.6  8.4  1.7  0.0  1.0  0.0  7.4  3.7  1.4  2.1  6.5\n"
      "C003  6.3  1.8  4.0  0.0  0.0  1.0  2.1  8.0  6.4  1.7  8.2\n"
      "C004  2.5  3.8  9.0  1.0  0.0  0.0  9.0  8.4  1.7  8.3  8.4\n"
      "C005  6.0  1.6  3.8  0.0  1.0  0.0  1.5  8.1  2.7  4.7  6.3\n"
      "C006  2.8  7.9  2.5  0.0  0.0  1.0  8.3  4.9  8.1  9.7  3.3\n"
      "C007  2.3  8.4  8.3  1.0  0.0  0.0  9.1  3.4  5.7  2.2  8.0\n"
      "C008  1.8  8.2  1.7  0.0  1.0  0.0  8.9  3.6  7.3  9.7  7.8\n"
      "C009  6.4  5.0  6.9  0.0  0.0  1.0  8.4  6.8  5.6  4.8  4.1\n"
      "C010  3.3  9.9  4.1  0.0  1.0  0.0  2.0  8.3  4.8  7.7  7.3\n"
  );
  // The eleven columns fall into three active groups and a supplementary one (NBL=4, NBL2=1).
  // Group 2 is the qualitative one, with the three indicators QA, QB and QC.
  ASSERT_EQ(run.run("$RUN AFMULT\n$PRT=afm.lis\n$F11=c10.dat\n$PAR=.\nTITRE t;\n"
                    "PARAM NI=10 NI2=1 NJ=11 NVQ=1 NBL=4 NBL2=1 NF=3;\nOPTIONS;\n"
                    "FACTEURS 2 2 2 2;\nTYPES 1 2 1 1;\nREPART 1 1 1 2 2 2 3 3 3 4 4;\n"
                    "MODAL 3;\nLISTE IDEN(1,4) A1(5,5) A2(10,5) A3(15,5) QA(20,5) QB(25,5)\n"
                    "  QC(30,5) B1(35,5) B2(40,5) B3(45,5) S1(50,5) S2(55,5);\n$END\n"),
            0);
  const auto l = run.lines("afm.lis");
  EXPECT_TRUE(has_line(l, " ATTENTION : LE POINT PARTIEL C002 (LIGNE C001, GROUPE  2) A LE NOM D'UNE LIGNE"));
  // Group 1 gives C001 the name it already has, which is not another row's.
  EXPECT_FALSE(has_line(l, " ATTENTION : LE POINT PARTIEL C001 (LIGNE C001, GROUPE  1) A LE NOM D'UNE LIGNE"));
  // Rows C001 to C009 with groups 1 to 3 give 27 names, all of them rows' names; less the three
  // that are the row's own, 24 remain. C010 gives C011 to C013, which name no row.
  EXPECT_TRUE(has_line(l, " ATTENTION : EN TOUT      24 POINTS PARTIELS ONT LE NOM D'UNE LIGNE"));
}

}  // namespace

namespace {

// With covariances (ICR=1) a column of zeros in an active group takes no part in it: the
// rows' factors are those of the analysis without the column. With correlations it cannot be
// standardised, and is refused by its name.
TEST(AfmultZeroColumn, AnalysedWithCovariancesRefusedByNameWithCorrelations) {
  struct Run : ProtocolRun {
    Run() { programs = {{"AFMULT", AFMULT}}; }
  } run;
  const double a[8][4] = {{1, 4, 2, 7}, {3, 1, 5, 2}, {2, 6, 1, 4}, {5, 2, 3, 3},
                          {4, 3, 6, 1}, {6, 5, 2, 5}, {2, 2, 4, 6}, {3, 7, 5, 2}};
  std::string with_zero, without;
  for (int i = 0; i < 8; ++i) {
    char line[64];
    // The zeros stand third, inside the first group, so the columns after them shift by one field;
    // the LISTE and REPART cards of step follow suit.
    std::snprintf(line, sizeof line, "R%03d%5.0f%5.0f%5.0f%5.0f%5.0f\n", i, a[i][0], a[i][1],
                  0.0, a[i][2], a[i][3]);
    with_zero += line;
    std::snprintf(line, sizeof line, "R%03d%5.0f%5.0f%5.0f%5.0f\n", i, a[i][0], a[i][1],
                  a[i][2], a[i][3]);
    without += line;
  }
  run.write("z.dat", with_zero);
  run.write("n.dat", without);
  auto step = [](const std::string& lis, const std::string& data, const std::string& fac,
                 int ICR, bool zero) {
    return "$RUN AFMULT\n$PRT=" + lis + "\n$F11=" + data + "\n$F21=" + fac +
           "\n$PAR=.\nTITRE z;\nPARAM NI=8 NJ=" + (zero ? "5" : "4") +
           " NBL=2 NF=2 STFI=1;\nOPTIONS ICR=" + std::to_string(ICR) +
           ";\nFACTEURS 2 2;\nTYPES 1 1;\n" +
           (zero ? "REPART 1 1 1 2 2;\nLISTE IDEN(1,4) A(5,5) B(10,5) ZERO(15,5) C(20,5) D(25,5);\n"
                 : "REPART 1 1 2 2;\nLISTE IDEN(1,4) A(5,5) B(10,5) C(15,5) D(20,5);\n");
  };
  // The third step, with correlations, is the one refused, and it makes the status of the whole
  // run 1. The first two must still have written their files.
  EXPECT_EQ(run.run(step("z.lis", "z.dat", "z.fac", 1, true) +
                    step("n.lis", "n.dat", "n.fac", 1, false) +
                    step("c.lis", "z.dat", "c.fac", 0, true) + "$END\n"),
            1);
  EXPECT_TRUE(run.read("z.lis").find("FIN NORMALE DU PROGRAMME AFMULT") != std::string::npos)
      << run.read("z.lis");
  // The records, each axis's sign set by its first row (an axis's sign is arbitrary).
  auto records = [&](const std::string& file) {
    std::vector<std::vector<double>> out;
    for (const auto& l : run.lines(file)) {
      std::vector<double> v;
      // After the four characters of the name come fields 15 wide: INER, POID, then the
      // coordinates. The signs are therefore set from index 2 on.
      for (size_t k = 4; k + 15 <= l.size(); k += 15) v.push_back(std::stod(l.substr(k, 15)));
      out.push_back(v);
    }
    for (size_t a = 2; !out.empty() && a < out[0].size(); ++a)
      if (out[0][a] < 0)
        for (auto& r : out) r[a] = -r[a];
    return out;
  };
  const auto z = records("z.fac"), n = records("n.fac");
  ASSERT_EQ(z.size(), 8u);
  ASSERT_EQ(z.size(), n.size());
  for (size_t i = 0; i < z.size(); ++i) {
    ASSERT_EQ(z[i].size(), n[i].size());
    // INER and POID are compared along with the coordinates, so the column of zeros may change
    // neither the rows' weights nor their inertias.
    for (size_t k = 0; k < z[i].size(); ++k) EXPECT_NEAR(z[i][k], n[i][k], 1e-7) << i << " " << k;
  }
  EXPECT_TRUE(has_line(run.lines("c.lis"), "LA VARIANCE DE LA VARIABLE   3 (ZERO) EST NULLE."))
      << run.read("c.lis");
}

}  // namespace
