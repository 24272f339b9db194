// The nearest-centre passes of the dynamic clouds on 1,000,000 elements of 10 values held by
// blocks, as the partitioning holds them, 10 centres, on THREADS threads: the assignment with
// the classes' sums, the distances to every centre (all of them, or with the kernel bounds
// that let most sums stop early where the table has enough columns), the distances to the elements' own centres, and both of the
// last in one pass. The distances are also timed on tables of NJ values (3 to 100) and of
// ROWS elements (4096: the table stays in cache). A term is a subtraction and a fused
// multiply-add (and a product where the metric is not all ones): "terms/s" counts the terms
// of full distances.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "numeric/nearest_centre.h"
#include "runtime/threads.h"

namespace {

constexpr std::size_t kRows = 1000000, kCols = 10;
constexpr int kCentres = 10;

struct Table {
  std::vector<double> x, metric, weight, centre, offset, scale;
  std::vector<int> cls;
  numeric::ElementTable t;
  numeric::CentreSet c;

  std::size_t rows, cols;

  // Ten overlapping normal clouds; the centres are the clouds' own, moved a little.
  explicit Table(std::size_t n = kRows, std::size_t nj = kCols) : rows(n), cols(nj) {
    std::uint64_t seed = 20261216;
    auto uniform = [&] {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return (static_cast<double>(seed >> 11) + 0.5) / 9007199254740992.0;
    };
    auto normal = [&] {
      return std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
    };
    std::vector<double> cloud(kCentres * cols);
    for (double& v : cloud) v = 0.7 * normal();
    x.resize(rows * cols);
    for (std::size_t e = 0; e < rows; ++e) {
      const std::size_t k = static_cast<std::size_t>(uniform() * kCentres);
      for (std::size_t j = 0; j < cols; ++j) x[e * cols + j] = normal() + cloud[k * cols + j];
    }
    centre = cloud;
    for (double& v : centre) v += 0.1 * normal();
    metric.assign(cols, 1.0);
    weight.assign(rows, 1.0);
    offset.assign(kCentres, 10.0);
    scale.assign(kCentres, 5.0);
    const std::size_t block = numeric::table_block(cols);
    numeric::to_blocks(x.data(), rows, cols, block);
    t = {x.data(), metric.data(), weight.data(), cols, rows, block};
    c = {centre.data(), offset.data(), scale.data(), nullptr, kCentres};
    cls.resize(rows);
    numeric::nearest_centres(t, c, cls.data());
  }
};

// The table of `rows` elements of `cols` values, made once.
const Table& table(std::size_t rows = kRows, std::size_t cols = kCols) {
  static std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<Table>> made;
  auto& t = made[{rows, cols}];
  if (!t) t = std::make_unique<Table>(rows, cols);
  return *t;
}

void terms(benchmark::State& state, double per_row, std::size_t rows = kRows,
           std::size_t cols = kCols) {
  state.counters["terms/s"] =
      benchmark::Counter(per_row * rows * cols, benchmark::Counter::kIsIterationInvariantRate);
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
    numeric::ClassSums sums{sum.data(), mass.data(), size.data(), kCentres};
    numeric::nearest_centres(T.t, T.c, nearest.data(), &sums);
    benchmark::DoNotOptimize(sum.data());
  }
  terms(state, kCentres);
}

// The assignment alone, without the class sums.
void BM_Assign(benchmark::State& state) {
  const Table& T = table();
  rt::set_thread_count(static_cast<int>(state.range(0)));
  std::vector<int> nearest(kRows);
  for (auto _ : state) {
    numeric::nearest_centres(T.t, T.c, nearest.data());
    benchmark::DoNotOptimize(nearest.data());
  }
  terms(state, kCentres);
}

// Elements of a chunk, as the kernels are rebuilt.
constexpr std::size_t kChunk = 4096;

