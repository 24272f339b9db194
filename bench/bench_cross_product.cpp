// The weighted cross-product of a count table's rows (numeric::fold_rows), as the
// correspondence analysis folds them: a batch of ROWS rows of N columns, dense or with about
// one cell in EVERY non-zero, on THREADS threads.
//
// Counters, per second of real time: GFlop counts a multiply and an add for every element of
// the lower triangle and every row of a dense batch (N (N + 1) / 2 x ROWS of each); per core
// divides it by the threads. A sparse batch counts the products of its non-zero values alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "numeric/cross_product.h"
#include "runtime/threads.h"

namespace {

// Counts with about one cell in `every` non-zero; row totals.
void table(int rows, int n, int every, std::vector<double>& x, std::vector<double>& total) {
  x.assign(static_cast<size_t>(rows) * static_cast<size_t>(n), 0.0);
  total.assign(static_cast<size_t>(rows), 0.0);
  std::uint64_t seed = 20261216;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 33;
  };
  for (int r = 0; r < rows; ++r)
    for (int j = 0; j < n; ++j) {
      const double v = next() % static_cast<unsigned>(every) == 0 ? double(next() % 50 + 1) : 0.0;
      x[static_cast<size_t>(r) * n + j] = v;
      total[static_cast<size_t>(r)] += v;
    }
}

void BM_FoldRows(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int every = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  const int kRows = static_cast<int>(state.range(3));
  rt::set_thread_count(threads);
  std::vector<double> x, total;
  table(kRows, n, every, x, total);
  std::vector<double> S(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  numeric::RowBatch b;
  b.x = x.data();
  b.stride = static_cast<size_t>(n);
  b.factor = total.data();
  b.rows = kRows;
  for (auto _ : state) {
    numeric::fold_rows(S.data(), static_cast<size_t>(n), b);
    benchmark::DoNotOptimize(S.data());
  }
  double products = 0.0;
  if (every == 1) {
    products = 0.5 * n * (n + 1.0) * kRows;
  } else {
    for (int r = 0; r < kRows; ++r) {
      double m = 0.0;
      for (int j = 0; j < n; ++j) m += x[static_cast<size_t>(r) * n + j] != 0.0;
      products += 0.5 * m * (m + 1.0);
    }
  }
  state.counters["GFlop"] =
      benchmark::Counter(2e-9 * products, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["GFlop per core"] =
      benchmark::Counter(2e-9 * products / threads, benchmark::Counter::kIsIterationInvariantRate);
  rt::set_thread_count(0);
}

}  // namespace

BENCHMARK(BM_FoldRows)
    ->ArgNames({"N", "every", "threads", "rows"})
    ->Args({2000, 1, 1, 256})
    ->Args({2000, 1, 2, 256})
    ->Args({1000, 1, 1, 125})
    ->Args({1000, 1, 2, 125})
    ->Args({4000, 1, 1, 256})
    ->Args({4000, 1, 2, 256})
    ->Args({4000, 20, 1, 256})
    ->Args({4000, 20, 2, 256})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
