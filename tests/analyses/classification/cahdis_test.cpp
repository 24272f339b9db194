// CAHDIS: the agglomeration under its criteria against R's hclust and cophenetic (fixtures
// in fixtures/cahdis, with the script that made them), the tie and size rules of the
// merges, and the program's listings and refusals.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "../ancorr_harness.h"
#include "analyses/classification/cahdis.h"

using workfiles::Hierarchy;

namespace {

namespace fs = std::filesystem;
using ancorr_test::fixture_of;
using ancorr_test::ProtocolRun;
using classification::AGRDIS;

std::vector<double> numbers(const fs::path& path) {
  std::ifstream in(path);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

size_t at(int k) { return static_cast<size_t>(k); }

struct Table {
  std::string name;
  int NI;
  bool square;  // ICAR 1
};

TEST(AgrdisReference, CriteriaAgreeWithHclustAndUltrametricWithCophenetic) {
  for (const Table& tab : {Table{"eurodist", 21, true}, Table{"usarrests", 50, false}}) {
    std::vector<double> input = numbers(fixture_of("cahdis", tab.name + ".dist"));
    ASSERT_EQ(input.size(), at(tab.NI) * at(tab.NI - 1) / 2);
    if (tab.square)
      for (double& x : input) x *= x;
    const std::vector<double> m(at(tab.NI), 1.0 / tab.NI);
    for (int k : {1, 2, 3, 7, 10}) {
      SCOPED_TRACE(tab.name + " criterion " + std::to_string(k));
      std::vector<double> D = input;
      Hierarchy t;
      t.reset(tab.NI);
      double SUM = 0.0;
      ASSERT_EQ(AGRDIS(k, D, m, t, SUM), classification::AgrdisEnd::Done);
      const std::vector<double> want =
          numbers(fixture_of("cahdis", tab.name + "_" + std::to_string(k) + ".txt"));
      ASSERT_EQ(want.size(), at(tab.NI - 1));
      double sum = 0.0;
      for (int r = 1; r < tab.NI; ++r) {
        const double got = t.LEVEL[at(tab.NI + r)], w = want[at(r - 1)];
        EXPECT_NEAR(got, w, 1e-5 * std::fabs(w) + 1e-12) << "merge " << r;
        sum += got;
      }
      EXPECT_NEAR(SUM, sum, 1e-9 * std::fabs(sum));
      if (k == 1) {
        std::vector<double> U;
        classification::ultrametric(t, U);
        const std::vector<double> cophenetic =
            numbers(fixture_of("cahdis", tab.name + "_ultra1.txt"));
        ASSERT_EQ(U.size(), cophenetic.size());
        for (size_t p = 0; p < U.size(); ++p)
          EXPECT_NEAR(U[p], cophenetic[p], 1e-5 * cophenetic[p]) << "pair " << p;
      }
    }
  }
}

// Criteria 4, 5, 6 (angular values) and 8, 9 (squared distances) with unequal masses against
// a numpy script written from their update formulas (fixtures/cahdis/make_update_reference.py).
TEST(AgrdisReference, UpdateCriteriaAgreeWithTheNumpyScript) {
  const std::vector<double> cos = numbers(fixture_of("cahdis", "updates.cos"));
  const std::vector<double> sq = numbers(fixture_of("cahdis", "updates.sq"));
  const std::vector<double> m = numbers(fixture_of("cahdis", "updates.mass"));
  const int NI = static_cast<int>(m.size());
  ASSERT_EQ(NI, 15);
  ASSERT_EQ(cos.size(), at(NI) * at(NI - 1) / 2);
  ASSERT_EQ(sq.size(), cos.size());
  for (int k : {4, 5, 6, 8, 9}) {
    SCOPED_TRACE("criterion " + std::to_string(k));
    std::vector<double> D = k <= 6 ? cos : sq;
    Hierarchy t;
    t.reset(NI);
    double SUM = 0.0;
    ASSERT_EQ(AGRDIS(k, D, m, t, SUM), classification::AgrdisEnd::Done);
    const std::vector<double> want =
        numbers(fixture_of("cahdis", "updates_" + std::to_string(k) + ".txt"));
    ASSERT_EQ(want.size(), at(NI - 1));
    for (int r = 1; r < NI; ++r)
      EXPECT_NEAR(t.LEVEL[at(NI + r)], want[at(r - 1)], 1e-5 * std::fabs(want[at(r - 1)]) + 1e-12)
          << "merge " << r;
  }
}

// The row minima kept up to date pick the merges of the full scan, ties included: values
// drawn from a handful of levels make many ties under every criterion.
TEST(Agrdis, KeptMinimaMakeTheMergesOfTheFullScan) {
  for (int NI : {2, 3, 7, 40}) {
    unsigned seed = 12345u + static_cast<unsigned>(NI);
    auto next = [&seed]() {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) & 0x7fff;
    };
    std::vector<double> input(at(NI) * at(NI - 1) / 2), m(at(NI));
    for (double& x : input) x = 0.1 * static_cast<double>(1 + next() % 4);
    double total = 0.0;
    for (double& x : m) total += x = static_cast<double>(1 + next() % 3);
    for (double& x : m) x /= total;
    for (int k = 1; k <= 10; ++k) {
      SCOPED_TRACE("NI " + std::to_string(NI) + " criterion " + std::to_string(k));
      Hierarchy kept, full;
      kept.reset(NI);
      full.reset(NI);
      std::vector<double> D1 = input, D2 = input;
      double s1 = 0.0, s2 = 0.0;
      ASSERT_EQ(AGRDIS(k, D1, m, kept, s1), classification::AgrdisEnd::Done);
      ASSERT_EQ(AGRDIS(k, D2, m, full, s2, true), classification::AgrdisEnd::Done);
      EXPECT_EQ(kept.A, full.A);
      EXPECT_EQ(kept.B, full.B);
      EXPECT_EQ(kept.LEVEL, full.LEVEL);
    }
  }
}

// The distance table's layout: bands of 10 columns at width 80 and 20 at width 132, blocks of
// 50 rows, each block showing the bands up to its last row, a page eject after each band
// except in the last block, pair (j, i) in row i under column j.
TEST(Imptri, BandsAndBlocksAtBothWidths) {
  struct Case {
    int NI, width, band;
  };
  for (const Case& c : {Case{120, 80, 10}, Case{60, 132, 20}}) {
    SCOPED_TRACE("NI " + std::to_string(c.NI));
    ProtocolRun run;
    run.programs = {{"CAHDIS", CAHDIS}};
    std::string dist, names;
    auto name = [](int i) {
      char b[16];
      std::snprintf(b, sizeof b, "E%03d", i);
      return std::string(b);
    };
    int count = 0;
    for (int i = 2; i <= c.NI; ++i)
      for (int j = 1; j < i; ++j) {
        char b[32];
        // Value j + i/1000: the listing shows it as j.(i/10) with 2 decimals.
        std::snprintf(b, sizeof b, "%15.8E", j + i / 1000.0);
        dist += b;
        if (++count % 5 == 0) dist += "\n";
      }
    dist += "\n";
    run.write("t.dist", dist);
    for (int i = 1; i <= c.NI; ++i) names += name(i) + (i % 15 == 0 ? "\n" : " ");
    ASSERT_EQ(run.run((c.width == 132 ? "$L132\n" : "") + std::string("$RUN CAHDIS\n$PRT=t.lis\n") +
                      "$F11=t.dist\n$PAR=.\nTITRE t;\nPARAM NI=" + std::to_string(c.NI) +
                      ";\nOPTIONS DIST=1;\nAGREGATION 1;\nVAR " + names + ";\n$END\n"),
              0)
        << run.console();
    const auto lines = run.lines("t.lis");
    size_t k = 0;
    while (k < lines.size() && lines[k].find("TABLEAU DES DISTANCES") == std::string::npos) ++k;
    ASSERT_LT(k, lines.size());
    k += 2;
    const int blocks = (c.NI + 49) / 50;
    for (int b = 0; b < blocks; ++b) {
      const int r0 = 50 * b + 1, r1 = std::min(c.NI, 50 * b + 50);
      for (int band = 0; band * c.band < r1; ++band) {
        const int c0 = band * c.band + 1, c1 = std::min(c.NI, c0 + c.band - 1);
        std::string head(7, ' ');
        for (int j = c0; j <= c1; ++j) head += "  " + name(j);
        ASSERT_LT(k + at(r1 - r0 + 2), lines.size());
        EXPECT_EQ(lines[k++], head) << "block " << b << " band " << band;
        for (int i = r0; i <= r1; ++i) {
          std::string want = " " + name(i);
          for (int j = c0; j <= std::min(c1, i - 1); ++j) {
            char v[16];
            std::snprintf(v, sizeof v, "%6.2f", j + i / 1000.0);
            want += v;
          }
          EXPECT_EQ(lines[k++], want);
        }
        EXPECT_EQ(lines[k++], head);
        if (b + 1 < blocks) {
          EXPECT_EQ(lines[k++], "\f");
        }
      }
    }
  }
}

// All values equal: every merge joins positions 1 and 2, the element moved into position 2
// being the next younger; two elements: one merge at the level of the pair.
TEST(Agrdis, TiesKeepTheFirstPairAndTwoElementsMakeOneNode) {
  for (int k = 1; k <= 3; ++k) {
    std::vector<double> D(10, 4.0);
    Hierarchy t;
    t.reset(5);
    double SUM = 0.0;
    ASSERT_EQ(AGRDIS(k, D, std::vector<double>(5, 0.2), t, SUM), classification::AgrdisEnd::Done);
    EXPECT_EQ(t.A[6], 1);
    EXPECT_EQ(t.B[6], 2);
    const int younger[] = {5, 4, 3};
    for (int J = 7; J <= 9; ++J) {
      EXPECT_EQ(t.A[at(J)], J - 1) << k;
      EXPECT_EQ(t.B[at(J)], younger[J - 7]) << k;
      EXPECT_DOUBLE_EQ(t.LEVEL[at(J)], 2.0);
    }
  }
  struct Two {
    int k;
    double level;
  };
  const std::vector<double> m = {0.25, 0.75};
  for (const Two& c : {Two{1, 3.0}, Two{2, 3.0}, Two{3, 3.0}, Two{4, 9.0}, Two{7, 9.0 * 0.1875},
                       Two{8, 9.0 * 0.1875}, Two{9, 9.0 * 0.1875}, Two{10, 9.0}}) {
    std::vector<double> D = {9.0};
    Hierarchy t;
    t.reset(2);
    double SUM = 0.0;
    ASSERT_EQ(AGRDIS(c.k, D, m, t, SUM), classification::AgrdisEnd::Done);
    EXPECT_EQ(t.A[3], 1);
    EXPECT_EQ(t.B[3], 2);
    EXPECT_EQ(t.P[3], 2);
    EXPECT_DOUBLE_EQ(t.LEVEL[3], c.level) << c.k;
  }
}

}  // namespace
