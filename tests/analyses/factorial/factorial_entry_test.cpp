// The entry sequence that the factorial programs share: each output option tested on its
// own in every program, and needs that no work array can hold refused with a message
// instead of a re-run or an allocation failure.
#include <algorithm>

#include "../acmult_harness.h"
#include "analyses/factorial/acppon.h"
#include "analyses/factorial/anadis.h"
#include "analyses/factorial/ancomp.h"
#include "analyses/factorial/dscorr.h"

namespace {

using namespace ancorr_test;

// One program with a small table it can analyse.
struct Program {
  const char* name;
  const char* dims;  // PARAM values besides the output switches
  const char* table;
  const char* liste;
};

const char* kCounts =
    "A      10   4   2   3\n"
    "B       3   9   4   1\n"
    "C       2   3  11   5\n"
    "D       5   2   3   9\n"
    "E       7   6   1   2\n"
    "F       1   5   6   7\n";
const char* kCountsListe = "LISTE IDEN(1,4) V1(5,4) V2(9,4) V3(13,4) V4(17,4);\n";

const char* kAnswers =
    "R01  2  1  4  5\nR02  3  1  1  4\nR03  3  2  3  5\nR04  3  1  2  4\n"
    "R05  1  2  4  5\nR06  2  1  2  4\nR07  1  2  1  5\nR08  3  1  2  4\n";
const char* kAnswersListe = "LISTE IDEN(1,4) A(5,3) B(8,3) C(11,3) D(14,3);\n";

const Program kPrograms[] = {
    {"ANCORR", "NI=6 NJ=4 NF=2", kCounts, kCountsListe},
    {"ANCOMP", "NI=6 NJ=4 NF=2", kCounts, kCountsListe},
    {"ACPPON", "NI=6 NJ=4 NF=2", kCounts, kCountsListe},
    {"ACMULT", "NI=8 NQ=4 NF=2", kAnswers, kAnswersListe},
    {"ACMSPE", "NI=8 NQ=4 NF=2", kAnswers, kAnswersListe},
};

struct FactorialRun : ProtocolRun {
  FactorialRun() {
    programs = {{"ANCORR", ANCORR}, {"ANCOMP", ANCOMP}, {"ACPPON", ACPPON}, {"ACMULT", ACMULT},
                {"ACMSPE", ACMSPE}, {"ANADIS", ANADIS}, {"DSCORR", DSCORR}};
  }
};

// Lines of the listing that head a part of a factor table with its word.
int table_heads(const std::vector<std::string>& listing, const std::string& word) {
  const std::string head = "     !" + word + "!";
  return static_cast<int>(std::count_if(listing.begin(), listing.end(), [&](const std::string& l) {
    return l.compare(0, head.size(), head) == 0;
  }));
}

// IMPFI and IMPFJ each ask for their own table, STFI and STFJ each for their own files:
// two values that add up to 0, or whose sum overflows, silence neither.
TEST(FactorialEntry, EachOutputOptionOnItsOwn) {
  const struct {
    const char* options;  // IMPFI, IMPFJ
    bool rows, columns;   // factor tables printed
  } tables[] = {
      {"IMPFI=3 IMPFJ=-3", true, true},         {"IMPFI=1 IMPFJ=-1", true, true},
      {"IMPFI=-1 IMPFJ=1", true, true},         {"IMPFI=0 IMPFJ=-3", false, true},
      {"IMPFI=2147483647 IMPFJ=1", true, true}, {"IMPFI=-999999999 IMPFJ=0", true, false},
      {"IMPFI=0 IMPFJ=0", false, false},
  };
  const struct {
    const char* param;   // STFI, STFJ
    bool rows, columns;  // FACT files written
  } files[] = {
      {"STFI=1 STFJ=-1", true, false},
      {"STFI=-1 STFJ=1", false, true},
      {"STFI=2147483647 STFJ=1", false, true},
      {"STFI=1 STFJ=2147483647", true, false},
  };
  // The two sets of options are independent: each table case runs with one file case.
  for (const Program& prog : kPrograms) {
    for (size_t k = 0; k < std::size(tables); ++k) {
      const auto& t = tables[k];
      const auto& fl = files[k % std::size(files)];
      SCOPED_TRACE(std::string(prog.name) + " " + t.options + " " + fl.param);
      FactorialRun run;
      run.write("t.dat", prog.table);
      ASSERT_EQ(run.run(std::string("$RUN ") + prog.name +
                        "\n$PRT=a.lis\n$F11=t.dat\n$F21=i1.fac\n$F23=j1.fac\n$PAR=.\n"
                        "TITRE t;\nPARAM " +
                        prog.dims + " " + fl.param + ";\nOPTIONS " + t.options + ";\n" +
                        prog.liste + "$END\n"),
                0);
      const auto l = run.lines("a.lis");
      ASSERT_TRUE(has_line(l, std::string(" FIN NORMALE DU PROGRAMME ") + prog.name))
          << run.read("a.lis");
      EXPECT_EQ(table_heads(l, " I1 ") > 0, t.rows);
      EXPECT_EQ(table_heads(l, " J1 ") > 0, t.columns);
      EXPECT_EQ(run.exists("i1.fac"), fl.rows);
      EXPECT_EQ(run.exists("j1.fac"), fl.columns);
    }
  }
}

// A need that no work array can hold (MEMOIR is a count of 32-bit words) ends the program
// with the need and the limit, before any table is had; the next step still runs.
TEST(FactorialEntry, NeedBeyondAnyWorkArray) {
  const std::string stars(20, '*');
  const struct {
    const char* program;
    const char* cards;
    std::string need;  // as the message prints it, 20 wide
  } cases[] = {
      // 6 NJ + NJ1 x NJ1, with the eigen-solver's panels, band and record for a few vectors:
      // past 32 bits, within 64.
      {"ANCORR", "PARAM NI=3 NJ=2147483647 NF=1;\nOPTIONS;\n", " 4613079754642201934"},
      {"ANCOMP", "PARAM NI=3 NJ=2147483647 NF=1;\nOPTIONS;\n", " 4613079756789685583"},
      {"ACPPON", "PARAM NI=3 NJ=2147483647 NF=1;\nOPTIONS;\n", " 4613079758937169230"},
      // NI (NI + 13) + NI (NI + 5) is past 64 bits.
      {"ANADIS", "PARAM NI=2147483647 NF=2;\nOPTIONS;\n", stars},
      // Two tables of NI x NJ are past 64 bits, one is not.
      {"DSCORR", "PARAM NI=2147483647 NJ=2147483647;\nOPTIONS ROI=1;\n", stars},
      {"DSCORR", "PARAM NI=2147483647 NJ=2147483647;\nOPTIONS;\n", " 4611686027017322491"},
      // The room for the categories, and the MODSUP cards.
      {"ACMULT", "PARAM NI=8 NQ=4 NF=2;\nOPTIONS NJMAX=2147483647;\n", "         17179869258"},
      {"ACMSPE", "PARAM NI=8 NQ=4 NF=2;\nOPTIONS NJMAX=2147483647;\n", "         19327352925"},
      {"ACMULT", "PARAM NI=8 NQ=4 NF=2;\nOPTIONS MODSUP=2147483647;\n", "          4294967302"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ": " + c.cards);
    FactorialRun run;
    run.write("t.dat", kCounts);
    run.write("next.dat", kCounts);
    const int status =
        run.run(std::string("$RUN ") + c.program + "\n$PRT=a.lis\n$F11=t.dat\n$PAR=.\nTITRE t;\n" +
                c.cards + kCountsListe +
                "$RUN ANCORR\n$PRT=b.lis\n$F11=next.dat\n$PAR=.\nTITRE t;\n"
                "PARAM NI=6 NJ=4 NF=2;\nOPTIONS;\n" +
                kCountsListe + "$END\n");
    (void)status;  // the exit status of an error end is the monitor's
    const auto l = run.lines("a.lis");
    const auto at = std::find(l.begin(), l.end(), " PLACE MEMOIRE NECESSAIRE :" + c.need + " MOTS");
    ASSERT_NE(at, l.end()) << run.read("a.lis");
    ASSERT_LT(at + 2, l.end());
    EXPECT_EQ(at[1], " ELLE DEPASSE LE MAXIMUM DE 2147483647 MOTS : VERIFIER LES PARAMETRES");
    EXPECT_EQ(at[2], " ARRET DU PROGRAMME");
    for (const std::string& line : l) {
      EXPECT_EQ(line.find("ABANDON DU PROGRAMME"), std::string::npos) << line;
      EXPECT_EQ(line.find("NOUVELLE EXECUTION"), std::string::npos) << line;
    }
    EXPECT_EQ(run.console().find("bad_alloc"), std::string::npos) << run.console();
    EXPECT_TRUE(has_line(run.lines("b.lis"), " FIN NORMALE DU PROGRAMME ANCORR"));
  }
}

// Counts of supplementary elements that would wrap round when taken from the totals are
// refused as incompatible parameters.
TEST(FactorialEntry, SupplementaryCountsAtTheEndsOfTheRange) {
  const char* cards[] = {
      "PARAM NI=2147483647 NJ=4 NF=2 NI2=-1;\n",
      "PARAM NI=-999999999 NJ=4 NF=2 NI2=2147483647;\n",
      "PARAM NI=6 NJ=2147483647 NF=2 NJ2=-1;\n",
  };
  for (const Program& prog : {kPrograms[0], kPrograms[1], kPrograms[2]}) {
    for (const char* c : cards) {
      SCOPED_TRACE(std::string(prog.name) + ": " + c);
      FactorialRun run;
      run.write("t.dat", prog.table);
      run.run(std::string("$RUN ") + prog.name + "\n$PRT=a.lis\n$F11=t.dat\n$PAR=.\nTITRE t;\n" +
              c + "OPTIONS;\n" + prog.liste + "$END\n");
      const auto l = run.lines("a.lis");
      EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const std::string& s) {
        return s.rfind(" INCOMPATIBILITE DANS LES PARAMETRES NI,NJ,NF,NI2,NJ2 :", 0) == 0;
      })) << run.read("a.lis");
      EXPECT_FALSE(has_line(l, std::string(" FIN NORMALE DU PROGRAMME ") + prog.name));
    }
  }
}

}  // namespace
