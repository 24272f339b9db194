// Correspondence analysis by sub-tables: the organisation of the sub-tables from the cards,
// and the analysis checked against FactoMineR's CA (fixtures/kelma2: the data, reference.R
// and its values kelma2.ref). Every factor is kept in every pre-analysis, so the approximated
// cloud is the cloud of the juxtaposed active sub-tables: its eigenvalues, rows, variables
// and sub-table centres are those of CA on the juxtaposed table, the centres as
// supplementary columns (each sub-table's total). The run keeps its scratch files (-K):
// their records hold the pre-analyses' column coordinates and the results at full
// precision.
#include <cmath>
#include <map>

#include "program/frame.h"
#include "analyses/multitable/kelma2.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;
using multitable::SubTables;

// The expected vectors use two numberings. NCOL, COFF, NFAC, FOFF, NSTOK and SOFF go by position:
// 0 for the analysis of the margins, then the active sub-tables, then the supplementary one. POS
// leads from card number to position: sub-tables 1, 2, 3 go to 1, 3, 2, and the last entry, the
// margins, to 0.
TEST(Kelma2Organisation, WorkedExample) {
  // Three sub-tables, the second supplementary; one variable of no sub-table.
  const int numeros[] = {1, 1, 2, 3, 3, 0, 2};
  const int organ[] = {1, 0, 1};
  // The margins' count comes last on the card but first in NFAC, so the closing 0 here is the one
  // that sets NFAC[0].
  const int facteurs[] = {5, 5, 5, 0};
  SubTables s;
  ASSERT_TRUE(multitable::organise(7, 3, 1, numeros, organ, facteurs, s));
  EXPECT_EQ(s.NCOL, (std::vector<int>{2, 2, 2, 2}));
  EXPECT_EQ(s.COFF, (std::vector<int>{0, 2, 4, 6}));
  EXPECT_EQ(s.POS, (std::vector<int>{1, 3, 2, 0}));
  // Columns 0 and 1 hold the totals of the two active sub-tables, 2-3 sub-table 1, 4-5 sub-table 3
  // and 6-7 sub-table 2. Variable 3, the first of sub-table 2, therefore goes to 6, and variable
  // 6, of no sub-table, goes after the rest, to 9.
  EXPECT_EQ(s.JCOL, (std::vector<int>{2, 3, 6, 4, 5, 9, 7}));
  // Indexed by sub-table number: the active totals are columns of the margins' analysis, while the
  // total of supplementary sub-table 2 follows the blocks, at 8. NCT is the sum of NCOL, and the
  // two columns from 8 on make NCS.
  EXPECT_EQ(s.TCOL, (std::vector<int>{0, 8, 1}));
  EXPECT_EQ(s.NCT, 8);
  EXPECT_EQ(s.NCS, 2);
  EXPECT_EQ(s.NJS, 2);
  EXPECT_EQ(s.NJA, 4);
  EXPECT_EQ(s.NTA, 2);
  // Factors lowered to NCOL - 1; none given for the margins: all of them.
  EXPECT_EQ(s.NFAC, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(s.FOFF, (std::vector<int>{0, 1, 2, 3}));
  // A block of n columns takes n(n+1)/2 cells, one triangle of a symmetric matrix: 2 columns give
  // 3. SOFF is the running sum of these sizes and NSTO their total, 4 x 3 = 12.
  EXPECT_EQ(s.NSTOK, (std::vector<int>{3, 3, 3, 3}));
  EXPECT_EQ(s.SOFF, (std::vector<int>{0, 3, 6, 9}));
  // The margins and the two active sub-tables keep one factor each, which makes 3; the
  // supplementary sub-table's factor is counted apart in NFS.
  EXPECT_EQ(s.NFA, 3);
  EXPECT_EQ(s.NFS, 1);
  EXPECT_EQ(s.NFT, 4);
  EXPECT_EQ(s.NF2, 4);
  EXPECT_EQ(s.NSTO, 12);
  EXPECT_EQ(s.NCMAX, 2);
  EXPECT_EQ(s.NFMAX, 1);
}

TEST(Kelma2Organisation, FactorCountsAndOneVariableSubTable) {
  // Sub-table 2 has one variable: it keeps no factor; nothing given for sub-table 3.
  const int numeros[] = {1, 1, 1, 1, 2, 3, 3, 3};
  // Read as sub-tables 1, 2, 3, then the margins: 2 stays 2, 4 falls to 0 because one column
  // leaves no axis, 0 stays 0, and 9 falls to 3 - 1 = 2. A zero means all factors for the margins
  // only; for a sub-table it means none.
  const int facteurs[] = {2, 4, 0, 9};
  SubTables s;
  ASSERT_TRUE(multitable::organise(8, 3, 0, numeros, {}, facteurs, s));
  EXPECT_EQ(s.NCOL, (std::vector<int>{3, 4, 1, 3}));
  EXPECT_EQ(s.NFAC, (std::vector<int>{2, 2, 0, 0}));
  EXPECT_EQ(s.NFA, 4);
  EXPECT_EQ(s.NCS, 0);
  EXPECT_EQ(s.NSTOK, (std::vector<int>{6, 10, 1, 6}));
}

TEST(Kelma2Organisation, RefusedCards) {
  struct Case {
    const char* what;
    int NT, NT2;
    std::vector<int> numeros, organ, facteurs;
  };
  // Each case breaks one rule and keeps the lengths consistent, with NT + 1 factor counts and an
  // ORGAN list only when NT2 is above zero, so a refusal can be put down to the rule named in its
  // text.
  const Case cases[] = {
      {"sub-table number above NT", 2, 0, {1, 1, 3, 2}, {}, {1, 1, 1}},
      {"ORGAN zeros other than NT2", 3, 1, {1, 1, 2, 2, 3, 3}, {0, 0, 1}, {1, 1, 1, 1}},
      {"ORGAN without a zero", 3, 1, {1, 1, 2, 2, 3, 3}, {1, 1, 1}, {1, 1, 1, 1}},
      {"sub-table without variables", 3, 0, {1, 1, 3, 3}, {}, {1, 1, 1, 1}},
      {"no active sub-table", 2, 2, {1, 1, 2, 2}, {0, 0}, {1, 1, 1}},
      {"negative factor count", 2, 0, {1, 1, 2, 2}, {}, {1, -1, 1}},
  };
  for (const auto& c : cases) {
    SubTables s;
    EXPECT_FALSE(multitable::organise(static_cast<int>(c.numeros.size()), c.NT, c.NT2, c.numeros,
                                      c.organ, c.facteurs, s))
        << c.what;
  }
}

// The two codings differ from 10 on. Factors go straight from 9 to A, so 35 is the last with a
// letter; sub-tables put 0 between 9 and A, which moves Z to 36. Numbers outside the range give a
// star.
TEST(Kelma2Labels, Characters) {
  const std::pair<int, char> factors[] = {{1, '1'},  {9, '9'},  {10, 'A'}, {11, 'B'},
                                          {35, 'Z'}, {36, '*'}, {0, '*'}};
  for (auto [t, c] : factors) EXPECT_EQ(multitable::factor_char(t), c) << t;
  const std::pair<int, char> tables[] = {{1, '1'},  {9, '9'},  {10, '0'}, {11, 'A'},
                                         {12, 'B'}, {36, 'Z'}, {37, '*'}};
  for (auto [n, c] : tables) EXPECT_EQ(multitable::identifier_char(n), c) << n;
}

// ---- Reference checks ------------------------------------------------------------------

using Ref = std::map<std::string, std::vector<double>>;

// Reads lines made of a key, sometimes an identifier, then numbers up to the first token that is
// not one. A case line selects the map that receives the lines after it, so it has to precede any
// values: c is null until then.
std::map<std::string, Ref> load_reference() {
  std::map<std::string, Ref> cases;
  std::ifstream in(fixture_of("kelma2", "kelma2.ref"));
  Ref* c = nullptr;
  for (std::string line; std::getline(in, line);) {
    std::istringstream ss(line);
    std::string key;
    ss >> key;
    if (key == "case") {
      std::string name;
      ss >> name;
      c = &cases[name];
      continue;
    }
    if (key == "row" || key == "col" || key == "centre" || key == "rowsup" || key == "colsup" ||
        key == "rowchi") {
      std::string id;
      ss >> id;
      // The identifier joins the key with one space, as in "row R001"; the callers build their
      // lookup keys in this same form.
      key += " " + id;
    }
    std::vector<double> vals;
    for (double x; ss >> x;) vals.push_back(x);
    (*c)[key] = vals;
  }
  return cases;
}

// The meaning of first and second depends on the source: a single head real goes to first, while
// the two-real records of rows and columns carry their weight in second. F has as many coordinates
// as the reader asked for.
struct Record {
  std::string id;
  double first = 0, second = 0;
  std::vector<double> F;
};

// The records of a scratch file kept by the run: identifier, the head reals, then ntail.
std::vector<Record> scratch(const fs::path& file, int nhead, int ntail, size_t count) {
  std::ostringstream con;
  std::istringstream key;
  rt::UnitTable units(con, key);
  RunState rs(units);
  rt::OpenSpec spec;
  spec.file = file.string();
  spec.status = rt::Status::Old;
  spec.form = rt::Form::Unformatted;
  // A non-fatal check, because the fatal form needs a function returning void. Reading also stops
  // at the first failed record, so the result can be shorter than count and callers compare its
  // size.
  EXPECT_EQ(units.open(30, spec), 0) << file;
  program::ScratchFile sf(rs, 30);
  std::vector<Record> out;
  while (out.size() < count) {
    Record r;
    std::vector<double> head(static_cast<size_t>(nhead));
    r.F.assign(static_cast<size_t>(ntail), 0.0);
    if (sf.read(r.id, head, r.F) != 0) break;
    if (nhead > 0) r.first = head[0];
    if (nhead > 1) r.second = head[1];
    out.push_back(r);
  }
  units.close(30);
  return out;
}

// Runs the protocol keeping the scratch files.
int run_keeping(ProtocolRun& run, const std::string& protocol) {
  run.write("prot.par", protocol);
  const fs::path back = fs::current_path();
  // The protocol names its files relative to the run's directory, and the scratch files are looked
  // for there afterwards, so the process moves in for the run and back before returning.
  fs::current_path(run.dir());
  ::setenv("ZEVAN_CLOCK", "2026-01-02 10:20:30.40", 1);
  std::ostringstream console;
  std::istringstream keyboard;
  int status = 0;
  {
    // The unit table lives in its own block so that it is destroyed before the directory changes
    // back and before the tests open the kept files.
    rt::UnitTable units(console, keyboard);
    ProgramTable programs{{"KELMA2", KELMA2}};
    MonitorSetup setup{programs, {}, exchange_readers()};
    status = zevan_main(units, {"-K", "-R", "prot.par"}, setup);
  }
  fs::current_path(back);
  return status;
}

// Mass-weighted mean of squared coordinates: the eigenvalues of a set of points.
std::vector<double> inertias(const std::vector<Record>& recs, int nf, bool weight_second) {
  std::vector<double> out(static_cast<size_t>(nf), 0.0);
  double total = 0;
  for (const auto& r : recs) {
    const double w = weight_second ? r.second : r.first;
    total += w;
    for (int f = 0; f < nf; ++f)
      out[static_cast<size_t>(f)] += w * r.F[static_cast<size_t>(f)] * r.F[static_cast<size_t>(f)];
  }
  // Dividing by the total makes raw weights as good as masses: weights 1 and 3 at coordinates 3
  // and -1 give (9 + 3) / 4 = 3. No mean is subtracted, so the points must already be centred on
  // each axis.
  for (auto& v : out) v /= total;
  return out;
}

// The reference may list more eigenvalues than the analysis keeps; only the leading ones are
// compared. The tolerance is relative, so a small eigenvalue is held to as many digits as a large
// one.
void expect_eigenvalues(const std::vector<double>& got, const std::vector<double>& want,
                        const std::string& what) {
  ASSERT_GE(want.size(), got.size()) << what;
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(got[k], want[k], 1e-5 * std::abs(want[k])) << what << " " << k;
}

// Coordinates up to the sign of each axis, taken from the largest reference value.
void expect_points(const std::vector<Record>& got, const Ref& ref,
                   const std::vector<std::string>& keys, int nf, const std::string& what) {
  ASSERT_EQ(got.size(), keys.size()) << what;
  for (int f = 0; f < nf; ++f) {
    // An axis is defined only up to its sign, and a coordinate near zero could give the wrong one.
    // With references 0.02 and -0.8 against -0.02 and 0.8, the second point decides: the product
    // is negative, sign becomes -1, and both points then agree. One sign serves the whole axis, so
    // a single flipped point still fails.
    double sign = 1, largest = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      const double w = ref.at(keys[i])[static_cast<size_t>(f)];
      if (std::abs(w) <= largest) continue;
      largest = std::abs(w);
      sign = (got[i].F[static_cast<size_t>(f)] * w) < 0 ? -1 : 1;
    }
    for (size_t i = 0; i < keys.size(); ++i)
      EXPECT_NEAR(sign * got[i].F[static_cast<size_t>(f)], ref.at(keys[i])[static_cast<size_t>(f)],
                  1e-4)
          << what << " " << keys[i] << " axis " << f + 1;
  }
}

