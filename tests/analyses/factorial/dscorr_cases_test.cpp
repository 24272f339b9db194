// Description of a correspondence table: the memory need, rows read from the card input, an
// empty data file, a table without inertia and a table without a positive total.
#include <iomanip>

#include "analyses/factorial/dscorr.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

// Replaces the harness's program list so that DSCORR is the one program a $RUN card can name here;
// listing() reads ds.lis, the name that protocol() puts on its $PRT card.
struct DescRun : ProtocolRun {
  DescRun() { programs = {{"DSCORR", DSCORR}}; }
  std::vector<std::string> listing() const { return lines("ds.lis"); }
};

// Builds a one-step run. An empty data_line leaves unit 11 undefined, for rows that come with the
// cards, and before holds cards that must precede $RUN, such as $MEM. Since $END is added right
// after cards, data rows may close that string.
std::string protocol(const std::string& cards, const std::string& data_line = "$F11=t.dat\n",
                     const std::string& before = "") {
  return before + "$RUN DSCORR\n$PRT=ds.lis\n" + data_line + "$PAR=.\nTITRE Cas;\n" + cards +
         "$END\n";
}

// Fields are four columns wide after a four-column identifier, so the digits in the data rows
// below must stay right-aligned at columns 8, 12 and 16.
const char* kListe = "LISTE IDEN(1,4) X(5,4) Y(9,4) Z(13,4);\n";

TEST(DscorrCases, MemoryNeed) {
  struct Case {
    const char* options;
    // With NI=4 and NJ=3 the sums are 8+6+12+8 = 34, then 34+12 = 46 with ROJ.
    int need;
  } cases[] = {
      // 2 NI + 2 NJ + NI NJ + 2 max(NI, NJ), and NI NJ more for the RO2 prints
      {"OPTIONS PROFI=1;\n", 2 * 4 + 2 * 3 + 12 + 2 * 4},
      {"OPTIONS ROJ=1;\n", 2 * 4 + 2 * 3 + 12 + 2 * 4 + 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    DescRun run;
    run.write("t.dat", "A      1   2   3\nB      4   5   6\nC      7   8   9\nD      1   1   2\n");
    // $MEM=10 is below both needs, yet the run must still return 0 and list the full need.
    ASSERT_EQ(run.run(protocol(std::string("PARAM NI=4 NJ=3;\n") + c.options + kListe,
                               "$F11=t.dat\n", "$MEM=10\n")),
              0);
    std::ostringstream used;
    used << " PLACE MEMOIRE UTILISEE   :" << std::setw(10) << c.need;
    EXPECT_TRUE(has_line(run.listing(), used.str()));
  }
}

TEST(DscorrCases, RowsFromTheCardInputAndAnEmptyFile) {
  {
    DescRun run;
    // NI=9 announces more rows than the two supplied; the count listed must be the 2 rows read.
    ASSERT_EQ(run.run(protocol(std::string("PARAM NI=9 NJ=3 LECIJ=2;\nOPTIONS FRABS=1;\n") +
                                   kListe + "A      1   2   3\nB      4   5   6\n",
                               "")),
              0);
    const auto l = run.listing();
    EXPECT_TRUE(has_line(l, " NOMBRE DE LIGNES   :     2"));
    // Frequencies are per 10000 of the grand total 21: 1/21 gives 476 and 6/21 gives 2857.
    EXPECT_TRUE(has_line(l, " A      476   952  1429"));
    EXPECT_TRUE(has_line(l, " B     1905  2381  2857"));
  }
  {
    DescRun run;
    run.write("t.dat", "");
    // The step ends; the run goes on with the next one.
    ASSERT_EQ(
        run.run("$RUN DSCORR\n$PRT=ds.lis\n$F11=t.dat\n$PAR=.\nTITRE Cas;\n"
                "PARAM NI=4 NJ=3;\nOPTIONS FRABS=1;\n" +
                std::string(kListe) + "$RUN DSCORR\n$PRT=next.lis\n$PAR=.\nTITRE Suite;\n$END\n"),
        1);
    EXPECT_TRUE(has_line(run.listing(),
                         " ON A LU     0 ENREGISTREMENTS SUR LE FICHIER DES "
                         "DONNEES (UNITE 11 ) - STOP"));
    // The second step has no PARAM card, so only the existence of its listing is checked, which
    // shows that it was started.
    EXPECT_TRUE(run.exists("next.lis"));
  }
}

TEST(DscorrCases, TablesWithoutInertiaOrTotal) {
  {
    // Proportional rows: every profile is the mean profile.
    DescRun run;
    run.write("t.dat", "A      1   2   3\nB      2   4   6\n");
    ASSERT_EQ(run.run(protocol(std::string("PARAM NI=2 NJ=3;\n"
                                           "OPTIONS CONTRI=1 ROI=1 ROJ=1;\n") +
                               kListe)),
              0);
    const auto l = run.listing();
    // Row A weighs 6 of the total 18, hence 333 thousandths.
    EXPECT_TRUE(has_line(l, " A      333     0     0     0"));
    EXPECT_TRUE(has_line(l, " INERTIE TOTALE DU NUAGE         0 *  10 **(  0)"));
    EXPECT_TRUE(has_line(l, " FIN NORMALE DU PROGRAMME DSCORR"));
  }
  {
    DescRun run;
    run.write("t.dat", "A      0   0   0\nB      0   0   0\n");
    // A zero total leaves no frequencies to compute, so the step must fail with its message.
    ASSERT_EQ(run.run(protocol(std::string("PARAM NI=2 NJ=3;\nOPTIONS FRABS=1;\n") + kListe)), 1);
    const auto l = run.listing();
    EXPECT_TRUE(has_line(l, " LE TOTAL DU TABLEAU N'EST PAS POSITIF"));
    EXPECT_FALSE(has_line(l, " FIN NORMALE DU PROGRAMME DSCORR"));
  }
}

}  // namespace
