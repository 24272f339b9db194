// Work-array needs counted in 64 bits: sums and products that overflow, and negative
// counts, can only compare as beyond any work array.
#include "numeric/need.h"

#include <gtest/gtest.h>

using namespace numeric;

namespace {

constexpr long long kBig = 2147483647;  // the largest card value

TEST(Need, CountsAndTheirFit) {
  const struct {
    const char* what;
    Words need;
    long long count;  // Words::SATURATED when past 64 bits
    Fit fit;          // against MEMOIR = 1000
  } cases[] = {
      {"small", Words(6) * 4 + max(Words(3) * 3, Words(2) * 4), 33, Fit::Within},
      {"just past MEMOIR", Words(1001), 1001, Fit::Rerun},
      {"largest int", Words(kBig), kBig, Fit::Rerun},
      {"one past an int", Words(kBig) + 1, kBig + 1, Fit::Beyond},
      {"square of a card value", Words(kBig) * kBig, kBig * kBig, Fit::Beyond},
      {"sum past 64 bits", Words(kBig) * kBig * 2 + Words(kBig) * 18, Words::SATURATED,
       Fit::Beyond},
      {"product past 64 bits", Words(kBig) * kBig * kBig, Words::SATURATED, Fit::Beyond},
      {"negative count", Words(-1), Words::SATURATED, Fit::Beyond},
      {"saturated stays so", (Words(-1) + 5) / 2, Words::SATURATED, Fit::Beyond},
      {"half a product", Words(kBig) * (kBig - 1) / 2, kBig * (kBig - 1) / 2, Fit::Beyond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.need.count(), c.count);
    EXPECT_EQ(fit(c.need, 1000), c.fit);
  }
  EXPECT_EQ(Words(kBig).words(), kBig);
  EXPECT_EQ((Words(kBig) * kBig).words(), kBig);
}

TEST(Need, ClampInt) {
  EXPECT_EQ(clamp_int(static_cast<long long>(kBig) - (-1)), kBig);
  EXPECT_EQ(clamp_int(-kBig - 1 - 1LL), -kBig - 1);
  EXPECT_EQ(clamp_int(6 - 2), 4);
}

}  // namespace
