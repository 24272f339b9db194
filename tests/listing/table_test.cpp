// The pieces the listing's tables share: the bands of a table at 80 and 132 columns, the
// framed element lines, and a refusal's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/table.h"

namespace {

using listing::Band;

TEST(ListingTable, BandsAtEachPageWidth) {
  struct Case {
    const char* what;
    int columns, page_width, narrow, wide;
    std::vector<Band> want;
  };
  for (const Case& c : {
           Case{"20 classes at 80 columns", 20, 80, 8, 15, {{0, 8}, {8, 16}, {16, 20}}},
           Case{"20 classes at 132 columns", 20, 132, 8, 15, {{0, 15}, {15, 20}}},
           Case{"another width prints as the wide page", 20, 100, 8, 15, {{0, 15}, {15, 20}}},
           Case{"a whole number of bands leaves no empty one", 16, 80, 8, 15, {{0, 8}, {8, 16}}},
           Case{"fewer columns than a band", 3, 80, 8, 15, {{0, 3}}},
           Case{"no columns, no band", 0, 80, 8, 15, {}},
           // A column wider than the page gives no whole column per band: each still prints,
           // one to a band, rather than the table looping on empty bands.
           Case{"a band wider than the page", 3, 80, 0, 0, {{0, 1}, {1, 2}, {2, 3}}},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(listing::bands(c.columns, listing::per_band(c.page_width, c.narrow, c.wide)), c.want);
  }
}

TEST(ListingTable, FramedRowsKeepTheirColumns) {
  // A narrow layout with identifiers in clear, and a wide one whose single width serves all.
  const listing::RowLayout narrow{"!", 4, "!", 4, "!", 16, "!", {5, 4, 7}};
  const listing::RowLayout wide{"!   ", 4, "  !  ", 4, "   !", 0, "", {9}};
  struct Case {
    const char* what;
    const listing::RowLayout& layout;
    long long number;
    const char* ident;
    const char* clear;
    std::vector<long long> values;
    const char* want;
  };
  for (const Case& c : {
           Case{"narrow",
                narrow,
                7,
                "D001",
                "SEBRLE",
                {576, 1000, 604},
                " !   7!D001!SEBRLE          !  576!1000!    604!"},
           Case{"values too wide show asterisks in their own columns",
                narrow,
                12345,
                "D001",
                "SEBRLE",
                {-1000, 10000, 1},
                " !****!D001!SEBRLE          !-1000!****!      1!"},
           Case{"texts longer than their fields are cut",
                narrow,
                1,
                "ABCDEFG",
                "A NAME LONGER THAN SIXTEEN",
                {1, 2, 3},
                " !   1!ABCD!A NAME LONGER TH!    1!   2!      3!"},
           Case{"one width for every value",
                wide,
                3,
                "R1",
                "",
                {-5, 0, 123456789},
                " !      3  !  R1     !       -5!        0!123456789!"},
       }) {
    SCOPED_TRACE(c.what);
    const std::string line = listing::framed_row(c.layout, c.number, c.ident, c.clear, c.values);
    EXPECT_EQ(line, c.want);
    // The line that marks rows left out has the same bars in the same columns.
    const std::string dots =
        listing::framed_row(c.layout, c.number, c.ident, c.clear, c.values, true);
    ASSERT_EQ(dots.size(), line.size());
    for (size_t k = 0; k < line.size(); ++k) {
      if (line[k] == '!' && k > 1) {
        EXPECT_EQ(dots[k], '!') << k;
      }
    }
    EXPECT_EQ(dots.find_first_not_of(" !."), std::string::npos) << dots;
  }
}

TEST(ListingTable, RefusalEndsWithTheStopLine) {
  EXPECT_EQ(listing::refusal({"", " NOMBRE DE QUESTIONS NQ NUL OU NEGATIF :       0"}),
            (std::vector<std::string>{"", " NOMBRE DE QUESTIONS NQ NUL OU NEGATIF :       0",
                                      " ARRET DU PROGRAMME"}));
  EXPECT_EQ(listing::refusal(std::vector<std::string>{}),
            (std::vector<std::string>{" ARRET DU PROGRAMME"}));
}

}  // namespace
