// Speed of the run-time formats on the two transfers that dominate a run: reading a
// text table row by row, and writing factor records.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/format.h"

namespace {

constexpr int kRows = 200000;
constexpr int kCols = 10;

// A table of kRows rows: a 4-character identifier and 10 reals in F8.2 fields.
const std::vector<std::string>& table() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> r;
    r.reserve(kRows);
    char buf[16];
    for (int i = 0; i < kRows; ++i) {
      std::string row;
      std::snprintf(buf, sizeof buf, "I%03d", i % 1000);
      row += buf;
      for (int j = 0; j < kCols; ++j) {
        double v = ((i * 37 + j * 101) % 200000) / 100.0 - 1000.0;
        std::snprintf(buf, sizeof buf, "%8.2f", v);
        row += buf;
      }
      r.push_back(row);
    }
    return r;
  }();
  return rows;
}

// Our formatted read of the whole table through "(A4,10F8.2)".
void BM_ReadTableFormat(benchmark::State& state) {
  const auto& rows = table();
  rt::Format fmt = rt::Format::parse("(A4,10F8.2)");
  std::string id, buffer;
  double x[kCols];
  std::vector<rt::InItem> items;
  items.emplace_back(id, 4);
  for (double& v : x) items.emplace_back(v);
  for (auto _ : state) {
    double sum = 0;
    size_t next = 0;
    rt::RecordSource source = [&](std::string& r) {
      r = rows[next++];
      return 0;
    };
    for (int i = 0; i < kRows; ++i) {
      if (fmt.read(items, source, rt::Format::Source::File, buffer) != 0) {
        state.SkipWithError("read failed");
      }
      for (double v : x) sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadTableFormat)->Unit(benchmark::kMillisecond);

// The same fields read by a plain from_chars loop: the floor the formatted read is
// measured against.
void BM_ReadTableFromChars(benchmark::State& state) {
  const auto& rows = table();
  for (auto _ : state) {
    double sum = 0;
    std::string id;
    for (const std::string& row : rows) {
      id.assign(row, 0, 4);
      for (int j = 0; j < kCols; ++j) {
        const char* p = row.data() + 4 + 8 * j;
        const char* end = p + 8;
        while (p < end && *p == ' ') ++p;
        double v = 0;
        std::from_chars(p, end, v);
        sum += v;
      }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(id);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadTableFromChars)->Unit(benchmark::kMillisecond);

// 2,000,000 reals written as factor records of 10 values through "(A4,5E15.8/(5E15.8))".
void BM_WriteFactorRecords(benchmark::State& state) {
  constexpr int kRecords = 200000;
  rt::Format fmt = rt::Format::parse("(A4,5E15.8/(5E15.8))");
  std::vector<rt::OutItem> items;
  items.emplace_back("F001");
  for (int j = 0; j < kCols; ++j) items.emplace_back(0.0);
  for (auto _ : state) {
    size_t bytes = 0;
    rt::RecordSink sink = [&](std::string_view r) {
      bytes += r.size() + 1;
      return 0;
    };
    for (int i = 0; i < kRecords; ++i) {
      for (int j = 0; j < kCols; ++j) items[size_t(j) + 1].r = (i * 10 + j) * 1.2345e-3 - 7.5;
      fmt.write(items, sink);
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kRecords * kCols);
}
BENCHMARK(BM_WriteFactorRecords)->Unit(benchmark::kMillisecond);

}  // namespace
