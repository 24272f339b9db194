// AIDAFC on bad input and on the edge cases of its tables: each case runs the analysis of the
// hair and eye colour table, then AIDAFC steps, and looks at what the listing says.
#include <regex>

#include "analyses/aids/aidafc.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

// ANCORR writes the two factor files, rows.fac on F21 and cols.fac on F23, that the AIDAFC steps
// then read as F11 and F13, so this text has to come first and haireye.dat must already be in the
// run's directory. The table is 4 by 4 with 3 factors, hence 4 records in each file. There is no
// $END here: each test adds its own steps and closes the protocol.
const std::string kAnalysis =
    "$RUN ANCORR\n"
    "$PRT=ancorr.lis\n"
    "$F11=haireye.dat\n"
    "$F21=rows.fac\n"
    "$F23=cols.fac\n"
    "$PAR=.\n"
    "TITRE Couleur des cheveux et des yeux;\n"
    "PARAM NI=4 NJ=4 NF=3 STFI=1 STFJ=1;\n"
    "OPTIONS IMPVP=-1;\n"
    "LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);\n";

// A valid step after the case: it shows whether the run went on.
const std::string kNextStep =
    "$RUN AIDAFC\n"
    "$PRT=next.lis\n"
    "$F11=rows.fac\n"
    "$F13=cols.fac\n"
    "$PAR=.\n"
    "TITRE Suite;\n"
    "PARAM NI=4 NJ=4 NF=3;\n"
    "DEMANDES;\n";

// One row of the table of cases. The two flags are separate because a step can fail in two ways: a
// refused step leaves the run to go on (normal_end false, run_goes_on true), while a stop of the
// process ends the later steps too (both false).
struct Case {
  const char* name;
  // Placed straight after "$PRT=aid.lis\n" and followed by kNextStep, so it starts with a file
  // card and its last card must end with a newline.
  const char* step;                // the AIDAFC step, its $PRT=aid.lis
  bool normal_end;                 // the step ends with FIN NORMALE
  bool run_goes_on;                // the next step runs
  std::vector<std::string> lines;  // lines the listing must hold
};

