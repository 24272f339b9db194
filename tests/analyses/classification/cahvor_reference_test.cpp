// CAHVOR's levels and CLACAH's partitions against R's hclust (ward.D, members = weights) on
// the same clouds, and the sum of the levels against the cloud's inertia. The references
// and the script that made them are in fixtures/cahvor.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "../../support/reference_file.h"
#include "../ancorr_harness.h"
#include "analyses/classification/cah2co.h"
#include "analyses/classification/cahvor.h"
#include "analyses/classification/clacah.h"
#include "analyses/classification/impcah.h"

namespace {

namespace fs = std::filesystem;
using ancorr_test::fixture_of;
using ancorr_test::ProtocolRun;

fs::path cah_fixture(const std::string& name) { return fixture_of("cahvor", name); }

class CahRun : public ProtocolRun {
 public:
  CahRun() {
    programs = {{"ANCORR", ANCORR}, {"CAHVOR", CAHVOR}, {"CLACAH", CLACAH}, {"IMPCAH", IMPCAH}};
  }
  void copy(const std::string& name) const {
    fs::copy_file(cah_fixture(name), dir() / name, fs::copy_options::overwrite_existing);
  }
};

// The levels of a PCAH file, in node order, after checking its node numbers and sizes.
std::vector<double> pcah_levels(const std::vector<std::string>& lines, int NI) {
  std::vector<double> levels;
  std::vector<int> size(static_cast<size_t>(2 * NI), 1);
  int J = NI;
  for (const auto& l : lines) {
    // The records of the elements, node number 0, follow the root.
    if (J == 2 * NI - 1 && std::stoi(l.substr(0, 5)) == 0) break;
    ++J;
    EXPECT_EQ(std::stoi(l.substr(0, 5)), J);
    const int P = std::stoi(l.substr(5, 5)), A = std::stoi(l.substr(10, 5)),
              B = std::stoi(l.substr(15, 5));
    EXPECT_LT(A, J);
    EXPECT_LT(B, J);
    size[static_cast<size_t>(J)] = size[static_cast<size_t>(A)] + size[static_cast<size_t>(B)];
    EXPECT_EQ(P, size[static_cast<size_t>(J)]);
    levels.push_back(std::stod(l.substr(20, 15)));
  }
  EXPECT_EQ(J, 2 * NI - 1);
  return levels;
}

struct Case {
  std::string name;  // fixture stem
  int NI, NJ;
  std::string cards;    // CAHVOR's PARAM card and what follows OPTIONS
  std::string prelude;  // steps run first (the factor file of the children table)
  std::string data;     // the data file named on $F11
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"iris", 150, 4,
       "PARAM NI=150 NJ=4 IOPT=3 STCAH=1;\nOPTIONS;\n"
       "LISTE IDEN(1,4) V1(5,12) V2(17,12) V3(29,12) V4(41,12);\n",
       "", "iris.dat"},
      {"usarrests", 50, 4,
       "PARAM NI=50 NJ=4 IOPT=3 STCAH=1;\nOPTIONS;\n"
       "LISTE IDEN(1,4) V1(5,12) V2(17,12) V3(29,12) V4(41,12);\n",
       "", "usarrests.dat"},
      {"children", 14, 5,
       "PARAM NI=14 NJ=5 IOPT=2 STCAH=1;\nOPTIONS;\n"
       "LISTE IDEN(1,4) V1(5,8) V2(13,8) V3(21,8) V4(29,8) V5(37,8);\n",
       "", "children.dat"},
      // Every factor of the correspondence analysis keeps the chi-square distances.
      {"children", 14, 4, "PARAM NI=14 NJ=4 IOPT=1 STCAH=1;\nOPTIONS;\n",
       "$RUN ANCORR\n$PRT=anc.lis\n$F11=children.dat\n$F21=children.fac\n$PAR=.\n"
       "TITRE children;\nPARAM NI=14 NJ=5 NF=4 STFI=1;\nOPTIONS;\n"
       "LISTE IDEN(1,4) V1(5,8) V2(13,8) V3(21,8) V4(29,8) V5(37,8);\n",
       "children.fac"},
  };
  return all;
}

