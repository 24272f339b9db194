// Reading a text table of 200,000 rows of an identifier and 10 reals (the table of
// bench_format.cpp, written to a file): through TABLAF, and through the runtime's formatted
// read of the unit alone, with the same format parsed once, for comparison. Reading the
// distance file of 3,000 elements (4,498,500 values in E15.8): through TABDIS, and as a plain
// pass of std::from_chars over its fields, the floor of the parse. Writing a factor file of
// 1,000,000 records with NF=5 (111 MB, as ANCOMP writes its rows') through ECRFAC_rows, the
// file flushed and closed: its bytes per second. Reading a tab-text table of 1,000,000 rows of
// an identifier and 10 reals through an EXCELLISTE list, as ANCOMP reads it: the heading read,
// then TABLAF row by row, from opening the file to the last row in memory (the file named by
// ZEVAN_BENCH_TAB_TEXT, or one written as pandas writes it).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "workfiles/fmtstd.h"
#include "workfiles/tables.h"
#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/units.h"

using namespace workfiles;

namespace {

constexpr int ROWS = 200000;
constexpr int COLUMNS = 10;
const std::string FORMAT = "(A4,10F8.2)";

const std::string& table_file() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "zevan_bench_tables.txt").string();
    std::ofstream out(p);
    char buf[16];
    for (int i = 0; i < ROWS; ++i) {
      std::snprintf(buf, sizeof buf, "I%03d", i % 1000);
      out << buf;
      for (int j = 0; j < COLUMNS; ++j) {
        double v = ((i * 37 + j * 101) % 200000) / 100.0 - 1000.0;
        std::snprintf(buf, sizeof buf, "%8.2f", v);
        out << buf;
      }
      out << '\n';
    }
    return p;
  }();
  return path;
}

void BM_TablafTextTable(benchmark::State& state) {
  const std::string& path = table_file();
  std::ostringstream listing;
  std::istringstream keyboard;
  for (auto _ : state) {
    rt::UnitTable units(listing, keyboard);
    RunState rs(units);
    units.open(11, {path, rt::Status::Old, rt::Action::Read});
    std::string fmt = FORMAT + std::string(1200 - FORMAT.size(), ' ');
    std::string id;
    std::vector<double> x(COLUMNS);
    int iend = 0;
    double sum = 0;
    for (int i = 0; i < ROWS; ++i) {
      TABLAF(rs, id, x, COLUMNS, 11, fmt, iend);
      sum += x[COLUMNS - 1];
    }
    benchmark::DoNotOptimize(sum);
    units.close(11);
  }
  state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_TablafTextTable)->Unit(benchmark::kMillisecond);

void BM_RuntimeReadTextTable(benchmark::State& state) {
  const std::string& path = table_file();
  std::ostringstream listing;
  std::istringstream keyboard;
  const rt::Format fmt = rt::Format::parse(FORMAT);
  for (auto _ : state) {
    rt::UnitTable units(listing, keyboard);
    units.open(11, {path, rt::Status::Old, rt::Action::Read});
    std::string id;
    std::vector<double> x(COLUMNS);
    std::vector<rt::InItem> items;
    items.emplace_back(id, 4);
    for (double& v : x) items.emplace_back(v);
    double sum = 0;
    for (int i = 0; i < ROWS; ++i) {
      rt::read_unit(units, 11, fmt, items);
      sum += x[COLUMNS - 1];
    }
    benchmark::DoNotOptimize(sum);
    units.close(11);
  }
  state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_RuntimeReadTextTable)->Unit(benchmark::kMillisecond);

// A wide table of counts, as a correspondence analysis reads it: 1,000 rows of an identifier
// and 2,000 values under (A4,2000F4.0), read through TABLAF. Items are fields: the time per
// item is the time per field. Dense: every field holds a count of 0 to 999; sparse: most
// fields are "   0", a few hold a count, and one row in two leaves its zeros blank.
constexpr int WIDE_ROWS = 1000;
constexpr int WIDE_COLUMNS = 2000;

