// The candidates' pass of NUEDYN's kernel rebuilding: with the marks that leave out the
// distances of far elements, and without them, it gives the same candidates, the same keys
// and the same sums to the last bit, over iterations whose centres settle, creep or jump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analyses/classification/nuedyn_candidates.h"
#include "numeric/nearest_centre.h"
#include "../../support/unit_support.h"

namespace {

using classification::Candidates;
using classification::ClassTable;
using classification::kNoBound;

struct Case {
  std::string name;
  int NI = 0, NJ = 0, NCL = 0, MAXK = 3, iterations = 5;
  std::vector<double> x;  // NI x NJ, by rows
  std::vector<double> W, p;
  double guess = 0.0;
  // The classes' centres at iteration t (NCL x NJ).
  std::function<void(int t, std::vector<double>& centres)> centres;
  // Whether some pass must make a class's distances near its marks only (-1: either).
  int marks_used = -1;
  int threads = 0;  // 0: the machine's
};

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Clusters of elements around `where` (NCL x NJ), element i in cluster i % clusters, spread
// `spread` about their point.
Case clustered(std::string name, int NI, int NJ, const std::vector<double>& where, double spread,
               unsigned seed) {
  Case c;
  c.name = std::move(name);
  c.NI = NI;
  c.NJ = NJ;
  c.NCL = static_cast<int>(where.size()) / NJ;
  c.W.assign(static_cast<size_t>(NJ), 1.0);
  c.p.assign(static_cast<size_t>(NI), 1.0 / NI);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-spread, spread);
  for (int i = 0; i < NI; ++i)
    for (int j = 0; j < NJ; ++j)
      c.x.push_back(where[static_cast<size_t>((i % c.NCL) * NJ + j)] + u(gen));
  c.centres = [where](int, std::vector<double>& cc) { cc = where; };
  return c;
}

// Runs the case's iterations with and without the marks; every difference is a failure.
void check(const Case& c) {
  SCOPED_TRACE(c.name);
  std::optional<unit_test::ThreadCount> threads;
  if (c.threads > 0) threads.emplace(c.threads);
  const size_t NI = static_cast<size_t>(c.NI), NJ = static_cast<size_t>(c.NJ),
               NCL = static_cast<size_t>(c.NCL);
  // The table by blocks, as the reallocations hold it.
  std::vector<double> x = c.x;
  const size_t block = numeric::table_block(NJ);
  numeric::to_blocks(x.data(), NI, NJ, block);
  std::vector<double> cc(NCL * NJ), mass(NCL);
  std::vector<int> empty(NCL), cls(NI);
  ClassTable ct;
  ct.table.x = x.data();
  ct.table.metric = c.W.data();
  ct.table.weight = c.p.data();
  ct.table.NJ = NJ;
  ct.table.count = NI;
  ct.table.block = block;
  ct.centre = cc.data();
  ct.mass = mass.data();
  ct.empty = empty.data();
  ct.cls = cls.data();
  ct.NCL = c.NCL;
  Candidates with(ct, c.MAXK), without(ct, c.MAXK);
  without.marks_on = false;
  const size_t width = static_cast<size_t>(with.width);
  bool used = false;
  for (int t = 0; t < c.iterations; ++t) {
    SCOPED_TRACE("iteration " + std::to_string(t));
    c.centres(t, cc);
    // Each element to its nearest centre (the first of equal ones); masses, empty classes.
    std::fill(mass.begin(), mass.end(), 0.0);
    for (size_t i = 0; i < NI; ++i) {
      double best = kNoBound;
      int k_best = 0;
      for (size_t k = 0; k < NCL; ++k) {
        double s = 0.0;
        for (size_t j = 0; j < NJ; ++j) {
          const double d = c.x[i * NJ + j] - cc[k * NJ + j];
          s += c.W[j] * d * d;
        }
        if (s < best || k_best == 0) {
          best = s;
          k_best = static_cast<int>(k) + 1;
        }
      }
      cls[i] = k_best;
      mass[static_cast<size_t>(k_best - 1)] += c.p[i];
    }
    for (size_t k = 0; k < NCL; ++k) empty[k] = mass[k] > 0.0 ? 0 : 1;
    // The keys, and the bound they start within: a little more than the MAXK-th smallest key,
    // as the present kernel's largest gives it (none at the first iteration).
    numeric::CentreSet keys;
    keys.centre = cc.data();
    std::vector<double> guess(NCL, c.guess);
    keys.offset = guess.data();
    keys.scale = mass.data();
    keys.skip = empty.data();
    keys.count = c.NCL;
    std::vector<double> seed(NCL, kNoBound);
    std::vector<std::vector<double>> key(NCL);
    for (size_t k = 0; k < NCL; ++k) {
      if (empty[k] != 0) continue;
      for (size_t e = 0; e < NI; ++e)
        key[k].push_back(numeric::centre_distance(ct.table, keys, e, static_cast<int>(k)));
      if (t == 0) continue;
      std::vector<double> sorted = key[k];
      std::sort(sorted.begin(), sorted.end());
      seed[k] = sorted[std::min(NI, static_cast<size_t>(c.MAXK)) - 1] * (1.0 + 0x1p-20);
      if (!(seed[k] <= std::numeric_limits<double>::max())) seed[k] = kNoBound;
    }
    for (Candidates* w : {&with, &without}) {
      w->guess = guess;
      w->seed = w->key_bound = seed;
      classification::find_candidates(ct, t, *w);
    }
    EXPECT_TRUE(same_bits(with.s, without.s));
    EXPECT_TRUE(same_bits(with.cd, without.cd));
    EXPECT_EQ(with.ce, without.ce);
    EXPECT_TRUE(same_bits(with.key_bound, without.key_bound));
    for (int only : with.only) used = used || only != 0;
    // The first candidate is the element of the smallest key within the bound, the later of
    // equal ones.
    for (size_t k = 0; k < NCL; ++k) {
      if (empty[k] != 0) continue;
      double least = kNoBound;
      int nearest = 0;
      for (size_t e = 0; e < NI; ++e)
        if (key[k][e] <= seed[k] && key[k][e] <= least) {
          least = key[k][e];
          nearest = static_cast<int>(e) + 1;
        }
      EXPECT_EQ(with.ce[k * width], nearest) << "class " << k + 1;
      if (nearest != 0) {
        EXPECT_EQ(with.cd[k * width], least) << "class " << k + 1;
      }
    }
  }
  if (c.marks_used >= 0) {
    EXPECT_EQ(used, c.marks_used != 0);
  }
}