// Each step departs from a good one in a chosen place. ColumnFileOneRecordShort asks for NJ=5
// where cols.fac holds 4 records; RequestOutOfRangeIsSkipped asks for factor 9 of 3, then for a
// good table that must still appear. The files given as "." have their records in the protocol
// itself. In ZeroTotalWeight both weights are 0; in ZeroAxisInertia the weights are 2 and 3 but
// both coordinates are 0, so the sum of weight times squared coordinate is 0.
const Case kCases[] = {
    {"ColumnFileOneRecordShort",
     "$F11=rows.fac\n$F13=cols.fac\n$PAR=.\nTITRE Court;\nPARAM NI=4 NJ=5 NF=3;\nDEMANDES;\n",
     false,
     true,
     {" ON A LU     4 ENREGISTREMENTS SUR LE FICHIER",
      " DES FACTEURS COLONNES (UNITE 13 ) - STOP"}},
    {"IdentifierFileShort",
     "$F11=rows.fac\n$F12=.\n    un\n    deux\n    trois\n$F13=cols.fac\n$PAR=.\nTITRE Court;\n"
     "PARAM NI=4 NJ=4 NF=3 NCARI=6;\nDEMANDES;\nLISTE NOM(5,6);\n",
     false,
     true,
     {" ON A LU     3 ENREGISTREMENTS SUR LE FICHIER",
      " DES IDENTIFICATEURS LIGNES (UNITE 12 ) - STOP"}},
    // Names longer than the card's field would be taken from the next rows' lines.
    {"NamesPastTheCardsText",
     "$F11=rows.fac\n$F12=.\n    un\n    deux\n    trois\n    quatre\n$F13=cols.fac\n$PAR=.\n"
     "TITRE Court;\nPARAM NI=4 NJ=4 NF=3 NCARI=16;\nDEMANDES;\nLISTE NOM(5,6);\n",
     false,
     true,
     {" VALEUR INVALIDE OU ABSENTE NCARI=          16",
      " LE TEXTE DE LA CARTE LISTE N'A QUE 6 CARACTERES SUR LA LIGNE D'UN ELEMENT",
      " ARRET DU PROGRAMME"}},
    {"InputSwitchThree",
     "$F11=rows.fac\n$F13=cols.fac\n$PAR=.\nTITRE Entree;\nPARAM NI=4 NJ=4 NF=3 LECFI=3;\n",
     false,
     true,
     {" VALEUR DE LECFI NON PREVUE (1 OU 2) :    3", " ARRET DU PROGRAMME"}},
    {"TwelveSummaryRequestsReadAsTen",
     "$F11=rows.fac\n$F13=cols.fac\n$PAR=.\nTITRE Douze;\nPARAM NI=4 NJ=4 NF=3;\n"
     "DEMANDES NTR=12;\n"
     "RESUME GI=1;\nRESUME GI=1;\nRESUME GI=1;\nRESUME GI=1;\nRESUME GI=1;\n"
     "RESUME GI=1;\nRESUME GI=1;\nRESUME GI=1;\nRESUME GI=1;\nRESUME GJ=1;\n",
     true,
     true,
     {}},
    {"LongIdentifiersKeepSixteenCharacters",
     "$F11=rows.fac\n$F12=.\n    abcdefghijklmnopqrst\n    b\n    c\n    d\n$F13=cols.fac\n$PAR=.\n"
     "TITRE Vingt;\nPARAM NI=4 NJ=4 NF=3 NCARI=20;\nDEMANDES NTR=1;\nRESUME GI=1 CLAIR=1;\n"
     "LISTE NOM(5,20);\n",
     true,
     true,
     {"    1!BLAC!      abcdefghijklmnop      !1000  182 237!  505  838 222!"}},
    {"PlotAxisBeyondFactorsStopsTheProcess",
     "$F11=rows.fac\n$F13=cols.fac\n$PAR=.\nTITRE Axe;\nPARAM NI=4 NJ=4 NF=3;\n"
     "DEMANDES NGR=1;\nGRAPHE X=1 Y=4 GI=1;\n",
     false,
     false,
     {" AIDAFC89:", "   ERREUR: ci dessus facteur demande > NF", "   execution abandonnee."}},
    {"StatementOfAnotherCard",
     "$F11=rows.fac\n$F13=cols.fac\n$PAR=.\nTITRE Nom;\nPARAM NI=4 NJ=4 NF=3;\n"
     "DEMANDES NTR=2;\nRESUME GI=1;\nRECAPI GI=1;\n",
     false,
     true,
     {" NOM DE L'INSTRUCTION INCORRECT"}},
    {"RequestOutOfRangeIsSkipped",
     "$F11=rows.fac\n$F13=cols.fac\n$PAR=.\nTITRE Hors;\nPARAM NI=4 NJ=4 NF=3;\n"
     "DEMANDES NTF=2 NHI=1;\nRECAPI KF=9 ORDRE=1 GI=1;\nRECAPI KF=1 ORDRE=1 GI=1;\n"
     "DUZERI KF=1 GI=5;\n",
     true,
     true,
     {" DEMANDE RECAPI  1 IGNOREE : FACTEUR, ENSEMBLE OU ORDRE HORS LIMITES",
      " DEMANDE DUZERI  1 IGNOREE : FACTEUR, ENSEMBLE OU ORDRE HORS LIMITES",
      "      TABLEAU RECAPITULATIF DU FACTEUR  1"}},
    {"ZeroTotalWeight",
     "$F11=rows.fac\n$F13=.\n"
     "C1   0.10000000E+01 0.00000000E+00 0.10000000E+00\n"
     "C2   0.10000000E+01 0.00000000E+00-0.10000000E+00\n"
     "$PAR=.\nTITRE Nul;\nPARAM NI=4 NJ=2 NF=1;\nDEMANDES;\n",
     false,
     true,
     {" LE POIDS TOTAL DES ELEMENTS ACTIFS DE REFERENCE EST NUL", " ARRET DU PROGRAMME"}},
    {"ZeroAxisInertia",
     "$F11=rows.fac\n$F13=.\n"
     "C1   0.10000000E+01 0.20000000E+01 0.00000000E+00\n"
     "C2   0.10000000E+01 0.30000000E+01 0.00000000E+00\n"
     "$PAR=.\nTITRE Nul;\nPARAM NI=4 NJ=2 NF=1;\nDEMANDES;\n",
     false,
     true,
     {" L'INERTIE DU FACTEUR  1 EST NULLE SUR LES ELEMENTS ACTIFS DE REFERENCE"}},
};

class AidafcCases : public ::testing::TestWithParam<Case> {};

