#include <string>

#include "opener/defuni.h"
#include "step_fixture.h"

namespace {

struct KindCase {
  const char* kind;
  int ordinal;
  const char* lines;
  int unit;
};

class DefuniKinds : public StepTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(DefuniKinds, OpensTheUnitOfTheKindAndOrdinal) {
  const KindCase& c = GetParam();
  put("in.txt", "x\n");
  protocol(std::string(c.lines) + "$RUN NEXT\n");
  int unit = 0, error = 5;
  DEFUNI(rs, c.kind, "OUVE", unit, c.ordinal, error);
  EXPECT_EQ(unit, c.unit) << out();
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(units.opened(unit));
}

INSTANTIATE_TEST_SUITE_P(Cases, DefuniKinds,
                         ::testing::Values(KindCase{"LECT", 2, "$F12=in.txt\n", 12},
                                           KindCase{"ENTR", 7, "$PAR=in.txt\n", 45},
                                           KindCase{"IMPR", 3, "$PRT=out.txt\n", 46},
                                           KindCase{"ECRI", 1, "$F21=out.txt\n", 21},
                                           KindCase{"LBIN", 1, "$F11=in.txt\n", 11},
                                           KindCase{"EBIN", 2, "$F22=out.bin\n", 22},
                                           KindCase{"TRAV", 3, "", 18}));

TEST_F(DefuniKinds, ListingWithoutPrtGoesToTheConsole) {
  protocol("$RUN NEXT\n");
  int unit = 0, error = 5;
  DEFUNI(rs, "IMPR", "OUVE", unit, 1, error);
  EXPECT_EQ(unit, 6);
  EXPECT_EQ(error, 0);
}

TEST_F(DefuniKinds, AClosedInputCannotBeOpenedAgainInTheStep) {
  put("in.txt", "x\n");
  protocol("$F11=in.txt\n$RUN NEXT\n");
  int unit = 0, error = 0;
  DEFUNI(rs, "LECT", "OUVE", unit, 1, error);
  DEFUNI(rs, "LECT", "FERM", unit, 1, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(rs.ruvoru.entries[0].unit, 0);  // released
  EXPECT_FALSE(units.opened(11));
  DEFUNI(rs, "LECT", "OUVE", unit, 1, error);
  EXPECT_EQ(error, -1);
  EXPECT_TRUE(said(" LE FICHIER $F11 NON DEFINI\n"));
  EXPECT_TRUE(said(" **defuni return en erreur, fin de travail\n"));
  EXPECT_TRUE(exists("in.txt"));
}

TEST_F(DefuniKinds, ClosingScratchDeletesItEvenWhenFilesAreKept) {
  rs.entmon.GARTRA = true;
  protocol("$F16=keep.tmp\n$RUN NEXT\n");
  int unit = 0, error = 0;
  DEFUNI(rs, "TRAV", "OUVE", unit, 1, error);
  ASSERT_EQ(unit, 16);
  EXPECT_TRUE(exists("keep.tmp"));
  DEFUNI(rs, "TRAV", "FERM", unit, 1, error);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(exists("keep.tmp"));
}

TEST_F(DefuniKinds, ClosingAListingSentToTheTraceClosesNothingAndReleasesIt) {
  protocol("$PRT=.\n$RUN NEXT\n");
  int unit = 0, error = 0;
  DEFUNI(rs, "IMPR", "OUVE", unit, 1, error);
  ASSERT_EQ(unit, rs.entmon.ITRACE);
  DEFUNI(rs, "IMPR", "FERM", unit, 1, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(rs.ruvoru.entries[0].unit, 0);
  units.write_line(6, "console still there");
  EXPECT_TRUE(said("console still there\n"));
}

TEST_F(DefuniKinds, UnknownKindWritesTheProgramErrorLine) {
  protocol("$RUN NEXT\n");
  rs.unites.IIMPR = 6;
  rs.unites.CSAUT = '#';
  int unit = 0, error = 0;
  DEFUNI(rs, "XXXX", "OUVE", unit, 1, error);
  EXPECT_EQ(error, -1);
  EXPECT_TRUE(said("#ARRET DU PROGRAMME - ERREUR-PROGRAMME NUMERO  1\n"));
}

}  // namespace
