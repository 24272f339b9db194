/*
 * Checks two sorts, TRIENT on integers and TRIREL on reals, and the printed histogram HISTVA. Both
 * sorts order the values in place and fill a permutation of 1-based original positions, compared
 * exactly, so the order among equal values is fixed too. HISTVA overwrites each value with its
 * class number, fills the class counts and prints to the run's console, whose text is split into
 * lines and checked by position.
 */
#include "numeric/sorts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/histva.h"
#include "../support/unit_support.h"

using namespace listing;
using namespace numeric;

namespace {

struct SortCase {
  std::vector<int> keys;
  std::vector<int> perm;
};

TEST(Trient, OrderOfEqualKeysIsTheShellSequence) {
  // Equal keys need not keep their input order: in the first case the two 10s, at positions 2 and
  // 4, come out as 4 then 2. A stable sort would fail here.
  const SortCase cases[] = {
      {{30, 10, 20, 10, 40}, {4, 2, 3, 1, 5}},
      {{1, 0, 0, 0}, {4, 2, 3, 1}},
      {{1, 1, 0, 0}, {4, 3, 2, 1}},
      {{7}, {1}},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const SortCase& c : cases) {
    // The -1 is no valid position, so an entry the sort leaves unwritten shows up in the
    // comparison.
    std::vector<int> key = c.keys, perm(key.size(), -1);
    TRIENT(static_cast<int>(key.size()), key, perm);
    EXPECT_EQ(perm, c.perm);
    for (size_t i = 0; i < key.size(); ++i)
      EXPECT_EQ(key[i], c.keys[static_cast<size_t>(perm[i] - 1)]);
    for (size_t i = 1; i < key.size(); ++i) EXPECT_LE(key[i - 1], key[i]);
  }
}

TEST(Trient, EmptyOrNegativeCountTouchesNothing) {
  // The keys are out of order, so even a single exchange would be seen.
  std::vector<int> key{3, 1}, perm{9, 9};
  TRIENT(0, key, perm);
  TRIENT(-2, key, perm);
  EXPECT_EQ(key, (std::vector<int>{3, 1}));
  EXPECT_EQ(perm, (std::vector<int>{9, 9}));
}

TEST(Trirel, ReturnsWhereEachValueCameFrom) {
  struct RealCase {
    std::vector<double> x;
    std::vector<int> perm;
  };
  const RealCase cases[] = {
      {{3.0, 1.0, 2.0}, {2, 3, 1}},
      {{5, 4, 3, 2, 1, 0, 9, 8, 7, 6}, {6, 5, 4, 3, 2, 1, 10, 9, 8, 7}},
      {{1, 1, 0, 0}, {4, 3, 2, 1}},
      {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {{-2.5, 0.5, 7.0}, {1, 2, 3}},
      {{4.0}, {1}},
  };
  for (const RealCase& c : cases) {
    std::vector<double> x = c.x;
    std::vector<int> perm(x.size());
    TRIREL(static_cast<int>(x.size()), x, perm);
    EXPECT_EQ(perm, c.perm);
    for (size_t i = 1; i < x.size(); ++i) EXPECT_LE(x[i - 1], x[i]);
  }
}

// A final newline adds no empty last line, but blank lines inside the text are kept, so indexes
// match printed rows.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t nl = text.find('\n', at);
    out.push_back(text.substr(at, nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return out;
}

TEST(Histva, ClassesCountsBoundsAndBars) {
  unit_test::ConsoleRun run;
  run.rs.unites.LARGIM = 132;
  std::vector<double> v{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<int> counts(3);
  ASSERT_EQ(HISTVA(run.rs, v, 10, 3, counts, 0.0, 9.0), 0);
  // Classes are 3 wide: 3 opens class 2 and 6 opens class 3, while 9, the upper bound, stays in
  // class 3, hence its count of 4.
  EXPECT_EQ(v, (std::vector<double>{1, 1, 1, 2, 2, 2, 3, 3, 3, 3}));
  EXPECT_EQ(counts, (std::vector<int>{3, 3, 4}));
  const std::vector<std::string> l = lines_of(run.console.str());
  // Three heading lines, four bounds and three rows per class; the count stands on the middle row,
  // as in l[5] and l[13].
  ASSERT_EQ(l.size(), 3u + 4u + 9u);
  EXPECT_EQ(l[0], " NBRE  FREQUENCE  BORNES");
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[3], "              0.00000E+00!");
  EXPECT_EQ(l[4], std::string(25, ' ') + "!" + std::string(76, '*'));
  EXPECT_EQ(l[5], "     3    0.300          !" + std::string(76, '*'));
  EXPECT_EQ(l[7], "              0.30000E+01!");
  EXPECT_EQ(l[13], "     4    0.400          !" + std::string(100, '*'));
  EXPECT_EQ(l[15], "              0.90000E+01!");
  for (const std::string& s : l)
    if (s.size() > 25) {
      EXPECT_EQ(s[25], '!') << s;
    }
}

TEST(Histva, ReversedBoundsHalfWidthAndDegenerateInput) {
  unit_test::ConsoleRun run;  // width 80: bars of 50
  std::vector<double> v{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<int> counts(3);
  HISTVA(run.rs, v, 10, 3, counts, 9.0, 0.0);
  // Class 1 now starts at 9 and numbering runs downwards, so 6 falls in class 2 and 3 in class 3.
  EXPECT_EQ(v, (std::vector<double>{3, 3, 3, 3, 2, 2, 2, 1, 1, 1}));
  EXPECT_EQ(counts, (std::vector<int>{3, 3, 4}));
  EXPECT_NE(run.console.str().find("!" + std::string(50, '*') + "\n"), std::string::npos);
  EXPECT_EQ(run.console.str().find(std::string(51, '*')), std::string::npos);

  // Equal bounds: one class takes everything; values outside the bounds are kept in range.
  std::vector<double> w{2, 2, 2};
  HISTVA(run.rs, w, 3, 2, counts, 2.0, 2.0);
  EXPECT_EQ(w, (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(counts[0], 3);
  std::vector<double> out{-5, 20};
  HISTVA(run.rs, out, 2, 2, counts, 0.0, 10.0);
  EXPECT_EQ(out, (std::vector<double>{1, 2}));

  // Drops the earlier histograms so the search sees only this call's message.
  run.console.str("");
  EXPECT_EQ(HISTVA(run.rs, w, 3, 0, counts, 0.0, 1.0), 1);
  EXPECT_NE(run.console.str().find("NOMBRE DE CLASSES"), std::string::npos);
}

}  // namespace
