// Principal component analysis: the parameter checks, constant variables, the unweighted
// sums, the prints that IOUT asks for, a zero total weight, plot requests beyond the factors
// and the memory need; the same listing and factor files whether the rows and factors stay
// in memory or go to the scratch files, on any number of threads.
#include "analyses/factorial/ancomp.h"
#include <iomanip>
#include <optional>

#include "../../support/unit_support.h"
#include "../ancorr_harness.h"
#include "program/frame.h"

namespace {

using namespace ancorr_test;

// Six rows of three variables; the second is constant.
const char* kTable =
    "A     1.0  5.0  3.0\n"
    "B     2.0  5.0  1.0\n"
    "C     3.0  5.0  4.0\n"
    "D     4.0  5.0  1.0\n"
    "E     5.0  5.0  5.0\n"
    "F     2.5  5.0  9.0\n";

std::string protocol(const std::string& cards, const std::string& before = "") {
  return before +
         "$RUN ANCOMP\n"
         "$PRT=pca.lis\n"
         "$F11=t.dat\n"
         "$PAR=.\n"
         "TITRE Cas;\n" +
         cards + "LISTE IDEN(1,4) X1(5,5) X2(10,5) X3(15,5);\n$END\n";
}

struct PcaRun : ProtocolRun {
  PcaRun() {
    programs = {{"ANCOMP", ANCOMP}};
    write("t.dat", kTable);
  }
  std::vector<std::string> listing() const { return lines("pca.lis"); }
};

size_t index_of(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

TEST(AncompCases, FactorsLoweredToTheActiveVariables) {
  PcaRun run;
  ASSERT_EQ(run.run(protocol("PARAM NI=6 NJ=3 NF=9 NJ2=1;\n"
                             "OPTIONS IMPFJ=1;\n"
                             "ORGAN 1 1 0;\n")),
            0);
  // Three factors at most for six rows of three variables, two for two active ones.
  const auto l = run.listing();
  EXPECT_TRUE(has_line(l, "     ! J1 ! QLT POID INR!  1#F  COR CTR!  2#F  COR CTR!"));
}

TEST(AncompCases, NoActiveVariableEndsTheRun) {
  PcaRun run;
  const int status =
      run.run(protocol("PARAM NI=6 NJ=3 NF=2 NJ2=3;\nOPTIONS;\n") + "$RUN ANCOMP\n$PRT=next.lis\n");
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(has_line(run.listing(), " ANCOMP89: ERREUR: NJ2 est > NJ !"));
  EXPECT_FALSE(run.exists("next.lis"));
}

TEST(AncompCases, ConstantVariableAndUnweightedSums) {
  PcaRun run;
  ASSERT_EQ(run.run(protocol("PARAM NI=6 NJ=3 NF=2;\n"
                             "OPTIONS IOUT=1 IMPFJ=1;\n")),
            0);
  const auto l = run.listing();
  // IOUT 1: six empty lines before the band, the sums ending with the number of rows, no row
  // of the table.
  const size_t note = index_of(l, " LES POIDS DES  COLONNES SONT MULTIPLIES PAR  10 **  2");
  ASSERT_LT(note, l.size());
  for (size_t k = note - 6; k < note; ++k) EXPECT_EQ(l[k], "") << k;
  EXPECT_NE(l[note - 7], "");
  EXPECT_TRUE(has_line(l, " PJ(J)  !  1750  3000  2300     6"));
  EXPECT_FALSE(has_line(l, " A      !   100   500   300     1"));
  // The constant variable correlates 0 with everything, itself included.
  EXPECT_TRUE(has_line(l, " X1    1000"));
  EXPECT_TRUE(has_line(l, " X2       0    0"));
  EXPECT_TRUE(has_line(l, " X3      66    0 1000"));
  // Its coordinates are 0; the trace is that of the two other variables.
  bool found = false;
  for (const auto& line : l)
    if (line.rfind("    2!X2  !", 0) == 0) {
      found = true;
      EXPECT_EQ(line.substr(11, 13), "   0    1 500");
      EXPECT_EQ(line.substr(25, 14), "    0    0   0");
    }
  EXPECT_TRUE(found);
}

TEST(AncompCases, TableRowsPrintedWithIout2) {
  PcaRun run;
  ASSERT_EQ(run.run(protocol("PARAM NI=6 NJ=3 NF=2;\nOPTIONS IOUT=2;\n")), 0);
  const auto l = run.listing();
  EXPECT_TRUE(has_line(l, " LES VALEURS DU TABLEAU SONT MULTIPLIEES PAR  10 **  2"));
  EXPECT_TRUE(has_line(l, " A      !   100   500   300     1"));
  EXPECT_TRUE(has_line(l, " F      !   250   500   900     1"));
}

TEST(AncompCases, ZeroTotalWeightEndsTheProgramOnly) {
  PcaRun run;
  run.write("t.dat",
            "A     1.0  5.0  3.0  0\n"
            "B     2.0  4.0  1.0  0\n"
            "C     3.0  5.0  4.0  0\n");
  ASSERT_EQ(run.run("$RUN ANCOMP\n$PRT=pca.lis\n$F11=t.dat\n$PAR=.\nTITRE Cas;\n"
                    "PARAM NI=3 NJ=3 NF=2 IPOND=1;\nOPTIONS;\n"
                    "LISTE IDEN(1,4) X1(5,5) X2(10,5) X3(15,5) P(20,3);\n$END\n"),
            1);
  const auto l = run.listing();
  EXPECT_TRUE(has_line(l, " LE POIDS TOTAL DES LIGNES ACTIVES EST NUL"));
  EXPECT_FALSE(has_line(l, " FIN NORMALE DU PROGRAMME ANCOMP"));
}

TEST(AncompCases, PlotOfAFactorNotComputedStops) {
  PcaRun run;
  const int status =
      run.run(protocol("PARAM NI=6 NJ=3 NF=2;\nOPTIONS NGR=2;\n"
                       "GRAPHE X=1 Y=2 GJ=1;\nGRAPHE X=3 Y=1;\n"));
  EXPECT_EQ(status, 1);
  const auto l = run.listing();
  const size_t at = index_of(l, " ANCOMP89:");
  ASSERT_LT(at + 1, l.size());
  EXPECT_EQ(l[at + 1], " ERREUR: ci dessus graphe demande facteur > NF");
  EXPECT_FALSE(has_line(l, " FIN NORMALE DU PROGRAMME ANCOMP"));
}

// "NaN", "Inf" or a number beyond the range of a real in a data field is a field that cannot
// be read, in a file as in line: the reader's error block, no analysis of what it would give.
TEST(AncompCases, NonFiniteDataStopsTheReader) {
  for (const char* bad : {"  NaN", "  Inf", "1e999", " -Inf"}) {
    for (bool in_line : {false, true}) {
      SCOPED_TRACE(std::string(bad) + (in_line ? " in line" : " in a file"));
      PcaRun run;
      std::string table = kTable;
      table.replace(table.find("  9.0\n"), 5, bad);
      run.write("t.dat", table);
      std::string p = protocol("PARAM NI=6 NJ=3 NF=2;\nOPTIONS;\n");
      if (in_line) p.replace(p.find("$F11=t.dat\n"), 11, "$F11=.\n" + table);
      run.run(p);
      const auto l = run.listing();
      EXPECT_TRUE(has_line(l, " ZAVOVO89 (TABLAF):")) << run.read("pca.lis");
      EXPECT_FALSE(has_line(l, " FIN NORMALE DU PROGRAMME ANCOMP"));
    }
  }
}

// A plot request is at most 9 pages wide, the one digit of its fixed form: the listing
// of a wider one would grow with the square of its width.
TEST(AncompCases, PlotWiderThanNinePagesIsACardError) {
  PcaRun run;
  const int status =
      run.run(protocol("PARAM NI=6 NJ=3 NF=2;\nOPTIONS NGR=2;\n"
                       "GRAPHE X=1 Y=2 GJ=1 NPAGE=9;\n"
                       "GRAPHE X=1 Y=2 GI=1 NPAGE=10;\n"));
  EXPECT_EQ(status, 1);  // the program ended on a card error
  const auto l = run.listing();
  const size_t at = index_of(l, " ERREUR: graphe           2 NPAGE=          10");
  ASSERT_LT(at + 1, l.size()) << run.read("pca.lis");
  EXPECT_EQ(l[at + 1], " la largeur d'un graphe est au plus de 9 pages");
  EXPECT_FALSE(has_line(l, " FIN NORMALE DU PROGRAMME ANCOMP"));
  EXPECT_FALSE(has_line(l, " NOMBRE DE POINTS :    3"));
}

// A table of more rows than one block of the passes (16384), weighted, with supplementary rows
// that begin in the second block. Run with a supplementary variable, every print, a plot and
// the four factor files, then with the variables' factor file and table alone (the rows'
// records left out): what comes out is what the program gave (74b6eee) when every row and
// factor went through the scratch records one at a time, and the same when the rows and
// factors are held in memory, when they pass the bound midway and when they are on the scratch
// files from the start, on one thread and on several.
TEST(AncompCases, SameOutputsHeldOrOnFileWhateverTheThreads) {
  const int ni = 20000;
  std::string table;
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 20);  // 0 .. 4095
  };
  for (int i = 0; i < ni; ++i) {
    char line[64];
    const int a = next(), b = next(), c = next();
    std::snprintf(line, sizeof line, "R%03d%8.2f%8.2f%8.2f%8.2f%4d\n", i % 1000, a / 100.0,
                  (a + b) / 200.0, c / 50.0 - a / 300.0, (b - c) / 100.0, 1 + next() % 3);
    table += line;
  }
  auto protocol = [&](const std::string& cards) {
    return "$RUN ANCOMP\n$PRT=pca.lis\n$F11=t.dat\n"
           "$F21=r1.fac\n$F22=r2.fac\n$F23=c1.fac\n$F24=c2.fac\n$PAR=.\n"
           "TITRE Grand tableau;\n" +
           cards + "LISTE IDEN(1,4) A(5,8) B(13,8) C(21,8) D(29,8) P(37,4);\n$END\n";
  };
  // FNV-1a of each output.
  auto digest = [](const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return h;
  };
  struct Case {
    std::string cards;
    std::vector<std::pair<std::string, std::uint64_t>> outputs;
  } cases[] = {
      {"PARAM NI=20000 NJ=4 NF=3 NI2=5 NJ2=1 IPOND=1 STFI=3 STFJ=3;\n"
       "OPTIONS IOUT=2 IMPVP=3 IMPFI=3 IMPFJ=3 NGR=1;\nORGAN 1 1 0 1;\nGRAPHE X=1 Y=2 GI=3 GJ=3;\n",
       {{"pca.lis", 0xf4a661ea2a35847bull},
        {"r1.fac", 0x5cd6bf786c1f2e2bull},
        {"r2.fac", 0x19f30818300c21d6ull},
        {"c1.fac", 0x06649c83d8489d16ull},
        {"c2.fac", 0x39f879cfd644ccf0ull}}},
      {"PARAM NI=20000 NJ=4 NF=3 NI2=5 IPOND=1 STFJ=1;\nOPTIONS IOUT=2 IMPVP=3 IMPFJ=1;\n",
       {{"pca.lis", 0x80091fe19d122d44ull}, {"c1.fac", 0xcd3765a24120cdebull}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    // The rows' records take 4 + 8 x 5 bytes: 1000 of them pass the bound in the first block.
    for (std::size_t bound :
         {program::RecordTable::held_bound(), std::size_t{1}, std::size_t{44000}})
      for (int threads : {1, 3}) {
        SCOPED_TRACE("bound " + std::to_string(bound) + ", threads " + std::to_string(threads));
        program::RecordTable::HeldBound held(bound);
        unit_test::ThreadCount count(threads);
        PcaRun run;
        run.write("t.dat", table);
        ASSERT_EQ(run.run(protocol(c.cards)), 0);
        for (const auto& [name, h] : c.outputs) EXPECT_EQ(digest(run.read(name)), h) << name;
      }
  }
}

TEST(AncompCases, MemoryNeed) {
  struct Case {
    const char* cards;
    int need;
  } cases[] = {
      // 7 NJ + 2 + the larger of NF x NJ and NJ1 x NJ1
      {"PARAM NI=6 NJ=3 NF=2;\nOPTIONS;\n", 32},
      {"PARAM NI=6 NJ=3 NF=2 NJ2=1;\nOPTIONS;\nORGAN 1 0 1;\n", 29},
      // rows asked for by a plot: NF + 3 (NI + NJ + 1) when that is more
      {"PARAM NI=6 NJ=3 NF=2 NJ2=1;\nOPTIONS NGR=1;\nORGAN 1 0 1;\nGRAPHE X=1 Y=2 GI=1;\n", 32},
      {"PARAM NI=6 NJ=3 NF=2 NJ2=1;\nOPTIONS NGR=1;\nORGAN 1 0 1;\nGRAPHE X=1 Y=2 GJ=3;\n", 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    PcaRun run;
    ASSERT_EQ(run.run(protocol(c.cards, "$MEM=20\n")), 0);
    std::ostringstream used;
    used << " PLACE MEMOIRE UTILISEE   :" << std::setw(10) << c.need;
    EXPECT_TRUE(has_line(run.listing(), used.str()));
  }
}

}  // namespace
