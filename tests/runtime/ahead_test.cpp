#include "runtime/ahead.h"

#include <gtest/gtest.h>

// The reading ahead of the tables of fixed columns and of tab text: 256 rows at first, twice
// as many after each read that took them all, up to 16,384; a read that stopped early waits for
// as many rows as it read in vain, read one at a time, and starts again from 256.
TEST(AheadPolicy, DoublesToItsMostAndWaitsAfterARowOfAnotherForm) {
  rt::AheadPolicy p;
  std::size_t sizes[8] = {};
  for (std::size_t& s : sizes) {
    s = p.size();
    EXPECT_FALSE(p.waiting());
    p.after(s, s);
  }
  const std::size_t doubled[8] = {256, 512, 1024, 2048, 4096, 8192, 16384, 16384};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(sizes[k], doubled[k]) << k;
  p.after(16384, 16381);  // three rows read in vain
  EXPECT_EQ(p.size(), 256u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(p.waiting()) << k;
    p.read_alone();
  }
  EXPECT_FALSE(p.waiting());
  p.read_alone();  // a row read alone with none to wait for
  EXPECT_FALSE(p.waiting());
  // A record that could not be read stops the read too, with no row to wait for.
  p.after(256, 256);
  p.after(512, 512, true);
  EXPECT_EQ(p.size(), 256u);
  EXPECT_FALSE(p.waiting());
  p.after(256, 0);
  p.reset();
  EXPECT_EQ(p.size(), 256u);
  EXPECT_FALSE(p.waiting());
}
