/*
 * Writes fields into a record with a builder and reads them back through a cursor over its bytes.
 * The bytes carry no field types or counts, so reads must follow the order of the writes. A read
 * that finds too few bytes must fail without changing its target or the position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/record.h"

namespace {

TEST(Record, MixedItemsComeBackInOrder) {
  std::vector<int32_t> ints{-1, 0, 2147483647};
  std::vector<double> reals{0.1, -3.5};
  rt::RecordBuilder b;
  b.add_name("AB")
      .add_name("LONGNAME")
      .add_int(-7)
      .add_real(0.1)
      .add_double(0.1)
      .add_ints(ints)
      .add_reals(reals)
      .add_doubles(reals);
  // Names, ints and reals take 4 bytes each and doubles 8: 60 in all, with no room for counts.
  EXPECT_EQ(b.size(), 4u + 4 + 4 + 4 + 8 + 12 + 8 + 16);

  rt::RecordCursor c(b.bytes());
  std::string n1, n2;
  int32_t i = 0;
  double r = 0, d = 0;
  // Sized beforehand, since the target's length sets how many items are read.
  std::vector<int32_t> ints2(3);
  std::vector<double> reals2(2), doubles2(2);
  ASSERT_TRUE(c.get_name(n1) && c.get_name(n2) && c.get_int(i) && c.get_real(r) &&
              c.get_double(d) && c.get_ints(ints2) && c.get_reals(reals2) &&
              c.get_doubles(doubles2));
  EXPECT_EQ(n1, "AB  ");  // blank-padded
  EXPECT_EQ(n2, "LONG");  // cut
  EXPECT_EQ(i, -7);
  EXPECT_EQ(r, static_cast<double>(0.1f));  // a 4-byte real keeps single precision only
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(ints2, ints);
  EXPECT_EQ(reals2[0], static_cast<double>(0.1f));
  EXPECT_EQ(reals2[1], -3.5);
  EXPECT_EQ(doubles2, reals);
  EXPECT_TRUE(c.at_end());
}

// Reading past the end of a record fails and leaves the target as it was.
TEST(Record, ShortRecordsAreRefused) {
  rt::RecordBuilder b;
  b.add_int(5).add_name("XY");
  rt::RecordCursor c(b.bytes());
  // Past the int only the 4 name bytes remain, while a double or two reals need 8.
  ASSERT_TRUE(c.skip(4));
  double d = 9.0;
  EXPECT_FALSE(c.get_double(d));
  EXPECT_EQ(d, 9.0);
  std::vector<double> two{1.0, 2.0};
  EXPECT_FALSE(c.get_reals(two));
  EXPECT_EQ(two, (std::vector<double>{1.0, 2.0}));
  // The failed reads consumed nothing, so the name is still readable.
  EXPECT_EQ(c.remaining(), 4u);
  std::string n;
  EXPECT_TRUE(c.get_name(n));
  EXPECT_FALSE(c.skip(1));
  EXPECT_TRUE(c.skip(0));

  rt::RecordCursor empty({});
  int32_t v = 3;
  EXPECT_FALSE(empty.get_int(v));
  EXPECT_EQ(v, 3);
  EXPECT_TRUE(empty.at_end());
}

}  // namespace
