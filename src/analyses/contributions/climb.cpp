// The climb of a hierarchy shared by CNCACP and CNCACR (CCPCDG / CCRCDG), the automatic
// choice of variables (CCPSEL / CCRSEL) and the dipoles (CCPDIP / CCRDIP).
#include <algorithm>
#include <vector>

#include "analyses/contributions/frame.h"
#include "listing/listing_util.h"
#include "numeric/sorts.h"

using namespace numeric;

namespace contributions {

namespace {

using listing::at;

// Merges the rows ra (elder) and rb (younger) of node J into rj (ra itself, or a free row).
void merge(HierarchyRun& h, int J, int ra, int rb, int rj) {
  const double wa = h.W[at(ra)], wb = h.W[at(rb)], ma = h.M[at(ra)];
  const double w = wa + wb;
  double d2 = 0.0;
  for (int v = 1; v <= h.NJ; ++v) {
    const double d = h.profile(ra, v) - h.profile(rb, v);
    d2 += d * d / h.C[at(v)];
    // Sums add; centres average.
    h.x(rj, v) = h.profiles ? h.x(ra, v) + h.x(rb, v) : (wb * h.x(rb, v) + wa * h.x(ra, v)) / w;
  }
  // The weight last: rj may be ra, whose profile the loop reads with its own weight.
  h.W[at(rj)] = w;
  h.M[at(rj)] = ma + h.M[at(rb)] - wa * wb * d2 / w;
  if (h.node_inertia) {
    double own = 0.0;
    for (int v = 1; v <= h.NJ; ++v) own += h.term(rj, v);
    h.M[at(rj)] = h.node_inertia(J, ma + h.M[at(rb)], own);
  }
  requalify(h, rj);
}

void copy_row(HierarchyRun& h, int from, int to) {
  h.W[at(to)] = h.W[at(from)];
  h.M[at(to)] = h.M[at(from)];
  for (int v = 1; v <= h.NJ; ++v) h.x(to, v) = h.x(from, v);
}

}  // namespace

void requalify(HierarchyRun& h, int r) {
  double q = 0.0;
  for (int k = 0; k < h.NVAR; ++k) q += h.term(r, h.sel[at(k)]);
  if (h.divides_inertia(h.M[at(r)]))
    q /= h.M[at(r)];
  else if (h.profiles)
    q *= h.W[at(r)];  // counts keep the sum of squared deviations over the masses undivided
  h.Q[at(r)] = q;
}

bool climb(HierarchyRun& h) {
  const int NI = h.NI, T = h.T;
  const auto& A = h.t.A;
  const auto& B = h.t.B;
  // Partition classes, from the root down, the elder before the younger.
  int c = 0;
  for (int k = 1; k <= h.NNS; ++k) {
    const size_t J = at(2 * NI - k);
    h.CA[at(k)] = h.CB[at(k)] = 0;
    if (A[J] < T) {
      h.CA[at(k)] = ++c;
      h.H[at(c)] = A[J];
    }
    if (B[J] < T) {
      h.CB[at(k)] = ++c;
      h.H[at(c)] = B[J];
    }
  }
  if (c != h.NS1) return false;
  for (int i = 1; i <= NI; ++i) h.R[at(i)] = i;
  std::vector<int> free_rows;
  free_rows.reserve(at(NI));
  for (int J = NI + 1; J <= h.N2; ++J) {
    const int ra = h.R[at(A[at(J)])], rb = h.R[at(B[at(J)])];
    if (J < T) {
      h.R[at(J)] = ra;
      merge(h, J, ra, rb, ra);
      free_rows.push_back(B[at(J)]);
      continue;
    }
    const int k = 2 * NI - J;
    if (h.CA[at(k)] != 0) {
      copy_row(h, ra, NI + h.CA[at(k)]);
      requalify(h, NI + h.CA[at(k)]);
    }
    if (h.CB[at(k)] != 0) {
      copy_row(h, rb, NI + h.CB[at(k)]);
      requalify(h, NI + h.CB[at(k)]);
    }
    if (A[at(J)] < T) {
      h.R[at(J)] = ra;
    } else {
      // The elder is a highest node whose centre must survive: a freed row is taken.
      if (free_rows.empty()) return false;
      h.R[at(J)] = h.R[at(free_rows.back())];
      free_rows.pop_back();
    }
    merge(h, J, ra, rb, h.R[at(J)]);
    if (B[at(J)] < T) free_rows.push_back(B[at(J)]);
  }
  for (int k = 1; k <= h.NS1; ++k) h.R[at(h.H[at(k)])] = NI + k;
  return true;
}

void choose_variables(HierarchyRun& h) {
  const double threshold = h.INER / 100.0;
  std::vector<double> share(at(h.NJ));
  std::vector<int> perm(at(h.NJ)), chosen;
  std::vector<char> taken(at(h.NJ) + 1, 0);
  for (int J = h.N2 - 1; J >= h.T; --J) {
    const int r = h.R[at(J)];
    for (int v = 1; v <= h.NJ; ++v) {
      double s = h.term(r, v);
      if (h.divides_inertia(h.M[at(r)])) s /= h.M[at(r)];
      share[at(v - 1)] = s;
    }
    TRIREL(h.NJ, share, perm);
    double sum = 0.0;
    bool reached = false;
    for (int i = h.NJ - 1; i >= 0; --i) {
      sum += share[at(i)];
      if (sum - threshold >= 0.0) {
        if (reached) break;
        reached = true;
      }
      const int v = perm[at(i)];
      if (!taken[at(v)]) {
        taken[at(v)] = 1;
        chosen.push_back(v);
      }
    }
    if (static_cast<int>(chosen.size()) >= h.bound) break;
  }
  h.NVAR = std::min(static_cast<int>(chosen.size()), h.bound);
  if (h.NVAR < 0) h.NVAR = 0;
  // The chosen numbers in increasing order.
  std::vector<double> numbers(at(h.NVAR));
  for (int i = 0; i < h.NVAR; ++i) numbers[at(i)] = chosen[at(i)] + 0.001;
  TRIREL(h.NVAR, numbers, perm);
  for (int i = 0; i < h.NVAR; ++i) h.sel[at(i)] = static_cast<int>(numbers[at(i)]);
  for (int J = h.T; J <= h.N2; ++J) requalify(h, h.R[at(J)]);
  for (int k = 1; k <= h.NS1; ++k) requalify(h, h.NI + k);
}

double dipoles(HierarchyRun& h) {
  double dmax = 0.0;
  // From the root down: a node's row becomes its difference vector only after its parent
  // has read its centre.
  for (int J = h.N2; J >= h.T; --J) {
    const int ra = h.R[at(h.t.A[at(J)])], rb = h.R[at(h.t.B[at(J)])], rj = h.R[at(J)];
    const double wa = h.W[at(ra)], wb = h.W[at(rb)];
    const double D = wa * wb / (wa + wb);
    h.D[at(rj)] = D;
    double d2 = 0.0;
    for (int v = 1; v <= h.NJ; ++v) {
      const double d = h.profile(ra, v) - h.profile(rb, v);
      h.x(rj, v) = d;
      d2 += d * d / h.C[at(v)];
    }
    dmax = std::max(dmax, d2);
    h.M[at(rj)] = h.dipole_inertia ? h.dipole_inertia(J, 0.0, D * d2) : D * d2;
    double q = 0.0;
    for (int k = 0; k < h.NVAR; ++k) {
      const int u = h.sel[at(k)];
      q += h.x(rj, u) * h.x(rj, u) / h.C[at(u)];
    }
    q *= D;
    if (h.divides_inertia(h.M[at(rj)])) q /= h.M[at(rj)];
    h.Q[at(rj)] = q;
  }
  return dmax * h.G;
}

}  // namespace contributions
