#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "analyses/classification/nuedyn_candidates.h"
#include "analyses/classification/nuedyn_run.h"
#include "numeric/relative_weights.h"
#include "numeric/variance.h"
#include "runtime/stop.h"
#include "runtime/threads.h"

namespace classification::nuedyn {

namespace {

constexpr double EPS = 1e-3;

// CDGVAR: centres and variances of the groups of list (sizes per group), into column it.
void CDGVAR(Run& r, const std::vector<int>& list, const std::vector<int>& sizes,
            std::vector<double>& centres, std::vector<double>& var, const std::vector<double>& mass,
            int it) {
  const int NJ = r.NJ;
  size_t pos = 0;
  for (int k = 0; k < r.NCL; ++k) {
    const int n = sizes[at(k)];
    const size_t start = pos;
    pos += at(n);
    if (r.empty[at(k)] != 0) continue;
    double* c = centres.data() + at(k) * at(NJ);
    std::fill(c, c + NJ, 0.0);
    for (size_t m = start; m < pos; ++m) {
      const int e = list[m];
      if (e <= 0) continue;
      const double pe = r.p[at(e - 1)];
      size_t by_j = 1;
      const double* xe = r.values(e - 1, by_j);
      for (int j = 0; j < NJ; ++j) c[j] += pe * xe[at(j) * by_j];
    }
    const double M = mass[at(k)];
    if (!(M > 0.0)) {
      std::fill(c, c + NJ, 0.0);
      r.at2(var, k, it) = 0.0;
      continue;
    }
    for (int j = 0; j < NJ; ++j) c[j] /= M;
    // The variance from the deviations to the centre: the difference of the mean square
    // norm and the centre's square norm loses every digit of a column whose values lie far
    // from 0 beside their spread (a measurement table is not centred), and leaves a residue
    // of either sign where the group has no spread.
    double s = 0.0;
    for (size_t m = start; m < pos; ++m) {
      const int e = list[m];
      if (e <= 0) continue;
      size_t by_j = 1;
      const double* xe = r.values(e - 1, by_j);
      // Each term added as the distance kernels add it (numeric/nearest_centre.h), so that a
      // kernel's variance and a class's are made alike.
      double d2 = 0.0;
      for (int j = 0; j < NJ; ++j) {
        const double d = xe[at(j) * by_j] - c[j];
        d2 = std::fma(r.W[at(j)] * d, d, d2);
      }
      s += r.p[at(e - 1)] * d2;
    }
    r.at2(var, k, it) = s / M;
  }
}

// The table as the distance kernels take it.
numeric::ElementTable elements(const Run& r) {
  numeric::ElementTable t;
  t.x = r.x.data();
  t.metric = r.W.data();
  t.weight = r.p.data();
  t.NJ = at(r.NJ);
  t.count = at(r.NI);
  t.block = r.xblock;
  return t;
}

// The partition as the candidates' pass reads it.
ClassTable class_table(const Run& r) {
  ClassTable c;
  c.table = elements(r);
  c.centre = r.cc.data();
  c.mass = r.cm.data();
  c.empty = r.empty.data();
  c.cls = r.cls.data();
  c.NCL = r.NCL;
  return c;
}

// CDGVAR's centres for the classes of the assignment, from the sums the assignment made (each
// class's members in increasing element number, as CDGVAR takes them).
void class_centres(Run& r, const std::vector<double>& sums) {
  const int NJ = r.NJ, NCL = r.NCL;
  for (int k = 0; k < NCL; ++k)  // an empty class keeps its centre, as CDGVAR leaves it
    if (r.empty[at(k)] == 0)
      std::copy_n(sums.begin() + static_cast<std::ptrdiff_t>(at(k) * at(NJ)), NJ,
                  r.cc.begin() + static_cast<std::ptrdiff_t>(at(k) * at(NJ)));
  for (int k = 0; k < NCL; ++k) {
    double* c = r.cc.data() + at(k) * at(NJ);
    const double M = r.cm[at(k)];
    if (r.empty[at(k)] != 0) continue;
    if (!(M > 0.0)) {
      std::fill(c, c + NJ, 0.0);
      continue;
    }
    for (int j = 0; j < NJ; ++j) c[j] /= M;
  }
}

// CDGVAR's variances for the classes, U(k, it), from s[k]: the weighted square distances of the
// members to their class's centre, added in element order. The variance is taken from the
// deviations to the centre: the difference of the mean square norm and the centre's square
// norm loses every digit of a column whose values lie far from 0 beside their spread (a
// measurement table is not centred), and leaves a residue of either sign where the group has
// no spread.
void class_variances(Run& r, const std::vector<double>& s, int it) {
  for (int k = 0; k < r.NCL; ++k) {
    if (r.empty[at(k)] != 0) continue;
    const double M = r.cm[at(k)];
    r.at2(r.U, k, it) = M > 0.0 ? s[at(k)] / M : 0.0;
  }
}

// DAGREG: the aggregation distance of element e (from 0) to a group.
double DAGREG(const Run& r, const double* centre, double variance, double mass, int e) {
  numeric::CentreSet group;
  group.centre = centre;
  group.offset = &variance;
  group.scale = &mass;
  group.count = 1;
  return numeric::centre_distance(elements(r), group, at(e), 0);
}

void ECACDG(Run& r, int it) {
  for (int k = 0; k < r.NCL; ++k) {
    double s = 0.0;
    if (r.empty[at(k)] == 0)
      for (int j = 0; j < r.NJ; ++j) {
        const double d = r.cc[at(k) * at(r.NJ) + at(j)] - r.kc[at(k) * at(r.NJ) + at(j)];
        s += r.W[at(j)] * d * d;
      }
    r.at2(r.E, k, it) = s;
  }
}

void kernel_masses(Run& r) {
  size_t pos = 0;
  for (int k = 0; k < r.NCL; ++k) {
    double m = 0.0;
    for (int s = 0; s < r.KS[at(k)]; ++s, ++pos)
      if (r.kernel[pos] > 0) m += r.p[at(r.kernel[pos] - 1)];
    r.km[at(k)] = m;
  }
}

// The members of each class, in increasing element number, from the assignment: made when
// they are listed, and once after the last reallocation.
void class_members(Run& r) {
  int s = 0;
  for (int k = 0; k < r.NCL; ++k) {
    r.cstart[at(k)] = s;
    s += r.csize[at(k)];
  }
  std::vector<int> next(r.cstart);
  for (int i = 0; i < r.NI; ++i) {
    const int k = r.cls[at(i)] - 1;
    r.members[at(next[at(k)]++)] = i + 1;
  }
}

// The kernels' rebuilding, for every class not empty: the NS elements nearest its centre by
// the aggregation distance, the later of equal distances first, within the largest distance of
// its present kernel.
//
// The distances need the class variance U, itself a sum over the whole table of the members'
// distances to their centre; the two would be two passes over the table. They are one: while
// the members' distances are added, each class keeps its `width` nearest elements by the
// distance made with a guess G in place of U (the key), more than the kernel holds
// (find_candidates, nuedyn_candidates.h). Once U is known, the candidates' distances are made
// exactly and the kernel chosen among them, as the pass over the whole table would choose it,
// when every other element is shown to be farther than the kernel's last
// (candidates_suffice). Where that is not shown (ties, an odd guess, weights far apart, values
// near the ends of the range), the class takes the pass over the whole table with U, as
// before. Either way the kernel holds the same elements and distances.

// The guesses of the class variances for the keys: with equal weights any guess ranks the
// elements as U does (it moves every key alike), so the last iteration's U, or the kernel's
// variance at the first; with unequal weights, the mean square norm of the members less the
// centre's square norm, near U but for rounding.
void variance_guesses(const Run& r, int t, Candidates& w) {
  const int NCL = r.NCL, NJ = r.NJ;
  if (w.pmin == w.pmax) {
    for (int k = 0; k < NCL; ++k) w.guess[at(k)] = t > 0 ? r.at2(r.U, k, t - 1) : r.at2(r.V, k, t);
  } else {
    std::vector<double> q(at(NCL), 0.0);
    for (int i = 0; i < r.NI; ++i) q[at(r.cls[at(i)] - 1)] += r.Q[at(i)];
    for (int k = 0; k < NCL; ++k) {
      const double* c = r.cc.data() + at(k) * at(NJ);
      double sc = 0.0;
      for (int j = 0; j < NJ; ++j) sc += r.W[at(j)] * c[j] * c[j];
      w.guess[at(k)] = q[at(k)] / r.cm[at(k)] - sc;
    }
  }
  for (double& g : w.guess)
    if (!(g >= 0.0 && g <= std::numeric_limits<double>::max())) g = 0.0;
}

// The rebuilding of the kernels at iteration t, with U(k, t) made on the way: the NS nearest
// elements of each class not empty into nd and ne (MAXK a class), the bound with which each
// list starts into w.bound; w.start is each kernel's first place.
void rebuild_kernels(Run& r, int t, Candidates& w, std::vector<double>& nd, std::vector<int>& ne) {
  const int NI = r.NI, NCL = r.NCL, NJ = r.NJ, MAXK = r.MAXK;
  const numeric::ElementTable table = elements(r);
  const ClassTable classes_now = class_table(r);
  size_t pos = 0;
  for (int k = 0; k < NCL; ++k) {
    w.start[at(k)] = static_cast<int>(pos);
    pos += at(std::max(r.KS[at(k)], 0));
  }
  variance_guesses(r, t, w);
  numeric::CentreSet keys;
  keys.centre = r.cc.data();
  keys.offset = w.guess.data();
  keys.scale = r.cm.data();
  keys.skip = r.empty.data();
  keys.count = NCL;
  // After the first iteration, the candidates start within a little more than the largest key
  // of the present kernel, as the kernels' lists start within its largest distance.
  for (int k = 0; k < NCL; ++k) {
    double seed = kNoBound;
    if (t > 0 && r.empty[at(k)] == 0) {
      seed = 0.0;
      for (int m = w.start[at(k)]; m < w.start[at(k)] + r.KS[at(k)]; ++m)
        if (r.kernel[at(m)] > 0)
          seed = std::max(seed, numeric::centre_distance(table, keys, at(r.kernel[at(m)] - 1), k));
      seed *= 1.0 + 0x1p-20;
      if (!(seed <= std::numeric_limits<double>::max())) seed = kNoBound;
    }
    w.seed[at(k)] = w.key_bound[at(k)] = seed;
  }
  find_candidates(classes_now, t, w);
  class_variances(r, w.s, t);
  // Each kernel chosen among its class's candidates, in element order, by their distances.
  bool again = false;
  std::vector<int> cand;
  for (int k = 0; k < NCL; ++k) {
    w.redo[at(k)] = 1;
    if (r.empty[at(k)] != 0) continue;
    const int NS = r.KS[at(k)];
    const double* centre = r.cc.data() + at(k) * at(NJ);
    const double Uk = r.at2(r.U, k, t), Mk = r.cm[at(k)];
    double B = kNoBound;
    if (t > 0) {
      B = 0.0;
      for (int m = w.start[at(k)]; m < w.start[at(k)] + NS; ++m)
        if (r.kernel[at(m)] > 0) B = std::max(B, DAGREG(r, centre, Uk, Mk, r.kernel[at(m)] - 1));
    }
    w.bound[at(k)] = B;
    double* ndk = nd.data() + at(k) * at(MAXK);
    int* nek = ne.data() + at(k) * at(MAXK);
    std::fill_n(ndk, NS, B);
    std::fill_n(nek, NS, 0);
    const int* cek = w.ce.data() + at(k) * at(w.width);
    cand.assign(cek, cek + w.width);
    cand.erase(std::remove(cand.begin(), cand.end(), 0), cand.end());
    std::sort(cand.begin(), cand.end());
    for (int y : cand) {
      const double Dy = DAGREG(r, centre, Uk, Mk, y - 1);
      if (Dy <= B) B = insert_nearer(ndk, nek, NS, Dy, y);
    }
    w.redo[at(k)] = candidates_suffice(classes_now, w, k, Uk, ndk[NS - 1]) ? 0 : 1;
    again = again || w.redo[at(k)] != 0;
  }
  if (!again) return;
  // The classes whose kernels the candidates could not show: every element's distance, with U.
  for (int k = 0; k < NCL; ++k) {
    if (w.redo[at(k)] == 0) continue;
    std::fill_n(nd.data() + at(k) * at(MAXK), std::max(r.KS[at(k)], 0), w.bound[at(k)]);
    std::fill_n(ne.data() + at(k) * at(MAXK), std::max(r.KS[at(k)], 0), 0);
  }
  std::vector<int> skip(at(NCL));
  for (int k = 0; k < NCL; ++k) skip[at(k)] = w.redo[at(k)] == 0 || r.empty[at(k)] != 0;
  numeric::CentreSet classes;
  classes.centre = r.cc.data();
  classes.offset = &r.at2(r.U, 0, t);
  classes.scale = r.cm.data();
  classes.skip = skip.data();
  classes.count = NCL;
  std::vector<double> bound(w.bound);
  for (size_t y0 = 0; y0 < at(NI); y0 += w.chunk) {
    const size_t y1 = std::min(at(NI), y0 + w.chunk);
    numeric::centre_distances(table, classes, y0, y1, w.D.data(), bound.data());
    keep_nearest(w.D.data(), y1 - y0, y0, NCL, skip.data(), r.KS.data(), nd.data(), ne.data(),
                 at(MAXK), bound.data());
  }
}

}  // namespace

// The metric of the table read (LECNUE's last part): each element's weight p and weighted
// square norm Q, each column's weight W. 1 after the message of a table it cannot take.
int metric(Run& r) {
  const Frame& f = r.f;
  const int NI = r.NI, NJ = r.NJ;
  double PTOT = r.PTOT;
  if (r.IOPT == 1) {
    for (int i = 0; i < NI; ++i) r.p[at(i)] = r.IPOND == 1 ? 1.0 / NI : r.p[at(i)] / PTOT;
    // Weights far apart (a standard that weighs 1e200 elements) make products p_e M_k below
    // the doubles, where a distance of 0 and one that is not tie: every weight is moved by the
    // same power of two so that those products lie about 1. The distances, and the costs made
    // of them, are then 2^distance_shift times their values (put back for the listing).
    const std::span<double> weights(r.p.data(), at(NI));
    const int shift = numeric::centring_exponent(weights, 250);
    r.distance_shift = 2 * shift;
    if (shift != 0)
      for (double& w : weights) w = std::ldexp(w, shift);
    for (int i = 0; i < NI; ++i) {
      double s = 0.0;
      for (int j = 0; j < NJ; ++j) s += r.row(i)[j] * r.row(i)[j];
      r.Q[at(i)] = r.p[at(i)] * s;
    }
  } else if (r.IOPT == 2) {
    // A table whose total passes the doubles is relative: scaled before its sums.
    if (!relative_table(f, r.x.data(), NI, NJ, [&](int i) { return r.ids[at(i)]; })) return 1;
    std::vector<double> c(at(NJ), 0.0);
    for (int i = 0; i < NI; ++i) {
      double* xi = r.x.data() + at(i) * at(NJ);
      double S = 0.0;
      for (int j = 0; j < NJ; ++j) {
        S += xi[j];
        c[at(j)] += xi[j];
      }
      if (!(S > 0.0)) {
        two_piece(f, " ON A AU MOINS UNE LIGNE DE POIDS NUL DANS LE ",
                  "TABLEAU DE CORRESPONDANCES");
        dropped_row_line(f, i, r.ids[at(i)]);
        return 1;
      }
      for (int j = 0; j < NJ; ++j) xi[j] /= S;
      r.p[at(i)] = S;
      PTOT += S;
    }
    for (int j = 0; j < NJ; ++j) {
      if (!(c[at(j)] > 0.0)) {
        two_piece(f, " ON A AU MOINS UNE COLONNE DE POIDS NUL DANS LE ",
                  "TABLEAU DE CORRESPONDANCES");
        return 1;
      }
      r.W[at(j)] = PTOT / c[at(j)];
    }
    for (int i = 0; i < NI; ++i) {
      double s = 0.0;
      for (int j = 0; j < NJ; ++j) s += r.W[at(j)] * r.row(i)[j] * r.row(i)[j];
      r.p[at(i)] = r.IPOND == 1 ? 1.0 / NI : r.p[at(i)] / PTOT;
      r.Q[at(i)] = r.p[at(i)] * s;
    }
  } else {
    // Each column times the inverse of its deviation; divided by it where that inverse
    // leaves the reals (a deviation of subnormal values).
    std::vector<double> factor(at(NJ)), sd(at(NJ));
    for (int j = 0; j < NJ; ++j) {
      const numeric::Spread c = numeric::spread(NI, [&](int i) { return r.row(i)[j]; });
      if (c.zero) {
        f.line("");
        f.line(" ON A AU MOINS UNE VARIABLE DE VARIANCE NULLE");
        return 1;
      }
      factor[at(j)] = 1.0 / c.sd;
      sd[at(j)] = c.sd;
    }
    for (int i = 0; i < NI; ++i) {
      double* xi = r.x.data() + at(i) * at(NJ);
      double s = 0.0;
      for (int j = 0; j < NJ; ++j) {
        if (factor[at(j)] <= DBL_MAX)
          xi[j] *= factor[at(j)];
        else
          xi[j] /= sd[at(j)];
        s += xi[j] * xi[j];
      }
      r.p[at(i)] = 1.0 / NI;
      r.Q[at(i)] = r.p[at(i)] * s;
    }
  }
  return 0;
}

Next PARTIT(Run& r) {
  const int NI = r.NI, NCL = r.NCL, NJ = r.NJ;
  kernel_masses(r);
  CDGVAR(r, r.kernel, r.KS, r.kc, r.V, r.km, 0);
  double Cprev = 0.0;
  std::vector<double> nd(at(NCL) * at(r.MAXK));
  std::vector<int> ne(at(NCL) * at(r.MAXK));
  const numeric::ElementTable table = elements(r);
  Candidates rebuild(class_table(r), r.MAXK);
  // Elements assigned at a time: enough blocks for the threads, few enough to stay in cache.
  const size_t assign_chunk = 4096 * at(std::max(4, 2 * rt::thread_count()));
  std::vector<double> sums(at(NCL) * at(NJ));
  // A set of centres (the kernels, or the classes) with their offsets and scales, the empty
  // classes skipped.
  auto centre_set = [&](const double* centre, const double* offset, const double* scale) {
    numeric::CentreSet set;
    set.centre = centre;
    set.offset = offset;
    set.scale = scale;
    set.skip = r.empty.data();
    set.count = NCL;
    return set;
  };
  r.converged = 0;
  int t = 0;
  for (t = 0; t < r.NITER; ++t) {
    // Assignment: each element to the nearest kernel, a chunk at a time, and into its
    // class's weighted sums, mass and size, in element order, in the same pass.
    std::fill(r.csize.begin(), r.csize.end(), 0);
    std::fill(sums.begin(), sums.end(), 0.0);
    std::fill(r.cm.begin(), r.cm.end(), 0.0);
    const numeric::CentreSet kernels = centre_set(r.kc.data(), &r.at2(r.V, 0, t), r.km.data());
    numeric::ClassSums class_sums;
    class_sums.sum = sums.data();
    class_sums.mass = r.cm.data();
    class_sums.size = r.csize.data();
    class_sums.count = NCL;
    for (size_t i0 = 0; i0 < at(NI); i0 += assign_chunk) {
      numeric::ElementTable part = table;
      part.x += i0 * at(NJ);
      part.weight += i0;
      part.count = std::min(assign_chunk, at(NI) - i0);
      const int before = std::accumulate(r.csize.begin(), r.csize.end(), 0);
      numeric::nearest_centres(part, kernels, r.cls.data() + i0, &class_sums);
      const size_t i1 = i0 + part.count;
      // Every element of the chunk counted in a class, or the first that is not.
      if (at(std::accumulate(r.csize.begin(), r.csize.end(), 0) - before) == part.count) continue;
      for (size_t i = i0; i < i1; ++i) {
        if (r.cls[i] != 0) continue;
        r.f.line("");
        std::string l = " L'INDIVIDU ";
        l += r.ids[i];
        l += " N'EST AFFECTE A AUCUNE CLASSE (DISTANCES TROP GRANDES OU NOYAUX VIDES) - STOP";
        r.f.line(l);
        return Next::Error;
      }
    }
    for (int k = 0; k < NCL; ++k) {
      r.empty[at(k)] = r.csize[at(k)] == 0 ? 1 : 0;
      if (r.empty[at(k)] != 0) r.at2(r.U, k, t) = 0.0;
    }
    class_centres(r, sums);
    for (int k = 0; k < NCL; ++k) {
      if (r.empty[at(k)] == 0 && r.KS[at(k)] <= 0) {
        r.f.line("ERREUR dans subroutine partit");
        r.f.line(" peut etre un noyau de 0 etalons !!! ? ");
        r.f.line(" STOP");
        throw rt::ProcessStop{1};
      }
    }
    // The class variances U(k, t), and the kernels rebuilt: for each class, the NS elements
    // nearest its centre (the later of equal distances first), within the largest distance of
    // its present kernel.
    rebuild_kernels(r, t, rebuild, nd, ne);
    const std::vector<int>& start = rebuild.start;
    double C = 0.0;
    for (int k = 0; k < NCL; ++k) {
      const int NS = r.KS[at(k)];
      if (r.empty[at(k)] != 0) {
        r.at2(r.F, k, t) = 0.0;
        std::fill_n(r.kernel.begin() + static_cast<std::ptrdiff_t>(start[at(k)]), std::max(NS, 0),
                    0);
        r.km[at(k)] = 0.0;
        continue;
      }
      const double* ndk = nd.data() + at(k) * at(r.MAXK);
      const int* nek = ne.data() + at(k) * at(r.MAXK);
      double Fk = 0.0, mk = 0.0;
      for (int m = 0; m < NS; ++m) {
        r.kernel[start[at(k)] + at(m)] = nek[m];
        if (nek[m] > 0) {
          Fk += ndk[m];
          mk += r.p[at(nek[m] - 1)];
        }
      }
      r.at2(r.F, k, t) = Fk;
      r.km[at(k)] = mk;
      C += Fk;
    }
    r.C[at(t)] = C;
    CDGVAR(r, r.kernel, r.KS, r.kc, r.V, r.km, t);
    if (r.ISORT != 0) {
      class_members(r);
      ECACDG(r, t);
      double sv = 0.0, su = 0.0, se = 0.0;
      for (int k = 0; k < NCL; ++k) {
        if (r.empty[at(k)] != 0) {
          r.at2(r.V, k, t) = 0.0;
          r.at2(r.U, k, t) = 0.0;
          r.at2(r.E, k, t) = 0.0;
        }
        sv += r.at2(r.V, k, t);
        su += r.at2(r.U, k, t);
        se += r.at2(r.E, k, t);
      }
      r.sums[at(3 * t)] = sv;
      r.sums[at(3 * t + 1)] = su;
      r.sums[at(3 * t + 2)] = se;
      print_iteration(r, t);
    }
    if (t < r.NITER - 1)
      for (int k = 0; k < NCL; ++k) r.at2(r.V, k, t + 1) = r.at2(r.V, k, t);
    // A criterion of 0 cannot settle any further: the draw has converged.
    if (C == 0.0 || std::fabs(1.0 - Cprev / C) <= EPS) {
      r.converged = 1;
      break;
    }
    Cprev = C;
  }
  r.last = std::min(t, r.NITER - 1) + 1;
  if (r.distance_shift != 0) {
    for (double& v : r.F) v = std::ldexp(v, -r.distance_shift);
    for (double& v : r.C) v = std::ldexp(v, -r.distance_shift);
  }
  class_members(r);
  if (r.ISORT != 1) ECACDG(r, r.last - 1);
  return Next::Go;
}

int strong_forms(Run& r) {
  const int NI = r.NI;
  ++r.draws;
  if (r.part_unit > 0) {
    std::vector<int> rec(r.csize);
    rec.insert(rec.end(), r.cls.begin(), r.cls.begin() + NI);
    r.records.push_back(std::move(rec));
  }
  std::vector<int> order, sizes;
  std::vector<std::vector<int>> lists;
  if (r.draws == 1) {
    for (int k = 0; k < r.NCL; ++k) {
      if (r.csize[at(k)] == 0) continue;
      for (int m = 0; m < r.csize[at(k)]; ++m) order.push_back(r.members[at(r.cstart[at(k)] + m)]);
      sizes.push_back(r.csize[at(k)]);
      lists.push_back({k + 1});
    }
  } else {
    std::vector<char> placed(at(NI) + 1, 0);
    size_t pos = 0;
    for (size_t g = 0; g < r.fsize.size(); ++g) {
      const size_t start = pos, end = pos + at(r.fsize[g]);
      pos = end;
      for (size_t m = start; m < end; ++m) {
        const int e = r.order[m];
        if (placed[at(e)]) continue;
        const int c = r.cls[at(e - 1)];
        int n = 0;
        for (size_t q = m; q < end; ++q) {
          const int y = r.order[q];
          if (!placed[at(y)] && r.cls[at(y - 1)] == c) {
            placed[at(y)] = 1;
            order.push_back(y);
            ++n;
          }
        }
        sizes.push_back(n);
        std::vector<int> l = r.flist[g];
        l.push_back(c);
        lists.push_back(std::move(l));
      }
    }
  }
  const int NFF = static_cast<int>(sizes.size());
  if (NFF > r.NFORT) return NFF;
  r.order = std::move(order);
  r.fsize = std::move(sizes);
  r.flist = std::move(lists);
  r.NFF = NFF;
  return NFF;
}

void stored_partitions(const Run& r, std::vector<int>& table, std::vector<int>& counts) {
  const int NI = r.NI, D = r.draws, NP = D + 1;
  table.assign(at(NP) * at(NI), 0);
  counts.assign(at(NP), 0);
  for (int d = 0; d < D; ++d) {
    const auto& rec = r.records[at(d)];
    std::vector<int> number(at(r.NCL) + 1, 0);
    int n = 0;
    for (int k = 0; k < r.NCL; ++k)
      if (rec[at(k)] != 0) number[at(k) + 1] = ++n;
    counts[at(d)] = n;
    for (int i = 0; i < NI; ++i) table[at(d) * at(NI) + at(i)] = number[at(rec[at(r.NCL + i)])];
  }
  size_t pos = 0;
  for (int g = 0; g < r.NFF; ++g)
    for (int m = 0; m < r.fsize[at(g)]; ++m) table[at(D) * at(NI) + at(r.order[pos++] - 1)] = g + 1;
  counts[at(D)] = r.NFF;
}

}  // namespace classification::nuedyn
