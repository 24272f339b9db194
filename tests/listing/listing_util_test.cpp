// The scale of a listing's fixed-decimal table: when it takes a power of ten, and that the
// power is always printed whole.
#include <gtest/gtest.h>

#include <string>

#include "listing/listing_util.h"

namespace {

TEST(ListingScale, PowerOnlyWhenTheFieldsCannotShowTheValues) {
  struct Case {
    double lo, hi;
    int w, d;
    int power;
  };
  for (const Case& c : {
           Case{0.0, 9.3, 6, 1, 0},         // shows as it is
           Case{-999.9, 9999.9, 6, 1, 0},   // the widest values that fit
           Case{0.0, 0.06, 6, 1, 0},        // one value shows a digit
           Case{0.0, 0.0, 6, 1, 0},         // nothing to scale
           Case{0.0, 9.3e-8, 6, 1, 10},     // all would show 0.0
           Case{0.0, 9.3e150, 6, 1, -148},  // all would be asterisks
           Case{-1000.0, 5.0, 6, 1, -1},    // one negative value too wide
           Case{-9.9996e-3, 0.0, 6, 1, 4},  // -999.96 rounds to a seventh column
           Case{0.0, 8e-300, 8, 1, 302},    // a power beyond a double's range in one step
       }) {
    SCOPED_TRACE(std::to_string(c.lo) + " " + std::to_string(c.hi));
    const int p = listing::fixed_power(c.lo, c.hi, c.w, c.d);
    EXPECT_EQ(p, c.power);
    const std::string shown = rt::fixed_field(listing::times_power(c.hi, p), c.w, c.d) +
                              rt::fixed_field(listing::times_power(c.lo, p), c.w, c.d);
    EXPECT_EQ(shown.find('*'), std::string::npos) << shown;
  }
}

TEST(ListingScale, ExponentIsPrintedWhole) {
  for (const auto& [n, want] : {std::pair{3, "  3"}, std::pair{-99, "-99"}, std::pair{153, "153"},
                                std::pair{-148, "-148"}, std::pair{1234, "1234"}}) {
    std::string l = "10 **";
    listing::put_exponent(l, n, 3);
    EXPECT_EQ(l, std::string("10 **") + want);
  }
}

}  // namespace