TEST_P(AidafcCases, ListingSaysWhatHappened) {
  const Case& c = GetParam();
  ProtocolRun run;
  run.programs.push_back({"AIDAFC", AIDAFC});
  run.copy_fixture("haireye.dat");
  // The status of the run is not looked at, since the cases end differently; the listings tell the
  // outcome.
  run.run(kAnalysis + "$RUN AIDAFC\n$PRT=aid.lis\n" + c.step + kNextStep + "$END\n");
  const auto listing = run.lines("aid.lis");
  for (const auto& l : c.lines)
    EXPECT_TRUE(has_line(listing, l)) << l << "\n" << run.read("aid.lis");
  // Compared with the flag rather than just expected, so that a bad step that ends normally fails
  // too. A missing end line does not say why the step stopped, which is why the cases with
  // normal_end false also give lines to find.
  EXPECT_EQ(has_line(listing, " FIN NORMALE DU PROGRAMME AIDAFC"), c.normal_end)
      << run.read("aid.lis");
  // The existence test comes first because next.lis is not there to be read when the process
  // stopped in the step before.
  EXPECT_EQ(
      run.exists("next.lis") && has_line(run.lines("next.lis"), " FIN NORMALE DU PROGRAMME AIDAFC"),
      c.run_goes_on)
      << run.console();
}

// The case name ends the test's name, as in
// Input/AidafcCases.ListingSaysWhatHappened/ZeroTotalWeight, so it must be unique and made of
// letters and digits without blanks.
INSTANTIATE_TEST_SUITE_P(Input, AidafcCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A negative weight makes a squared cosine negative: the console message, and the process
// stops.
TEST(AidafcCases, NegativeWeightStopsWithTheValue) {
  ProtocolRun run;
  run.programs.push_back({"AIDAFC", AIDAFC});
  run.copy_fixture("haireye.dat");
  // The weights 2 and -1 add up to 1, and the axis inertia is 2 x 0.01 - 1 x 0.01 = 0.01. Both
  // totals are positive, so the step is not refused for a zero total as in the cases above and
  // gets as far as the element of negative weight. In the record of C2 the minus sign takes the
  // blank that otherwise parts two fields, as the columns are fixed.
  run.run(kAnalysis +
          "$RUN AIDAFC\n$PRT=aid.lis\n$F11=rows.fac\n$F13=.\n"
          "C1   0.10000000E+01 0.20000000E+01 0.10000000E+00\n"
          "C2   0.10000000E+01-0.10000000E+01-0.10000000E+00\n"
          "$PAR=.\nTITRE Negatif;\nPARAM NI=4 NJ=2 NF=1;\nDEMANDES;\n" +
          kNextStep + "$END\n");
  // The value is reported on the console, not in aid.lis.
  EXPECT_NE(run.console().find(" aidafc89: erreur q="), std::string::npos) << run.console();
  EXPECT_FALSE(run.exists("next.lis"));
}

}  // namespace

namespace {

// The listing from its first table on.
std::string tables_of(const std::string& listing) {
  const size_t at = listing.find("      TABLEAU DES FACTEURS");
  // An empty text stands for a listing without tables; the caller must rule it out before
  // comparing.
  return at == std::string::npos ? std::string() : listing.substr(at);
}

// The cards in the fixed-column form (the first card not a title statement, which holds for
// the rest of the run) give the same tables as the same requests in statements.
TEST(AidafcCards, FixedColumnFormReadsTheSameRequests) {
  auto listing = [](const std::string& cards) {
    // Each form of the cards gets a run of its own, because the fixed-column form, once taken,
    // holds to the end of the run.
    ProtocolRun run;
    run.programs.push_back({"AIDAFC", AIDAFC});
    run.copy_fixture("haireye.dat");
    run.run(kAnalysis + "$RUN AIDAFC\n$PRT=aid.lis\n$F11=rows.fac\n$F13=cols.fac\n$PAR=.\n" +
            cards + "$END\n");
    return run.read("aid.lis");
  };
  // The cards follow the order of the statements below: title, parameters in fields of 5 columns,
  // the four counts of requests, then one card per request. In "0133100500" the digits 01, 3, 3, 1
  // are KF, ORDRE, GI and GJ, and NBRE=50 ends in column 9. The eight parameters after NF are left
  // out of the PARAM statement, so their defaults are compared as well.
  const std::string fixed =
      tables_of(listing("Cheveux et yeux\n"
                        "    4    4    3    0    0    0    0    1   -1    1   -1\n"
                        "    1    1    1    1\n"
                        "0121100030\n"
                        "0133100500\n"
                        "01111\n"
                        "0102114010\n"));
  // Without this, two runs that both failed before their first table would compare equal.
  ASSERT_FALSE(fixed.empty());
  EXPECT_EQ(fixed, tables_of(listing("TITRE Cheveux et yeux;\nPARAM NI=4 NJ=4 NF=3;\n"
                                     "DEMANDES NTR=1 NTF=1 NHI=1 NGR=1;\n"
                                     "RESUME KF=1 ORDRE=2 GI=1 GJ=1 NBRE=3;\n"
                                     "RECAPI KF=1 ORDRE=3 GI=3 GJ=1 NBRE=50;\n"
                                     "DUZERI KF=1 NPAGE=1 GI=1 GJ=1;\n"
                                     "GRAPHE X=1 Y=2 GI=1 GJ=1 NCHAR=4 NPAGE=1;\n")));
}

}  // namespace

