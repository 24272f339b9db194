// The distance-table analysis on a small cloud that is not Euclidean: the ways of giving the
// distances, the supplementary points, the factor table's sums, the factor count and the
// messages of bad input.
#include <cstdio>
#include <regex>

#include "analyses/factorial/anadis.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

// Five points whose distance from 3 to 4 breaks the triangle inequality (eigenvalues 0.9,
// 0.538, 0.1, 0 and -0.338 with unit masses), and a sixth, given second in the file.
// Distances of pairs (i, j), i < j, in the order (1,2), (1,3), (2,3), (1,4) ...
const std::vector<double> kDistances = {1.5, 1, 1.5, 1, 1.2, 1, 1, 2, 1, 3, 2, 1, 2, 2, 2};
// In the order of the file, like the distances: SS, the second point, and DD, the fifth, weigh 2
// and the others 1. The unequal values make a mass that is ignored or moved to another point
// visible in the results.
const std::vector<double> kMasses = {1, 2, 1, 1, 2, 1};
// Names follow the file order too. With SS left out, the points 3 and 4 of the comment on the
// distances are CC and DD: their distance is 3, while each is at 1 from AA, and 3 > 1 + 1.
const char* const kNames = "VAR AA SS BB CC DD EE;\n";

// Values in the DIST record format, five fields of 15 columns a line.
std::string dist_record(const std::vector<double>& v, bool squared = false) {
  // For the distances, pair (i, j) stands at index (j-1)(j-2)/2 + i-1: (2,3) is at 2 and (4,5) at
  // 9. Six points need 6*5/2 = 15 values.
  std::string out;
  for (size_t k = 0; k < v.size(); ++k) {
    char field[32];
    std::snprintf(field, sizeof field, "%15.8f", squared ? v[k] * v[k] : v[k]);
    out += field;
    // The line ends after every fifth value and after the last, once only when the two coincide:
    // 15 distances make 3 lines and 6 masses 2. Each record thus starts on a new line, and records
    // can be joined by simple concatenation.
    if (k % 5 == 4 || k + 1 == v.size()) out += '\n';
  }
  return out;
}

// The default ORGAN card makes the second point, SS, supplementary and goes with NI2=1; a test
// with another NI2 passes its own. GRAPHE cards travel in the same argument, which places them
// before VAR. Data read after the cards go in after_cards.
std::string protocol(const std::string& param, const std::string& options,
                     const std::string& organ = "ORGAN 1 0 1 1 1 1;\n",
                     const std::string& after_cards = "") {
  return "$L132\n$RUN ANADIS\n$PRT=dis.lis\n$F11=dist.dat\n$F21=act.fac\n$F22=sup.fac\n$PAR=.\n"
         "TITRE Petit nuage;\nPARAM " +
         param + ";\nOPTIONS " + options + ";\n" + organ + kNames + after_cards + "$END\n";
}

// Writes dist.dat before the run is started and returns the same object for chaining. The default
// file holds both records, distances then masses.
ProtocolRun& anadis(ProtocolRun& run,
                    const std::string& file = dist_record(kDistances) + dist_record(kMasses)) {
  run.programs = {{"ANADIS", ANADIS}};
  run.write("dist.dat", file);
  return run;
}

// The second run gets an empty dist.dat, so its data can come only from after the cards. The
// squares, such as 1.44, 2.25 and 9, fit in the 8 decimals of the record, so the format loses
// nothing and the FACT files can be compared as text.
TEST(AnadisCases, SquaredDistancesAfterTheCardsEqualDistancesSquaredFromTheFile) {
  ProtocolRun file, cards;
  ASSERT_EQ(anadis(file).run(protocol("NI=6 NI2=1 NF=3 IPOND=1 ICAR=1 STFI=3", "IMPVP=-1")), 0);
  ASSERT_EQ(anadis(cards, "").run(protocol("NI=6 NI2=1 NF=3 IPOND=1 ICAR=0 LECDIS=2 STFI=3",
                                           "IMPVP=-1", "ORGAN 1 0 1 1 1 1;\n",
                                           dist_record(kDistances, true) + dist_record(kMasses))),
            0);
  ASSERT_TRUE(has_line(file.lines("dis.lis"), " FIN NORMALE DU PROGRAMME ANADIS"))
      << file.read("dis.lis");
  EXPECT_EQ(file.read("act.fac"), cards.read("act.fac"));
  EXPECT_EQ(file.read("sup.fac"), cards.read("sup.fac"));
}

