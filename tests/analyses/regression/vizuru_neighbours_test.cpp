// The neighbour lists against a plain scan in exact arithmetic, on points of a small integer
// grid where equal distances abound: the index is built on the grid scaled to decimals
// (0.1 steps, 1e-5 steps, or 0.1 steps about 1e6 in one coordinate), where rounding makes
// the equal distances differ by a few units in either order. The lists must be those of the
// exact scan, ties included (distance first, then the lower point number), with a base
// point never its own neighbour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "analyses/regression/neighbours.h"

namespace {

// Integer coordinates: the squared distances are exact.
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

struct Units {
  double step, offset;  // coordinate = step * grid value (+ offset on the first coordinate)
};

TEST(NeighbourIndex, ListsAreThoseOfExactArithmeticWhateverTheUnits) {
  struct Case {
    int n, dim, k, grid;
  };
  for (const Units u : {Units{0.05, 0.0}, Units{5e-6, 0.0}, Units{0.05, 1e6}, Units{1.0, 0.0}}) {
    std::mt19937 gen(7);
    auto coord = [&](double v, int a) { return v * u.step + (a == 0 ? u.offset : 0.0); };
    for (const Case& c :
         {Case{1, 1, 1, 3}, Case{2, 2, 1, 2}, Case{40, 1, 5, 4}, Case{300, 2, 10, 5},
          Case{500, 3, 7, 3}, Case{200, 5, 12, 2}, Case{1000, 2, 25, 1000}, Case{64, 4, 63, 2}}) {
      std::uniform_int_distribution<int> cell(0, c.grid - 1);
      // Grid values are even; queries off the base points fall half-way (odd values).
      std::vector<double> grid(static_cast<size_t>(c.n * c.dim)), base(grid.size());
      for (double& v : grid) v = 2.0 * cell(gen);
      std::vector<double> grain(static_cast<size_t>(c.dim), 0.0);
      for (size_t p = 0; p < grid.size(); ++p) {
        const int a = static_cast<int>(p % static_cast<size_t>(c.dim));
        base[p] = coord(grid[p], a);
        grain[static_cast<size_t>(a)] =
            std::max(grain[static_cast<size_t>(a)], 4.0 * DBL_EPSILON * std::fabs(base[p]));
      }
      for (int a = 0; a < c.dim; ++a)
        grain[static_cast<size_t>(a)] = std::max(
            grain[static_cast<size_t>(a)], 4.0 * DBL_EPSILON * std::fabs(coord(2.0 * c.grid, a)));
      regression::NeighbourIndex index(base, c.n, c.dim, grain);
      std::vector<double> gq(static_cast<size_t>(c.dim)), q(gq.size());
      for (int i = 0; i < c.n + 50; ++i) {
        const bool own = i < c.n;
        if (own)
          std::copy_n(&grid[static_cast<size_t>(i * c.dim)], c.dim, gq.begin());
        else
          for (double& v : gq) v = 2.0 * cell(gen) + (i % 2);
        for (int a = 0; a < c.dim; ++a)
          q[static_cast<size_t>(a)] = coord(gq[static_cast<size_t>(a)], a);
        const int k = std::min(c.k, own ? c.n - 1 : c.n);
        if (k < 1) continue;
        std::vector<int> list(static_cast<size_t>(k));
        std::vector<double> dist(static_cast<size_t>(k));
        index.nearest(q, k, own ? i : -1, list, dist);
        EXPECT_EQ(list, scan(grid, c.n, c.dim, gq.data(), k, own ? i : -1))
            << "step " << u.step << " offset " << u.offset << " n " << c.n << " dim " << c.dim
            << " point " << i;
      }
    }
  }
}

}  // namespace