TEST(CahvorReference, LevelsInertiaAndCutsAgreeWithHclust) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name + " from " + c.data);
    CahRun run;
    run.copy(c.name + ".dat");
    const std::string protocol =
        c.prelude + "$RUN CAHVOR\n$PRT=cah.lis\n$F11=" + c.data + "\n$F21=tree.cah\n$PAR=.\n" +
        "TITRE ref;\n" + c.cards + "$RUN CLACAH\n$PRT=cla.lis\n$F11=tree.cah\n$F12=" + c.name +
        ".dat\n$F21=tree.par\n"
        "$PAR=.\nTITRE cut;\nPARAM NI=" +
        std::to_string(c.NI) +
        " NP=9 STAF1=1;\nCLASSES 2 3 4 5 6 7 8 9 10;\nLISTE IDEN(1,4);\n$END\n";
    ASSERT_EQ(run.run(protocol), 0) << run.console();

    const std::vector<double> levels = pcah_levels(run.lines("tree.cah"), c.NI);
    const std::vector<double> want = unit_test::file_numbers(cah_fixture(c.name + "_levels.txt"));
    ASSERT_EQ(levels.size(), want.size());
    double sum = 0;
    for (size_t k = 0; k < want.size(); ++k) {
      // The file holds 9 significant digits; zero levels (identical rows) stay zero.
      EXPECT_NEAR(levels[k], want[k], 1e-5 * std::max(want[k], 1e-12)) << "node " << k;
      sum += levels[k];
    }
    const double inertia = unit_test::file_numbers(cah_fixture(c.name + "_inertia.txt")).at(0);
    EXPECT_NEAR(sum, inertia, 1e-6 * inertia);

    // Partitions: each of ours maps one to one onto R's classes.
    const std::vector<double> cut = unit_test::file_numbers(cah_fixture(c.name + "_cutree.txt"));
    const auto part = run.lines("tree.par");
    ASSERT_EQ(part.size(), static_cast<size_t>(c.NI));
    for (int k = 0; k < 9; ++k) {
      std::map<int, int> ours_to_r, r_to_ours;
      for (int e = 0; e < c.NI; ++e) {
        const int ours =
            std::stoi(part[static_cast<size_t>(e)].substr(4 + 5 * static_cast<size_t>(k), 5));
        const int r = static_cast<int>(cut[static_cast<size_t>(e) * 9 + static_cast<size_t>(k)]);
        EXPECT_EQ(ours_to_r.emplace(ours, r).first->second, r) << "k=" << k + 2 << " e=" << e + 1;
        EXPECT_EQ(r_to_ours.emplace(r, ours).first->second, ours)
            << "k=" << k + 2 << " e=" << e + 1;
      }
      EXPECT_EQ(ours_to_r.size(), static_cast<size_t>(k + 2));
    }
  }
}

}  // namespace

namespace {

// CAH2CO's levels, sorted, against the same references, with the candidates all in memory
// and with a room so small that they go through the scratch files.
TEST(Cah2coReference, SortedLevelsAgreeWithHclustWithSmallAndLargeRoom) {
  for (const Case& c : cases()) {
    for (int nplace : {0, 7}) {
      SCOPED_TRACE(c.name + " from " + c.data + " NPLACE=" + std::to_string(nplace));
      CahRun run;
      run.programs.emplace_back("CAH2CO", CAH2CO);
      run.copy(c.name + ".dat");
      std::string cards = c.cards;
      cards.replace(cards.find(" STCAH"), 0, " NPLACE=" + std::to_string(nplace));
      const std::string protocol = c.prelude + "$RUN CAH2CO\n$PRT=co.lis\n$F11=" + c.data +
                                   "\n$F21=tree.cah\n$PAR=.\nTITRE ref;\n" + cards + "$END\n";
      ASSERT_EQ(run.run(protocol), 0) << run.console();
      std::vector<double> levels = pcah_levels(run.lines("tree.cah"), c.NI);
      std::vector<double> want = unit_test::file_numbers(cah_fixture(c.name + "_levels.txt"));
      ASSERT_EQ(levels.size(), want.size());
      std::sort(levels.begin(), levels.end());
      std::sort(want.begin(), want.end());
      for (size_t k = 0; k < want.size(); ++k)
        EXPECT_NEAR(levels[k], want[k], 1e-5 * std::max(want[k], 1e-12)) << "rank " << k;
    }
  }
}

}  // namespace
