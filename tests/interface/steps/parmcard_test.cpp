// The integers of a step's in-line card file, as the classification, regression and
// sub-table procedures read their sizes and counts from it.
#include <gtest/gtest.h>

#include "interface/steps/frame.h"
#include "slot_fixture.h"

namespace {

using interface_test::Harness;

struct Case {
  const char* text;
  int n;
  bool ok;
  std::vector<int> values;
};

TEST(Parmcard, IntegersAcrossLinesAndTheirFaults) {
  const Case cases[] = {
      {"4 6\n", 2, true, {4, 6}},   {"4\n6, 7\n", 3, true, {4, 6, 7}},
      {"4 6 9\n", 2, true, {4, 6}},  // more values than needed: the rest is ignored
      {"4 6\n", 3, false, {}},       // the file ends first
      {"4 X6\n", 2, false, {}},      // not an integer
      {"", 1, false, {}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.rs.iface.ficsas.digits = step_digits(1);
    rt::OpenSpec spec{h.write("001.35", c.text), rt::Status::Old, rt::Action::Read,
                      rt::Form::Formatted, 0};
    ASSERT_EQ(h.units.open(PARMCARD_UNIT, spec), 0);
    std::vector<int> v;
    EXPECT_EQ(parmcard_integers(h.rs, c.n, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.values) << c.text;
    }
  }
  Harness none;  // no PARMCARD statement: no file on unit 35
  std::vector<int> v;
  EXPECT_FALSE(parmcard_integers(none.rs, 1, v));
  EXPECT_TRUE(parmcard_integers(none.rs, 0, v));
  // An earlier step's file still on unit 35 is not this step's.
  Harness later;
  later.rs.iface.ficsas.digits = step_digits(2);
  rt::OpenSpec spec{later.write("001.35", "4\n"), rt::Status::Old, rt::Action::Read,
                    rt::Form::Formatted, 0};
  ASSERT_EQ(later.units.open(PARMCARD_UNIT, spec), 0);
  EXPECT_FALSE(parmcard_integers(later.rs, 1, v));
}

}  // namespace
