// VIZEVU's twelve indices on ade4's doubs fish table (presence / absence) against scipy and
// numpy, read back from its DIST files; ZADURE's coding of FactoMineR's tea questions
// against FactoMineR's disjunctive table, read back from its LOGI file. Fixtures and the
// scripts that made them in fixtures/vizevu and fixtures/zadure.
#include <cmath>
#include <fstream>

#include "../../support/reference_file.h"
#include "../ancorr_harness.h"
#include "analyses/preparation/vizevu.h"
#include "analyses/preparation/zadure.h"

namespace {

namespace fs = std::filesystem;
using ancorr_test::fixture_of;
using ancorr_test::ProtocolRun;

// Both records of a DIST file of n elements, through the system's own reader.
void read_dist(const fs::path& file, int n, std::vector<double>& D, std::vector<double>& W) {
  std::ostringstream con;
  std::istringstream key;
  rt::UnitTable units(con, key);
  RunState rs(units);
  rt::OpenSpec spec;
  spec.file = file.string();
  spec.status = rt::Status::Old;
  spec.action = rt::Action::Read;
  // A failed ASSERT leaves only this function, not the calling test. D is then still empty, and
  // the caller's size check stops the test.
  ASSERT_EQ(units.open(11, spec), 0) << file;
  std::string fmt;
  // One format serves both records, so it is fetched once before the reads.
  workfiles::FMTSTD(rs, "DIST", fmt);
  // Sized before reading, as the lengths are also the counts asked for: 27 elements give 27 * 26 /
  // 2 = 351 distances and 27 weights.
  D.assign(static_cast<size_t>(n * (n - 1) / 2), 0.0);
  W.assign(static_cast<size_t>(n), 0.0);
  int iend = 0;
  // The reads are sequential on unit 11, so the distances must come before the weights.
  workfiles::TABDIS(rs, static_cast<int>(D.size()), D, 11, fmt, iend);
  ASSERT_EQ(iend, 0);
  workfiles::TABDIS(rs, n, W, 11, fmt, iend);
  ASSERT_EQ(iend, 0);
  units.close(11);
}

TEST(VizevuReference, TwelveIndicesOnDoubsAgreeWithScipyAndNumpy) {
  ProtocolRun run;
  run.programs = {{"VIZEVU", VIZEVU}};
  fs::copy_file(fixture_of("vizevu", "doubs.dat"), run.dir() / "doubs.dat");
  const std::vector<std::string> names = unit_test::file_lines(fixture_of("vizevu", "doubs.names"));
  // The PARAM card below states NJ=27 literally, so the names file must hold 27 names.
  const int NJ = static_cast<int>(names.size());
  std::string liste = "LISTE IDEN(1,4)";
  for (int j = 0; j < NJ; ++j) {
    // One-digit counts stand in every other column: the first variable is at column 6, the last (j
    // = 26) at 58. A new card line starts before every sixth name to keep the lines short.
    liste += (j % 6 == 0 ? "\n " : " ") + names[static_cast<size_t>(j)] + "(" +
             std::to_string(6 + 2 * j) + ",1)";
  }
  // Index k goes to unit 20 + k, so d1.dist is on $F21 and d12.dist on $F32.
  std::string files;
  for (int k = 1; k <= 12; ++k)
    files += "$F" + std::to_string(20 + k) + "=d" + std::to_string(k) + ".dist\n";
  ASSERT_EQ(run.run("$RUN VIZEVU\n$PRT=doubs.lis\n$F11=doubs.dat\n" + files +
                    "$PAR=.\nTITRE doubs;\nPARAM NI=30 NJ=27 STDIS=1;\nOPTIONS;\n"
                    "DISTANCES 1-12;\n" +
                    liste + ";\n$END\n"),
            0);
  const std::vector<std::string> ref = unit_test::file_lines(fixture_of("vizevu", "reference.txt"));
  // Twelve lines of distances, one per index, then a line of column totals, which every DIST file
  // must carry as its weights.
  ASSERT_EQ(ref.size(), 13u);
  const std::vector<double> totals = unit_test::numbers(ref[12]);
  for (int k = 1; k <= 12; ++k) {
    SCOPED_TRACE("index " + std::to_string(k));
    std::vector<double> D, W;
    read_dist(run.dir() / ("d" + std::to_string(k) + ".dist"), NJ, D, W);
    const std::vector<double> want = unit_test::numbers(ref[static_cast<size_t>(k - 1)]);
    ASSERT_EQ(D.size(), want.size());
    // The bound is absolute up to 1 and relative above: 1e-7 for a value of 0.3, 2.5e-5 for 250.
    // ASSERT ends the test at the first bad pair instead of reporting hundreds.
    for (size_t p = 0; p < D.size(); ++p)
      ASSERT_NEAR(D[p], want[p], 1e-7 * std::max(1.0, std::fabs(want[p]))) << "pair " << p;
    for (int j = 0; j < NJ; ++j)
      EXPECT_EQ(W[static_cast<size_t>(j)], totals[static_cast<size_t>(j)]);
  }
}

TEST(ZadureReference, TeaQuestionsAgreeWithTheDisjunctiveTable) {
  ProtocolRun run;
  run.programs = {{"ZADURE", ZADURE}};
  fs::copy_file(fixture_of("zadure", "tea.dat"), run.dir() / "tea.dat");
  // The MODAL counts add up to NJ (3 + 4 + 2 + 3 + 3 + 6 = 21) and the largest is MAXMOD. The six
  // CODIF cards follow the order of the questions on the LISTE card.
  ASSERT_EQ(run.run("$RUN ZADURE\n$PRT=tea.lis\n$F11=tea.dat\n$F21=tea.logi\n$PAR=.\n"
                    "TITRE tea;\nPARAM NI=300 NQ=6 NJ=21 MAXMOD=6 STIJ=1;\nOPTION;\n"
                    "MODAL 3 4 2 3 3 6;\nCODIF 1-3;\nCODIF 1-4;\nCODIF 1 2;\nCODIF 1-3;\n"
                    "CODIF 1-3;\nCODIF 1-6;\n"
                    "LISTE IDEN(1,4) TEA(6,1) HOW(8,1) SUGA(10,1) HOWW(12,1) WHER(14,1)\n"
                    " PRIC(16,1);\n$END\n"),
            0);
  const std::vector<std::string> want =
      unit_test::file_lines(fixture_of("zadure", "tea_disjunctive.txt"));
  const std::vector<std::string> got = unit_test::file_lines(run.dir() / "tea.logi");
  ASSERT_EQ(got.size(), want.size());
  // The reference holds the coding without identifiers, so these are rebuilt from the row number:
  // row 1 is P001.
  for (size_t i = 0; i < got.size(); ++i) {
    char id[24];
    std::snprintf(id, sizeof id, "P%03zu", i + 1);
    EXPECT_EQ(got[i], std::string(id) + want[i]) << "row " << i + 1;
  }
  const std::string lis = run.read("tea.lis");
  // The listing must give a LISTE card for the new file: 21 one-character columns, from 5 to 25,
  // after the identifier. Names keep three letters of the question plus the category number, so
  // HOW and HOWW both give HOW1 to HOW3. The blank ending each line is part of the match.
  EXPECT_NE(
      lis.find(" LISTE  IDEN(1,4) TEA1( 5,1) TEA2( 6,1) TEA3( 7,1) HOW1( 8,1) HOW2( 9,1) \n"
               " HOW3(10,1) HOW4(11,1) SUG1(12,1) SUG2(13,1) HOW1(14,1) HOW2(15,1) HOW3(16,1) \n"
               " WHE1(17,1) WHE2(18,1) WHE3(19,1) PRI1(20,1) PRI2(21,1) PRI3(22,1) PRI4(23,1) \n"
               " PRI5(24,1) PRI6(25,1) \n"),
      std::string::npos);
}

}  // namespace
