/*
 * Builds a hierarchical tree by merging, one pair at a time, the closest two clusters among the
 * pairs whose distance is at most a threshold RHO. reducible_neighbours gathers those pairs,
 * spills them to two scratch units when they reach NPLACE, merges until none is left, then asks
 * for a new threshold and gathers again. The criterion comes in as four callbacks on slots, which
 * VOIRED fills with Ward's. Active clusters fill slots 0 to N - 1, and node[] gives the tree node
 * of each.
 */
#include "analyses/classification/cah2co.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "listing/listing_util.h"
#include "numeric/variance.h"
#include "runtime/format_impl.h"
#include "state/program.h"
#include "state/run_state.h"
#include "cards/labels_classification.h"

namespace classification {

namespace {

using listing::at;

// The distance of a pair that is no longer a candidate: above every distance, in any units.
constexpr double DEAD = std::numeric_limits<double>::infinity();
constexpr int MAX_REDUCTIONS = 5;

// Pairs gathered have u < v, but those rebuilt after a merge may not. A default entry is already
// dead.
struct Candidate {
  int u = 0, v = 0;
  double d = DEAD;
};

void inertia_line(const Frame& f, double S, double RHO) {
  std::string l = " INERTIE =";
  put_f(l, S, 18, 8);
  l += "     RHO =";
  put_f(l, RHO, 18, 8);
  f.line(l);
}

// The candidate batches kept on a scratch unit: one record per batch of at most NPLACE
// triples; counts holds the pairs of each record (as many records as needed).
void write_batch(Frame& f, int unit, const std::vector<Candidate>& batch, size_t n) {
  std::vector<double> rec(3 * n);
  for (size_t k = 0; k < n; ++k) {
    rec[3 * k] = batch[k].u;
    rec[3 * k + 1] = batch[k].v;
    rec[3 * k + 2] = batch[k].d;
  }
  program::ScratchFile file(f.rs, unit);
  program::check_io(f.rs, file, file.write("PAIR", rec));
}

// Appends to out without clearing it, so one call per record rebuilds a whole table. count must be
// the one kept for that record, since it sets the length read.
void read_batch(Frame& f, int unit, int count, std::vector<Candidate>& out) {
  std::vector<double> rec(3 * at(count));
  program::ScratchFile file(f.rs, unit);
  std::string ident;
  program::check_io(f.rs, file, file.read(ident, rec));
  for (int k = 0; k < count; ++k)
    out.push_back({static_cast<int>(rec[3 * at(k)]), static_cast<int>(rec[3 * at(k) + 1]),
                   rec[3 * at(k) + 2]});
}

void rewind(Frame& f, int unit) {
  program::ScratchFile file(f.rs, unit);
  program::check_io(f.rs, file, file.rewind());
}

}  // namespace

bool place_default(const Frame& f, int& NPLACE, int NI) {
  // Twice NI, counted in 64 bits: an NI near the integer limit is left to the need check.
  if (NPLACE == 0) NPLACE = static_cast<int>(std::min<long long>(2LL * NI, INT_MAX));
  // Only 0 takes the default: a negative NPLACE is refused here, and so is the default of an NI
  // below 1.
  if (NPLACE < 1) {
    invalid_value(f, "NPLACE", NPLACE);
    return false;
  }
  return true;
}

bool reducible_neighbours(Frame& f, int NI, int NPLACE, const Reducible& crit, Hierarchy& t,
                          double& SUMLEV, int& unit1, int& unit2) {
  f.line(" ETUDE DU COMPORTEMENT DE L'ALGORITHME");
  SUMLEV = 0.0;
  const int N2 = 2 * NI - 1;
  std::vector<int> node(at(NI));
  for (int i = 0; i < NI; ++i) {
    node[at(i)] = i + 1;
    t.P[at(i + 1)] = 1;
    t.LEVEL[at(i + 1)] = 0.0;
  }
  std::vector<char> mark(at(NI), 0);
  std::vector<Candidate> table;
  table.reserve(at(NPLACE));
  int N = NI, K = NI + 1, C = 0;
  double previous = 0.0, RHO = 0.0;
  for (;;) {
    // A new threshold and a new gathering of the candidates.
    double S = 0.0;
    RHO = crit.threshold(N, previous, S);
    for (;;) {
      inertia_line(f, S, RHO);
      table.clear();
      std::vector<int> counts;
      double sigma = 0.0;
      long long T = 0;
      for (int u = 0; u < N - 1; ++u)
        for (int v = u + 1; v < N; ++v) {
          const double d = crit.distance(u, v);
          // Written as a negation so that a distance that is not a number is left out too.
          if (!(d <= RHO)) continue;
          table.push_back({u, v, d});
          sigma += d;
          ++T;
          if (static_cast<int>(table.size()) == NPLACE) {
            write_batch(f, unit1, table, table.size());
            counts.push_back(NPLACE);
            table.clear();
          }
        }
      if (!counts.empty()) {
        write_batch(f, unit1, table, table.size());
        counts.push_back(static_cast<int>(table.size()));
        rewind(f, unit1);
        // With NPLACE = 10, 25 pairs give records of 10, 10 and 5 and R = 3; 20 pairs give 10, 10
        // and an empty one, which R = 2 leaves unread.
        const long long R = (T - 1) / NPLACE + 1;
        for (int reduction = 1;; ++reduction) {
          // The new threshold is the mean of the distances still kept: 1, 2, 3 and 6 give 3, which
          // drops only the last.
          RHO = sigma / static_cast<double>(T);
          std::string l = "      INERTIE =";
          put_f(l, sigma, 18, 8);
          l += "     POUR";
          put_i(l, T, 5);
          l += " ARETES SUR";
          put_i(l, R, 3);
          l += " ENREGISTREMENTS";
          f.line(l);
          // Five filterings are allowed; the sixth turn stops with the count that still does not
          // fit.
          if (reduction > MAX_REDUCTIONS) {
            l = " ARRET DU PROGRAMME - DONNER A NPLACE UNE VALEUR AU MOINS EGALE A";
            put_i(l, T, 10);
            f.line(l);
            return false;
          }
          sigma = 0.0;
          T = 0;
          std::vector<Candidate> batch;
          for (long long r = 0; r < R; ++r) {
            batch.clear();
            read_batch(f, unit1, counts[at(static_cast<int>(r))], batch);
            size_t kept = 0;
            for (const Candidate& c : batch) {
              if (!(c.d <= RHO)) continue;
              batch[kept++] = c;
              sigma += c.d;
            }
            write_batch(f, unit2, batch, kept);
            counts[at(static_cast<int>(r))] = static_cast<int>(kept);
            T += static_cast<long long>(kept);
          }
          rewind(f, unit1);
          rewind(f, unit2);
          if (T <= NPLACE) break;
          // The survivors are on unit2, so it becomes the next input. Both units are references:
          // the exchange holds for the caller too.
          std::swap(unit1, unit2);
        }
        table.clear();
        for (long long r = 0; r < R; ++r)
          read_batch(f, unit2, counts[at(static_cast<int>(r))], table);
        rewind(f, unit2);
      }
      T = static_cast<long long>(table.size());
      if (T == 0) {
        RHO *= 2.0;
        // Distances that are not numbers never fall under any threshold.
        if (!std::isfinite(RHO)) {
          f.line(numeric::not_finite_line("RHO"));
          return false;
        }
        continue;
      }
      std::string l = " NOEUD";
      put_i(l, K, 5);
      l += "  :";
      put_i(l, T, 10);
      l += " ARETES";
      f.line(l);
      C = static_cast<int>(T);
      break;
    }

    // Merges while candidates remain.
    for (;;) {
      size_t best = table.size();
      double bd = DEAD;
      for (size_t k = 0; k < table.size(); ++k)
        if (table[k].d < bd) {
          bd = table[k].d;
          best = k;
        }
      if (best == table.size()) {
        // Only candidates that are not numbers remain: take the first live one.
        for (best = 0; best < table.size() && table[best].d == DEAD; ++best) {
        }
        if (best == table.size()) best = 0;
      }
      const int u = table[best].u, v = table[best].v;
      const double d = table[best].d;
      const size_t J = at(K);
      t.A[J] = node[at(u)];
      t.B[J] = node[at(v)];
      t.LEVEL[J] = d;
      t.P[J] = t.P[at(t.A[J])] + t.P[at(t.B[J])];
      node[at(u)] = K;
      SUMLEV += d;
      // The union must be in slot u before the distances to it are taken below, and slot v must
      // still hold its cluster, which the move overwrites later.
      crit.merge(u, v, d);
      std::fill(mark.begin(), mark.begin() + N, char{0});
      // Each live candidate touching u or v dies, and its other end is marked. A reducible
      // criterion does not bring the union within RHO of a cluster that was beyond RHO from both
      // parts, so only marked slots need a new distance.
      for (Candidate& c : table) {
        if (c.d >= DEAD) continue;
        const bool hu = c.u == u || c.u == v, hv = c.v == u || c.v == v;
        if (!hu && !hv) continue;
        if (hu) mark[at(c.v)] = 1;
        if (hv) mark[at(c.u)] = 1;
        c.d = DEAD;
        --C;
      }
      mark[at(u)] = mark[at(v)] = 0;
      if (C != 0) {
        // Each marked slot lost at least one candidate and the merged pair itself is gone, so the
        // dead entries suffice for the new ones and the table does not grow.
        size_t free = 0;
        for (int w = 0; w < N; ++w) {
          if (!mark[at(w)]) continue;
          const double dw = crit.distance(w, u);
          if (!(dw <= RHO)) continue;
          while (free < table.size() && table[free].d < DEAD) ++free;
          if (free == table.size()) table.push_back({});
          table[free] = {w, u, dw};
          ++C;
        }
      }
      const int last = N - 1;
      // Keeps the active slots contiguous once N drops by one. With N = 6, u = 5 and v = 2, the
      // union itself moves from slot 5 to slot 2 and its candidates are renumbered with it.
      if (v != last) {
        crit.move(last, v);
        node[at(v)] = node[at(last)];
        if (C != 0)
          for (Candidate& c : table) {
            if (c.d >= DEAD) continue;
            if (c.u == last) c.u = v;
            if (c.v == last) c.v = v;
          }
      }
      if (K == N2) return true;
      ++K;
      --N;
      previous = RHO;
      if (C == 0) break;
    }
  }
}

bool VOIRED(Frame& f, Cloud& c, int NPLACE, Hierarchy& t, double& SUMLEV, int& unit1, int& unit2) {
  const int NI = c.NI, NJ = c.NJ;
  const size_t nj = at(NJ);
  double S0 = 0.0;
  for (int i = 0; i < NI; ++i)
    for (int j = 0; j < NJ; ++j) {
      const double e = c.row(i)[j] - c.G[at(j)];
      S0 += c.W[at(i)] * e * e;
    }
  // S0, the inertia about G, stays fixed for the thresholds; S starts there, loses the level of
  // each merge and is only printed.
  double S = S0;
  Reducible crit;
  crit.distance = [&](int u, int v) {
    const double* xu = c.row(u);
    const double* xv = c.row(v);
    double sum = 0.0;
    for (size_t j = 0; j < nj; ++j) {
      const double e = xu[j] - xv[j];
      sum += e * e;
    }
    const double wu = c.W[at(u)], wv = c.W[at(v)];
    // The inertia between classes lost by the merge: weights 1 and 3 at squared distance 8 give
    // 3/4 x 8 = 6.
    return wu * wv / (wu + wv) * sum;
  };
  crit.merge = [&](int u, int v, double d) {
    double* xu = c.row(u);
    const double* xv = c.row(v);
    const double wu = c.W[at(u)], wv = c.W[at(v)], w = wu + wv;
    for (size_t j = 0; j < nj; ++j) xu[j] = (wu * xu[j] + wv * xv[j]) / w;
    c.W[at(u)] = w;
    S -= d;
  };
  crit.move = [&](int from, int to) {
    std::copy_n(c.row(from), nj, c.row(to));
    c.W[at(to)] = c.W[at(from)];
  };
  crit.threshold = [&](int N, double previous, double& shown) {
    const long long pairs = static_cast<long long>(N) * (N - 1) / 2;
    double RHO = S0 / static_cast<double>(pairs);
    // Keeps the threshold from falling. With S0 = 20 and N = 5 the mean is 20 / 10 = 2; after a
    // last RHO of 2.5 it becomes 5, after 1.5 it stays 2.
    if (previous > RHO) RHO = 2.0 * previous;
    shown = S;
    return RHO;
  };
  return reducible_neighbours(f, NI, NPLACE, crit, t, SUMLEV, unit1, unit2);
}

}  // namespace classification

