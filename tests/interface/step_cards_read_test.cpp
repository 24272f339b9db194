// ANCORR and ANCOMP read exactly the cards their step procedure writes: a step run on those
// cards and on a binary table gives the factor files of a step written by hand on the same
// values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/factorial/ancomp.h"
#include "analyses/factorial/ancorr.h"
#include "interface/steps/frame.h"
#include "interface/steps/ancorr_ancomp_steps.h"
#include "interface_harness.h"
#include "monitor/main_routine.h"

using interface_test::Harness;

namespace {

// Six rows of four counts; the last row and the last column are supplementary.
const int kTable[6][4] = {{10, 4, 6, 3}, {2, 12, 5, 4}, {7, 3, 14, 2},
                          {5, 9, 2, 6},  {8, 8, 8, 1},  {3, 6, 9, 5}};

// A file that cannot be opened gives an empty string, so two absent files would compare equal;
// check() therefore tests that the hand-written rows are not empty. Binary mode keeps the bytes as
// they are.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Both runs of check() write the same prot.par, one after the other. The protocols name their
// files without a folder, hence the change of directory, undone before returning.
int run(Harness& h, const std::string& protocol) {
  h.write("prot.par", protocol);
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(h.dir.c_str()), 0);
  MonitorSetup setup;
  setup.programs = {{"ANCORR", ANCORR}, {"ANCOMP", ANCOMP}};
  const int status = zevan_main(h.units, {"-R", "prot.par"}, setup);
  EXPECT_EQ(chdir(here), 0);
  return status;
}

// Writes the same values as a binary table and as text, runs the program on cards made by
// p201_cards, then on a hand-written protocol, and compares the factor files whole. Variant 0 is
// ANCORR, 1 is ANCOMP.
void check(int variant) {
  Harness h;
  const std::string program = variant == 0 ? "ANCORR" : "ANCOMP";
  // The binary table: per row its identifier, then its values as 4-byte reals.
  {
    // A row is 4 + 4 x 4 = 20 bytes in the table and 4 + 4 x 5 = 24 columns in the text, as LISTE
    // describes it up to DD(20,5). The inner block closes both files before a program reads them.
    std::ofstream t(h.path("001.L1"), std::ios::binary);
    std::ofstream d(h.path("table.txt"));
    for (int i = 0; i < 6; ++i) {
      const std::string id = int_field(i + 1, 4);
      t.write(id.data(), 4);
      d << id;
      for (int j = 0; j < 4; ++j) {
        const float x = static_cast<float>(kTable[i][j]);
        char b[4];
        std::memcpy(b, &x, 4);
        t.write(b, 4);
        d << int_field(kTable[i][j], 5);
      }
      d << "\n";
    }
  }
  // The cards as the step procedure writes them.
  ASSERT_EQ(h.units.open(44, {h.path("001.5"), rt::Status::Replace, rt::Action::ReadWrite,
                              rt::Form::Formatted, 0}),
            0);
  WorkArea area(100);
  std::vector<std::string> store(100, std::string(8, ' '));
  NameView names(store, 1);
  const char* const kNames[4] = {"AA", "BB", "CC", "DD"};
  for (int k = 1; k <= 4; ++k) names.set_word4(k, kNames[k - 1]);
  P201Values v;
  v.variant = variant;
  // NI and NJ include the supplementary row and column: NJ = 3 + 1.
  v.NI = 6, v.NJ = 4, v.NJ1 = 3, v.NJ2 = 1, v.NI2 = 1, v.NF = 2, v.row_code = 1, v.column_code = 1,
  v.IMPVP = 1, v.IMPFI = 3, v.IMPFJ = 3, v.graphe = true, v.NGR = 1;
  // Same values and order as the GRAPHE statement below: X=1 Y=2 GI=1 GJ=1 NCHAR=4 OPT=3 NPAGE=1
  // CADRE=0.
  v.requests[0] = {1, 2, 1, 1, 4, 3, 1, 0};
  // The StepFor tag is fixed at compile time and v.variant at run time, so each branch has to keep
  // the two in agreement.
  if (variant == 0) {
    p201_cards(StepFor<"ANCORR">{}, h.rs, "TABLEAU D'ESSAI", v, WorkView(area, 1), names);
  } else {
    p201_cards(StepFor<"ANCOMP">{}, h.rs, "TABLEAU D'ESSAI", v, WorkView(area, 1), names);
  }
  // Closed so that 001.5 is complete before the program opens it as $F05.
  h.units.close(44);

  const std::string by_step = "$RUN " + program +
                              "\n$F05=001.5\n$F06=step.lis\n$F11=001.L1\n$F21=step_i.fac\n"
                              "$F23=step_j.fac\n$END\n";
  ASSERT_EQ(run(h, by_step), 0) << h.console.str();
  const std::string listing = slurp(h.path("step.lis"));
  EXPECT_NE(listing.find("FIN NORMALE DU PROGRAMME"), std::string::npos) << listing;

  const std::string param =
      variant == 0 ? "PARAM NI=6 NJ=4 NF=2 NI2=1 NJ2=1 LECIJ=1 STFI=1 STFJ=1;\n"
                   : "PARAM NI=6 NJ=4 NF=2 NI2=1 NJ2=1 IPOND=0 LECIJ=1 STFI=1 STFJ=1;\n";
  const std::string by_hand = "$RUN " + program +
                              "\n$F06=hand.lis\n$F11=table.txt\n$F21=hand_i.fac\n"
                              "$F23=hand_j.fac\n$PAR=.\nTITRE TABLEAU D'ESSAI;\n" +
                              param +
                              "OPTIONS IOUT=0 IMPVP=1 IMPFI=3 IMPFJ=3 NGR=1;\n"
                              "ORGAN 1 1 1 0;\n"
                              "GRAPHE X=1 Y=2 GI=1 GJ=1 NCHAR=4 OPT=3 NPAGE=1 CADRE=0;\n"
                              "LISTE IDEN(1,4) AA(5,5) BB(10,5) CC(15,5) DD(20,5);\n$END\n";
  ASSERT_EQ(run(h, by_hand), 0) << h.console.str();
  const std::string rows = slurp(h.path("hand_i.fac"));
  EXPECT_FALSE(rows.empty());
  EXPECT_EQ(slurp(h.path("step_i.fac")), rows);
  EXPECT_EQ(slurp(h.path("step_j.fac")), slurp(h.path("hand_j.fac")));
  // The listings agree from the eigenvalues on.
  const std::string hand = slurp(h.path("hand.lis"));
  // The text before this heading depends on how the cards were given. Both positions are asserted
  // because substr throws when given npos.
  const std::size_t a = listing.find("VALEURS PROPRES"), b = hand.find("VALEURS PROPRES");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_EQ(listing.substr(a), hand.substr(b));
}

TEST(StepCards, AncorrReadsTheCardsOfItsStep) { check(0); }
TEST(StepCards, AncompReadsTheCardsOfItsStep) { check(1); }

}  // namespace
