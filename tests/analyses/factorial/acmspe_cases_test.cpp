// Specific multiple correspondence analysis: rarity judged on the active individuals, the
// passes that raise NJMAX one category at a time (also over rows given after the cards), the
// flat counts with and without supplementary individuals, and the follow-up files.
#include "../acmult_harness.h"

namespace {

using namespace acmult_test;

// Twelve individuals of which the last three are supplementary. A1 is taken by 3, 2 of them
// active; C9 only by a supplementary one; D is always 5.
const char* kTable =
    "R01  2  1  4  5\n"
    "R02  3  1  1  5\n"
    "R03  3  1  3  5\n"
    "R04  3  1  2  5\n"
    "R05  1  1  4  5\n"
    "R06  2  1  2  5\n"
    "R07  1  2  1  5\n"
    "R08  3  1  2  5\n"
    "R09  3  1  4  5\n"
    "R10  1  1  1  5\n"
    "R11  3  1  3  5\n"
    "R12  2  1  9  5\n";

const std::string kListe = "LISTE IDEN(1,4) A(5,3) B(8,3) C(11,3) D(14,3);\n";

std::string step(const std::string& program, const std::string& cards, const std::string& listing,
                 const std::string& data = "t.dat") {
  return "$RUN " + program + "\n$PRT=" + listing + "\n$F11=" + data + "\n$PAR=.\nTITRE essai;\n" +
         cards;
}

bool ended_normally(const std::vector<std::string>& listing, const std::string& program) {
  return has_line(listing, " FIN NORMALE DU PROGRAMME " + program);
}

// ACMSPE judges rarity on the active individuals, ACMULT on all of them; a category of no
// active individual is supplementary in both.
TEST(AcmspeRarity, CountedOverTheActiveIndividuals) {
  const struct {
    int EFFMIN;
    std::string acmspe, acmult;  // the line of the category in each flat count
  } cases[] = {
      // Only a supplementary individual has C9: no active one, and no mass, so that both
      // programs make it supplementary and their category files hold the same records.
      {0, "               9     * C9          1    8.33        0    0.00",
       "               9     * C9            1        12        8.33    100.00   "},
      // A1: 3 individuals, 2 of them active.
      {2, "               1     * A1          3   25.00        2   22.22",
       "               1       A1            3         3       25.00     25.00   "},
  };
  for (const auto& c : cases) {
    AcmRun run;
    run.write("t.dat", kTable);
    const std::string cards =
        "PARAM NI=12 NQ=4 NF=2 NI2=3;\nOPTIONS EFFMIN=" + std::to_string(c.EFFMIN) + ";\n" + kListe;
    ASSERT_EQ(run.run(step("ACMSPE", cards, "s.lis") + step("ACMULT", cards, "m.lis") + "$END\n"),
              0);
    const auto s = run.lines("s.lis"), m = run.lines("m.lis");
    EXPECT_TRUE(has_line(s, c.acmspe)) << run.read("s.lis");
    EXPECT_TRUE(has_line(m, c.acmult)) << run.read("m.lis");
    EXPECT_TRUE(ended_normally(s, "ACMSPE"));
    EXPECT_TRUE(ended_normally(m, "ACMULT"));
    // The second layout of the flat counts, with the active individuals.
    EXPECT_TRUE(
        has_line(s, " VARIABLE  MODALITE   NOM    Effectif Pourcentage   Effectif Pourcentage"));
    EXPECT_TRUE(
        has_line(s, std::string(28, ' ') + "sur    12 individus  sur    9 individus actifs"));
    EXPECT_TRUE(has_line(s, " Q3 C   "));
  }
}

// 25 categories with NJMAX=23: each pass finds one more and says so; rows given after the
// cards are read again as a file is.
TEST(AcmspePasses, NjmaxRaisedOneCategoryAtATime) {
  std::string data;
  for (int i = 1; i <= 24; ++i) {
    char l[32];
    std::snprintf(l, sizeof l, "R%03d%3d%3d\n", i, i <= 23 ? i : 1, i % 2 + 1);
    data += l;
  }
  const std::string liste = "LISTE IDEN(1,4) P(5,3) Q(8,3);\n";
  AcmRun run;
  run.write("t.dat", data);
  const std::string in_line =
      "$RUN ACMSPE\n$PRT=b.lis\n$F21=l1.fac\n$F23=l3.fac\n$PAR=.\nTITRE essai;\n"
      "PARAM NI=24 NQ=2 NF=2 LECIJ=2 STFI=1 STFJ=1;\nOPTIONS NJMAX=23 MODMAX=30;\n" +
      liste + data;
  ASSERT_EQ(
      run.run("$RUN ACMSPE\n$PRT=a.lis\n$F11=t.dat\n$F21=f1.fac\n$F23=f3.fac\n$PAR=.\n"
              "TITRE essai;\nPARAM NI=24 NQ=2 NF=2 STFI=1 STFJ=1;\n"
              "OPTIONS NJMAX=23 MODMAX=30;\n" +
              liste + in_line +
              step("ACMSPE", "PARAM NI=24 NQ=2 NF=2;\nOPTIONS;\n" + liste, "c.lis") + "$END\n"),
      0)
      << run.console();
  for (const char* name : {"a.lis", "b.lis"}) {
    const auto listing = run.lines(name);
    const auto first =
        from(listing, " LE NOMBRE DE MODALITES =   24 DEPASSE LE NOMBRE MAXIMUM DONNE =   23");
    ASSERT_GE(first.size(), 4u) << run.read(name);
    EXPECT_EQ(first[1], " L'EXECUTION REPREND AVEC CETTE VALEUR");
    EXPECT_EQ(first[2], "");
    EXPECT_EQ(first[3], " LE NOMBRE DE MODALITES =   25 DEPASSE LE NOMBRE MAXIMUM DONNE =   24");
    EXPECT_TRUE(ended_normally(listing, "ACMSPE")) << run.read(name);
  }
  EXPECT_EQ(run.read("l1.fac"), run.read("f1.fac"));
  EXPECT_EQ(run.read("l3.fac"), run.read("f3.fac"));

  // MODMAX left at 20: the new value is printed after the notice.
  const auto c = run.lines("c.lis");
  EXPECT_TRUE(has_line(
      c, " LE MAXIMUM DE MODALITES PAR QUESTION =   23 DEPASSE LE MAXIMUM AUTORISE =   20"))
      << run.read("c.lis");
  EXPECT_TRUE(has_line(c, " L'EXECUTION REPREND AVEC CETTE VALEUR   23"));
  EXPECT_TRUE(ended_normally(c, "ACMSPE"));
}

// With no supplementary individual nor category: one pair of columns in the flat counts, and
// a follow-up job without ORGAN card nor outputs for supplementary elements. A later run
// replaces the follow-up files.
TEST(AcmspeFollowUpFiles, WithoutSupplementaryElements) {
  AcmRun run;
  run.write("t.dat", kTable);
  const std::string liste = "LISTE IDEN(1,4) A(5,3) B(8,3) C(11,3);\n";
  ASSERT_EQ(
      run.run(step("ACMSPE", "PARAM NI=11 NQ=3 NF=2;\nOPTIONS;\n" + liste, "a.lis") + "$END\n"), 0);
  const auto listing = run.lines("a.lis");
  ASSERT_TRUE(ended_normally(listing, "ACMSPE")) << run.read("a.lis");
  EXPECT_TRUE(
      has_line(listing, " VARIABLE  MODALITE   NOM    Effectif Pourcentage (   11 individus)"));
  EXPECT_TRUE(has_line(listing, " " + std::string(45, '-')));
  EXPECT_TRUE(has_line(listing, "               4       C4          3   27.27"));
  EXPECT_TRUE(has_line(listing, " FICHIER ACMSPE.CLG : protocole zadurectif"));
  // Nothing left out: the variance of the cloud is (J - Q) / Q.
  EXPECT_TRUE(
      has_line(listing, " VARIANCE DU NUAGE (SOMME DES VALEURS PROPRES) =       2.00000000"))
      << run.read("a.lis");

  const std::vector<std::string> job = {
      "$RUN ANCORR",
      "$L080",
      "$PRT=TOTO",
      "$PAR=.",
      "     TITRE ;",
      "     PARAM NI=   11 NJ=    9 NF= 2 NI2=    0 NJ2=    0 LECIJ=1 STFI=1 STFJ=1;",
      "     OPTIONS ;",
      "     FLISTE  A1   A2   A3   B1   B2   C1   C2   C3   C4      ;",
      "     (1X,A4,1X,500F1.0) ;",
      "$F11=xxxxxx.DAT",
      "$F21=xxxxxx.I1",
      "$F23=xxxxxx.J1",
      "$END"};
  EXPECT_EQ(run.lines("ACMSPECOR.PAR"), job);
  const auto table = run.lines("ACMSPECOR.CLG");
  ASSERT_EQ(table.size(), 11u);
  EXPECT_EQ(table[0], " R01  010100001");
  EXPECT_EQ(table[6], " R07  100011000");
  const auto vp = run.lines("VP.DAT");
  ASSERT_EQ(vp.size(), 10u);  // the 9 eigenvalues, then their sum
  EXPECT_EQ(vp.back(), " 0.20000000E+01");

  AcmRun again;
  again.write("t.dat", kTable);
  ASSERT_EQ(
      again.run(step("ACMSPE", "PARAM NI=11 NQ=3 NF=2;\nOPTIONS;\n" + liste, "a.lis") +
                step("ACMSPE", "PARAM NI=6 NQ=3 NF=2;\nOPTIONS;\n" + liste, "b.lis") + "$END\n"),
      0);
  EXPECT_EQ(again.lines("ACMSPECOR.CLG").size(), 6u);
  EXPECT_EQ(again.lines("ACMSPECOR.PAR")[5].substr(0, 19), "     PARAM NI=    6");
}

}  // namespace
