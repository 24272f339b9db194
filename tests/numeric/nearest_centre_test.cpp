#include "numeric/nearest_centre.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../support/unit_support.h"
#include "numeric/lanes.h"
#include "runtime/threads.h"

namespace {

using unit_test::ThreadCount;

// The kernels of one register width while it lives; `ok` is false where the processor has none.
struct Lanes {
  lanes::UseLanes use;
  bool ok;
  explicit Lanes(int lanes) : use(lanes), ok(use.ok()) {}
};

double next(std::uint64_t& seed) {
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
}

// The plain formula, a term after the other, each (W d) d added by one fused multiply-add.
double plain(const numeric::ElementTable& t, const numeric::CentreSet& c, size_t e, int k) {
  volatile double s = c.offset[k];
  for (size_t j = 0; j < t.NJ; ++j) {
    volatile double d = t.x[e * t.NJ + j] - c.centre[static_cast<size_t>(k) * t.NJ + j];
    volatile double wd = t.metric[j] * d;
    s = std::fma(wd, d, s);
  }
  volatile double sp = s * t.weight[e];
  return sp * c.scale[k];
}

struct Fixture {
  std::vector<double> x, metric, weight, centre, offset, scale;
  std::vector<int> skip;
  numeric::ElementTable t;
  numeric::CentreSet c;

