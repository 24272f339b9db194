// The k-d tree search of the neighbour lists against a plain scan, on points of a small
// integer grid where equal distances abound: the lists must be the scan's, ties included
// (distance first, then the lower point number), with a base point never its own neighbour.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "analyses/regression/neighbours.h"

namespace {

std::vector<int> scan(const std::vector<double>& base, int n, int dim, const double* q, int k,
                      int exclude) {
  std::vector<std::pair<double, int>> c;
  for (int j = 0; j < n; ++j) {
    if (j == exclude) continue;
    double d = 0.0;
    for (int a = 0; a < dim; ++a) {
      const double t = q[a] - base[static_cast<size_t>(j * dim + a)];
      d += t * t;
    }
    c.emplace_back(d, j);
  }
  std::sort(c.begin(), c.end());
  std::vector<int> out;
  for (int r = 0; r < k; ++r) out.push_back(c[static_cast<size_t>(r)].second);
  return out;
}

TEST(NeighbourIndex, ListsAreThoseOfTheScanTiesIncluded) {
  std::mt19937 gen(7);
  struct Case { int n, dim, k, grid; };
  for (const Case& c : {Case{1, 1, 1, 3}, Case{2, 2, 1, 2}, Case{40, 1, 5, 4},
                        Case{300, 2, 10, 5}, Case{500, 3, 7, 3}, Case{200, 5, 12, 2},
                        Case{1000, 2, 25, 1000}, Case{64, 4, 63, 2}}) {
    std::uniform_int_distribution<int> cell(0, c.grid - 1);
    std::vector<double> base(static_cast<size_t>(c.n * c.dim));
    for (double& v : base) v = cell(gen) * 0.1;
    regression::NeighbourIndex index(base, c.n, c.dim);
    std::vector<double> q(static_cast<size_t>(c.dim));
    for (int i = 0; i < c.n + 50; ++i) {
      const bool own = i < c.n;
      if (own) std::copy_n(&base[static_cast<size_t>(i * c.dim)], c.dim, q.begin());
      else for (double& v : q) v = cell(gen) * 0.1 + 0.05 * (i % 2);
      const int k = std::min(c.k, own ? c.n - 1 : c.n);
      if (k < 1) continue;
      std::vector<int> list(static_cast<size_t>(k));
      std::vector<double> dist(static_cast<size_t>(k));
      index.nearest(q, k, own ? i : -1, list, dist);
      EXPECT_EQ(list, scan(base, c.n, c.dim, q.data(), k, own ? i : -1))
          << "n " << c.n << " dim " << c.dim << " point " << i;
    }
  }
}

}  // namespace
