#include "analyses/regression/neighbours.h"
#include "library/listing_util.h"

#include <algorithm>

namespace regression {

namespace {
constexpr int LEAF = 16;
using library::at;
}  // namespace

// The search state: the list kept as a max-heap on (distance, number), the worst on top.
struct NeighbourIndex::Search {
  std::span<const double> q;
  int k = 0;
  int exclude = -1;
  std::vector<std::pair<double, int>> heap;

  bool full() const { return static_cast<int>(heap.size()) == k; }
  void offer(double d, int j) {
    const std::pair<double, int> c{d, j};
    if (!full()) {
      heap.push_back(c);
      std::push_heap(heap.begin(), heap.end());
    } else if (c < heap.front()) {
      std::pop_heap(heap.begin(), heap.end());
      heap.back() = c;
      std::push_heap(heap.begin(), heap.end());
    }
  }
};

NeighbourIndex::NeighbourIndex(std::span<const double> base, int n, int dim)
    : base_(base), n_(n), dim_(dim), order_(at(n)) {
  for (int j = 0; j < n; ++j) order_[at(j)] = j;
  nodes_.reserve(at(2 * (n / LEAF + 1)));
  if (n > 0) build(0, n);
}

int NeighbourIndex::build(int first, int last) {
  const int id = static_cast<int>(nodes_.size());
  nodes_.push_back({first, last, -1, -1});
  box_.resize(at(id + 1) * at(2 * dim_));
  double* lo = &box_[at(id) * at(2 * dim_)];
  double* hi = lo + dim_;
  for (int c = 0; c < dim_; ++c) {
    lo[c] = hi[c] = base_[at(order_[at(first)]) * at(dim_) + at(c)];
    for (int p = first + 1; p < last; ++p) {
      const double v = base_[at(order_[at(p)]) * at(dim_) + at(c)];
      lo[c] = std::min(lo[c], v);
      hi[c] = std::max(hi[c], v);
    }
  }
  if (last - first <= LEAF) return id;
  int axis = 0;
  for (int c = 1; c < dim_; ++c)
    if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
  if (!(hi[axis] > lo[axis])) return id;  // all points alike: one leaf
  const int mid = first + (last - first) / 2;
  std::nth_element(order_.begin() + first, order_.begin() + mid, order_.begin() + last,
                   [&](int a, int b) {
                     return base_[at(a) * at(dim_) + at(axis)] <
                            base_[at(b) * at(dim_) + at(axis)];
                   });
  const int left = build(first, mid);
  const int right = build(mid, last);
  nodes_[at(id)].left = left;
  nodes_[at(id)].right = right;
  return id;
}

void NeighbourIndex::visit(Search& s, int node) const {
  const Node& nd = nodes_[at(node)];
  if (nd.left < 0) {
    for (int p = nd.first; p < nd.last; ++p) {
      const int j = order_[at(p)];
      if (j == s.exclude) continue;
      const double* x = &base_[at(j) * at(dim_)];
      double d = 0.0;
      for (int c = 0; c < dim_; ++c) {
        const double t = s.q[at(c)] - x[c];
        d += t * t;
      }
      s.offer(d, j);
    }
    return;
  }
  // The nearest possible distance to each child's box, summed in the same order as a
  // point's distance: rounding is monotone, so it never exceeds the distance of a point
  // inside the box.
  auto bound = [&](int child) {
    const double* lo = &box_[at(child) * at(2 * dim_)];
    const double* hi = lo + dim_;
    double d = 0.0;
    for (int c = 0; c < dim_; ++c) {
      const double v = s.q[at(c)];
      const double t = v < lo[c] ? v - lo[c] : (v > hi[c] ? v - hi[c] : 0.0);
      d += t * t;
    }
    return d;
  };
  int a = nd.left, b = nd.right;
  double da = bound(a), db = bound(b);
  if (db < da) {
    std::swap(a, b);
    std::swap(da, db);
  }
  // An equal bound is still visited: a point at the k-th distance with a smaller number
  // would take the last place.
  if (!s.full() || da <= s.heap.front().first) visit(s, a);
  if (!s.full() || db <= s.heap.front().first) visit(s, b);
}

void NeighbourIndex::nearest(std::span<const double> query, int k, int exclude,
                             std::span<int> list, std::span<double> dist) const {
  Search s;
  s.q = query;
  s.k = k;
  s.exclude = exclude;
  s.heap.reserve(at(k));
  if (k > 0 && n_ > 0) visit(s, 0);
  std::sort_heap(s.heap.begin(), s.heap.end());
  for (size_t r = 0; r < s.heap.size(); ++r) {
    list[r] = s.heap[r].second;
    dist[r] = s.heap[r].first;
  }
}

}  // namespace regression
