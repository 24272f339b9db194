#include "analyses/classification/nuedyn_candidates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "runtime/threads.h"

namespace classification {

namespace {

size_t at(int i) { return static_cast<size_t>(i); }

// ---------------------------------------------------------------------------------------
// The marks.
//
// Most elements are far from every class's centre but their own's, and the centres move
// little once the partition settles: a pass over every element need not make every distance.
// A pass that makes a class's distances in full marks the elements within a bound tau of the
// class's centre cc0 (a little more than the candidates' reach and the centre's moves), and
// while the marks show it, the later passes make the class's distances only for the groups of
// eight elements with a mark: an element left unmarked is shown farther from the class's
// centre than the candidates' start bound, and would not have become a candidate.
//
// The showing, with exact sums (S(x, c) = sum W_j (x_j - c_j)^2: a norm's square with every
// W_j at or above 0) and every rounding bounded: an unmarked element's key when marked,
// ((G0 + S~) p) M0 with S~ the sum as made, was above tau, so S(x, cc0) is at least
//   R^2 = tau / (pmax M0) (1 - g) - G0   (each rounding relative, at most g in all, with g well
// above (NJ + 3) 2^-53). Now S(x, cc) >= (R - d)^2, d the distance of cc0 to the class's
// centre cc (triangle inequality), and the key ((G + S~) p) M is at least
// (G + (R - d)^2) pmin M (1 - g)^2: above the start bound, the class's distances are made near
// its marks only. Values near the ends of the range, weights at or below 0, a metric with an
// odd term, a bound not shown: the class's distances are all made, as before. Only the work
// changes: the candidates, the kernels and the variances are those of the pass over every
// element.
constexpr double kNearLow = 0x1p-600, kNearSmall = 0x1p-100, kNearBig = 0x1p100;
// The marks' bound at most kNearHigh: a distance that overflowed is then above it by more
// than the weights and scales can bring it back; the radii shown at least kNearRadius, far
// above what the underflow of a centres' gap can hide.
constexpr double kNearHigh = 0x1p800, kNearRadius = 0x1p-400;
// Past this share of the groups of eight elements marked, the whole pass costs less.
constexpr double kNearShare = 0.25;

double near_margin(const ClassTable& c) { return static_cast<double>(c.table.NJ + 64) * 0x1p-50; }

// S(a, b) of two centres.
double centre_gap(const ClassTable& c, const double* a, const double* b) {
  double s = 0.0;
  for (size_t j = 0; j < c.table.NJ; ++j) {
    const double d = a[j] - b[j];
    s = std::fma(c.table.metric[j] * d, d, s);
  }
  return s;
}

// Whether the marks can be shown at all: weights and a metric far from the ends of the range
// (every W_j 0, or a product W d that loses no more than a rounding).
bool marks_can_show(const ClassTable& c, const Candidates& w) {
  if (!(w.pmin >= kNearSmall && w.pmax <= kNearBig)) return false;
  for (size_t j = 0; j < c.table.NJ; ++j) {
    const double x = c.table.metric[j];
    if (!(x == 0.0 || (x >= 0x1p-300 && x <= 0x1p300))) return false;
  }
  return true;
}

// Whether class k's keys (offset G, scale M) and centre c are numbers the showing can take.
bool class_can_show(const ClassTable& t, double G, double M, const double* c) {
  if (!(G >= 0.0 && G <= kNearBig) || !(M >= kNearSmall && M <= kNearBig)) return false;
  for (size_t j = 0; j < t.table.NJ; ++j)
    if (!(std::fabs(c[j]) <= kNearBig)) return false;
  return true;
}

// The classes of iteration t whose distances the pass makes near their marks only (w.only),
// and the bounds of the marks it makes of the others (w.mark_bound), their rows cleared;
// whether there is either.
bool plan_marks(const ClassTable& c, int t, Candidates& w) {
  const int NCL = c.NCL;
  const size_t NJ = c.table.NJ;
  const double g = near_margin(c), nan = std::numeric_limits<double>::quiet_NaN();
  const bool can = t > 0 && marks_can_show(c, w);
  bool any = false;
  for (int k = 0; k < NCL; ++k) {
    const double* cck = c.centre + at(k) * NJ;
    const double G = w.guess[at(k)], M = c.mass[at(k)], B = w.key_bound[at(k)];
    const double moved = std::sqrt(centre_gap(c, cck, w.before.data() + at(k) * NJ));
    std::copy_n(cck, NJ, w.before.begin() + static_cast<std::ptrdiff_t>(at(k) * NJ));
    w.only[at(k)] = 0;
    w.mark_bound[at(k)] = nan;
    if (!can || c.empty[k] != 0 || !class_can_show(c, G, M, cck) ||
        !(B >= kNearLow && B <= kNearBig)) {
      w.held[at(k)] = 0;
      continue;
    }
    if (w.held[at(k)] != 0) {
      const double d =
          std::sqrt(centre_gap(c, w.held_centre.data() + at(k) * NJ, cck)) * (1.0 + 4.0 * g);
      const double R = w.held_radius[at(k)];
      if (R > d) {
        const double gap = (R - d) * (1.0 - 4.0 * g);
        const double low =
            (G + gap * gap * (1.0 - 4.0 * g)) * (1.0 - 4.0 * g) * w.pmin * M * (1.0 - 4.0 * g);
        if (low >= kNearLow && low <= std::numeric_limits<double>::max() && low > B) {
          w.only[at(k)] = 1;
          any = true;
          continue;
        }
      }
      w.held[at(k)] = 0;
    }
    // Marks made in this pass: the candidates' reach now (the largest S of a key at or below
    // the bound, at the lightest weight), with a margin for a few moves of the centre.
    const double now = std::sqrt(std::max(B / (w.pmin * M) - G, 0.0));
    const double R = now + moved;
    // The share of the groups marked grows about as the reach to the power NJ.
    if (w.share_reach[at(k)] > 0.0 &&
        w.share[at(k)] * std::pow(R / w.share_reach[at(k)], static_cast<double>(NJ)) > kNearShare)
      continue;
    const double tau = (G + R * R) * w.pmax * M;
    if (!(tau >= kNearLow && tau <= kNearHigh)) continue;
    if (w.near.size() != at(NCL) * w.near_row) w.near.assign(at(NCL) * w.near_row, 0);
    std::fill_n(w.near.begin() + static_cast<std::ptrdiff_t>(at(k) * w.near_row), w.near_row,
                std::uint8_t{0});
    w.mark_bound[at(k)] = tau;
    w.share_reach[at(k)] = R;
    any = true;
  }
  return any;
}

// After the pass: the marks it made held where they name few enough groups of eight, with the
// radius they show.
void hold_marks(const ClassTable& c, Candidates& w) {
  const double g = near_margin(c);
  const size_t NJ = c.table.NJ;
  for (int k = 0; k < c.NCL; ++k) {
    const double tau = w.mark_bound[at(k)];
    if (std::isnan(tau)) continue;
    const std::uint8_t* bits = w.near.data() + at(k) * w.near_row;
    size_t marked = 0, q = 0;
    for (; q + 8 <= w.near_row; q += 8) {
      std::uint64_t b;
      std::memcpy(&b, bits + q, sizeof b);
      b |= b >> 4;
      b |= b >> 2;
      b |= b >> 1;
      marked += static_cast<size_t>(__builtin_popcountll(b & 0x0101010101010101ull));
    }
    for (; q < w.near_row; ++q) marked += bits[q] != 0 ? 1 : 0;
    w.share[at(k)] =
        static_cast<double>(marked) / static_cast<double>(std::max<size_t>(w.near_row, 1));
    const double G = w.guess[at(k)], M = c.mass[at(k)];
    const double S = (tau / (w.pmax * M) * (1.0 - 4.0 * g) - G) * (1.0 - 4.0 * g);
    const double R = std::sqrt(S) * (1.0 - 4.0 * g);
    if (w.share[at(k)] > kNearShare || !(R >= kNearRadius)) continue;
    w.held[at(k)] = 1;
    w.held_radius[at(k)] = R;
    std::copy_n(c.centre + at(k) * NJ, NJ,
                w.held_centre.begin() + static_cast<std::ptrdiff_t>(at(k) * NJ));
  }
}

}  // namespace

Candidates::Candidates(const ClassTable& c, int MAXK) {
  const size_t NI = c.table.count, NJ = c.table.NJ, NCL = at(c.NCL);
  // A chunk of whole blocks of the table, a few hundred KB a thread, scanned while in cache.
  chunk = 4096 * std::max<size_t>(1, 16 / std::max<size_t>(NCL, 1)) *
          at(std::max(1, rt::thread_count()));
  D.resize(NCL * std::min(chunk, NI));
  within.resize(NCL * ((std::min(chunk, NI) + 7) / 8));
  d2.resize(std::min(chunk, NI));
  width = 2 * MAXK + 16;
  cd.resize(NCL * at(width));
  ce.resize(NCL * at(width));
  lens.assign(NCL, width);
  s.resize(NCL);
  guess.resize(NCL);
  seed.resize(NCL);
  key_bound.resize(NCL);
  bound.resize(NCL);
  redo.resize(NCL);
  start.resize(NCL);
  pmin = pmax = c.table.weight[0];
  for (size_t i = 1; i < NI; ++i) {
    pmin = std::min(pmin, c.table.weight[i]);
    pmax = std::max(pmax, c.table.weight[i]);
  }
  for (size_t j = 0; j < NJ; ++j)
    metric_at_or_above_0 = metric_at_or_above_0 && c.table.metric[j] >= 0.0;
  near_row = (NI + 7) / 8;
  held.assign(NCL, 0);
  only.assign(NCL, 0);
  held_centre.assign(NCL * NJ, 0.0);
  before.assign(NCL * NJ, 0.0);
  held_radius.assign(NCL, 0.0);
  mark_bound.assign(NCL, 0.0);
  share.assign(NCL, 0.0);
  share_reach.assign(NCL, 0.0);
}

void keep_nearest(const double* D, size_t n, size_t y0, int NCL, const int* skip, const int* len,
                  double* d, int* e, size_t stride, double* bound, const std::uint8_t* within) {
  const size_t groups = (n + 7) / 8;
  for (int k = 0; k < NCL; ++k) {
    if (skip[k] != 0) continue;
    const int NS = len[k];
    double* dk = d + at(k) * stride;
    int* ek = e + at(k) * stride;
    const double* Dk = D + at(k) * n;
    double B = bound[k];
    const auto take = [&](size_t y) {
      if (Dk[y] <= B)
        B = std::min(B, insert_nearer(dk, ek, NS, Dk[y], static_cast<int>(y0 + y) + 1));
    };
    if (within != nullptr) {
      // Eight bytes at a time (byte g + i holds the word's bits 8 i to 8 i + 7): few are marked.
      static_assert(std::endian::native == std::endian::little);
      const std::uint8_t* marked = within + at(k) * groups;
      size_t g = 0;
      for (; g + 8 <= groups; g += 8) {
        std::uint64_t word;
        std::memcpy(&word, marked + g, sizeof word);
        for (; word != 0; word &= word - 1)
          take(8 * g + static_cast<size_t>(__builtin_ctzll(word)));
      }
      for (; g < groups; ++g)
        for (unsigned bits = marked[g]; bits != 0; bits &= bits - 1)
          take(8 * g + static_cast<size_t>(__builtin_ctz(bits)));
    } else {
      // Most elements are farther than the list's last: skipped many at a time.
      for (size_t y = numeric::first_within(Dk, 0, n, B); y < n;
           y = numeric::first_within(Dk, y + 1, n, B))
        take(y);
    }
    bound[k] = B;
  }
}

// An element that did not stay among the candidates has a key at or above T (the last
// candidate's once `width` are kept, or the bound the keys start within, whichever is lower,
// and no more than a key that overflowed is known to be); its distance with U is then at least
//   (T / (1 + g) + (U - G) p M) (1 - g),
// p its weight (taken at the lightest or the heaviest element, as it lowers the bound), M the
// class's mass, g a bound of the relative rounding of a distance of NJ non-negative terms made
// in either way (the terms (W d) d, each added by a fused multiply-add, are the same both
// ways: g covers the NJ additions and the products by p and M).
bool candidates_suffice(const ClassTable& c, const Candidates& w, int k, double U, double last) {
  const double big = 0x1p100, small = 0x1p-100, tiny = 0x1p-900;
  const double G = w.guess[at(k)], M = c.mass[at(k)];
  const bool finite = G >= 0.0 && G <= std::numeric_limits<double>::max() && U >= 0.0 &&
                      U <= std::numeric_limits<double>::max();
  if (!w.metric_at_or_above_0 || !finite || !(M >= small && M <= big) ||
      !(w.pmin >= small && w.pmax <= big))
    return false;
  // Elements were left out when their keys were above the start bound, or at or above the
  // last candidate's once the list was full (even an infinite one: keys that overflowed push
  // each other out). With neither, none was but those whose distance is not a number.
  const bool full = w.ce[at(k) * at(w.width) + at(w.width - 1)] != 0;
  if (!full && w.seed[at(k)] == kNoBound) return true;
  const double last_key = full ? w.cd[at(k) * at(w.width) + at(w.width - 1)] : kNoBound;
  // A key that overflowed on the way, in its sum or a product, is infinite however small its
  // value: such a key is only known to be at least the largest number times the element's
  // weight and the class's mass, where either is below 1.
  const double overflowed = std::numeric_limits<double>::max() * std::min(w.pmin, 1.0) *
                            std::min(M, 1.0) * (1.0 - 0x1p-50);
  const double T = std::min({w.seed[at(k)], last_key, overflowed});
  if (!(T >= tiny && T <= std::numeric_limits<double>::max())) return false;
  // Twice the bound of the rounding, the bound's own roundings with it.
  const double g = static_cast<double>(c.table.NJ + 8) * 0x1p-52, u = 0x1p-53;
  const double diff = U - G;
  const double shift = diff >= 0.0 ? diff * w.pmin * M * (1.0 - g) : diff * w.pmax * M * (1.0 + g);
  const double a = T * (1.0 - 2.0 * g);
  const double low = (a + shift - 4.0 * u * (a + std::fabs(shift))) * (1.0 - 2.0 * g);
  return low >= tiny && low <= std::numeric_limits<double>::max() && low > last;
}

void find_candidates(const ClassTable& c, int t, Candidates& w) {
  const size_t NI = c.table.count;
  const int NCL = c.NCL;
  std::fill(w.cd.begin(), w.cd.end(), kNoBound);
  std::fill(w.ce.begin(), w.ce.end(), 0);
  std::fill(w.s.begin(), w.s.end(), 0.0);
  numeric::CentreSet keys;
  keys.centre = c.centre;
  keys.offset = w.guess.data();
  keys.scale = c.mass;
  keys.skip = c.empty;
  keys.count = NCL;
  const bool marks = w.marks_on && plan_marks(c, t, w);
  // The members' distances to their centres, added in element order, and the candidates, a
  // chunk at a time: the chunk is read from memory once.
  for (size_t y0 = 0; y0 < NI; y0 += w.chunk) {
    const size_t y1 = std::min(NI, y0 + w.chunk), n = y1 - y0;
    std::fill(w.within.begin(), w.within.end(), std::uint8_t{0});
    numeric::NearOnly near;
    numeric::NearMarks making;
    if (marks) {
      near.bits = making.bits = w.near.data() + y0 / 8;
      near.row = making.row = w.near_row;
      near.only = w.only.data();
      making.bound = w.mark_bound.data();
    }
    numeric::centre_and_own_distances(c.table, keys, y0, y1, w.D.data(), w.key_bound.data(),
                                      c.centre, NCL, c.cls, w.d2.data(), w.within.data(),
                                      marks ? &near : nullptr, marks ? &making : nullptr);
    for (size_t y = 0; y < n; ++y) w.s[at(c.cls[y0 + y] - 1)] += c.table.weight[y0 + y] * w.d2[y];
    keep_nearest(w.D.data(), n, y0, NCL, c.empty, w.lens.data(), w.cd.data(), w.ce.data(),
                 at(w.width), w.key_bound.data(), w.within.data());
  }
  if (marks) hold_marks(c, w);
}

}  // namespace classification
