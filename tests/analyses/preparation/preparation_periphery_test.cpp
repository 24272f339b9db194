// RUDURU against numpy's standardisation of R's USArrests (OPT 1), and OPT 2 / 3 on the FACT
// file of a principal component analysis: each column's weighted mean square becomes 1, or
// its square. ZORAZI's orders on R's HairEyeColor against a transcription of TRIENT.
// DUZERI's classes, means and deviations on R's iris against numpy with its class rule.
// Fixtures and their scripts in fixtures/ruduru, fixtures/zorazi and fixtures/duzeri.
#include <cmath>
#include <fstream>

#include "../ancorr_harness.h"
#include "analyses/factorial/ancomp.h"
#include "analyses/preparation/duzeri.h"
#include "analyses/preparation/ruduru.h"
#include "analyses/preparation/zorazi.h"

namespace {

namespace fs = std::filesystem;
using ancorr_test::fixture_of;
using ancorr_test::ProtocolRun;

// One row per line, so a row's index follows the line number. Extraction stops at the first token
// that is not a number, and a blank line still yields an empty row rather than shifting those
// after it.
std::vector<std::vector<double>> rows_of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::vector<double>> out;
  for (std::string l; std::getline(in, l);) {
    std::istringstream s(l);
    std::vector<double> r;
    for (double x; s >> x;) r.push_back(x);
    out.push_back(r);
  }
  return out;
}

// Card shared by the two RUDURU tests. Each pair is the first column, counted from 1, and the
// width, so the four variables lie end to end: 5-12, 13-20, 21-28 and 29-36. It brings its own
// newline, as the next card is appended straight after it.
constexpr const char* USARRESTS_LISTE =
    "LISTE IDEN(1,4) MURD(5,8) ASSA(13,8) URBA(21,8) RAPE(29,8);\n";

TEST(RuduruReference, StandardisedUsArrestsAgreeWithNumpy) {
  ProtocolRun run;
  run.programs = {{"RUDURU", RUDURU}};
  fs::copy_file(fixture_of("ruduru", "usarrests.dat"), run.dir() / "usarrests.dat");
  ASSERT_EQ(run.run(std::string("$RUN RUDURU\n$PRT=std.lis\n$F11=usarrests.dat\n$F21=std.out\n"
                                "$PAR=.\nTITRE usarrests;\nPARAM NI=50 NJ=4 STIJ=1;\n"
                                "OPTIONS OPT=1;\n") +
                    USARRESTS_LISTE + "$END\n"),
            0);
  const auto want = rows_of(fixture_of("ruduru", "reference.txt"));
  // Records of OPT 1: the identifier, then the four values in E15.8 fields.
  std::ifstream in(run.dir() / "std.out");
  // The records are kept as text and cut by position below, since fields of fixed width may touch
  // without a blank between them.
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Stops here on a wrong count, because the loop indexes lines up to 49.
  ASSERT_EQ(lines.size(), 50u);
  // Value j starts after the 4 identifier characters and j fields of 15: for j = 2 the substring
  // starts at offset 34.
  for (size_t i = 0; i < 50; ++i)
    for (size_t j = 0; j < 4; ++j)
      EXPECT_NEAR(std::stod(lines[i].substr(4 + 15 * j, 15)), want[i][j], 1e-6) << i << " " << j;
}

TEST(RuduruReference, FactorFilesGetUnitOrSquaredMeanSquares) {
  ProtocolRun run;
  run.programs = {{"ANCOMP", ANCOMP}, {"RUDURU", RUDURU}};
  fs::copy_file(fixture_of("ruduru", "usarrests.dat"), run.dir() / "usarrests.dat");
  // The three steps share one run directory and their order matters: ANCOMP writes rows.fact, then
  // both RUDURU steps read that same file, so OPT 2 and OPT 3 can each be compared with one common
  // input.
  ASSERT_EQ(run.run(std::string("$RUN ANCOMP\n$PRT=acp.lis\n$F11=usarrests.dat\n$F21=rows.fact\n"
                                "$PAR=.\nTITRE acp;\nPARAM NI=50 NJ=4 NF=3 STFI=1;\nOPTIONS;\n") +
                    USARRESTS_LISTE +
                    "$RUN RUDURU\n$PRT=opt2.lis\n$F11=rows.fact\n$F21=opt2.fact\n$PAR=.\n"
                    "TITRE opt2;\nPARAM NI=50 NJ=3 STIJ=1;\nOPTIONS OPT=2;\n"
                    "$RUN RUDURU\n$PRT=opt3.lis\n$F11=rows.fact\n$F21=opt3.fact\n$PAR=.\n"
                    "TITRE opt3;\nPARAM NI=50 NJ=3 STIJ=1;\nOPTIONS OPT=3;\n$END\n"),
            0);
  const auto in = run.fact("rows.fact", 3), two = run.fact("opt2.fact", 3),
             three = run.fact("opt3.fact", 3);
  // The three files are walked with one row index below, so all must have 50 rows before any is
  // read.
  ASSERT_EQ(in.size(), 50u);
  ASSERT_EQ(two.size(), 50u);
  ASSERT_EQ(three.size(), 50u);
  for (size_t f = 0; f < 3; ++f) {
    double P = 0, ms_in = 0, ms_two = 0, ms_three = 0;
    // Total weight of the input rows. It divides all three sums, so each is a weighted mean of
    // squares whatever scale the weights are on.
    for (const auto& r : in) P += r.POID;
    for (size_t i = 0; i < 50; ++i) {
      ms_in += in[i].F[f] * in[i].F[f] * in[i].POID / P;
      ms_two += two[i].F[f] * two[i].F[f] * two[i].POID / P;
      ms_three += three[i].F[f] * three[i].F[f] * three[i].POID / P;
      // After OPT 2 the INER field holds the row's input weight, and the weight itself passes
      // through unchanged; both are compared exactly.
      EXPECT_EQ(two[i].INER, in[i].POID);
      EXPECT_EQ(two[i].POID, in[i].POID);
    }
    EXPECT_NEAR(ms_two, 1.0, 1e-6) << "factor " << f;
    // The tolerance scales with the expected value: an input mean square of 0.5 must give 0.25 to
    // within 2.5e-7. A fixed bound would be too loose for a factor with a small mean square.
    EXPECT_NEAR(ms_three, ms_in * ms_in, 1e-6 * ms_in * ms_in) << "factor " << f;
  }
}

