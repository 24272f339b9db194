/*
 * Builds an NG x NG table of how many rows from each group lie nearest to each group's mean. Rows
 * enter through RowPanels::add, which interleaves them into panels so that one load takes the same
 * variable of several rows. count_nearest cuts the panels into tasks; each task has
 * panel_distances fill a table of distances, group by group, from which count_panels picks the
 * smallest per row. Tasks write to separate slices of one counts vector, which are summed into CL
 * at the end.
 */
#include "numeric/nearest_group.h"

#include <algorithm>

#include "numeric/lanes.h"
#include "runtime/threads.h"

// A multiply and the add after it stay two roundings in every instruction set, as in the
// row-by-row pass (the numeric target is built with -ffp-contract=off).

namespace numeric {

namespace {

constexpr int R = RowPanels::kPanelRows;
// Panels a task of the threads takes: 512 rows.
constexpr std::size_t kPanelsPerTask = 8;

// The distances of the R rows of one panel to group h, into dist[0, R). diff: K x R.
template <class V, int C>
[[gnu::always_inline]] inline void panel_distances(const double* panel, int K, const int* entered,
                                                   const double* mean, int NG, const double* tinv,
                                                   int ldt, double* diff, double* dist) {
  constexpr int W = lanes::lanes_of<V>;
  for (int p = 0; p < K; ++p) {
    // A panel holds the R values of one variable side by side, so the variable's index times R is
    // where they start.
    const double* x = panel + static_cast<std::size_t>(entered[p]) * R;
    // The caller has already moved mean to group h, so steps of NG walk that group's means from
    // variable to variable.
    const double m = mean[static_cast<std::size_t>(NG) * static_cast<std::size_t>(p)];
    double* dp = diff + static_cast<std::size_t>(p) * R;
    for (int r = 0; r < R; ++r) dp[r] = x[r] - m;
  }
  // Each pass takes W * C rows, and there is no loop for leftovers: with W = 4 and C = 4, four
  // passes of 16 rows cover the 64.
  static_assert(R % (W * C) == 0);
  // Two columns of tinv at a time: each load of diff serves both sums, and 2 C sums are
  // under way together; d still takes the column i, then i + 1.
  for (int r0 = 0; r0 < R; r0 += W * C) {
    V d[C];
    for (int c = 0; c < C; ++c) d[c] = V{};
    int i = 0;
    // With K = 5 this takes i = 0 and 2, leaving i = 4 to the single-column step below. With K = 0
    // neither runs and every distance is 0.
    for (; i + 1 < K; i += 2) {
      const double* t0 = tinv + static_cast<std::size_t>(ldt) * static_cast<std::size_t>(i);
      const double* t1 = t0 + ldt;
      V s0[C], s1[C];
      for (int c = 0; c < C; ++c) s0[c] = s1[c] = V{};
      for (int p = 0; p < K; ++p) {
        const V u0 = lanes::splat<V>(t0[p]);
        const V u1 = lanes::splat<V>(t1[p]);
        const double* dp = diff + static_cast<std::size_t>(p) * R + r0;
        for (int c = 0; c < C; ++c) {
          const V x = lanes::load<V>(dp + c * W);
          s0[c] = s0[c] + x * u0;
          s1[c] = s1[c] + x * u1;
        }
      }
      const double* d0 = diff + static_cast<std::size_t>(i) * R + r0;
      const double* d1 = d0 + R;
      for (int c = 0; c < C; ++c) {
        d[c] = d[c] + s0[c] * lanes::load<V>(d0 + c * W);
        d[c] = d[c] + s1[c] * lanes::load<V>(d1 + c * W);
      }
    }
    if (i < K) {
      const double* ti = tinv + static_cast<std::size_t>(ldt) * static_cast<std::size_t>(i);
      V s[C];
      for (int c = 0; c < C; ++c) s[c] = V{};
      for (int p = 0; p < K; ++p) {
        const V t = lanes::splat<V>(ti[p]);
        const double* dp = diff + static_cast<std::size_t>(p) * R + r0;
        for (int c = 0; c < C; ++c) s[c] = s[c] + lanes::load<V>(dp + c * W) * t;
      }
      const double* di = diff + static_cast<std::size_t>(i) * R + r0;
      for (int c = 0; c < C; ++c) d[c] = d[c] + s[c] * lanes::load<V>(di + c * W);
    }
    for (int c = 0; c < C; ++c) lanes::store(dist + r0 + c * W, d[c]);
  }
}

// Counts the rows of panels [first, last) into counts (NG x NG).
template <class V, int C>
[[gnu::always_inline]] inline void count_panels(const RowPanels& rows, std::size_t first,
                                                std::size_t last, int K, int NG, const int* entered,
                                                const double* means, const double* tinv, int ldt,
                                                double* diff, double* dist, int* counts) {
  const std::size_t NV = static_cast<std::size_t>(rows.NV);
  for (std::size_t b = first; b < last; ++b) {
    const double* panel = rows.values.data() + b * NV * R;
    for (int h = 0; h < NG; ++h)
      panel_distances<V, C>(panel, K, entered, means + h, NG, tinv, ldt, diff,
                            dist + static_cast<std::size_t>(h) * R);
    const int* origin = rows.origin.data() + b * R;
    for (int r = 0; r < R; ++r) {
      // Padding rows got distances like the others, but their origin of -1 would index outside the
      // table.
      if (origin[r] < 0) continue;
      int best = 0;
      double low = dist[r];
      for (int h = 1; h < NG; ++h) {
        const double d = dist[static_cast<std::size_t>(h) * R + static_cast<std::size_t>(r)];
        // Strictly less, so a tie stays with the lower group: distances 3, 1, 1 give best = 1.
        if (d < low) {
          low = d;
          best = h;
        }
      }
      // Origin varies fastest: with NG = 3, a row of origin 2 nearest to group 1 goes to cell 2 +
      // 3 * 1 = 5. An origin must therefore be below NG.
      ++counts[origin[r] + NG * best];
    }
  }
}

}  // namespace

// Appends one row, opening a new panel whenever the previous one is full. The 65th row finds rows
// = 64, so r = 0 and both vectors grow by a panel; it lands in slot 0 of panel 1. NV must be set
// beforehand, and x needs at least NV values.
void RowPanels::add(const std::vector<double>& x, int group) {
  const std::size_t r = rows % R;
  if (r == 0) {
    // The fill values matter: slots not yet taken already read as padding, so the panels can be
    // counted after any add.
    values.resize(values.size() + static_cast<std::size_t>(NV) * R, 0.0);
    origin.resize(origin.size() + R, -1);
  }
  double* panel = values.data() + (rows / R) * static_cast<std::size_t>(NV) * R;
  for (int v = 0; v < NV; ++v)
    panel[static_cast<std::size_t>(v) * R + r] = x[static_cast<std::size_t>(v)];
  origin[rows] = group;
  ++rows;
}

void count_nearest(const RowPanels& rows, int K, int NG, const std::vector<int>& entered,
                   const std::vector<double>& means, const double* tinv, int ldt,
                   std::vector<int>& CL) {
  const std::size_t panels = rows.panels();
  // CL is left as it was. Stopping at NG < 1 also protects the division by NG further down.
  if (panels == 0 || NG < 1) return;
  // Rounded up: 20 panels make 3 tasks, the last with 4 panels.
  const std::size_t tasks = (panels + kPanelsPerTask - 1) / kPanelsPerTask;
  const std::size_t cells = static_cast<std::size_t>(NG) * static_cast<std::size_t>(NG);
  // A slice per task means no two tasks increment the same cell, so no locking is needed.
  std::vector<int> counts(tasks * cells, 0);
  // Each row: NG distances of K (K + 1) multiply-adds.
  const double work = static_cast<double>(rows.rows) * NG * (static_cast<double>(K) * (K + 1) + 1);
  rt::share(static_cast<int>(tasks), work, [&](int t) {
    // The buffers outlive the task, so they are resized for the current K and NG each time; old
    // contents do no harm, as panel_distances writes each entry before it is read.
    thread_local rt::ThreadKept<std::vector<double>> diff_kept, dist_kept;
    std::vector<double>& diff = diff_kept.get();
    std::vector<double>& dist = dist_kept.get();
    diff.resize(static_cast<std::size_t>(std::max(K, 1)) * R);
    dist.resize(cells / static_cast<std::size_t>(NG) * R);
    const std::size_t first = static_cast<std::size_t>(t) * kPanelsPerTask;
    const std::size_t last = std::min(panels, first + kPanelsPerTask);
    int* const part = counts.data() + static_cast<std::size_t>(t) * cells;
    lanes::dispatch([&]<class V>() __attribute__((always_inline)) {
      count_panels<V, 4>(rows, first, last, K, NG, entered.data(), means.data(), tinv, ldt,
                         diff.data(), dist.data(), part);
    });
  });
  // Integer sums, so the totals do not depend on how the rows were cut into tasks. CL must already
  // hold NG * NG entries, and its earlier counts are added to, not replaced.
  for (std::size_t t = 0; t < tasks; ++t)
    for (std::size_t c = 0; c < cells; ++c) CL[c] += counts[t * cells + c];
}

}  // namespace numeric
