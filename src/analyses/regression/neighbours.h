#pragma once
// Nearest-neighbour lists over a set of base points, as a plain scan would give them:
// squared Euclidean distances summed coordinate by coordinate in order, lists ordered by
// distance and, among equal distances, by the point's number.
//
// Distances equal within rounding are equal: coordinates computed from data carry rounding
// of the data's own magnitude (a column of values near 1e6 standardised, a column rescaled
// by 1e-4), so two distances that are equal in exact arithmetic come out a few units apart,
// in either order, and the order would follow the units. Each coordinate is given its grain,
// the most that rounding can have moved it; a squared distance d is then known within
// slack(d), and the distances sorted in increasing order fall into runs where each is within
// the slack of the next: a run is one distance, ordered by point number.
//
// A k-d tree over the base points spares the scan: a box is passed over only when its
// nearest possible distance, computed with the same arithmetic, is beyond every distance
// that can still tie with the k-th.
#include <span>
#include <utility>
#include <vector>

namespace regression {

class NeighbourIndex {
 public:
  // base: n points of dim coordinates each, point j at base[j*dim .. j*dim+dim); grain: dim
  // values, the rounding each coordinate may carry (of base and query points alike).
  NeighbourIndex(std::span<const double> base, int n, int dim, std::span<const double> grain);

  // The most that rounding of the coordinates can move a squared distance d, twice: two
  // distances this close to the larger of them are one.
  double slack(double d) const;

  // The k nearest base points of query (k <= n, or n - 1 when exclude is a base point),
  // nearest first, into list (numbers from 0) and their squared distances into dist.
  // exclude: a base point that cannot be its own neighbour, or -1.
  void nearest(std::span<const double> query, int k, int exclude, std::span<int> list,
               std::span<double> dist) const;

 private:
  struct Node {
    int first = 0, last = 0;    // points order_[first, last)
    int left = -1, right = -1;  // children, -1 for a leaf
  };
  struct Search;
  int build(int first, int last);
  void visit(Search& s, int node) const;
  double distance(std::span<const double> q, int j) const;
  double box_bound(std::span<const double> q, int node) const;
  void within(std::span<const double> q, double limit, int exclude, int node,
              std::vector<std::pair<double, int>>& out) const;

  std::span<const double> base_;
  int n_, dim_;
  std::vector<int> order_;  // point numbers, grouped by node
  std::vector<Node> nodes_;
  std::vector<double> box_;  // per node: dim lower bounds then dim upper bounds
  double g_ = 0.0;           // the grains' Euclidean norm
};

}  // namespace regression
