// AIDACP's scale exponents: the power of ten that shows the largest value of a column with
// four significant digits.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../ancorr_harness.h"
#include "analyses/aids/aidacp.h"
#include "analyses/aids/aidafc_internal.h"
#include "analyses/factorial/ancomp.h"

TEST(AidacpScale, ExponentOfTheLargestValue) {
  struct Case {
    double x;
    int exponent;
  } cases[] = {
      {1e-10, 13},             // below every power tried: e = -9
      {0.0, 13},   {1e9, -5},  // no power up to 10^9 is above it: e = 9
      {5e12, -5},  {3.5, 3},   // 3.5 < 10^1
      {10.0, 2},               // 10 is not below 10^1
      {0.05, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(aidafc::column_print_scale(c.x), c.exponent) << c.x;
}

// A variable of negative mean: the power of ten of the MOY column leaves a blank before the
// sign: the mean -7875 printed -787 at 10**(-1) beside means of about 50 and 3.
TEST(AidacpScale, NegativeMeanKeepsABlankBeforeItsSign) {
  struct Run : ancorr_test::ProtocolRun {
    Run() { programs = {{"ANCOMP", ANCOMP}, {"AIDACP", AIDACP}}; }
  } run;
  std::string rows;
  const double a[] = {-8100, -6900, -9050, -7400, -8800, -7000};
  for (int i = 0; i < 6; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "E%03d%8.1f%8.1f%8.1f\n", i, a[i], 40.0 + 3 * i * i % 17,
                  2.0 + (i * 7) % 5);
    rows += line;
  }
  run.write("d.dat", rows);
  ASSERT_EQ(run.run("$RUN ANCOMP\n$PRT=a.lis\n$F11=d.dat\n$F21=r.fac\n$F23=v.fac\n$PAR=.\n"
                    "TITRE t;\nPARAM NI=6 NJ=3 NF=2 STFI=1 STFJ=1;\nOPTIONS;\n"
                    "LISTE IDEN(1,4) A(5,8) B(13,8) C(21,8);\n"
                    "$RUN AIDACP\n$PRT=aid.lis\n$F11=r.fac\n$F13=v.fac\n$PAR=.\nTITRE aid;\n"
                    "PARAM NI=6 NJ=3 NF=2;\nDEMANDES NTR=1;\nRESUME KF=1 ORDRE=1 GI=1 GJ=1;\n"
                    "$END\n"),
            0);
  const std::string aid = run.read("aid.lis");
  EXPECT_NE(aid.find("MOY:MOYENNE*10**(-1);"), std::string::npos) << aid;
  EXPECT_NE(aid.find("!A   !"), std::string::npos) << aid;
  // The mean -7875 at 10**(-1) is -787.5: to the nearest, halves away from zero, -788.
  EXPECT_NE(aid.find("!A   ! 945 -788 "), std::string::npos) << aid;
}