TEST(AnadisCases, MassesAreReadOnlyWithIpondOne) {
  // Any IPOND but 1 gives every point the mass 1 and leaves record 2 unread.
  ProtocolRun unit;
  ASSERT_EQ(anadis(unit, dist_record(kDistances) + dist_record({1, 1, 1, 1, 1, 1}))
                .run(protocol("NI=6 NI2=1 NF=3 IPOND=1 ICAR=1 STFI=3", "IMPVP=-1")),
            0);
  // The reference has the six masses of 1 written out in its file. Its output must exist before
  // the other runs are compared with it.
  ASSERT_TRUE(unit.exists("act.fac")) << unit.read("dis.lis");
  // These runs keep kMasses in the file, with its two masses of 2, so reading them by mistake
  // would change the factors.
  for (const char* ipond : {"0", "2"}) {
    ProtocolRun run;
    ASSERT_EQ(anadis(run).run(protocol(std::string("NI=6 NI2=1 NF=3 ICAR=1 STFI=3 IPOND=") + ipond,
                                       "IMPVP=-1")),
              0);
    EXPECT_EQ(run.read("act.fac"), unit.read("act.fac")) << "IPOND " << ipond;
    EXPECT_EQ(run.read("sup.fac"), unit.read("sup.fac")) << "IPOND " << ipond;
  }
}

TEST(AnadisCases, SupplementaryPointsGoLastInTheirOrder) {
  struct Case {
    std::string organ;
    std::vector<std::string> active, sup;
  };
  const Case cases[] = {
      {"ORGAN 1 1 1 1 0 0;\n", {"AA  ", "SS  ", "BB  ", "CC  "}, {"DD  ", "EE  "}},
      {"ORGAN 0 1 1 0 1 1;\n", {"SS  ", "BB  ", "DD  ", "EE  "}, {"AA  ", "CC  "}},
  };
  for (const auto& c : cases) {
    ProtocolRun run;
    ASSERT_EQ(
        anadis(run).run(protocol("NI=6 NI2=2 NF=2 IPOND=1 ICAR=1 STFI=3", "IMPVP=-1", c.organ)), 0);
    EXPECT_EQ(ids(run.fact("act.fac", 2)), c.active) << c.organ;
    const auto sup = run.fact("sup.fac", 2);
    EXPECT_EQ(ids(sup), c.sup) << c.organ;
    // "ORGAN " takes six characters, so organ[6] is the flag of the first point. When it is 0 the
    // first supplementary point is AA, of mass 1; otherwise it is DD, the fifth point, of mass 2.
    EXPECT_EQ(sup[0].POID, c.organ[6] == '0' ? 1.0 : 2.0) << "masses move with the points";
  }
}

// Per factor table part (word), the QLT column and the totals line.
struct TablePart {
  // One value per point, in thousandths, in listing order.
  std::vector<int> qlt;
  std::string totals;
};