namespace {

// A cumulated-contribution table whose part has no negative element prints its positive
// rows and no separator.
TEST(AidafcTables, CumulatedTableWithoutNegativesHasNoSeparator) {
  ProtocolRun run;
  run.programs.push_back({"AIDAFC", AIDAFC});
  run.copy_fixture("haireye.dat");
  // The three coordinates 0.3, 0.2 and 0.1 are positive, so the negative part of the table is
  // empty; GJ is not given, so the rows R1 to R3 are the elements asked for.
  run.run(kAnalysis +
          "$RUN AIDAFC\n$PRT=aid.lis\n$F11=.\n"
          "R1   0.10000000E+03 0.10000000E+04 0.30000000E+00\n"
          "R2   0.10000000E+03 0.10000000E+04 0.20000000E+00\n"
          "R3   0.10000000E+03 0.10000000E+04 0.10000000E+00\n"
          "$F13=cols.fac\n$PAR=.\nTITRE Positifs;\nPARAM NI=3 NJ=4 NF=1;\n"
          "DEMANDES NTF=1;\nRECAPI KF=1 ORDRE=3 GI=1 NBRE=50;\n$END\n");
  const auto l = run.lines("aid.lis");
  ASSERT_TRUE(has_line(l, " FIN NORMALE DU PROGRAMME AIDAFC")) << run.read("aid.lis");
  // The absence of a separator proves nothing unless the table was printed, so this stops the test
  // first.
  ASSERT_TRUE(has_line(l, "      ELEMENTS DONT LA CONTRIBUTION CUMULEE REPRESENTE"));
  int rows = 0;
  for (const auto& s : l) {
    EXPECT_EQ(s.find("!   .!"), std::string::npos) << s;
    // A row of the table is known by its start and by an identifier beginning with R, which keeps
    // titles and rules out of the count.
    if (s.rfind(" !    ", 0) == 0 && s.find("! R") != std::string::npos) ++rows;
  }
  EXPECT_EQ(rows, 3) << run.read("aid.lis");
}

}  // namespace

#include "analyses/aids/aidafc_internal.h"

namespace {

// The aids of one element: coordinates rounded half away from zero, an element of inertia 0
// keeping q = 1000 p f^2 as its COR, an element at the centre with every aid 0.
TEST(AidafcAids, RoundingZeroInertiaAndCentre) {
  aidafc::Totals t;
  t.PT = 10.0;
  t.IT = 1.0;
  t.VP = {0.1, 0.1, 0.1};
  aidafc::AidRecord r;
  double q = 0;
  ASSERT_TRUE(
      aidafc::element_aids(std::vector<double>{0.0126, -0.0126, -0.0004}, 1.0, 1.0, t, r, q));
  // In thousandths the coordinates are 12.6, -12.6 and -0.4; cutting off the decimals would give
  // 12 and -12.
  EXPECT_EQ(r.COORD, (std::vector<int>{13, -13, 0}));
  EXPECT_EQ(r.signed_CTR[1], -r.CTR[1]);
  ASSERT_TRUE(aidafc::element_aids(std::vector<double>{2.0, 0.0, 0.0}, 1.0, 0.0, t, r, q));
  // 1000 x 1 x 2 squared: the value is kept as it is, not divided by the zero inertia nor held to
  // 1000.
  EXPECT_EQ(r.COR[0], 4000);
  EXPECT_EQ(r.RHO2, 0);
  ASSERT_TRUE(aidafc::element_aids(std::vector<double>{0.0, 0.0, 0.0}, 2.0, 0.5, t, r, q));
  // The same record served the calls before, so these zeros also show that the 4000 left in COR
  // was overwritten.
  for (const auto* v : {&r.COORD, &r.CTR, &r.COR, &r.COS, &r.CTA, &r.CORCUMUL, &r.signed_CTR})
    EXPECT_EQ(*v, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(r.RHO2, 250);
  // The product 1000 x -1 x 0.25 is negative: the call returns false and hands the value back in
  // q, for the caller to report.
  EXPECT_FALSE(aidafc::element_aids(std::vector<double>{0.5, 0.0, 0.0}, -1.0, 1.0, t, r, q));
  EXPECT_LT(q, 0.0);
}

}  // namespace
