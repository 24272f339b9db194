// The symmetric eigen-solver (DIAGON) on a dense matrix of order N asking NVEC vectors, from
// one vector to all of them. Asking all N reduces in one stage and turns the whole
// transformation, whose cost does not depend on the count; fewer vectors of a matrix of
// order 200 or more are had from the reduction in two stages, built alone and carried back.
// The larger orders are the factors of analyses (NF + 1 of 5, 10 and 400). Only the solver
// is timed (the matrix is copied outside the clock), on every processor of the process's
// affinity (taskset gives fewer); the time is the wall clock's. The first stage of the
// reduction in two stages is also timed alone, on one and two threads (with its rate per
// core), and so is carrying vectors back through both stages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

#include "numeric/band_reduction.h"
#include "listing/diagon.h"
#include "runtime/threads.h"
#include "runtime/units.h"
#include "state/run_state.h"

using namespace listing;

namespace {

// A symmetric matrix of order n with entries drawn uniformly from (-0.5, 0.5), by columns.
std::vector<double> matrix(int n) {
  std::vector<double> m(static_cast<size_t>(n) * static_cast<size_t>(n));
  std::uint64_t seed = 20261215;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      m[static_cast<size_t>(i) * n + j] = m[static_cast<size_t>(j) * n + i] = next();
  return m;
}

void BM_Diagon(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int nvec = static_cast<int>(state.range(1));
  const std::vector<double> m = matrix(n);
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units{console, keyboard};
  RunState rs{units};
  rs.unites.IIMPR = rt::CONSOLE_UNIT;
  std::vector<double> A, VAL(static_cast<size_t>(n)), D(static_cast<size_t>(n)),
      E(static_cast<size_t>(n));
  std::vector<int> IW(static_cast<size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    A = m;
    state.ResumeTiming();
    int IERR = 0;
    double TRACE = 0.0;
    DIAGON(rs, A, VAL, D, E, IW, {.N = n, .LDA = n, .NPRT = n, .NVEC = nvec, .IMP = -1, .ITRIV = 0},
           IERR, TRACE);
    benchmark::DoNotOptimize(A.data());
  }
}

void counts(benchmark::internal::Benchmark* b) {
  for (const int n : {200, 400, 800, 1000}) {
    for (const int nvec : {1, n / 100 + 1, n / 4, n / 2, 3 * n / 4, n - 1, n}) b->Args({n, nvec});
  }
  b->Args({1000, 401});
  b->Args({2000, 6});
  b->Args({4000, 11});
}

}  // namespace

BENCHMARK(BM_Diagon)->Apply(counts)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// The first stage of the two-stage reduction alone (dense to band), on THREADS threads:
// GFlop/s per core of its two kernels, A V for each panel (2 m m B) and the trailing
// block's rank-2B update of its lower triangle (2 m (m + 1) B), m the trailing order.
void BM_ToBand(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const std::vector<double> m = matrix(n);
  std::vector<double> a;
  rt::set_thread_count(threads);
  for (auto _ : state) {
    state.PauseTiming();
    a = m;
    state.ResumeTiming();
    band::Record rec;
    band::to_band(a.data(), static_cast<std::size_t>(n), n, rec);
    benchmark::DoNotOptimize(a.data());
  }
  rt::set_thread_count(0);
  double flops = 0.0;
  for (int o = band::kWidth; n - o >= 2; o += band::kWidth) {
    const double t = n - o;
    flops += 2.0 * t * t * band::kWidth + 2.0 * t * (t + 1.0) * band::kWidth;
  }
  state.counters["GFlops_per_core"] = benchmark::Counter(
      flops * static_cast<double>(state.iterations()) / 1e9 / threads, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ToBand)
    ->ArgsProduct({{1000, 2000, 4000}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

namespace {

// Carrying VECTORS vectors back through both stages of the reduction of a matrix of order
// N, in panels of 32 (the last one what is left, rounded up to whole registers of eight, as
// the solver does on a machine with them), on every processor of the affinity.
void BM_CarryBack(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  std::vector<double> a = matrix(n), d(static_cast<size_t>(n)), e(static_cast<size_t>(n));
  band::Record rec;
  band::reduce(a.data(), static_cast<std::size_t>(n), n, d.data(), e.data(), rec);
  const int width = (count + 31) / 32 * 32;
  std::vector<double> fresh(static_cast<size_t>(n) * static_cast<size_t>(width));
  for (size_t i = 0; i < fresh.size(); ++i) fresh[i] = static_cast<double>(i % 97) / 97.0 - 0.5;
  std::vector<double> z;
  for (auto _ : state) {
    state.PauseTiming();
    z = fresh;
    std::vector<band::Panel> panels;
    for (int p = 0; p * 32 < count; ++p)
      panels.push_back({z.data() + static_cast<size_t>(p) * 32 * static_cast<size_t>(n),
                        std::min(32, (count - p * 32 + 7) / 8 * 8)});
    state.ResumeTiming();
    band::carry_back(a.data(), static_cast<std::size_t>(n), rec, panels);
    benchmark::DoNotOptimize(z.data());
  }
}

}  // namespace

BENCHMARK(BM_CarryBack)
    ->Args({1000, 400})
    ->Args({2000, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