// Walks through the listing with word as its state: a heading sets it, lines of points then add to
// that part, and the totals line stores itself and clears it. Lines outside a table are skipped
// because word is empty there. A heading met again adds to the same entry.
std::map<std::string, TablePart> factor_table(const std::vector<std::string>& listing) {
  std::map<std::string, TablePart> out;
  std::string word;
  const std::regex head("^     !(.{4})! QLT POID INR!");
  const std::regex elem("^ [ 0-9]{3}[0-9]!.{4}!");
  for (size_t i = 0; i < listing.size(); ++i) {
    std::smatch m;
    const std::string& l = listing[i];
    if (std::regex_search(l, m, head)) {
      word = m[1];
    } else if (!word.empty() && std::regex_search(l, elem)) {
      // The point's number ends at index 4, its name fills 6 to 9 between two "!", and QLT takes
      // the four characters from index 11. The totals line has blanks instead of the number, so it
      // never matches elem.
      out[word].qlt.push_back(std::stoi(l.substr(11, 4)));
    } else if (!word.empty() && l.rfind("     !    !", 0) == 0) {
      out[word].totals = l;
      word.clear();
    }
  }
  return out;
}

// NF=6 is lowered to the 5 active points, so every axis is kept, the null and the negative one
// included. IPOND is not set, which gives unit masses.
TEST(AnadisCases, FactorTableSumsKeepTheSignOfTheEigenvalues) {
  ProtocolRun run;
  ASSERT_EQ(anadis(run).run(protocol("NI=6 NI2=1 NF=6 ICAR=1", "IMPVP=-1")), 0);
  const auto listing = run.lines("dis.lis");
  ASSERT_TRUE(has_line(listing, " NF EST RAMENE AU NOMBRE D'ELEMENTS ACTIFS : NF =    5"))
      << run.read("dis.lis");
  const auto table = factor_table(listing);
  ASSERT_EQ(table.size(), 2u) << run.read("dis.lis");
  // With all the axes kept nothing of a point is left out, so its quality is the full 1000, for
  // the supplementary point as well as for the active ones.
  for (const auto& [word, part] : table)
    for (int q : part.qlt) EXPECT_EQ(q, 1000) << word;
  // Unit masses: P = 5; INR sums to 1000 over the active points; the CTR totals are 1000 on
  // the axes of positive eigenvalues, 0 on the null axis and -1000 on the negative one.
  EXPECT_EQ(table.at(" I1 ").totals,
            "     !    !     5.0 1000!          1000!          1000!          1000!"
            "             0!         -1000!");
}

TEST(AnadisCases, OutputsNotOpenedReceiveNothing) {
  // STFI 4 opens no FACT output: nothing is written, and the program ends normally.
  ProtocolRun run;
  ASSERT_EQ(anadis(run).run(protocol("NI=6 NI2=1 NF=2 ICAR=1 STFI=4", "IMPVP=-1")), 0);
  EXPECT_TRUE(has_line(run.lines("dis.lis"), " FIN NORMALE DU PROGRAMME ANADIS"))
      << run.read("dis.lis");
  EXPECT_FALSE(run.exists("act.fac"));
  EXPECT_FALSE(run.exists("sup.fac"));
}

// The plot asks for axis 3 when NF=2. Only a return value other than 0 is required here, while the
// bad parameters further down must give exactly 1. The listing must still hold the message written
// before the stop.
TEST(AnadisCases, PlotRequestBeyondTheFactorsStopsTheProcess) {
  ProtocolRun run;
  EXPECT_NE(anadis(run).run(protocol("NI=6 NI2=1 NF=2 ICAR=1", "NGR=1 IMPVP=-1",
                                     "ORGAN 1 0 1 1 1 1;\nGRAPHE X=1 Y=3 GI=1;\n")),
            0);
  const auto listing = run.lines("dis.lis");
  EXPECT_TRUE(has_line(listing, " ANADIS89:")) << run.read("dis.lis");
  EXPECT_TRUE(has_line(listing, " ERREUR: ci dessus graphe demande facteur > NF"));
}

