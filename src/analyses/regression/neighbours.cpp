#include "analyses/regression/neighbours.h"
#include "listing/listing_util.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace regression {

namespace {
constexpr int LEAF = 16;
using listing::at;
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

NeighbourIndex::NeighbourIndex(std::span<const double> base, int n, int dim,
                               std::span<const double> grain)
    : base_(base), n_(n), dim_(dim), order_(at(n)) {
  for (double g : grain) g_ = std::hypot(g_, g);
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
                     return base_[at(a) * at(dim_) + at(axis)] < base_[at(b) * at(dim_) + at(axis)];
                   });
  const int left = build(first, mid);
  const int right = build(mid, last);
  nodes_[at(id)].left = left;
  nodes_[at(id)].right = right;
  return id;
}

// The nearest possible distance from q to a node's box, summed in the same order as a
// point's distance: rounding is monotone, so it never exceeds the distance of a point inside
// the box.
double NeighbourIndex::box_bound(std::span<const double> q, int node) const {
  const double* lo = &box_[at(node) * at(2 * dim_)];
  const double* hi = lo + dim_;
  double d = 0.0;
  for (int c = 0; c < dim_; ++c) {
    const double v = q[at(c)];
    const double t = v < lo[c] ? v - lo[c] : (v > hi[c] ? v - hi[c] : 0.0);
    d += t * t;
  }
  return d;
}

double NeighbourIndex::distance(std::span<const double> q, int j) const {
  const double* x = &base_[at(j) * at(dim_)];
  double d = 0.0;
  for (int c = 0; c < dim_; ++c) {
    const double t = q[at(c)] - x[c];
    d += t * t;
  }
  return d;
}

// Each of two coordinates within g of its exact value moves a difference t by 2g at most,
// and its square by 4g|t| + 4g^2: summed over the coordinates, 4G sqrt(d) + 4G^2 with G the
// norm of the grains (Cauchy-Schwarz), and the sum's own rounding; twice that for a pair of
// distances. Below (8G)^2 the root is held at 8G, so that d - slack(d) grows with d.
double NeighbourIndex::slack(double d) const {
  const double a = 8.0 * g_;
  return a * std::sqrt(std::max(d, a * a)) + 8.0 * g_ * g_ + 2.0 * (dim_ + 2) * DBL_EPSILON * d;
}

// Every base point (but exclude) within limit of q, with its distance.
void NeighbourIndex::within(std::span<const double> q, double limit, int exclude, int node,
                            std::vector<std::pair<double, int>>& out) const {
  const Node& nd = nodes_[at(node)];
  if (nd.left < 0) {
    for (int p = nd.first; p < nd.last; ++p) {
      const int j = order_[at(p)];
      if (j == exclude) continue;
      const double d = distance(q, j);
      if (d <= limit) out.emplace_back(d, j);
    }
    return;
  }
  for (int child : {nd.left, nd.right})
    if (box_bound(q, child) <= limit) within(q, limit, exclude, child, out);
}

void NeighbourIndex::visit(Search& s, int node) const {
  const Node& nd = nodes_[at(node)];
  if (nd.left < 0) {
    for (int p = nd.first; p < nd.last; ++p) {
      const int j = order_[at(p)];
      if (j == s.exclude) continue;
      s.offer(distance(s.q, j), j);
    }
    return;
  }
  auto bound = [&](int child) { return box_bound(s.q, child); };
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

void NeighbourIndex::nearest(std::span<const double> query, int k, int exclude, std::span<int> list,
                             std::span<double> dist) const {
  Search s;
  s.q = query;
  s.k = k;
  s.exclude = exclude;
  s.heap.reserve(at(k));
  if (k > 0 && n_ > 0) visit(s, 0);
  if (s.heap.empty()) return;
  // The k-th distance found; then every point that may tie with it, gathered until the run
  // of distances that holds the k-th place ends within what was gathered.
  double last = 0.0;
  for (const auto& c : s.heap) last = std::max(last, c.first);
  const size_t candidates = at(n_ - (exclude >= 0 && exclude < n_ ? 1 : 0));
  double limit = last + 3.0 * slack(last);
  std::vector<std::pair<double, int>> near;
  std::vector<int> run;  // run number of each entry of near
  for (;;) {
    near.clear();
    within(query, limit, exclude, 0, near);
    std::sort(near.begin(), near.end());
    run.assign(near.size(), 0);
    for (size_t r = 1; r < near.size(); ++r)
      run[r] = run[r - 1] + (near[r].first - near[r - 1].first > slack(near[r].first) ? 1 : 0);
    if (near.size() >= candidates) break;
    // The largest distance of the run that holds the k-th place: no point beyond limit can
    // join that run when limit - slack(limit) is above it.
    double end = near[at(k - 1)].first;
    for (size_t r = at(k); r < near.size() && run[r] == run[at(k - 1)]; ++r) end = near[r].first;
    if (limit - slack(limit) > end) break;
    limit = std::max({end + 3.0 * slack(end), 2.0 * limit, DBL_MIN});
  }
  // Runs in order of distance, points in a run by number.
  std::vector<size_t> pick(near.size());
  for (size_t r = 0; r < near.size(); ++r) pick[r] = r;
  std::sort(pick.begin(), pick.end(), [&](size_t a, size_t b) {
    return run[a] != run[b] ? run[a] < run[b] : near[a].second < near[b].second;
  });
  for (size_t r = 0; r < at(k) && r < pick.size(); ++r) {
    list[r] = near[pick[r]].second;
    dist[r] = near[pick[r]].first;
  }
}

}  // namespace regression