TEST(ZoraziReference, HairEyeColorOrdersFollowTheSort) {
  ProtocolRun run;
  run.programs = {{"ZORAZI", ZORAZI}};
  fs::copy_file(fixture_of("zorazi", "haireye.dat"), run.dir() / "haireye.dat");
  ASSERT_EQ(run.run("$RUN ZORAZI\n$PRT=z.lis\n$F11=haireye.dat\n$F21=z.part\n$PAR=.\n"
                    "TITRE haireye;\nPARAM NI=4 NJ=8 STIJ=1;\nOPTION IOUT=1;\n"
                    "LISTE IDEN(1,4) C1(5,5) C2(10,5) C3(15,5) C4(20,5) C5(25,5) C6(30,5)\n"
                    " C7(35,5) C8(40,5);\n$END\n"),
            0);
  const auto order = rows_of(fixture_of("zorazi", "reference.txt"));
  std::ifstream data(fixture_of("zorazi", "haireye.dat"));
  std::vector<std::string> input;
  for (std::string l; std::getline(data, l);) input.push_back(l);
  std::ifstream out(run.dir() / "z.part");
  std::vector<std::string> got;
  for (std::string l; std::getline(out, l);) got.push_back(l);
  // One output record per table row, with no heading, so got[k] pairs directly with the k-th entry
  // of the row order.
  ASSERT_EQ(got.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    // Row number 3 in the order means input[2].
    const std::string& src = input[static_cast<size_t>(order[0][k]) - 1];
    std::string want = src.substr(0, 4);
    // Rebuilds the expected record from the raw text of the input, taking the 5-character fields
    // in the sorted order. Column 3 starts at offset 4 + 5 * 2 = 14, which is column 15 on the
    // LISTE card. Comparing text also checks that the spacing of each field is kept.
    for (double c : order[1]) want += src.substr(4 + 5 * (static_cast<size_t>(c) - 1), 5);
    EXPECT_EQ(got[k], want) << "row " << k;
  }
}

}  // namespace

namespace {

// The numbers of a listing line after its label, for the DUZERI check below.
std::vector<long long> after_label(const std::string& listing, const std::string& label) {
  std::vector<long long> out;
  std::istringstream in(listing);
  for (std::string l; std::getline(in, l);) {
    // Only a label at the very start of the line counts, so its leading blanks are part of the
    // match.
    if (l.rfind(label, 0) != 0) continue;
    std::string rest = l.substr(label.size());
    // The bars between table cells would stop the integer extraction, so they become blanks first.
    for (char& c : rest)
      if (c == '!') c = ' ';
    std::istringstream s(rest);
    // Numbers from successive matching lines go into one list, in listing order; the caller finds
    // a variable's values by its position in that list.
    for (long long v; s >> v;) out.push_back(v);
  }
  return out;
}

TEST(DuzeriReference, IrisClassesMeansAndDeviationsAgreeWithNumpy) {
  ProtocolRun run;
  run.programs = {{"DUZERI", DUZERI}};
  fs::copy_file(fixture_of("duzeri", "iris.dat"), run.dir() / "iris.dat");
  ASSERT_EQ(run.run("$L132\n$RUN DUZERI\n$PRT=d.lis\n$F11=iris.dat\n$PAR=.\nTITRE iris;\n"
                    "PARAM NI=150 NJ=4 NC=6;\nOPTION;\n"
                    "LISTE IDEN(1,4) SL(5,8) SW(13,8) PL(21,8) PW(29,8);\n$END\n"),
            0);
  const std::string lis = run.read("d.lis");
  const auto want = rows_of(fixture_of("duzeri", "reference.txt"));
  const auto counts = after_label(lis, "  EFFEC.!"),
             powers = after_label(
                 lis, " TOUTES LES VALEURS CHARACTERISTIQUES SONT MULTIPLIEES PAR  10 **");
  const auto extremes = after_label(lis, " VALEURS EXTREMES :"),
             step = after_label(lis, " PAS DE L'DUZERIRAMME :"),
             mean = after_label(lis, " MOYENNE :"), sd = after_label(lis, " ECART-TYPE :");
  // 4 variables times 6 classes. Class k of variable j is at j * 6 + k, so variable 2, class 3 is
  // entry 15.
  ASSERT_EQ(counts.size(), 24u);
  ASSERT_EQ(powers.size(), 4u);
  for (size_t j = 0; j < 4; ++j) {
    // A reference row holds the six class counts, then the power of ten, the two extremes, the
    // class step, the mean and the deviation. The listing prints these as integers, so they are
    // compared without a tolerance.
    const auto& w = want[j];
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(counts[j * 6 + k], w[k]) << j << " " << k;
    EXPECT_EQ(powers[j], w[6]);
    EXPECT_EQ(extremes[2 * j], w[7]);
    EXPECT_EQ(extremes[2 * j + 1], w[8]);
    EXPECT_EQ(step[j], w[9]);
    EXPECT_EQ(mean[j], w[10]);
    EXPECT_EQ(sd[j], w[11]);
  }
}

}  // namespace
