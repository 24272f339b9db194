#pragma once
// The first pass of NUEDYN's rebuilding of the kernels: the candidates of each class (the
// elements nearest its centre by a key), the members' square distances to their centres
// added on the way, and the marks that let a later pass leave out the distances of the
// elements shown far from a class's centre.
//
// Not safe to share: a Candidates is the working state of one run, used by one thread at a
// time (the distance kernels it calls share their work among threads themselves).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "numeric/nearest_centre.h"

namespace classification {

// Above every distance, in any units: a list or a search that has no bound yet.
inline constexpr double kNoBound = std::numeric_limits<double>::infinity();

// A partition as the pass reads it: pointers into the caller's tables.
struct ClassTable {
  numeric::ElementTable table;     // the elements (by rows or by blocks), metric W, weights p
  const double* centre = nullptr;  // the classes' centres, NCL x NJ
  const double* mass = nullptr;    // the classes' masses, NCL
  const int* empty = nullptr;      // NCL: non-zero for a class without member
  const int* cls = nullptr;        // each element's class, from 1
  int NCL = 0;
};

// The key of element e for class k is the aggregation distance with the class variance
// replaced by a guess G_k: ((G_k + sum_j W_j (x_ej - c_kj)^2) p_e) M_k.
struct Candidates {
  // The table and its classes (count, NJ, weights and metric are read here once), and the
  // largest kernel, which sets the candidates a class keeps.
  Candidates(const ClassTable& c, int MAXK);

  // With false, every pass makes every distance: the pass the marks must give the same
  // candidates as.
  bool marks_on = true;

  size_t chunk = 0;  // elements whose distances are made at a time
  int width = 0;     // candidates a class keeps
  double pmin = 0.0, pmax = 0.0;
  bool metric_at_or_above_0 = true;
  // Set by the caller before each pass: guess (G_k), and seed and key_bound both the bound the
  // class's keys start within (kNoBound for none). key_bound is lowered by the pass.
  std::vector<double> guess, seed, key_bound;
  // Out of the pass: s[k], the sum of p_e times the square distance of class k's members to
  // its centre, in element order; cd and ce, the candidates' keys and elements (numbered
  // from 1, 0 for a place not taken), `width` a class, ascending keys.
  std::vector<double> s, cd;
  std::vector<int> ce;
  // Buffers of the caller's second pass: distances of a chunk (NCL x chunk), bounds, classes
  // to redo, each kernel's first place.
  std::vector<double> D, bound;
  std::vector<int> redo, start;
  // Working state of the pass.
  std::vector<double> d2;
  std::vector<int> lens;
  std::vector<std::uint8_t> within;  // the candidates' bits of a chunk, a class after another
  // Marks of the elements near each class's centre (see plan_marks), near_row bytes a class;
  // per class, whether marks are held, the centre they were made about and the radius beyond
  // it that every unmarked element is shown to be; the bounds of the marks the next pass makes
  // (NaN: none); the classes whose distances that pass makes near their marks only; the share
  // of the groups of eight elements the last marks named, and the radius they were made for.
  size_t near_row = 0;
  std::vector<std::uint8_t> near;
  std::vector<int> held, only;
  std::vector<double> held_centre, held_radius, mark_bound, share, share_reach, before;
};

// The pass of iteration t (from 0) over every element: s, and each class's candidates among
// the elements whose keys are at or below its key_bound, for every class not empty. From the
// second iteration on, a class whose marks hold has its keys made near its marks only; the
// candidates, s and the bounds are those of the pass that makes every key.
void find_candidates(const ClassTable& c, int t, Candidates& w);

// Whether every element that is not among class k's candidates is shown farther than `last`
// by the aggregation distance with the class variance U (see the source).
bool candidates_suffice(const ClassTable& c, const Candidates& w, int k, double U, double last);

// Inserts (Dy, y) into the n ascending distances d (elements e), before the entries it equals
// (so that among equal distances the later element ranks first), the last pair dropping out;
// Dy is at or below the last distance. Returns the new last distance.
inline double insert_nearer(double* d, int* e, int n, double Dy, int y) {
  int q = 0;
  while (q < n && d[q] < Dy) ++q;
  for (int m = n - 1; m > q; --m) {
    d[m] = d[m - 1];
    e[m] = e[m - 1];
  }
  d[q] = Dy;
  e[q] = y;
  return d[n - 1];
}

// Lists of the nearest elements, one a class, `stride` apart, len[k] long, each with its bound
// (at most its last distance, which it follows once lower): the elements y0 + y of a chunk of
// n whose distance D[k * n + y] is at or below a class's bound go in, in element order.
// Classes with skip[k] set are left alone.
// Given `within` (bits of the elements at or below each class's bound as the chunk began, from
// centre_and_own_distances), only the elements marked there are looked at.
void keep_nearest(const double* D, size_t n, size_t y0, int NCL, const int* skip, const int* len,
                  double* d, int* e, size_t stride, double* bound,
                  const std::uint8_t* within = nullptr);

}  // namespace classification