// Axes 1 and 2 exist with NF=2, so only NPAGE=400 is at fault. The return value is not checked:
// the message and the missing line of normal ending decide.
TEST(AnadisCases, PlotWiderThanNinePagesIsACardError) {
  ProtocolRun run;
  anadis(run).run(protocol("NI=6 NI2=1 NF=2 ICAR=1", "NGR=1 IMPVP=-1",
                           "ORGAN 1 0 1 1 1 1;\nGRAPHE X=1 Y=2 GI=1 NPAGE=400;\n"));
  const auto listing = run.lines("dis.lis");
  EXPECT_TRUE(has_line(listing, " la largeur d'un graphe est au plus de 9 pages"))
      << run.read("dis.lis");
  EXPECT_FALSE(has_line(listing, " FIN NORMALE DU PROGRAMME ANADIS"));
}

// The unnamed namespace keeps this type apart from a BadInput defined in another test source.
struct BadInput {
  const char* name;
  std::string file, param, organ;
  std::vector<std::string> lines;  // what the listing must hold
};

class AnadisBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(AnadisBadInput, EndsTheProgramWithItsMessage) {
  const BadInput& c = GetParam();
  ProtocolRun run;
  ASSERT_EQ(anadis(run, c.file).run(protocol(c.param, "IMPVP=-1", c.organ)), 1) << run.console();
  const auto lines = run.lines("dis.lis");
  for (const auto& l : c.lines) EXPECT_TRUE(has_line(lines, l)) << l << "\n" << run.read("dis.lis");
  EXPECT_FALSE(has_line(lines, " FIN NORMALE DU PROGRAMME ANADIS"));
}

// Built when the program starts, so it must stay below kDistances and kMasses: objects of one
// source file are initialised in the order they are written.
const std::string kFile = dist_record(kDistances) + dist_record(kMasses);

// NoFactor leaves NF out, and its message shows it as 0. ShortDistances gives 7 values where 6
// points need 15. NoMasses has all its distances, but IPOND=1 also asks for a second record. In
// ZeroMass the fourth mass is that of CC, an active point, which the message names.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnadisBadInput,
    ::testing::Values(
        BadInput{"NoFactor",
                 kFile,
                 "NI=6 NI2=1 ICAR=1",
                 "ORGAN 1 0 1 1 1 1;\n",
                 {" INCOMPATIBILITE DANS LES PARAMETRES NI,NF,NI2 :    6    0    1",
                  " ARRET DU PROGRAMME"}},
        BadInput{"OrganCount",
                 kFile,
                 "NI=6 NI2=1 NF=2 ICAR=1",
                 "ORGAN 1 0 1 1 0 1;\n",
                 {" ATTENTION : IL Y A INCOHERENCE ENTRE NI2 (   1",
                  " ET LE NOMBRE DE 0 DANS LA CARTE 5(  2 ) - STOP"}},
        BadInput{"ShortDistances",
                 dist_record({1, 2, 3, 4, 5, 6, 7}),
                 "NI=6 NI2=1 NF=2",
                 "ORGAN 1 0 1 1 1 1;\n",
                 {" ERREUR DANS LE NOMBRE D'ENREGISTREMENTS SUR LE FICHIER DES DISTANCES "
                  "(UNITE 11 ) - STOP"}},
        BadInput{"NoMasses",
                 dist_record(kDistances),
                 "NI=6 NI2=1 NF=2 IPOND=1",
                 "ORGAN 1 0 1 1 1 1;\n",
                 {" ERREUR DANS LE NOMBRE D'ENREGISTREMENTS SUR LE FICHIER DES PONDERATIONS "
                  "(UNITE 11 ) - STOP"}},
        BadInput{"ZeroMass",
                 dist_record(kDistances) + dist_record({1, 1, 1, 0, 1, 1}),
                 "NI=6 NI2=1 NF=2 IPOND=1",
                 "ORGAN 1 0 1 1 1 1;\n",
                 {" MASSE NULLE OU NEGATIVE POUR L'ELEMENT ACTIF CC  "}},
        BadInput{"UnknownInput",
                 kFile,
                 "NI=6 NI2=1 NF=2 LECDIS=3",
                 "ORGAN 1 0 1 1 1 1;\n",
                 {" VALEUR DE LECDIS NON PREVUE (1 OU 2) :    3"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