// The card texts go into the protocol as they stand, each with its semicolon and newline. The
// blocks must follow the order of NUMEROS, and colnames the order of the columns in the blocks.
struct Layout {
  std::string name, data, liste, numeros, facteurs, tableaux;
  int NI, NJ, NT, NF;
  std::vector<std::vector<int>> blocks;  // 1-based data columns of each sub-table
  std::vector<std::string> colnames;     // reference names of the juxtaposed columns
};

// Runs one layout, then checks in turn the listing's messages, the pre-analyses, the global
// analysis, the rows, the columns with their centres, and the printed rows. The cards must ask for
// all factors, or the coordinates would no longer be those of the juxtaposed table.
void check_case(const Layout& L, const Ref& ref) {
  ProtocolRun run;
  fs::copy_file(fixture_of("kelma2", L.data), run.dir() / L.data);
  std::ostringstream p;
  p << "$RUN KELMA2\n$PRT=k.lis\n$F11=" << L.data << "\n$PAR=.\nTITRE reference;\n"
    << "PARAM NI=" << L.NI << " NJ=" << L.NJ << " NT=" << L.NT << " NF=" << L.NF << ";\n"
    << "OPTIONS IMPFI=1;\n"
    << L.numeros << L.facteurs << L.tableaux << L.liste << "$END\n";
  ASSERT_EQ(run_keeping(run, p.str()), 0) << run.read("k.lis");
  const auto lis = run.lines("k.lis");
  bool ratio = false, end = false;
  for (const auto& l : lis) {
    if (l.find("(EN MILLIEMES) = 1000.00") != std::string::npos) ratio = true;
    if (l.find("FIN NORMALE DU PROGRAMME") != std::string::npos) end = true;
  }
  EXPECT_TRUE(ratio) << L.name;
  EXPECT_TRUE(end) << L.name;
  const int NT = L.NT;
  // The pre-analyses' eigenvalues from their columns' coordinates (TRAV18).
  std::vector<size_t> ncol{static_cast<size_t>(NT)};
  // The margins' analysis has one column per sub-table, hence the NT already in front; gen3 gives
  // 3, 3, 4, 3.
  for (const auto& b : L.blocks) ncol.push_back(b.size());
  size_t total = 0;
  for (size_t n : ncol) total += n;
  std::ifstream probe(run.dir() / "TRAV18.AAA");
  ASSERT_TRUE(probe.good());
  {
    std::ostringstream con;
    std::istringstream key;
    rt::UnitTable units(con, key);
    RunState rs(units);
    rt::OpenSpec spec;
    spec.file = (run.dir() / "TRAV18.AAA").string();
    spec.status = rt::Status::Old;
    spec.form = rt::Form::Unformatted;
    ASSERT_EQ(units.open(30, spec), 0);
    // One reader serves all the pre-analyses because their records follow one another in the file
    // with different lengths: the tail of a block has its column count less one reals. A wrong
    // count in one block would misplace the reads of the next.
    program::ScratchFile sf(rs, 30);
    for (size_t k = 0; k < ncol.size(); ++k) {
      const int nfac = static_cast<int>(ncol[k]) - 1;
      std::vector<Record> recs;
      for (size_t j = 0; j < ncol[k]; ++j) {
        Record r;
        double head[1];
        r.F.assign(static_cast<size_t>(nfac), 0.0);
        ASSERT_EQ(sf.read(r.id, head, r.F), 0);
        r.first = head[0];
        recs.push_back(r);
      }
      const std::string key = k == 0 ? "margins" : "pre" + std::to_string(k);
      expect_eigenvalues(inertias(recs, nfac, false), ref.at(key), L.name + " " + key);
    }
    units.close(30);
  }
  // Each of the NT + 1 pre-analyses keeps its columns less one. For gen3, 2 + 2 + 3 + 2 = 9, the
  // same as 13 - 3 - 1, and also the 10 variables less one that CA of the juxtaposed table gives.
  const int nfa = static_cast<int>(total) - NT - 1;
  const int nf = std::min(L.NF, nfa);
  const auto rows = scratch(run.dir() / "TRAV19.AAA", 2, nf, static_cast<size_t>(L.NI));
  expect_eigenvalues(inertias(rows, nf, true), ref.at("global"), L.name + " global");
  std::vector<std::string> row_keys;
  for (int i = 1; i <= L.NI; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "row R%03d", i);
    row_keys.push_back(id);
  }
  expect_points(rows, ref, row_keys, nf, L.name + " rows");
  const size_t nja = total - static_cast<size_t>(NT);
  const auto cols = scratch(run.dir() / "TRAV20.AAA", 2, nf, nja + static_cast<size_t>(NT));
  // The size is checked before the split, since a short read would put the iterators below past
  // the end. The variables come first, then one centre per sub-table.
  ASSERT_EQ(cols.size(), nja + static_cast<size_t>(NT));
  std::vector<Record> vars(cols.begin(), cols.begin() + static_cast<std::ptrdiff_t>(nja));
  std::vector<Record> centres(cols.begin() + static_cast<std::ptrdiff_t>(nja), cols.end());
  std::vector<std::string> col_keys, centre_keys;
  for (const auto& c : L.colnames) col_keys.push_back("col " + c);
  for (int k = 1; k <= NT; ++k) centre_keys.push_back("centre " + std::to_string(k));
  expect_points(vars, ref, col_keys, nf, L.name + " variables");
  expect_points(centres, ref, centre_keys, nf, L.name + " centres");
  // The listing's row coordinates, in thousandths, within one of the reference.
  size_t at_rows = 0;
  while (at_rows < lis.size() && lis[at_rows].find("FACTEURS APPROCHES SUR I") == std::string::npos)
    ++at_rows;
  ASSERT_LT(at_rows, lis.size());
  const int shown = std::min(nf, 3);
  for (size_t i = at_rows, r = 0; i < lis.size() && r < rows.size(); ++i) {
    if (lis[i].rfind("  R", 0) != 0) continue;
    for (int f = 0; f < shown; ++f) {
      // Each axis takes 15 characters, its coordinate being the first six, so the fields start at
      // 20, 35 and 50.
      const int printed = std::stoi(lis[i].substr(static_cast<size_t>(20 + 15 * f), 6));
      // Compared with the run's own scratch record, not with the reference, so both have the same
      // axis signs and no alignment is needed.
      EXPECT_NEAR(printed, 1000.0 * rows[r].F[static_cast<size_t>(f)], 1.0) << lis[i];
    }
    ++r;
  }
}

