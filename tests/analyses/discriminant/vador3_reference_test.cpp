// VADOR3's correspondence analysis on eight questions of FactoMineR's tea survey, grouped
// by age (tests/protocols/vador3_tea): eigenvalues, coordinates, chi-square values and
// weights of every row and column against FactoMineR CA, and the printed aids against the
// same values rounded (fixtures/vador3/make_reference.R).
#include <cmath>
#include <map>

#include "analyses/discriminant/qualitative_ca.h"
#include "analyses/discriminant/vador3.h"
#include "../../support/reference_file.h"
#include "../ancorr_harness.h"
#include "listing/diagon.h"

using namespace listing;

namespace {

using namespace ancorr_test;

// NJ is also the number of values read from each data line, so it has to agree with the data files
// as well as with the reference.
constexpr int NJ = 25, NG = 5, NF = 5;
// Group sizes in the order of the rows of base.dat. They add up to 74 + 55 + 30 + 51 + 30 = 240,
// the bound that separates base rows from the others in the test below; a change here needs that
// bound changed too.
const std::vector<int> BASE_GROUPS = {74, 55, 30, 51, 30};

fs::path case_file(const std::string& name) {
  return fs::path(ZEVAN_TEST_DATA) / "protocols" / "vador3_tea" / name;
}

// One row or column of the reference. For a column, chi2 is compared with the sum gathered over
// the base rows and weight with the column total.
struct RefRow {
  std::string set, id;
  double chi2 = 0, weight = 0;
  std::vector<double> F;
};

struct Reference {
  std::vector<double> eig;
  // Matched by position, so the order matters: base, test, anonymous, group centres, then the NJ
  // columns.
  std::vector<RefRow> rows;                      // in the order of the coordinate file
  std::map<std::string, std::vector<int>> aids;  // "set id" -> printed figures
};

Reference load_reference() {
  Reference r;
  unit_test::read_reference(fixture_of("vador3", "reference.txt"),
                            [&](unit_test::ReferenceLine& l) {
                              const std::string& key = l.key;
                              const std::string& line = l.line;
                              if (key == "EIG") {
                                // The rank f is read only to step over it; eigenvalues are kept in
                                // the order of their lines.
                                int f;
                                double v;
                                l.fields >> f >> v;
                                r.eig.push_back(v);
                                return;
                              }
                              // "ROW set rank id ..." with sets of four characters that may hold blanks.
                              const std::string set = line.substr(4, 4);
                              std::istringstream ss(line.substr(8));
                              int rank;
                              std::string id;
                              ss >> rank;
                              // Drops the single blank after the rank. The identifier is then read
                              // as four raw characters, since >> would skip leading blanks and
                              // stop at an inner one.
                              ss.get();
                              id.resize(4);
                              ss.read(id.data(), 4);
                              if (key == "ROW") {
                                RefRow row;
                                row.set = set;
                                row.id = id;
                                ss >> row.chi2 >> row.weight;
                                for (double v; ss >> v;) row.F.push_back(v);
                                r.rows.push_back(row);
                              } else {
                                std::vector<int> v;
                                for (int x; ss >> x;) v.push_back(x);
                                // The key keeps the blanks of both parts, so a lookup must use the
                                // same padded text.
                                r.aids[set + " " + id] = v;
                              }
                            });
  return r;
}

// Rows of a data file: identifier and NJ values of the given width.
std::vector<std::pair<std::string, std::vector<double>>> read_rows(const std::string& name,
                                                                   int width) {
  std::vector<std::pair<std::string, std::vector<double>>> out;
  std::ifstream in(case_file(name));
  for (std::string l; std::getline(in, l);) {
    std::vector<double> x;
    // Fields are cut by position, not by blanks: with width 3, value j = 2 starts at offset 4 + 3
    // * 2 = 10. A blank field makes std::stod throw.
    for (int j = 0; j < NJ; ++j) x.push_back(std::stod(l.substr(4 + width * j, width)));
    out.emplace_back(l.substr(0, 4), x);
  }
  return out;
}

double total(const std::vector<double>& x) {
  double s = 0;
  for (double v : x) s += v;
  return s;
}

TEST(Vador3Reference, CorrespondenceAnalysisAgainstFactoMineR) {
  const Reference ref = load_reference();
  // 240 base rows leave 60 for the test and anonymous rows together; the centres and the columns
  // follow.
  ASSERT_EQ(ref.rows.size(), 300u + NG + NJ);
  const auto base = read_rows("base.dat", 2);
  // Only base rows build the analysis; the test and anonymous rows are merely projected on it
  // later. i runs on across the groups, so base.dat must hold its rows group by group.
  discriminant::QualitativeCA ca(NJ, NG);
  size_t i = 0;
  for (int g = 0; g < NG; ++g)
    for (int k = 0; k < BASE_GROUPS[static_cast<size_t>(g)]; ++k, ++i)
      ca.add(g, base[i].second, total(base[i].second));
  ca.normalise();

  // In-memory streams give DIAGON the run state it needs without running a protocol.
  std::ostringstream con;
  std::istringstream key;
  rt::UnitTable units(con, key);
  RunState rs(units);
  std::vector<double> D(NJ), E(NJ);
  std::vector<int> IW(NJ);
  int IERR = 0;
  double INTOT = 0;
  // One vector more than NF is asked for because the first belongs to the trivial eigenvalue 1;
  // factor f is therefore at index f + 1 of VP.
  DIAGON(rs, ca.SJJ, ca.VP, D, E, IW,
         {.N = NJ, .LDA = NJ, .NPRT = NJ, .NVEC = NF + 1, .IMP = -1, .ITRIV = 1}, IERR, INTOT);
  ASSERT_EQ(IERR, 0);
  EXPECT_NEAR(ca.VP[0], 1.0, 1e-12);  // the trivial eigenvalue
  for (int f = 0; f < NF; ++f)
    EXPECT_NEAR(ca.VP[static_cast<size_t>(f) + 1], ref.eig[static_cast<size_t>(f)],
                1e-6 * ref.eig[static_cast<size_t>(f)]);
  // The sum takes every reference eigenvalue, not just the first NF, since INTOT is the whole
  // inertia without the trivial eigenvalue.
  double ref_total = 0;
  for (double v : ref.eig) ref_total += v;
  EXPECT_NEAR(INTOT, ref_total, 1e-9);
  ca.columns(NF);

  // Rows in the file's order: base, test, anonymous, the centres; each axis's sign is
  // taken from the first base row.
  std::vector<std::pair<std::string, std::vector<double>>> rows = base;
  for (auto& r : read_rows("test.dat", 3)) rows.push_back(r);
  for (auto& r : read_rows("anon.dat", 2)) rows.push_back(r);
  for (int g = 0; g < NG; ++g) {
    // A centre goes through the same projection as an individual; its label, such as "GR1." for g
    // = 0, has the four characters of a reference identifier.
    std::vector<double> x(NJ);
    ca.centre(g, x);
    rows.emplace_back("GR" + std::to_string(g + 1) + ".", x);
  }
  // ctrj must start at zero: it gathers each column's chi-square over the base rows and is checked
  // after the loop.
  std::vector<double> FL(NF), ctrj(NJ, 0.0), sign(NF);
  double base_chi2 = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(rows[r].first);
    const RefRow& want = ref.rows[r];
    // Stops at the first identifier out of step, so that values of different rows are never
    // compared.
    ASSERT_EQ(want.id, rows[r].first);
    const double s = total(rows[r].second);
    const double chi2 =
        ca.row(rows[r].second, s, FL, r < 240 ? std::span<double>(ctrj) : std::span<double>());
    // Rows from 240 on are given an empty span above and are left out here, which keeps both sums
    // to the base rows.
    if (r < 240) base_chi2 += chi2;
    EXPECT_NEAR(chi2, want.chi2, 1e-9 * std::max(1.0, want.chi2));
    EXPECT_DOUBLE_EQ(s, want.weight);
    for (int f = 0; f < NF; ++f) {
      const size_t fi = static_cast<size_t>(f);
      // Set once and reused for all later rows and for the columns, so a single row or column with
      // a flipped coordinate still fails.
      if (r == 0) sign[fi] = FL[fi] * want.F[fi] < 0 ? -1.0 : 1.0;
      EXPECT_NEAR(sign[fi] * FL[fi], want.F[fi], 1e-6 * std::max(1.0, std::fabs(want.F[fi])));
    }
  }
  // Summed over the base rows, the chi-square values are the total times the inertia.
  EXPECT_NEAR(base_chi2, ca.PTOT * INTOT, 1e-9 * base_chi2);
  // The columns come right after the rows in the reference: with 240 + 60 + 5 rows, column 0 is
  // entry 305.
  for (int j = 0; j < NJ; ++j) {
    const RefRow& want = ref.rows[rows.size() + static_cast<size_t>(j)];
    SCOPED_TRACE(want.id);
    EXPECT_NEAR(ctrj[static_cast<size_t>(j)], want.chi2, 1e-9 * want.chi2);
    EXPECT_DOUBLE_EQ(ca.CJ[static_cast<size_t>(j)], want.weight);
    for (int f = 0; f < NF; ++f)
      EXPECT_NEAR(sign[static_cast<size_t>(f)] * ca.column(j, f), want.F[static_cast<size_t>(f)],
                  1e-6 * std::max(1.0, std::fabs(want.F[static_cast<size_t>(f)])));
  }
}