std::vector<Case> cases() {
  std::vector<Case> all;
  const std::vector<double> five = {0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10, 10, 10, 10};
  {
    // Centres that do not move: the marks, made for no move, show nothing beyond the bound.
    all.push_back(clustered("still centres", 2000, 3, five, 1.0, 1));
  }
  {
    // Centres that creep: the marks held stay shown for a few passes.
    Case c = clustered("creeping centres", 2000, 3, five, 1.0, 2);
    c.centres = [five](int t, std::vector<double>& cc) {
      cc = five;
      for (double& v : cc) v += 0.01 * t;
    };
    c.marks_used = 1;
    all.push_back(c);
  }
  {
    // Centres that jump by more than the marks' radius every pass: marked anew each time.
    Case c = clustered("jumping centres", 2000, 3, five, 1.0, 3);
    c.centres = [five](int t, std::vector<double>& cc) {
      cc = five;
      for (size_t q = 0; q < cc.size(); q += 3) cc[q] += 3.0 * (t % 2);
    };
    all.push_back(c);
  }
  {
    // Ties: a grid of integers where each point is many elements, and a wider candidate list
    // than the distinct distances.
    Case c = clustered("ties", 1200, 2, {0, 0, 6, 0, 0, 6}, 0.0, 4);
    for (size_t q = 0; q < c.x.size(); ++q) c.x[q] += static_cast<double>((q * 7 / 3) % 3);
    c.MAXK = 5;
    all.push_back(c);
  }
  {
    // Elements on the boundary, as near to two centres: half of the table between them.
    Case c = clustered("boundary", 1600, 2, {0, 0, 2, 0}, 0.5, 5);
    for (int i = 0; i < c.NI; i += 2) {
      c.x[static_cast<size_t>(i) * 2] = 1.0;
      c.x[static_cast<size_t>(i) * 2 + 1] = (i % 5) * 0.25;
    }
    all.push_back(c);
  }
  {
    // An empty class: a centre that no element is nearest, the others settling.
    Case c = clustered("empty class", 1500, 2, {0, 0, 10, 0, 0, 10}, 1.0, 6);
    c.NCL = 4;
    c.centres = [](int t, std::vector<double>& cc) {
      cc = {0, 0, 10, 0, 0, 10, 1000, 1000};
      for (size_t q = 0; q < 6; ++q) cc[q] += std::ldexp(0.2, -t);
    };
    c.marks_used = 1;
    all.push_back(c);
  }
  {
    Case c = clustered("one class", 900, 4, {1, 2, 3, 4}, 2.0, 7);
    all.push_back(c);
  }
  {
    // More classes than elements: three elements, five centres, two of them empty.
    Case c = clustered("more classes than elements", 3, 2, {0, 0, 1, 0, 0, 1}, 0.0, 8);
    c.NCL = 5;
    c.centres = [](int, std::vector<double>& cc) { cc = {0, 0, 1, 0, 0, 1, 50, 50, -50, 0}; };
    c.MAXK = 2;
    all.push_back(c);
  }
  {
    // Far units: values near 1e150, whose square distances overflow; and values near 1e-150.
    Case huge = clustered("far units, large", 1000, 3, five, 1.0, 9);
    for (double& v : huge.x) v *= 1e150;
    huge.centres = [five](int, std::vector<double>& cc) {
      cc = five;
      for (double& v : cc) v *= 1e150;
    };
    huge.marks_used = 0;
    all.push_back(huge);
    Case tiny = clustered("far units, small", 1000, 3, five, 1.0, 10);
    for (double& v : tiny.x) v *= 1e-150;
    tiny.centres = [five](int, std::vector<double>& cc) {
      cc = five;
      for (double& v : cc) v *= 1e-150;
    };
    all.push_back(tiny);
  }
  {
    // Weights far apart and a metric of unequal terms, with a guess above 0.
    Case c = clustered("unequal weights", 2000, 3, five, 1.0, 11);
    for (size_t i = 0; i < c.p.size(); ++i) c.p[i] = std::ldexp(1.0, static_cast<int>(i % 40) - 60);
    c.W = {0.5, 2.0, 0.0};
    c.guess = 0.75;
    all.push_back(c);
  }
  {
    // Sixteen classes over several chunks of elements (one thread: the chunks are smallest).
    std::vector<double> where;
    for (int k = 0; k < 16; ++k) where.insert(where.end(), {4.0 * (k % 4), 4.0 * (k / 4)});
    Case c = clustered("several chunks", 9000, 2, where, 1.0, 12);
    c.threads = 1;
    c.iterations = 4;
    all.push_back(c);
  }
  return all;
}

TEST(NuedynCandidates, MarksGiveTheCandidatesOfTheFullPass) {
  for (const Case& c : cases()) check(c);
}

}  // namespace