TEST(Kelma2Reference, AgreesWithCorrespondenceAnalysis) {
  const auto cases = load_reference();
  Layout gen{"gen3",
             "gen3.dat",
             "LISTE IDEN(1,4) A1(5,4) A2(9,4) A3(13,4) B1(17,4) B2(21,4) B3(25,4) B4(29,4)\n"
             "  C1(33,4) C2(37,4) C3(41,4);\n",
             "NUMEROS 1 1 1 2 2 2 2 3 3 3;\n",
             "FACTEURS 9 9 9 9;\n",
             "TABLEAUX SA SB SC;\n",
             16,
             10,
             3,
             9,
             {{1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10}},
             {"A1", "A2", "A3", "B1", "B2", "B3", "B4", "C1", "C2", "C3"}};
  check_case(gen, cases.at("gen3"));
  std::string liste = "LISTE IDEN(1,4)";
  std::vector<std::string> names;
  for (int j = 0; j < 18; ++j) {
    const std::string n = (j < 9 ? "X" : "Y") + std::to_string(j % 9 + 1);
    names.push_back(n);
    // Fields are six wide after a four-character identifier: j = 10 gives Y2(65,6). The line is
    // broken after each sixth variable.
    liste += " " + n + "(" + std::to_string(5 + 6 * j) + ",6)";
    if (j % 6 == 5) liste += "\n ";
  }
  // FACTEURS 8 8 1 is the most that blocks of 9, 9 and 2 columns allow. NF=20 exceeds the 17
  // factors this yields, so the case also covers the lowering of NF.
  Layout mort{"mortality",
              "mortality.dat",
              liste + ";\n",
              "NUMEROS 1 1 1 1 1 1 1 1 1 2 2 2 2 2 2 2 2 2;\n",
              "FACTEURS 8 8 1;\n",
              "TABLEAUX A79 A06;\n",
              62,
              18,
              2,
              20,
              {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
              names};
  check_case(mort, cases.at("mortality"));
}

}  // namespace