const std::string& wide_file(bool sparse) {
  static std::string paths[2];
  std::string& path = paths[sparse ? 1 : 0];
  if (!path.empty()) return path;
  path = (std::filesystem::temp_directory_path() /
          (sparse ? "zevan_bench_wide_sparse.txt" : "zevan_bench_wide_dense.txt"))
             .string();
  std::FILE* out = std::fopen(path.c_str(), "w");
  unsigned state = 12345;
  for (int i = 0; i < WIDE_ROWS; ++i) {
    std::fprintf(out, "R%03d", i % 1000);
    for (int j = 0; j < WIDE_COLUMNS; ++j) {
      state = state * 1103515245u + 12345u;
      const unsigned r = (state >> 8) % 1000;
      if (!sparse) {
        std::fprintf(out, "%4u", r);
      } else if (r < 50) {
        std::fprintf(out, "%4u", 1 + r % 9);
      } else {
        std::fputs(i % 2 ? "    " : "   0", out);
      }
    }
    std::fputc('\n', out);
  }
  std::fclose(out);
  return path;
}

void BM_TablafWideCounts(benchmark::State& state) {
  const std::string& path = wide_file(state.range(0) != 0);
  std::ostringstream listing;
  std::istringstream keyboard;
  for (auto _ : state) {
    rt::UnitTable units(listing, keyboard);
    RunState rs(units);
    units.open(11, {path, rt::Status::Old, rt::Action::Read});
    std::string fmt = "(A4,2000F4.0)";
    fmt.resize(1200, ' ');
    std::string id;
    std::vector<double> x(WIDE_COLUMNS);
    int iend = 0;
    double sum = 0;
    for (int i = 0; i < WIDE_ROWS; ++i) {
      TABLAF(rs, id, x, WIDE_COLUMNS, 11, fmt, iend);
      sum += x[WIDE_COLUMNS - 1];
    }
    benchmark::DoNotOptimize(sum);
    units.close(11);
  }
  state.SetItemsProcessed(state.iterations() * WIDE_ROWS * WIDE_COLUMNS);
}
BENCHMARK(BM_TablafWideCounts)->Arg(0)->Arg(1)->ArgName("sparse")->Unit(benchmark::kMillisecond);

constexpr int DIST_ELEMENTS = 3000;
constexpr std::size_t DIST_VALUES = std::size_t(DIST_ELEMENTS) * (DIST_ELEMENTS - 1) / 2;

const std::string& dist_file() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "zevan_bench_dist.txt").string();
    std::FILE* out = std::fopen(p.c_str(), "w");
    for (std::size_t k = 0; k < DIST_VALUES; ++k) {
      std::fprintf(out, "%15.8E", 1.0 + std::fmod(double(k) * 0.6180339887, 50.0));
      if (k % 5 == 4 || k + 1 == DIST_VALUES) std::fputc('\n', out);
    }
    std::fclose(out);
    return p;
  }();
  return path;
}

void BM_TabdisDistanceFile(benchmark::State& state) {
  const std::string& path = dist_file();
  std::ostringstream listing;
  std::istringstream keyboard;
  std::vector<double> d(DIST_VALUES);
  for (auto _ : state) {
    rt::UnitTable units(listing, keyboard);
    RunState rs(units);
    units.open(11, {path, rt::Status::Old, rt::Action::Read});
    std::string fmt = "(5E15.8)";
    fmt.resize(80, ' ');
    int iend = 0;
    TABDIS(rs, static_cast<int>(DIST_VALUES), d, 11, fmt, iend);
    benchmark::DoNotOptimize(d.back());
    units.close(11);
  }
  state.SetItemsProcessed(state.iterations() * DIST_VALUES);
}
BENCHMARK(BM_TabdisDistanceFile)->Unit(benchmark::kMillisecond);

void BM_FromCharsDistanceFile(benchmark::State& state) {
  const std::string& path = dist_file();
  std::vector<double> d(DIST_VALUES);
  for (auto _ : state) {
    std::ifstream in(path);
    std::string line;
    std::size_t k = 0;
    while (std::getline(in, line))
      for (std::size_t at = 0; at + 15 <= line.size() && k < DIST_VALUES; at += 15) {
        const char* p = line.data() + at;
        while (*p == ' ') ++p;
        std::from_chars(p, line.data() + at + 15, d[k++]);
      }
    benchmark::DoNotOptimize(d.back());
  }
  state.SetItemsProcessed(state.iterations() * DIST_VALUES);
}
BENCHMARK(BM_FromCharsDistanceFile)->Unit(benchmark::kMillisecond);

