// The assignment counts of many rows at once: in every register width the machine has and on
// one thread or several, they are those of the row-by-row pass, the lowest group among equal
// distances included, with a last panel only partly filled.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "numeric/nearest_group.h"
#include "../support/unit_support.h"

namespace {

// The row-by-row pass: the nearest group of x, summed as SeveralGroupEngine::assign sums.
int nearest(const std::vector<double>& x, int K, int NG, const std::vector<int>& e,
            const std::vector<double>& means, const std::vector<double>& tinv, int ldt) {
  int best = 0;
  double low = 0.0;
  std::vector<double> diff(static_cast<size_t>(K));
  for (int h = 0; h < NG; ++h) {
    for (int p = 0; p < K; ++p)
      diff[static_cast<size_t>(p)] = x[static_cast<size_t>(e[static_cast<size_t>(p)])] -
                                     means[static_cast<size_t>(h + NG * p)];
    double d = 0.0;
    for (int i = 0; i < K; ++i) {
      double s = 0.0;
      for (int p = 0; p < K; ++p)
        s += diff[static_cast<size_t>(p)] * tinv[static_cast<size_t>(p + ldt * i)];
      d += s * diff[static_cast<size_t>(i)];
    }
    if (h == 0 || d < low) {
      low = d;
      best = h;
    }
  }
  return best;
}

TEST(NearestGroup, CountsAreTheRowByRowPass) {
  const int NV = 9, NG = 5, ldt = 8, rows = 1100;  // 17 panels + 12 rows: several tasks
  std::mt19937_64 gen(92);
  std::normal_distribution<double> normal;
  std::vector<std::vector<double>> x(rows, std::vector<double>(NV));
  std::vector<int> origin(rows);
  for (int r = 0; r < rows; ++r) {
    origin[static_cast<size_t>(r)] = r * NG / rows;
    for (auto& v : x[static_cast<size_t>(r)]) v = normal(gen);
  }
  // Every 7th row sits on the means of groups 1 and 3, which are the same: ties.
  std::vector<double> at_mean(NV);
  for (auto& v : at_mean) v = normal(gen);
  for (int r = 0; r < rows; r += 7) x[static_cast<size_t>(r)] = at_mean;
  numeric::RowPanels panels;
  panels.reset(NV);
  for (int r = 0; r < rows; ++r)
    panels.add(x[static_cast<size_t>(r)], origin[static_cast<size_t>(r)]);
  ASSERT_EQ(panels.panels(), 18u);

  for (const int K : {1, 4, 7}) {  // one column, an even and an odd count of columns
    const std::vector<int> e_all{6, 2, 8, 0, 5, 3, 1};
    const std::vector<int> e(e_all.begin(), e_all.begin() + K);
    std::vector<double> means(static_cast<size_t>(NG * K));
    for (auto& m : means) m = 0.5 * normal(gen);
    for (int p = 0; p < K; ++p) {
      means[static_cast<size_t>(1 + NG * p)] =
          at_mean[static_cast<size_t>(e[static_cast<size_t>(p)])];
      means[static_cast<size_t>(3 + NG * p)] = means[static_cast<size_t>(1 + NG * p)];
    }
    // A symmetric positive definite inverse: A'A + I, in a leading dimension wider than K.
    std::vector<double> a(static_cast<size_t>(K * K)), tinv(static_cast<size_t>(ldt * ldt), 0.0);
    for (auto& v : a) v = normal(gen);
    for (int i = 0; i < K; ++i)
      for (int j = 0; j < K; ++j) {
        double s = i == j ? 1.0 : 0.0;
        for (int k = 0; k < K; ++k)
          s += a[static_cast<size_t>(k + K * i)] * a[static_cast<size_t>(k + K * j)];
        tinv[static_cast<size_t>(i + ldt * j)] = s;
      }
    std::vector<int> expected(static_cast<size_t>(NG * NG), 0);
    for (int r = 0; r < rows; ++r)
      ++expected[static_cast<size_t>(
          origin[static_cast<size_t>(r)] +
          NG * nearest(x[static_cast<size_t>(r)], K, NG, e, means, tinv, ldt))];
    ASSERT_EQ(nearest(at_mean, K, NG, e, means, tinv, ldt), 1);  // groups 1 and 3 tie

    for (const int width : unit_test::lanes_here())
      for (const int threads : {1, 3}) {
        lanes::UseLanes lanes(width);
        ASSERT_TRUE(lanes.ok());
        unit_test::ThreadCount count(threads);
        std::vector<int> CL(static_cast<size_t>(NG * NG), 0);
        numeric::count_nearest(panels, K, NG, e, means, tinv.data(), ldt, CL);
        EXPECT_EQ(CL, expected) << "K " << K << ", " << width << " lanes, " << threads
                                << " threads";
      }
  }
}

}  // namespace