// The aids table of the listing: every figure equal to FactoMineR's values rounded as the
// listing rounds them (the coordinates up to each axis's sign).
TEST(Vador3Reference, PrintedAidsAreTheReferenceRounded) {
  const Reference ref = load_reference();
  ProtocolRun run;
  run.programs = {{"VADOR3", VADOR3}};
  for (const char* name : {"base.dat", "test.dat", "anon.dat", "prot.par"})
    run.write(name, slurp(case_file(name)));
  run.run(slurp(case_file("prot.par")));
  // The listing is read for three factors, fewer than the NF compared above.
  const auto lines = factor_lines(run.lines("tea.lis"), 3);
  ASSERT_EQ(lines.size(), 300u + NG + NJ);
  std::vector<int> sign;
  for (const auto& l : lines) {
    SCOPED_TRACE(l.word + " " + l.id);
    const auto it = ref.aids.find(l.word + " " + l.id);
    ASSERT_NE(it, ref.aids.end());
    // Three general figures come first, then coordinate, COR and CTR for each factor: f = 1 uses
    // entries 6, 7 and 8, and f = 2 ends at entry 11.
    const auto& want = it->second;
    EXPECT_EQ(l.QLT, want[0]);
    EXPECT_EQ(l.POID, want[1]);
    EXPECT_EQ(l.INR, want[2]);
    for (size_t f = 0; f < 3; ++f) {
      // The vector grows only on the first line, which fixes the sign of each axis for the rest of
      // the table.
      if (sign.size() <= f) sign.push_back(l.coord[f] * want[3 + 3 * f] < 0 ? -1 : 1);
      EXPECT_EQ(sign[f] * l.coord[f], want[3 + 3 * f]);
      EXPECT_EQ(l.COR[f], want[4 + 3 * f]);
      EXPECT_EQ(l.CTR[f], want[5 + 3 * f]);
    }
  }
}

}  // namespace
