#pragma once
// The assignment of many rows to the nearest group mean in the Mahalanobis metric of a step,
// counted by group of origin and group assigned. Each row's distances are summed exactly as
// SeveralGroupEngine::assign sums them, term by term in the same order, so that the counts
// are those of the row-by-row pass; rows are taken several at a time in vector lanes and
// blocks of rows are shared among the threads (a row is never split).
#include <cstddef>
#include <vector>

namespace numeric {

// Rows held in panels of kPanelRows: in panel b the value of variable v of row r of the panel
// is at values[(b * NV + v) * kPanelRows + r]; the last panel is padded with zeros, its
// padding rows of origin -1.
struct RowPanels {
  static constexpr int kPanelRows = 64;
  int NV = 0;
  std::size_t rows = 0;
  std::vector<double> values;
  std::vector<int> origin;  // group of origin of each row (-1: padding)

  void reset(int nv) {
    NV = nv;
    rows = 0;
    values.clear();
    origin.clear();
  }
  // Room for n rows in all, so that adding them moves nothing.
  void reserve(std::size_t n) {
    const std::size_t padded = (n + kPanelRows - 1) / kPanelRows * kPanelRows;
    values.reserve(padded * static_cast<std::size_t>(NV));
    origin.reserve(padded);
  }
  void add(const std::vector<double>& x, int group);
  std::size_t panels() const { return origin.size() / kPanelRows; }
};

// Adds to CL(g + NG h) the rows of origin g nearest to the mean of group h (the lowest h
// among equals): the distance of a row x to group h is
//   sum over i < K of (sum over p < K of (x[e_p] - means[h + NG p]) tinv[p + ldt i])
//                     (x[e_i] - means[h + NG i]),
// e_p = entered[p], each sum from 0.0 in the order written, in the registers of the one
// dispatch (lanes.h), blocks of rows shared by the one rule (runtime/threads.h).
// Thread safety: calls on different rows and counts may run at once; it keeps a scratch of
// its own per thread (thread_local).
void count_nearest(const RowPanels& rows, int K, int NG, const std::vector<int>& entered,
                   const std::vector<double>& means, const double* tinv, int ldt,
                   std::vector<int>& CL);

}  // namespace numeric
