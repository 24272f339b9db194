#pragma once
// The sums of the transition formula: a row's coordinates on the axes are its values
// weighted by the coordinates of the columns. The kernel takes a block of rows at once, in
// register tiles of axes, over several threads; every sum still takes its row's terms one
// after the other in column order, with a multiply and an add each (no fused multiply-add),
// so that the results are the same bits whatever the threads or the instruction set.
//
// Thread safety: run only reads the object (and uses thread_local work space); calls may run
// at once on different outputs.
#include <cstddef>
#include <vector>

namespace numeric {

class TransitionSums {
 public:
  // The coordinates of cols columns on nf axes, G[j * nf + a], copied in tiles of axes of
  // the registers of lanes::kernel_lanes().
  TransitionSums(const double* G, std::size_t cols, std::size_t nf);

  // For rows r = 0 .. rows-1 (values x + r * stride, the first cols of them) and axes
  // a = 0 .. nf-1: F[r * nf + a] = the sum, over the columns j = 0 .. cols-1 in that order
  // whose value x_rj is not 0, of G[j * nf + a] * x_rj (0 when there is none).
  void run(const double* x, std::size_t stride, std::size_t rows, double* F) const;

 private:
  std::size_t cols_, nf_;
  int lanes_;
  std::vector<double> tiles_;  // for each tile of axes, its part of every column's G (0 past nf)
};

}  // namespace numeric