namespace {

// With fewer factors kept the approximated cloud differs from the initial one: the tables of
// inertia and the cosines (in absolute value) against numpy (fixtures/kelma2/reduced.py).
TEST(Kelma2Reference, FewerFactorsKept) {
  std::map<std::string, std::vector<double>> ref;
  {
    std::ifstream in(fixture_of("kelma2", "reduced.ref"));
    for (std::string line; std::getline(in, line);) {
      std::istringstream ss(line);
      std::string key, name;
      ss >> key;
      if (key != "global") ss >> name;
      if (key == "cos") {
        // A cosine line has an axis number after the table's name, giving keys such as "cos SB 2";
        // it must be taken off before the values are read.
        std::string t;
        ss >> t;
        name += " " + t;
      }
      std::vector<double> v;
      for (double x; ss >> x;) v.push_back(x);
      ref[key + (name.empty() ? "" : " " + name)] = v;
    }
  }
  ProtocolRun run;
  run.programs = {{"KELMA2", KELMA2}};
  fs::copy_file(fixture_of("kelma2", "gen3.dat"), run.dir() / "gen3.dat");
  // FACTEURS keeps 1, 2 and 1 factors for SA, SB and SC and 1 for the margins, five axes in place
  // of nine.
  ASSERT_EQ(run.run("$RUN KELMA2\n$L132\n$PRT=k.lis\n$F11=gen3.dat\n$PAR=.\nTITRE reduit;\n"
                    "PARAM NI=16 NJ=10 NT=3 NF=9;\nOPTIONS;\nNUMEROS 1 1 1 2 2 2 2 3 3 3;\n"
                    "FACTEURS 1 2 1 1;\nTABLEAUX SA SB SC;\n"
                    "LISTE IDEN(1,4) A1(5,4) A2(9,4) A3(13,4) B1(17,4) B2(21,4) B3(25,4)\n"
                    "  B4(29,4) C1(33,4) C2(37,4) C3(41,4);\n$END\n"),
            0);
  const auto lis = run.lines("k.lis");
  auto numbers = [](const std::string& l, size_t from) {
    std::istringstream ss(l.substr(from));
    std::vector<double> v;
    for (double x; ss >> x;) v.push_back(x);
    return v;
  };
  // The three tables follow one another; within each, a table's lines begin with its name.
  int table = 0;
  int checked = 0;
  for (const auto& l : lis) {
    if (l.find("INERTIE FOURNIE AUX FACTEURS") != std::string::npos) table = 1;
    if (l.find(" INERTIE EXTRAITE PAR LES FACTEURS") != std::string::npos) table = 2;
    if (l.find("COSINUS DES ANGLES") != std::string::npos) table = 3;
    if (table == 0 || l.size() < 12) continue;
    for (const std::string name : {"TOT", "SA", "SB", "SC"}) {
      // The space after the name stops a longer name from matching, and the exact indent tells
      // these lines from those of the cosine table, which are indented by three.
      if (table < 3 && l.rfind("      " + name + " ", 0) == 0) {
        const auto v = numbers(l, 10);
        const auto& t = ref.at("table " + name);
        if (table == 1) {
          EXPECT_NEAR(v[0], 1000 * t[0], 1) << l;
          const auto& share = ref.at("share " + name);
          for (size_t f = 1; f < v.size(); ++f) EXPECT_NEAR(v[f], 1000 * share[f - 1], 1) << l;
        } else {
          // The first reference value was checked in the first table, so the four columns here are
          // t[1] to t[4]; the inertia extracted by each factor follows from v[4].
          for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(v[k], 1000 * t[k + 1], 1) << l;
          const auto& ext = ref.at("extracted " + name);
          for (size_t f = 4; f < v.size(); ++f) EXPECT_NEAR(v[f], 1000 * ext[f - 4], 1) << l;
        }
        ++checked;
      }
      if (table == 3 && l.rfind("   " + name + " ", 0) == 0) {
        const auto v = numbers(l, 7);
        // The line's first number is the axis, which completes the reference key. The second is
        // the sum of squared cosines, recomputed here from the reference, and the cosines
        // themselves start at v[2].
        const auto& c = ref.at("cos " + name + " " + std::to_string(static_cast<int>(v[0])));
        double c2 = 0;
        for (double x : c) c2 += x * x;
        EXPECT_NEAR(v[1], 1000 * c2, 1) << l;
        for (size_t f = 2; f < v.size(); ++f) EXPECT_NEAR(std::abs(v[f]), 1000 * c[f - 2], 1) << l;
        ++checked;
      }
    }
  }
  // Lines are recognised by their layout, so without this count a changed layout would match
  // nothing and the test would pass unchecked.
  EXPECT_EQ(checked, 4 + 4 + 5);  // four tables twice, five pre-analysis axes
}

}  // namespace