void BM_EcrfacFactorFile(benchmark::State& state) {
  constexpr std::size_t records = 1000000, nf = 5, batch = 256;
  const std::string path =
      (std::filesystem::temp_directory_path() / "zevan_bench_factors.fac").string();
  std::vector<std::string> idents(records);
  std::vector<double> heads(2 * records), values(nf * records);
  for (std::size_t k = 0; k < records; ++k) {
    const double i = double(k);
    idents[k] = "R" + std::to_string(k % 1000);
    heads[2 * k] = 1.0 + std::fmod(i * 0.618034, 17.0);
    heads[2 * k + 1] = 1.0;
    for (std::size_t j = 0; j < nf; ++j)
      values[nf * k + j] = std::sin(i * 0.001 + double(j)) * std::pow(10.0, double(j) - 2.0);
  }
  std::ostringstream listing;
  std::istringstream keyboard;
  long long bytes = 0;
  for (auto _ : state) {
    rt::UnitTable units(listing, keyboard);
    RunState rs(units);
    units.open(21, {path, rt::Status::Replace, rt::Action::Write});
    std::string fmt = "(A4,5E15.8/(5E15.8))";
    fmt.resize(1200, ' ');
    const std::span<const std::string> all_idents(idents);
    const std::span<const double> all_heads(heads), all_values(values);
    for (std::size_t first = 0; first < records; first += batch) {
      const std::size_t n = std::min(batch, records - first);
      ECRFAC_rows(rs, all_idents.subspan(first, n), all_heads.subspan(2 * first, 2 * n),
                  all_values.subspan(nf * first, nf * n), int(nf), 21, fmt);
    }
    units.close(21);
    bytes += static_cast<long long>(std::filesystem::file_size(path));
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EcrfacFactorFile)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int TAB_ROWS = 1000000;
constexpr int TAB_COLUMNS = 10;

// A table such as pandas' to_csv(sep="\t") writes: an identifier, then values with at most four
// decimals, written shortest (no trailing zeros).
const std::string& tab_text_file() {
  static const std::string path = [] {
    if (const char* given = std::getenv("ZEVAN_BENCH_TAB_TEXT")) return std::string(given);
    std::string p = (std::filesystem::temp_directory_path() / "zevan_bench_tab_text.txt").string();
    std::FILE* out = std::fopen(p.c_str(), "w");
    std::fputs("id", out);
    for (int j = 0; j < TAB_COLUMNS; ++j) std::fprintf(out, "\tv%d", j);
    std::fputc('\n', out);
    unsigned state = 20261216;
    char buf[32];
    for (int i = 0; i < TAB_ROWS; ++i) {
      std::fprintf(out, "R%06d", i);
      for (int j = 0; j < TAB_COLUMNS; ++j) {
        state = state * 1103515245u + 12345u;
        const double v = (static_cast<int>((state >> 4) % 80001) - 40000) / 10000.0;
        int n = std::snprintf(buf, sizeof buf, "%.4f", v);
        while (buf[n - 1] == '0' && buf[n - 2] != '.') --n;
        std::fputc('\t', out);
        std::fwrite(buf, 1, static_cast<std::size_t>(n), out);
      }
      std::fputc('\n', out);
    }
    std::fclose(out);
    return p;
  }();
  return path;
}

void BM_ExcellisteTabText(benchmark::State& state) {
  const std::string& path = tab_text_file();
  std::ostringstream listing;
  std::istringstream keyboard;
  double sum = 0;
  for (auto _ : state) {
    rt::UnitTable units(listing, keyboard);
    RunState rs(units);
    rs.external = exchange_readers();
    units.open(11, {path, rt::Status::Old, rt::Action::Read});
    // What the EXCELLISTE card does: the heading read as the table's dictionary.
    rs.extuni.EXTTYP = "EXCE";
    rs.extdic.BASDIC[0] = rs.extdic.NTODIC;
    int ierr = 0, nvar = 0;
    DEXCEL(rs, 1, ierr, nvar);
    if (ierr != 0) {
      state.SkipWithError("heading not read");
      return;
    }
    rs.extdic.NTODIC += rs.extdic.NVADIC[0];
    std::string fmt = "###EID  V0  V1  V2  V3  V4  V5  V6  V7  V8  V9  ";
    fmt.resize(1200, ' ');
    std::string id;
    std::vector<double> x(TAB_COLUMNS);
    int rows = 0;
    for (;;) {
      int iend = 0;
      TABLAF(rs, id, x, TAB_COLUMNS, 11, fmt, iend);
      if (iend != 0) break;
      sum += x[TAB_COLUMNS - 1];
      ++rows;
    }
    units.close(11);
    if (rows != TAB_ROWS) {
      state.SkipWithError("rows missing");
      return;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * TAB_ROWS);
}
BENCHMARK(BM_ExcellisteTabText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
