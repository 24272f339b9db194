#pragma once
// Exact nearest-neighbour lists over a set of base points, as a plain scan would give them:
// squared Euclidean distances summed coordinate by coordinate in order, lists ordered by
// distance and, among equal distances, by the point's number. A k-d tree over the base
// points spares the scan: a box is passed over only when its nearest possible distance,
// computed with the same arithmetic, is strictly beyond the k-th distance found, so that
// ties reach the list exactly as the scan would place them.
#include <span>
#include <vector>

namespace regression {

class NeighbourIndex {
 public:
  // base: n points of dim coordinates each, point j at base[j*dim .. j*dim+dim).
  NeighbourIndex(std::span<const double> base, int n, int dim);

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

  std::span<const double> base_;
  int n_, dim_;
  std::vector<int> order_;     // point numbers, grouped by node
  std::vector<Node> nodes_;
  std::vector<double> box_;    // per node: dim lower bounds then dim upper bounds
};

}  // namespace regression