namespace {

using cards::labels::cah2co::PARAM_LABEL;
constexpr cards::Programs PROGRAM = "CAH2CO";

}  // namespace

void CAH2CO(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  CahProgram prog(TreeOption::NotZero, CahOptionsCard(PROGRAM, CAH_OPTIONS_LABEL));
  prog.code = PROGRAM.code();
  prog.banner = {" CLASSIFICATION ASCENDANTE HIERARCHIQUE (CAH2CO)",
                 " METHODE DES VOISINS REDUCTIBLES"};
  prog.param = classification::CahParamCard(PROGRAM, PARAM_LABEL);
  prog.scratch = true;
  prog.defaults = [](Frame& f, CahParams& p) {
    return place_default(f, p.value(PARAM_LABEL.place("NPLACE")), p.NI);
  };
  prog.need = [](const CahParams& p) {
    // With NI = 10, NJ = 3 and NPLACE = 20, N2 is 19 and M is 20: 30 + 40 + 76 + 60 + 6 = 212,
    // plus NFSTOC.
    const Words NI = p.NI, NJ = p.NJ, N2 = Words(2LL * p.NI - 1);
    const Words M = max(N2, Words(p.value(PARAM_LABEL.place("NPLACE"))));
    return NI * NJ + Words(4) * NI + Words(4) * N2 + Words(3) * M + Words(2) * NJ + p.NFSTOC;
  };
  prog.classify = [](Frame& f, const CahParams& p, Cloud& c, Hierarchy& t, double& SUMLEV) {
    f.page_eject();
    return VOIRED(f, c, p.value(PARAM_LABEL.place("NPLACE")), t, SUMLEV, f.row_scratch,
                  f.factor_scratch)
               ? Next::Go
               : Next::Error;
  };
  run_classification(rs, MEMOIR, status, prog);
}
