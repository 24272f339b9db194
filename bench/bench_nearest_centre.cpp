// The nearest-centre passes of the dynamic clouds on 1,000,000 elements of 10 values held by
// blocks, as the partitioning holds them, 10 centres, on THREADS threads: the assignment with
// the classes' sums, the distances to every centre (all of them, or with the kernel bounds
// that let most sums stop early), the distances to the elements' own centres, and both of the
// last in one pass. A term is a subtraction and a fused multiply-add (and a product where the
// metric is not all ones): "terms/s" counts the terms of full distances.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "library/nearest_centre.h"
#include "runtime/threads.h"

namespace {

constexpr std::size_t kRows = 1000000, kCols = 10;
constexpr int kCentres = 10;

struct Table {
  std::vector<double> x, metric, weight, centre, offset, scale;
  std::vector<int> cls;
  library::ElementTable t;
  library::CentreSet c;

  // Ten overlapping normal clouds; the centres are the clouds' own, moved a little.
  Table() {
    std::uint64_t seed = 20261216;
    auto uniform = [&] {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return (static_cast<double>(seed >> 11) + 0.5) / 9007199254740992.0;
    };
    auto normal = [&] { return std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()); };
    std::vector<double> cloud(kCentres * kCols);
    for (double& v : cloud) v = 0.7 * normal();
    x.resize(kRows * kCols);
    for (std::size_t e = 0; e < kRows; ++e) {
      const std::size_t k = static_cast<std::size_t>(uniform() * kCentres);
      for (std::size_t j = 0; j < kCols; ++j) x[e * kCols + j] = normal() + cloud[k * kCols + j];
    }
    centre = cloud;
    for (double& v : centre) v += 0.1 * normal();
    metric.assign(kCols, 1.0);
    weight.assign(kRows, 1.0);
    offset.assign(kCentres, 10.0);
    scale.assign(kCentres, 5.0);
    const std::size_t block = library::table_block(kCols);
    library::to_blocks(x.data(), kRows, kCols, block);
    t = {x.data(), metric.data(), weight.data(), kCols, kRows, block};
    c = {centre.data(), offset.data(), scale.data(), nullptr, kCentres};
    cls.resize(kRows);
    library::nearest_centres(t, c, cls.data());
  }
};

const Table& table() {
  static const Table t;
  return t;
}

void terms(benchmark::State& state, double per_row) {
  state.counters["terms/s"] = benchmark::Counter(per_row * kRows * kCols,
                                                 benchmark::Counter::kIsIterationInvariantRate);
  rt::set_thread_count(0);
}

void BM_AssignWithSums(benchmark::State& state) {
  const Table& T = table();
  rt::set_thread_count(static_cast<int>(state.range(0)));
  std::vector<int> nearest(kRows);
  std::vector<double> sum(kCentres * kCols), mass(kCentres);
  std::vector<int> size(kCentres);
  for (auto _ : state) {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(mass.begin(), mass.end(), 0.0);
    std::fill(size.begin(), size.end(), 0);
    library::ClassSums sums{sum.data(), mass.data(), size.data(), kCentres};
    library::nearest_centres(T.t, T.c, nearest.data(), &sums);
    benchmark::DoNotOptimize(sum.data());
  }
  terms(state, kCentres);
}

// Each centre's bound: the distance of its 5th nearest element, as a kernel of 5 has.
std::vector<double> kernel_bounds(const Table& T) {
  std::vector<double> bound(kCentres), d(kRows);
  for (int k = 0; k < kCentres; ++k) {
    for (std::size_t e = 0; e < kRows; ++e) d[e] = library::centre_distance(T.t, T.c, e, k);
    std::nth_element(d.begin(), d.begin() + 4, d.end());
    bound[static_cast<std::size_t>(k)] = d[4];
  }
  return bound;
}

// The distances a chunk at a time, as the kernels are rebuilt; bounded or not.
void BM_Distances(benchmark::State& state) {
  const Table& T = table();
  rt::set_thread_count(static_cast<int>(state.range(0)));
  const bool bounded = state.range(1) != 0;
  constexpr std::size_t chunk = 4096;
  std::vector<double> D(kCentres * chunk);
  const std::vector<double> bound = kernel_bounds(T);
  for (auto _ : state) {
    for (std::size_t y0 = 0; y0 < kRows; y0 += chunk) {
      library::centre_distances(T.t, T.c, y0, std::min(kRows, y0 + chunk), D.data(),
                                bounded ? bound.data() : nullptr);
      benchmark::DoNotOptimize(D.data());
    }
  }
  terms(state, kCentres);
}

void BM_OwnDistances(benchmark::State& state) {
  const Table& T = table();
  rt::set_thread_count(static_cast<int>(state.range(0)));
  std::vector<double> d2(kRows), weighted(kCentres);
  for (auto _ : state) {
    std::fill(weighted.begin(), weighted.end(), 0.0);
    library::own_centre_distances(T.t, T.centre.data(), kCentres, T.cls.data(), d2.data(),
                                  weighted.data());
    benchmark::DoNotOptimize(weighted.data());
  }
  terms(state, 1);
}

// The distances to every centre with bounds, and in the same pass each element's to its own
// centre, a chunk at a time, as the kernels are rebuilt with the class variances made on the
// way: "terms/s" counts the terms of both.
void BM_DistancesAndOwn(benchmark::State& state) {
  const Table& T = table();
  rt::set_thread_count(static_cast<int>(state.range(0)));
  constexpr std::size_t chunk = 4096;
  std::vector<double> D(kCentres * chunk), d2(chunk);
  const std::vector<double> bound = kernel_bounds(T);
  for (auto _ : state) {
    for (std::size_t y0 = 0; y0 < kRows; y0 += chunk) {
      library::centre_and_own_distances(T.t, T.c, y0, std::min(kRows, y0 + chunk), D.data(),
                                        bound.data(), T.centre.data(), kCentres, T.cls.data(),
                                        d2.data());
      benchmark::DoNotOptimize(D.data());
    }
  }
  terms(state, kCentres + 1);
}

}  // namespace

BENCHMARK(BM_AssignWithSums)->ArgNames({"threads"})->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distances)
    ->ArgNames({"threads", "bounded"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnDistances)->ArgNames({"threads"})->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistancesAndOwn)->ArgNames({"threads"})->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
