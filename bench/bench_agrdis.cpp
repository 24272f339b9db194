// The agglomeration of a distance table (AGRDIS) under the average criterion (3) and the
// centroid criterion (10) on 1,000, 2,000 and 3,000 points in 5 dimensions: with the row
// minima kept up to date, and with the full rescan of the triangle at every merge. Only the
// agglomeration is timed (the table is copied outside the clock). The points are read from
// the file named by ZEVAN_AGRDIS_POINTS (one point a line, as agrdis_speed.sh writes them),
// else drawn here with a fixed seed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include "analyses/classification/cahdis.h"

namespace {

constexpr int DIM = 5;

const std::vector<double>& points() {
  static const std::vector<double> p = [] {
    std::vector<double> v;
    if (const char* path = std::getenv("ZEVAN_AGRDIS_POINTS")) {
      std::ifstream in(path);
      for (double x; in >> x;) v.push_back(x);
    } else {
      std::mt19937 gen(20261214);
      std::normal_distribution<double> g(0.0, 1.0);
      for (int i = 0; i < 3000 * DIM; ++i) v.push_back(g(gen) + 4.0 * ((i / DIM) % 7));
    }
    return v;
  }();
  return p;
}

// Squared Euclidean distances of the first n points, packed (pair p < q at p + q(q-1)/2).
std::vector<double> squared_distances(int n) {
  const auto& x = points();
  std::vector<double> D(static_cast<size_t>(n) * static_cast<size_t>(n - 1) / 2);
  for (int q = 1; q < n; ++q)
    for (int p = 0; p < q; ++p) {
      double s = 0.0;
      for (int d = 0; d < DIM; ++d) {
        const double e = x[static_cast<size_t>(p * DIM + d)] - x[static_cast<size_t>(q * DIM + d)];
        s += e * e;
      }
      D[classification::pair_index(p, q)] = s;
    }
  return D;
}

void run(benchmark::State& state, int k, bool rescan) {
  const int n = static_cast<int>(state.range(0));
  if (static_cast<int>(points().size()) < n * DIM) {
    state.SkipWithError("not enough points");
    return;
  }
  const std::vector<double> input = squared_distances(n);
  const std::vector<double> m(static_cast<size_t>(n), 1.0 / n);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<double> D = input;
    workfiles::Hierarchy t;
    t.reset(n);
    double SUM = 0.0;
    state.ResumeTiming();
    classification::AGRDIS(k, D, m, t, SUM, rescan);
    benchmark::DoNotOptimize(SUM);
  }
}

void BM_AgrdisAverage(benchmark::State& s) { run(s, 3, false); }
void BM_AgrdisCentroid(benchmark::State& s) { run(s, 10, false); }
void BM_AgrdisAverageRescan(benchmark::State& s) { run(s, 3, true); }
void BM_AgrdisCentroidRescan(benchmark::State& s) { run(s, 10, true); }

}  // namespace

BENCHMARK(BM_AgrdisAverage)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_AgrdisCentroid)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_AgrdisAverageRescan)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_AgrdisCentroidRescan)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
