// SIMCAH: the generator's first draws from the state of a new process, and simulations of a
// table of one column, which cannot be shuffled and so repeat the observed hierarchy.
#include <sstream>

#include "../ancorr_harness.h"
#include "analyses/classification/simcah.h"
#include "state/run_state.h"

namespace {

using ancorr_test::ProtocolRun;

TEST(Genale, FirstDrawsOfTheProcessAndTheStateGoingOn) {
  rt::UnitTable units;
  RunState rs(units);
  // X = A^2 mod 2^36, then A^3, A^4 (computed apart in 64-bit integers).
  EXPECT_FLOAT_EQ(classification::GENALE(rs), 0.3918284f);
  EXPECT_FLOAT_EQ(classification::GENALE(rs), 0.2325514f);
  EXPECT_FLOAT_EQ(classification::GENALE(rs), 0.6171864f);
  // Every draw is X / 2^36 for X = A^(n+1) mod 2^36, in [0, 1).
  unsigned long long X = 3823ULL * 4096 * 4096 + 4006ULL * 4096 + 2903, A = X;
  const unsigned long long mask = (1ULL << 36) - 1;
  for (int n = 0; n < 3; ++n) X = (X * A) & mask;
  for (int n = 0; n < 1000; ++n) {
    X = static_cast<unsigned long long>((static_cast<unsigned __int128>(X) * A) & mask);
    const float u = classification::GENALE(rs);
    ASSERT_FLOAT_EQ(u, static_cast<float>(static_cast<double>(X) / 68719476736.0)) << n;
    ASSERT_LT(u, 1.0f);
  }
}

// Skipping draws lands on the state that drawing them one by one reaches, for any count.
TEST(Genale, SkippedDrawsReachTheSameState) {
  for (long long count : {0LL, 1LL, 2LL, 7LL, 4096LL, 100003LL}) {
    rt::UnitTable units_a, units_b;
    RunState drawn(units_a), skipped(units_b);
    classification::GENALE(drawn);  // a state other than the first
    classification::GENALE(skipped);
    for (long long k = 0; k < count; ++k) classification::GENALE(drawn);
    classification::skip_draws(skipped, count);
    EXPECT_EQ(classification::GENALE(skipped), classification::GENALE(drawn)) << count;
  }
}

// With one column no draw is made: every simulation classifies the observed rows again, so
// the largest simulated level and each simulation's equal the observed one, node by node.
TEST(Simcah, OneColumnSimulationsRepeatTheObservedLevels) {
  ProtocolRun run;
  run.programs = {{"SIMCAH", SIMCAH}};
  run.write("one.dat", "A001     1.0\nA002     2.5\nA003     2.7\nA004     6.0\nA005     9.5\n");
  ASSERT_EQ(run.run("$RUN SIMCAH\n$PRT=s.lis\n$F11=one.dat\n$PAR=.\nTITRE one;\n"
                    "PARAM NI=5 NJ=1 IOPT=3 NSIM=3;\nOPTIONS;\nLISTE IDEN(1,4) X(5,8);\n$END\n"),
            0)
      << run.console();
  const auto lines = run.lines("s.lis");
  int rows = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].find("TABLEAU RESUME") == std::string::npos) continue;
    // Title, blank line, heading, rule, then the four nodes from the top.
    for (size_t r = k + 4; r < k + 8; ++r) {
      ASSERT_LT(r, lines.size());
      std::istringstream in(lines[r]);
      std::vector<long long> v;
      for (std::string cell; std::getline(in, cell, '!');)
        if (cell.find_first_not_of(' ') != std::string::npos) v.push_back(std::stoll(cell));
      ASSERT_EQ(v.size(), 6u) << lines[r];
      for (size_t c = 2; c < v.size(); ++c) EXPECT_EQ(v[c], v[1]) << lines[r];
      ++rows;
    }
  }
  EXPECT_EQ(rows, 8);
}

}  // namespace