namespace {

// Supplementary rows, a supplementary sub-table and a column of no sub-table, every factor
// kept: the FACT files read back through TABFAC hold the rows (active, then supplementary)
// and the columns (variables, then the sub-tables' centres) at CA's coordinates, row.sup and
// col.sup included; weights are the totals over the active rows and variables.
TEST(Kelma2Reference, SupplementaryElementsAndFactorFiles) {
  const auto ref = load_reference().at("supp");
  ProtocolRun run;
  run.programs = {{"KELMA2", KELMA2}};
  fs::copy_file(fixture_of("kelma2", "supp.dat"), run.dir() / "supp.dat");
  ASSERT_EQ(run.run("$RUN KELMA2\n$PRT=k.lis\n$F11=supp.dat\n$F21=rows.fac\n$F22=cols.fac\n"
                    "$PAR=.\nTITRE supplementaires;\n"
                    "PARAM NI=18 NI2=2 NJ=14 NT=4 NT2=1 NF=9 STFI=1 STFJ=1;\nOPTIONS;\n"
                    "NUMEROS 1 1 1 2 2 2 2 3 3 3 4 4 4 0;\nORGAN 1 1 1 0;\n"
                    "FACTEURS 9 9 9 9 9;\nTABLEAUX SA SB SC SD;\n"
                    "LISTE IDEN(1,4) A1(5,4) A2(9,4) A3(13,4) B1(17,4) B2(21,4) B3(25,4)\n"
                    "  B4(29,4) C1(33,4) C2(37,4) C3(41,4) D1(45,4) D2(49,4) D3(53,4) Z1(57,4);\n"
                    "$END\n"),
            0)
      << run.read("k.lis");
  // The data, for the weights.
  std::vector<std::vector<double>> x;
  {
    std::ifstream in(fixture_of("kelma2", "supp.dat"));
    for (std::string l; std::getline(in, l);)
      x.push_back(([&] {
        std::istringstream ss(l.substr(4));
        std::vector<double> v;
        for (double d; ss >> d;) v.push_back(d);
        return v;
      })());
  }
  const int nf = 9;
  auto as_records = [](const std::vector<FactRecord>& f) {
    std::vector<Record> out;
    // INER goes to first and POID to second, which lets expect_points serve the factor files as
    // well as the scratch files.
    for (const auto& r : f) out.push_back({r.id, r.INER, r.POID, r.F});
    return out;
  };
  const auto rows = as_records(run.fact("rows.fac", nf));
  ASSERT_EQ(rows.size(), 18u);
  std::vector<std::string> row_keys;
  for (int i = 1; i <= 18; ++i) {
    char id[24];
    std::snprintf(id, sizeof id, i <= 16 ? "row R%03d" : "rowsup R%03d", i);
    row_keys.push_back(id);
  }
  expect_points(rows, ref, row_keys, nf, "rows");
  for (size_t i = 0; i < 18; ++i) {
    double p = 0;
    // Only the ten active variables count, for the supplementary rows too: D1 to D3 and Z1 are
    // left out of the weight.
    for (size_t j = 0; j < 10; ++j) p += x[i][j];
    EXPECT_NEAR(rows[i].second, p, 1e-6 * p) << rows[i].id;
  }
  // For the two supplementary rows the INER field is compared with the reference's rowchi value,
  // under a relative tolerance.
  for (size_t i = 16; i < 18; ++i) {
    const double chi = ref.at("rowchi " + rows[i].id)[0];
    EXPECT_NEAR(rows[i].first, chi, 1e-5 * chi) << rows[i].id;
  }
  const auto cols = as_records(run.fact("cols.fac", nf));
  ASSERT_EQ(cols.size(), 18u);
  // The supplementary listings print the same coordinates, in thousandths.
  std::map<std::string, const Record*> by_id;
  for (const auto& r : rows) by_id[r.id] = &r;
  for (const auto& r : cols) by_id[r.id] = &r;
  int listed = 0;
  bool supplementary = false;
  for (const auto& l : run.lines("k.lis")) {
    if (l.find("FACTEURS SUR LES ELEMENTS DES SOUS-TABLEAUX") != std::string::npos)
      supplementary = true;
    // The size test comes first because it guards the access to l[6]. Lines before the heading are
    // skipped, since the active elements are in by_id too and would be counted.
    if (!supplementary || l.size() < 35 || l.rfind("  ", 0) != 0 || l[6] != '!') continue;
    const auto it = by_id.find(l.substr(2, 4));
    if (it == by_id.end()) continue;
    for (size_t f = 0; f < 3; ++f)
      EXPECT_NEAR(std::stoi(l.substr(20 + 15 * f, 6)), 1000 * it->second->F[f], 1.0) << l;
    ++listed;
  }
  EXPECT_EQ(listed, 3 + 1 + 1 + 2);  // D1-D3, SD, Z1, R017 and R018
  const std::vector<std::string> col_keys = {
      "col A1",    "col A2",    "col A3",    "col B1",    "col B2",    "col B3",
      "col B4",    "col C1",    "col C2",    "col C3",    "colsup D1", "colsup D2",
      "colsup D3", "colsup Z1", "colsup TA", "colsup TB", "colsup TC", "colsup TD"};
  expect_points(cols, ref, col_keys, nf, "columns");
  const std::vector<std::string> ids_want = {"A1", "A2", "A3", "B1", "B2", "B3", "B4", "C1", "C2",
                                             "C3", "D1", "D2", "D3", "Z1", "SA", "SB", "SC", "SD"};
  // The data columns behind each weight: one for a variable, the whole block for a centre. SB, for
  // instance, weighs columns 3 to 6 summed over the 16 active rows.
  const std::vector<std::vector<size_t>> summed = {
      {0}, {1},  {2},  {3},  {4},  {5},       {6},          {7},       {8},
      {9}, {10}, {11}, {12}, {13}, {0, 1, 2}, {3, 4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  for (size_t k = 0; k < cols.size(); ++k) {
    EXPECT_EQ(cols[k].id.substr(0, 2), ids_want[k]);
    double m = 0;
    for (size_t i = 0; i < 16; ++i)
      for (size_t j : summed[k]) m += x[i][j];
    EXPECT_NEAR(cols[k].second, m, 1e-6 * m) << cols[k].id;
  }
}

}  // namespace