// Each centre's bound: the distance of its 5th nearest element, as a kernel of 5 has.
std::vector<double> kernel_bounds(const Table& T) {
  std::vector<double> bound(kCentres), d(T.rows);
  for (int k = 0; k < kCentres; ++k) {
    for (std::size_t e = 0; e < T.rows; ++e) d[e] = numeric::centre_distance(T.t, T.c, e, k);
    std::nth_element(d.begin(), d.begin() + 4, d.end());
    bound[static_cast<std::size_t>(k)] = d[4];
  }
  return bound;
}

// A pass over the benchmark's table (threads, bounded, NJ, rows) a chunk at a time, as the
// kernels are rebuilt: pass(T, y0, y1, bound) for each chunk, bound null when not bounded;
// "terms/s" counts `per_row` terms of each row and centre.
template <class Pass>
void chunked(benchmark::State& state, std::size_t per_row, Pass&& pass) {
  const std::size_t rows = static_cast<std::size_t>(state.range(3)),
                    cols = static_cast<std::size_t>(state.range(2));
  const Table& T = table(rows, cols);
  rt::set_thread_count(static_cast<int>(state.range(0)));
  const std::vector<double> bound = kernel_bounds(T);
  const double* b = state.range(1) != 0 ? bound.data() : nullptr;
  for (auto _ : state)
    for (std::size_t y0 = 0; y0 < rows; y0 += kChunk) pass(T, y0, std::min(rows, y0 + kChunk), b);
  terms(state, per_row, rows, cols);
}

// The distances a chunk at a time, as the kernels are rebuilt; bounded or not.
void BM_Distances(benchmark::State& state) {
  std::vector<double> D(kCentres * kChunk);
  chunked(state, kCentres,
          [&](const Table& T, std::size_t y0, std::size_t y1, const double* bound) {
            numeric::centre_distances(T.t, T.c, y0, y1, D.data(), bound);
            benchmark::DoNotOptimize(D.data());
          });
}

void BM_OwnDistances(benchmark::State& state) {
  const Table& T = table();
  rt::set_thread_count(static_cast<int>(state.range(0)));
  std::vector<double> d2(kRows), weighted(kCentres);
  for (auto _ : state) {
    std::fill(weighted.begin(), weighted.end(), 0.0);
    numeric::own_centre_distances(T.t, T.centre.data(), kCentres, T.cls.data(), d2.data(),
                                  weighted.data());
    benchmark::DoNotOptimize(weighted.data());
  }
  terms(state, 1);
}

// The distances to every centre, bounded or not, and in the same pass each element's to its
// own centre, a chunk at a time, as the kernels are rebuilt with the class variances made on
// the way: "terms/s" counts the terms of both.
void BM_DistancesAndOwn(benchmark::State& state) {
  std::vector<double> D(kCentres * kChunk), d2(kChunk);
  chunked(state, kCentres + 1,
          [&](const Table& T, std::size_t y0, std::size_t y1, const double* bound) {
            numeric::centre_and_own_distances(T.t, T.c, y0, y1, D.data(), bound, T.centre.data(),
                                              kCentres, T.cls.data(), d2.data());
            benchmark::DoNotOptimize(D.data());
          });
}

}  // namespace

BENCHMARK(BM_Assign)->ArgNames({"threads"})->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssignWithSums)->ArgNames({"threads"})->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distances)
    ->ArgNames({"threads", "bounded", "NJ", "rows"})
    ->ArgsProduct({{1}, {0, 1}, {3, 10, 13, 20, 30, 100}, {4096, 1000000}})
    ->Args({2, 1, 10, 1000000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnDistances)->ArgNames({"threads"})->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistancesAndOwn)
    ->ArgNames({"threads", "bounded", "NJ", "rows"})
    ->ArgsProduct({{1}, {0, 1}, {3, 10, 13, 20, 30, 100}, {4096, 1000000}})
    ->Args({2, 1, 10, 1000000})
    ->Unit(benchmark::kMillisecond);
