#include "analyses/classification/cahvor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "listing/listing_util.h"
#include "state/program.h"
#include "state/run_state.h"
#include "cards/labels_classification.h"

namespace classification {

namespace {

using listing::at;

constexpr cards::Programs PROGRAM = "CAHVOR";
constexpr int PROGRAM_CODE = PROGRAM.code();

// Whether merge b must follow merge a. A level at or below zero (1e-10 of the highest
// level, so that levels in any units sort alike) has no ratio to another.
bool follows(double la, double lb, int sa, int sb, double zero) {
  constexpr double HIGH = 1.00001, LOW = 0.99999;
  if (la > zero) {
    const double ratio = lb / la;
    if (ratio > HIGH) return true;
    if (ratio >= LOW && ratio <= HIGH) return sa < sb;
    return false;
  }
  if (lb > zero) return true;
  return sa < sb;
}

}  // namespace

std::vector<int> TRINIV(const std::vector<double>& levels, const std::vector<int>& sizes,
                        int count) {
  std::vector<int> order(at(count) + 1);
  double highest = 0.0;
  for (int k = 1; k <= count; ++k) {
    order[at(k)] = k;
    highest = std::max(highest, std::fabs(levels[at(k)]));
  }
  const double zero = 1e-10 * highest;
  int h = 1;
  while (h < count / 3) h = 3 * h + 1;
  for (; h > 0; h /= 3) {
    for (int i = 1; i <= count - h; ++i) {
      for (int j = i; j > 0; j -= h) {
        const int a = order[at(j + h)], b = order[at(j)];
        if (!follows(levels[at(a)], levels[at(b)], sizes[at(a)], sizes[at(b)], zero)) break;
        std::swap(order[at(j + h)], order[at(j)]);
      }
    }
  }
  return order;
}

double VOIREC(Cloud& c, Hierarchy& t) {
  const int NI = c.NI, NJ = c.NJ;
  const size_t nj = at(NJ);
  // Per slot (0-based): centre (row of X), weight, node number, distance to its successor.
  std::vector<int> node(at(NI)), chain(at(NI) + 1);
  std::vector<double> nearest(at(NI), 0.0);
  for (int s = 0; s < NI; ++s) {
    node[at(s)] = s + 1;
    chain[at(s + 1)] = s;
  }
  // Merges in order of formation (1-based): first and second part, level, size.
  std::vector<int> first(at(NI)), second(at(NI)), size(at(NI) + 1);
  std::vector<double> level(at(NI));
  std::vector<int> sizes(at(2 * NI));  // size of every element or merge, by provisional number
  for (int e = 1; e <= NI; ++e) sizes[at(e)] = 1;
  double SUMLEV = 0.0;
  int n = NI, k = 1, m = 0;
  const double* X = c.X.data();
  while (m < NI - 1) {
    const int cs = chain[at(k)];
    const double* xc = X + at(cs) * nj;
    const double wc = c.W[at(cs)];
    // With no predecessor the bound is infinite, so that a nearest neighbour is always found.
    double D = k == 1 ? std::numeric_limits<double>::infinity() : nearest[at(chain[at(k - 1)])];
    int best = 0;
    for (int q = k + 1; q <= n; ++q) {
      const int s = chain[at(q)];
      const double ws = c.W[at(s)];
      const double factor = wc * ws / (wc + ws);
      const double limit = D / factor;
      const double* xs = X + at(s) * nj;
      double sum = 0.0;
      int j = 0;
      for (; j < NJ; ++j) {
        const double d = xc[j] - xs[j];
        sum += d * d;
        if (sum >= limit) break;
      }
      if (j < NJ) continue;
      const double dist = factor * sum;
      if (dist < D) {
        D = dist;
        best = q;
      }
    }
    if (best == 0 && k == 1) {
      // Only distances that are not numbers: take the next slot rather than loop.
      best = 2;
      const int s = chain[2];
      double sum = 0.0;
      for (int j = 0; j < NJ; ++j)
        sum += (xc[j] - X[at(s) * nj + at(j)]) * (xc[j] - X[at(s) * nj + at(j)]);
      D = c.W[at(cs)] * c.W[at(s)] / (c.W[at(cs)] + c.W[at(s)]) * sum;
    }
    if (best != 0) {
      nearest[at(cs)] = D;
      ++k;
      std::swap(chain[at(best)], chain[at(k)]);
      continue;
    }
    // cs and its predecessor ps are reciprocal nearest neighbours.
    const int ps = chain[at(k - 1)];
    ++m;
    first[at(m)] = node[at(cs)];
    second[at(m)] = node[at(ps)];
    level[at(m)] = D;
    SUMLEV += D;
    sizes[at(NI + m)] = sizes[at(node[at(cs)])] + sizes[at(node[at(ps)])];
    size[at(m)] = sizes[at(NI + m)];
    node[at(ps)] = NI + m;
    if (m == NI - 1) break;
    const double wp = c.W[at(ps)], w = wc + wp;
    double* xp = c.X.data() + at(ps) * nj;
    for (size_t j = 0; j < nj; ++j) xp[j] = (wc * xc[j] + wp * xp[j]) / w;
    c.W[at(ps)] = w;
    if (k < n) chain[at(k)] = chain[at(n)];
    --n;
    k = std::max(k - 2, 1);
  }

  // Nodes renumbered by increasing level.
  std::vector<double> levels(at(NI), 0.0);
  std::vector<int> msizes(at(NI), 0);
  for (int r = 1; r <= NI - 1; ++r) {
    levels[at(r)] = level[at(r)];
    msizes[at(r)] = size[at(r)];
  }
  const std::vector<int> order = TRINIV(levels, msizes, NI - 1);
  std::vector<int> renumber(at(2 * NI));
  for (int e = 1; e <= NI; ++e) renumber[at(e)] = e;
  for (int r = 1; r <= NI - 1; ++r) renumber[at(NI + order[at(r)])] = NI + r;
  for (int r = 1; r <= NI - 1; ++r) {
    const int mm = order[at(r)];
    const size_t J = at(NI + r);
    t.A[J] = renumber[at(first[at(mm)])];
    t.B[J] = renumber[at(second[at(mm)])];
    t.LEVEL[J] = level[at(mm)];
    t.P[J] = size[at(mm)];
  }
  for (int e = 1; e <= NI; ++e) {
    t.P[at(e)] = 1;
    t.LEVEL[at(e)] = 0.0;
  }
  return SUMLEV;
}

}  // namespace classification

namespace {

using cards::labels::cahvor::PARAM_LABEL;

}  // namespace

void CAHVOR(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  CahProgram prog(TreeOption::One, CahOptionsCard(PROGRAM, CAH_OPTIONS_LABEL));
  prog.code = PROGRAM_CODE;
  prog.banner = {" CLASSIFICATION ASCENDANTE HIERARCHIQUE (CAHVOR)",
                 " METHODE DES VOISINS RECIPROQUES "};
  prog.param = classification::CahParamCard(PROGRAM, PARAM_LABEL);
  prog.need = [](const CahParams& p) {
    const Words NI = p.NI, NJ = p.NJ, N2 = Words(2LL * p.NI - 1);
    return max(N2, NI * NJ) + Words(5) * NI + Words(4) * N2 + p.NFSTOC + Words(2) * NJ;
  };
  prog.classify = [](Frame&, const CahParams&, Cloud& c, Hierarchy& t, double& SUMLEV) {
    SUMLEV = VOIREC(c, t);
    return Next::Go;
  };
  run_classification(rs, MEMOIR, status, prog);
}