  // n elements of nj values, ncl centres; a unit metric or not; centre 1 skipped when asked.
  Fixture(size_t n, size_t nj, int ncl, bool unit, bool skip_one) {
    std::uint64_t seed = n * 31 + nj;
    x.resize(n * nj);
    for (double& v : x) v = next(seed) * 8.0;
    // Rows of exactly tied distances: element 3 repeats element 1.
    if (n > 3)
      std::copy_n(x.begin() + static_cast<long>(nj), nj, x.begin() + static_cast<long>(3 * nj));
    metric.assign(nj, 1.0);
    if (!unit)
      for (double& w : metric) w = 0.5 + next(seed) + 0.5;
    weight.resize(n);
    for (double& p : weight) p = 0.25 + next(seed) + 0.5;
    centre.resize(static_cast<size_t>(ncl) * nj);
    for (double& v : centre) v = next(seed) * 4.0;
    if (ncl > 2)  // two equal centres: ties go to the later
      std::copy_n(centre.begin(), nj, centre.begin() + static_cast<long>(2 * nj));
    offset.resize(static_cast<size_t>(ncl));
    scale.resize(static_cast<size_t>(ncl));
    for (int k = 0; k < ncl; ++k) {
      offset[static_cast<size_t>(k)] = k == 2 ? offset[0] : next(seed) + 0.5;
      scale[static_cast<size_t>(k)] = k == 2 ? scale[0] : next(seed) + 1.0;
    }
    skip.assign(static_cast<size_t>(ncl), 0);
    if (skip_one && ncl > 1) skip[1] = 1;
    t = {x.data(), metric.data(), weight.data(), nj, n};
    c = {centre.data(), offset.data(), scale.data(), skip.data(), ncl};
  }
};

// Distances made with bounds: each one the plain formula's bits (want, by centre), or a NaN
// where that is above its centre's bound. Returns the NaNs given.
size_t bounded_distances_hold(const numeric::ElementTable& t, const numeric::CentreSet& c,
                              const std::vector<double>& want, const std::vector<double>& bound) {
  std::vector<double> D(want.size(), 0.0);
  numeric::centre_distances(t, c, 0, t.count, D.data(), bound.data());
  size_t cut = 0;
  for (int k = 0; k < c.count; ++k) {
    if (c.skip != nullptr && c.skip[k] != 0) continue;
    for (size_t e = 0; e < t.count; ++e) {
      const size_t at = static_cast<size_t>(k) * t.count + e;
      if (std::isnan(D[at]) && !std::isnan(want[at])) {
        EXPECT_GT(want[at], bound[static_cast<size_t>(k)]) << "centre " << k << ", element " << e;
        ++cut;
      } else {
        EXPECT_EQ(std::memcmp(&D[at], &want[at], sizeof(double)), 0)
            << "centre " << k << ", element " << e << ": " << D[at] << " for " << want[at];
      }
    }
  }
  return cut;
}

// Element counts around the vector widths and blocks, unit and other metrics, a skipped
// centre, tied rows and equal centres, with 1, 2, 3 and 16 threads: every distance has the
// plain formula's bits and every element the nearest centre of a plain scan (the later of
// equal distances), with the table by element and by blocks.
TEST(NearestCentre, SameBitsAndChoicesWhateverTheThreads) {
  struct Case {
    size_t n, nj;
    int ncl;
    bool unit, skip;
  };
  const Case cases[] = {
      {1, 1, 1, true, false},     {5, 3, 4, false, true},        {33, 7, 3, true, false},
      {1000, 10, 10, true, true}, {9000, 4, 5, false, false},    {5000, 61, 2, false, false},
      {4096, 3, 12, true, true},  {10000, 10, 10, false, false}, {4100, 16, 3, true, false},
      {1029, 8, 17, false, true}, {3000, 20, 12, false, true},   {976, 13, 4, true, false}};
  for (const Case& k : cases) {
    Fixture f(k.n, k.nj, k.ncl, k.unit, k.skip);
    std::vector<double> want(k.n * static_cast<size_t>(k.ncl), 0.0);
    std::vector<int> nearest(k.n, 0);
    for (size_t e = 0; e < k.n; ++e) {
      double low = std::numeric_limits<double>::infinity();
      for (int c = 0; c < k.ncl; ++c) {
        if (f.skip[static_cast<size_t>(c)] != 0) continue;
        const double d = plain(f.t, f.c, e, c);
        want[static_cast<size_t>(c) * k.n + e] = d;
        EXPECT_EQ(numeric::centre_distance(f.t, f.c, e, c), d);
        if (d <= low) {
          low = d;
          nearest[e] = c + 1;
        }
      }
    }
    // The same table held by blocks, as the partitioning passes hold it: the same bits, and
    // back by element unchanged.
    const size_t block = numeric::table_block(k.nj);
    std::vector<double> blocked = f.x;
    numeric::to_blocks(blocked.data(), k.n, k.nj, block);
    numeric::ElementTable tb = f.t;
    tb.x = blocked.data();
    tb.block = block;
    for (size_t e = 0; e < k.n; e += 1 + k.n / 50)
      for (int c = 0; c < k.ncl; ++c) {
        if (f.skip[static_cast<size_t>(c)] != 0) continue;
        EXPECT_EQ(numeric::centre_distance(tb, f.c, e, c), want[static_cast<size_t>(c) * k.n + e]);
      }
    std::vector<double> rows = blocked;
    numeric::to_rows(rows.data(), k.n, k.nj, block);
    EXPECT_EQ(rows, f.x);
    // Each register width (the instruction sets' kernels) with 1, 2, 3 and 16 threads.
    for (int run = 0; run < 12; ++run) {
      const int lanes = 8 >> (run / 4), threads = std::array<int, 4>{1, 2, 3, 16}[run % 4];
      Lanes width(lanes);
      if (!width.ok) continue;
      ThreadCount tc(threads);
      for (const numeric::ElementTable* t : {&f.t, &tb}) {
        std::vector<double> D(want.size(), 0.0);
        numeric::centre_distances(*t, f.c, 0, k.n, D.data());
        EXPECT_EQ(std::memcmp(D.data(), want.data(), D.size() * sizeof(double)), 0)
            << k.n << " elements, " << lanes << " lanes, " << threads << " threads, block "
            << t->block;
        std::vector<int> got(k.n, -1);
        numeric::nearest_centres(*t, f.c, got.data());
        EXPECT_EQ(got, nearest) << k.n << " elements, " << lanes << " lanes, " << threads
                                << " threads, block " << t->block;
        // The same pass adding each element into its class's sums, which start from
        // earlier ones: every sum takes the elements in their order. Sums of -0 stay -0 where
        // no element is added (the skipped centre's class).
        std::vector<double> sum(static_cast<size_t>(k.ncl) * k.nj),
            mass(static_cast<size_t>(k.ncl));
        std::vector<int> size(static_cast<size_t>(k.ncl), 3);
        for (size_t i = 0; i < sum.size(); ++i)
          sum[i] = i % 2 == 0 ? -0.0 : 0.1 * static_cast<double>(i);
        for (size_t i = 0; i < mass.size(); ++i)
          mass[i] = i % 2 == 1 ? -0.0 : 1.0 / static_cast<double>(i + 3);
        std::vector<double> sum_want = sum, mass_want = mass;
        std::vector<int> size_want = size;
        for (size_t e = 0; e < k.n; ++e) {
          if (nearest[e] == 0) continue;
          const size_t c = static_cast<size_t>(nearest[e] - 1);
          for (size_t j = 0; j < k.nj; ++j) {
            volatile double term = f.weight[e] * f.x[e * k.nj + j];
            sum_want[c * k.nj + j] = sum_want[c * k.nj + j] + term;
          }
          mass_want[c] = mass_want[c] + f.weight[e];
          ++size_want[c];
        }
        numeric::ClassSums sums{sum.data(), mass.data(), size.data(), k.ncl};
        std::fill(got.begin(), got.end(), -1);
        numeric::nearest_centres(*t, f.c, got.data(), &sums);
        EXPECT_EQ(got, nearest);
        EXPECT_EQ(std::memcmp(sum.data(), sum_want.data(), sum.size() * sizeof(double)), 0)
            << k.n << " elements, " << lanes << " lanes, " << threads << " threads, block "
            << t->block;
        EXPECT_EQ(std::memcmp(mass.data(), mass_want.data(), mass.size() * sizeof(double)), 0);
        EXPECT_EQ(size, size_want);
      }
      // Bounds that most distances are above (a twentieth of each centre's are within),
      // an infinite one and a NaN: only distances above their bound may be left out.
      std::vector<double> bound(static_cast<size_t>(k.ncl));
      for (int c = 0; c < k.ncl; ++c) {
        std::vector<double> dc(want.begin() + static_cast<long>(static_cast<size_t>(c) * k.n),
                               want.begin() + static_cast<long>(static_cast<size_t>(c + 1) * k.n));
        std::nth_element(dc.begin(), dc.begin() + static_cast<long>(k.n / 20), dc.end());
        bound[static_cast<size_t>(c)] = dc[k.n / 20];
      }
      if (k.ncl > 3) bound[3] = std::numeric_limits<double>::infinity();
      if (k.ncl > 4) bound[4] = std::numeric_limits<double>::quiet_NaN();
      for (const numeric::ElementTable* t : {&f.t, &tb}) {
        const size_t cut = bounded_distances_hold(*t, f.c, want, bound);
        if (k.n >= 1000 && k.nj >= numeric::kBoundedColumns) {
          EXPECT_GT(cut, 0u) << lanes << " lanes, " << threads << " threads";
        }
      }
      // Each element's square distance to its own class's centre, from 0.
      std::vector<int> cls(k.n);
      for (size_t e = 0; e < k.n; ++e)
        cls[e] = static_cast<int>(e * 7 % static_cast<size_t>(k.ncl)) + 1;
      std::vector<double> own_want(k.n);
      for (size_t e = 0; e < k.n; ++e) {
        volatile double s = 0.0;
        for (size_t j = 0; j < k.nj; ++j) {
          volatile double d =
              f.x[e * k.nj + j] - f.centre[static_cast<size_t>(cls[e] - 1) * k.nj + j];
          volatile double wd = f.metric[j] * d;
          s = std::fma(wd, d, s);
        }
        own_want[e] = s;
      }
      // Weighted and added by class in element order, onto earlier sums.
      std::vector<double> weighted_want(static_cast<size_t>(k.ncl), 0.5);
      for (size_t e = 0; e < k.n; ++e) {
        volatile double term = f.weight[e] * own_want[e];
        weighted_want[static_cast<size_t>(cls[e] - 1)] =
            weighted_want[static_cast<size_t>(cls[e] - 1)] + term;
      }
      for (const numeric::ElementTable* t : {&f.t, &tb}) {
        std::vector<double> got(k.n, -1.0);
        numeric::own_centre_distances(*t, f.centre.data(), k.ncl, cls.data(), got.data());
        EXPECT_EQ(std::memcmp(got.data(), own_want.data(), k.n * sizeof(double)), 0)
            << k.n << " elements, " << lanes << " lanes, " << threads << " threads, block "
            << t->block;
        std::vector<double> weighted(static_cast<size_t>(k.ncl), 0.5);
        std::fill(got.begin(), got.end(), -1.0);
        numeric::own_centre_distances(*t, f.centre.data(), k.ncl, cls.data(), got.data(),
                                      weighted.data());
        EXPECT_EQ(std::memcmp(got.data(), own_want.data(), k.n * sizeof(double)), 0);
        EXPECT_EQ(
            std::memcmp(weighted.data(), weighted_want.data(), weighted.size() * sizeof(double)), 0)
            << k.n << " elements, " << lanes << " lanes, " << threads << " threads, block "
            << t->block;
        // Made in one pass with the distances to every centre, bounded or not, from the
        // start or from the second block: the bits of each kind made alone.
        const double* bounded = bound.data();
        for (const double* b : {static_cast<const double*>(nullptr), bounded})
          for (size_t e0 : {size_t{0}, t->block == 0 ? k.n : t->block}) {
            if (e0 >= k.n) continue;
            const size_t m = k.n - e0;
            std::vector<double> D(static_cast<size_t>(k.ncl) * m, 0.0), D_want = D;
            numeric::centre_distances(*t, f.c, e0, k.n, D_want.data(), b);
            std::fill(got.begin(), got.end(), -1.0);
            // With bounds, the distances at or below them marked too (the bits of every
            // centre not skipped; an infinite bound marks all, a NaN none).
            const size_t groups = (m + 7) / 8;
            std::vector<std::uint8_t> within(b ? static_cast<size_t>(k.ncl) * groups : 0, 0);
            numeric::centre_and_own_distances(*t, f.c, e0, k.n, D.data(), b, f.centre.data(), k.ncl,
                                              cls.data(), got.data(), b ? within.data() : nullptr);
            EXPECT_EQ(std::memcmp(D.data(), D_want.data(), D.size() * sizeof(double)), 0)
                << k.n << " elements from " << e0 << ", " << lanes << " lanes, " << threads
                << " threads, block " << t->block << (b ? ", bounded" : "");
            for (int c = 0; b != nullptr && c < k.ncl; ++c) {
              if (f.skip[static_cast<size_t>(c)] != 0) continue;
              size_t wrong = 0;
              for (size_t y = 0; y < m; ++y) {
                const double d = want[static_cast<size_t>(c) * k.n + e0 + y];
                const bool marked =
                    (within[static_cast<size_t>(c) * groups + y / 8] >> (y % 8)) & 1;
                if (marked != (d <= b[c])) ++wrong;
              }
              EXPECT_EQ(wrong, 0u) << k.n << " elements from " << e0 << ", centre " << c << ", "
                                   << lanes << " lanes, " << threads << " threads";
            }
            EXPECT_EQ(std::memcmp(got.data(), own_want.data() + e0, m * sizeof(double)), 0)
                << k.n << " elements from " << e0 << ", " << lanes << " lanes, " << threads
                << " threads, block " << t->block << (b ? ", bounded" : "");
          }
      }
      // By blocks, from the second block on.
      if (k.n > block) {
        std::vector<double> part(static_cast<size_t>(k.ncl) * (k.n - block), 0.0);
        numeric::centre_distances(tb, f.c, block, k.n, part.data());
        for (int c = 0; c < k.ncl; ++c) {
          if (f.skip[static_cast<size_t>(c)] != 0) continue;
          EXPECT_EQ(std::memcmp(part.data() + static_cast<size_t>(c) * (k.n - block),
                                want.data() + static_cast<size_t>(c) * k.n + block,
                                (k.n - block) * sizeof(double)),
                    0);
        }
      }
      // A part of the elements, from an offset.
      if (k.n > 10) {
        std::vector<double> part(static_cast<size_t>(k.ncl) * (k.n - 7), 0.0);
        numeric::centre_distances(f.t, f.c, 7, k.n, part.data());
        for (int c = 0; c < k.ncl; ++c) {
          if (f.skip[static_cast<size_t>(c)] != 0) continue;
          EXPECT_EQ(std::memcmp(part.data() + static_cast<size_t>(c) * (k.n - 7),
                                want.data() + static_cast<size_t>(c) * k.n + 7,
                                (k.n - 7) * sizeof(double)),
                    0);
        }
      }
    }
  }
}

// Terms below 0 (a metric value below 0), elements of weight below 0 and a centre's factor
// below 0 break the order of partial and whole sums: those distances are all made in full.
TEST(NearestCentre, BoundsCutNothingWhereTermsOrFactorsGoBelowZero) {
  for (int lanes : {8, 4, 2}) {
    Lanes width(lanes);
    if (!width.ok) continue;
    for (int what = 0; what < 4; ++what) {
      Fixture f(700, numeric::kBoundedColumns + 4, 3, false, false);
      if (what == 0) f.metric[4] = -0.5;
      if (what == 1)
        for (size_t e = 0; e < f.weight.size(); e += 7) f.weight[e] = -f.weight[e];
      if (what == 2) f.scale.assign(3, -1.0);
      if (what == 3) f.scale[1] = -1.0;  // one centre's factor below 0, beside others above
      std::vector<double> want(700 * 3);
      for (int c = 0; c < 3; ++c)
        for (size_t e = 0; e < 700; ++e)
          want[static_cast<size_t>(c) * 700 + e] = plain(f.t, f.c, e, c);
      // Bounds below every distance, those of a factor below 0 too: unguarded, every sum
      // would be looked at and cut short.
      std::vector<double> bound(3, -1e300);
      if (what == 3) {
        // Centre 1's bound at its median distance: about half its partial sums are above it
        // while the whole distance is not.
        std::vector<double> d1(want.begin() + 700, want.begin() + 1400);
        std::nth_element(d1.begin(), d1.begin() + 350, d1.end());
        bound[1] = d1[350];
      }
      const size_t cut = bounded_distances_hold(f.t, f.c, want, bound);
      if (what == 3) continue;
      if (what == 1) {
        // Only groups of elements with no weight below 0 may be cut.
        std::vector<double> D(want.size());
        numeric::centre_distances(f.t, f.c, 0, 700, D.data(), bound.data());
        for (size_t e = 0; e < 700; e += 7)
          EXPECT_FALSE(std::isnan(D[e])) << lanes << " lanes, " << e;
      } else {
        EXPECT_EQ(cut, 0u) << lanes << " lanes, case " << what;
      }
    }
  }
}

// The marks of the distances at or below their bounds with a table held by blocks of a length
// that is not a multiple of 8 (the layout takes any length): each sub-block's marks then start
// within a byte, and so do those of the later parts the pass is cut into (4092 elements each
// for blocks of 12), on one thread or several.
TEST(NearestCentre, MarksWithinBoundsForBlocksOfAnyLength) {
  for (size_t n : {100, 5000}) {
    Fixture f(n, 3, 3, true, false);
    std::vector<double> want(n * 3), bound(3);
    for (int c = 0; c < 3; ++c) {
      for (size_t e = 0; e < n; ++e) want[static_cast<size_t>(c) * n + e] = plain(f.t, f.c, e, c);
      std::vector<double> d(want.begin() + static_cast<long>(c * n),
                            want.begin() + static_cast<long>((c + 1) * n));
      std::nth_element(d.begin(), d.begin() + static_cast<long>(n / 2), d.end());
      bound[static_cast<size_t>(c)] = d[n / 2];
    }
    const size_t block = 12;
    std::vector<double> x = f.x;
    numeric::to_blocks(x.data(), n, 3, block);
    numeric::ElementTable t = f.t;
    t.x = x.data();
    t.block = block;
    std::vector<int> cls(n, 1);
    for (int lanes : {8, 4, 2}) {
      Lanes width(lanes);
      if (!width.ok) continue;
      for (int threads : {1, 2}) {
        ThreadCount tc(threads);
        const size_t groups = (n + 7) / 8;
        std::vector<std::uint8_t> within(3 * groups, 0);
        std::vector<double> D(n * 3), d2(n);
        numeric::centre_and_own_distances(t, f.c, 0, n, D.data(), bound.data(), f.centre.data(), 3,
                                          cls.data(), d2.data(), within.data());
        size_t wrong = 0;
        for (size_t c = 0; c < 3; ++c)
          for (size_t y = 0; y < n; ++y)
            if (((within[c * groups + y / 8] >> (y % 8)) & 1) != (want[c * n + y] <= bound[c]))
              ++wrong;
        EXPECT_EQ(wrong, 0u) << n << " elements, " << lanes << " lanes, " << threads << " threads";
      }
    }
  }
}

// Marks of the elements near each centre made by a pass, then a pass that makes some centres'
// distances only for the groups of eight those marks name: the marked and the wanted bits
// against the plain distances, the distances made against the plain ones, on tables by rows
// and by blocks (of a length that is not a multiple of 8 too), with narrower lanes and several
// threads. Centre 1 is skipped; centre 3's marks' bound is not a number (no marks: near them
// only, none of its distances is made).
TEST(NearestCentre, MarksNearCentresAndDistancesNearThemOnly) {
  for (const bool runs : {false, true})
    for (size_t n : {100, 5000}) {
      Fixture f(n, 3, 4, false, true);
      // With runs, the elements near the centres are a few runs of the table, the others far:
      // the marks are long stretches of zeros, as the passes meet them once classes settle.
      if (runs)
        for (size_t e = 0; e < n; ++e)
          if (!(e % 1024 >= 200 && e % 1024 < 330))
            for (size_t j = 0; j < 3; ++j) f.x[e * 3 + j] += 1000.0;
      std::vector<double> want(n * 4), bound(4), mark(4);
      for (int c = 0; c < 4; ++c) {
        for (size_t e = 0; e < n; ++e) want[static_cast<size_t>(c) * n + e] = plain(f.t, f.c, e, c);
        std::vector<double> d(want.begin() + static_cast<long>(c * n),
                              want.begin() + static_cast<long>((c + 1) * n));
        std::sort(d.begin(), d.end());
        bound[static_cast<size_t>(c)] = d[n / 10];
        mark[static_cast<size_t>(c)] = d[runs ? n / 50 : n / 4];
      }
      mark[3] = std::numeric_limits<double>::quiet_NaN();
      std::vector<int> cls(n);
      for (size_t e = 0; e < n; ++e) cls[e] = 1 + static_cast<int>(e % 4);
      std::vector<double> own_want(n);
      numeric::own_centre_distances(f.t, f.centre.data(), 4, cls.data(), own_want.data());
      for (size_t block : {size_t{0}, size_t{12}, numeric::table_block(3)}) {
        std::vector<double> x = f.x;
        if (block != 0) numeric::to_blocks(x.data(), n, 3, block);
        numeric::ElementTable t = f.t;
        t.x = x.data();
        t.block = block;
        for (int lanes : {8, 4, 2}) {
          Lanes width(lanes);
          if (!width.ok) continue;
          for (int threads : {1, 2}) {
            ThreadCount tc(threads);
            const std::string where = std::string(runs ? "runs, " : "") + std::to_string(n) +
                                      " elements, block " + std::to_string(block) + ", " +
                                      std::to_string(lanes) + " lanes, " + std::to_string(threads) +
                                      " threads";
            const size_t groups = (n + 7) / 8;
            std::vector<std::uint8_t> within(4 * groups, 0), bits(4 * groups, 0);
            std::vector<double> D(n * 4, -1.0), d2(n);
            numeric::NearMarks marks;
            marks.bound = mark.data();
            marks.bits = bits.data();
            marks.row = groups;
            numeric::centre_and_own_distances(t, f.c, 0, n, D.data(), bound.data(), f.centre.data(),
                                              4, cls.data(), d2.data(), within.data(), nullptr,
                                              &marks);
            size_t wrong = 0;
            for (size_t c = 0; c < 4; ++c)
              for (size_t y = 0; y < n; ++y) {
                const bool near = c != 1 && want[c * n + y] <= mark[c];
                if (((bits[c * groups + y / 8] >> (y % 8)) & 1) != near) ++wrong;
                if (c != 1 && D[c * n + y] != want[c * n + y]) ++wrong;
              }
            EXPECT_EQ(wrong, 0u) << where << ": marks";
            // Centres 0 and 3 near their marks only.
            const int only[4] = {1, 0, 0, 1};
            numeric::NearOnly near;
            near.bits = bits.data();
            near.row = groups;
            near.only = only;
            std::fill(within.begin(), within.end(), std::uint8_t{0});
            std::fill(D.begin(), D.end(), -1.0);
            numeric::centre_and_own_distances(t, f.c, 0, n, D.data(), bound.data(), f.centre.data(),
                                              4, cls.data(), d2.data(), within.data(), &near);
            // Made where marked; where not, not made, or made (as a neighbour within seven
            // places of a marked one) right.
            wrong = 0;
            for (size_t c = 0; c < 4; ++c) {
              if (c == 1) continue;
              const std::uint8_t* row = bits.data() + c * groups;
              for (size_t y = 0; y < n; ++y) {
                bool near = false;
                for (size_t z = y >= 7 ? y - 7 : 0; z <= std::min(n - 1, y + 7); ++z)
                  near = near || row[z / 8] != 0;
                const bool must = only[c] == 0 || row[y / 8] != 0;
                const bool made = must || (near && D[c * n + y] != -1.0);
                const bool in = made && want[c * n + y] <= bound[c];
                if (((within[c * groups + y / 8] >> (y % 8)) & 1) != in) ++wrong;
                if (made && D[c * n + y] != want[c * n + y]) ++wrong;
                if (!must && !near && D[c * n + y] != -1.0) ++wrong;
              }
            }
            EXPECT_EQ(wrong, 0u) << where << ": near the marks only";
            EXPECT_EQ(std::memcmp(d2.data(), own_want.data(), n * sizeof(double)), 0) << where;
          }
        }
      }
    }
}

// No distance at or below infinity: no centre (0); infinite distances are taken.
TEST(NearestCentre, NoCentreWhenNoDistanceIsANumber) {
  Fixture f(40, 3, 3, true, false);
  f.offset[0] = std::numeric_limits<double>::quiet_NaN();
  f.offset[1] = std::numeric_limits<double>::quiet_NaN();
  f.offset[2] = std::numeric_limits<double>::quiet_NaN();
  f.x[5 * 3] = std::numeric_limits<double>::infinity();
  std::vector<int> got(40, -1);
  numeric::nearest_centres(f.t, f.c, got.data());
  for (int g : got) EXPECT_EQ(g, 0);
  f.offset[1] = 0.5;
  numeric::nearest_centres(f.t, f.c, got.data());
  for (size_t e = 0; e < got.size(); ++e) EXPECT_EQ(got[e], 2) << e;
}

}  // namespace

namespace {

// The first value at or below a bound, past runs of larger ones and NaNs, whatever its place
// against the vector widths; a NaN bound or none within: the end.
TEST(NearestCentre, FirstWithinABound) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (size_t n : {0, 1, 7, 8, 31, 32, 33, 100}) {
    for (size_t at = 0; at <= n; ++at) {
      std::vector<double> d(n, 5.0);
      for (size_t y = 0; y < n; y += 3) d[y] = nan;
      if (at < n) d[at] = 2.0;
      const size_t want = at < n ? at : n;
      EXPECT_EQ(numeric::first_within(d.data(), 0, n, 2.0), want) << n << " " << at;
      EXPECT_EQ(numeric::first_within(d.data(), 0, n, nan), n);
      if (at < n) {
        EXPECT_EQ(numeric::first_within(d.data(), at + 1, n, 2.0), n);
        EXPECT_EQ(numeric::first_within(d.data(), at, n, 2.0), at);
      }
    }
  }
  const double zero[] = {1.0, -0.0, 0.0};
  EXPECT_EQ(numeric::first_within(zero, 0, 3, 0.0), 1u);
}

}  // namespace
