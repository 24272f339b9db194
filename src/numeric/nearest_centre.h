#pragma once
// Aggregation distances of elements to the centres of classes, for the partitioning passes.
//
// The distance of element e to centre k is ((V_k + sum_j W_j (x_ej - c_kj)^2) p_e) M_k, the
// terms added in column order, each a subtraction d = x_ej - c_kj, a product W_j d, then the
// product by d and the addition fused into one rounding (fma(W_j d, d, sum)): the kernel works
// on blocks of elements in vector lanes and on several threads, and gives every distance the
// bits of the plain formula whatever the threads, the blocking or the instruction set.
//
// Thread safety: each call works on its arguments and on thread_local work space; calls may
// run at once on different outputs.
#include <cstddef>
#include <cstdint>

namespace numeric {

struct CentreSet {
  const double* centre = nullptr;  // count x NJ, by centre
  const double* offset = nullptr;  // V_k, added first
  const double* scale = nullptr;   // M_k, multiplies last
  const int* skip = nullptr;       // non-zero for a centre that takes no element (may be null)
  int count = 0;
};

// The table, by element (block 0), or by blocks: the elements [b, b + n) of a block (n is
// `block`, or fewer in the table's last block) hold element e's value j at x[b * NJ + j * n +
// e - b], the passes' own layout. Ranges given to the passes then start on a block.
struct ElementTable {
  const double* x = nullptr;       // count x NJ
  const double* metric = nullptr;  // W_j, NJ
  const double* weight = nullptr;  // p_e
  std::size_t NJ = 0;
  std::size_t count = 0;
  std::size_t block = 0;
};

// The elements of a block for a table of NJ columns: a power of 2 from 32 to 256 (so that it
// divides 4096), a block small enough to be worked on from the first cache.
std::size_t table_block(std::size_t NJ);

// Rearranges the count x NJ values of x, held by element, into blocks of `block` elements,
// and back.
void to_blocks(double* x, std::size_t count, std::size_t NJ, std::size_t block);
void to_rows(double* x, std::size_t count, std::size_t NJ, std::size_t block);

// Element e's first value; its value j is `by_j` values further on, times j.
inline const double* element(const ElementTable& t, std::size_t e, std::size_t& by_j) {
  if (t.block == 0) {
    by_j = 1;
    return t.x + e * t.NJ;
  }
  const std::size_t b = e / t.block * t.block;
  by_j = t.count - b < t.block ? t.count - b : t.block;
  return t.x + b * t.NJ + (e - b);
}

// The distance of element e to centre k, by the plain formula.
double centre_distance(const ElementTable& t, const CentreSet& c, std::size_t e, int k);

// The distances of the elements [e0, e1) to every centre: D[k * (e1 - e0) + (e - e0)].
// Skipped centres get none. Given bounds (bound[k] for centre k), a distance above its
// centre's bound may be given as a NaN instead: those are not always made in full (with
// tables of kBoundedColumns columns or more; with fewer, looking at the partial sums costs
// more than the columns it spares, and every distance is made).
constexpr std::size_t kBoundedColumns = 50;
void centre_distances(const ElementTable& t, const CentreSet& c, std::size_t e0, std::size_t e1,
                      double* D, const double* bound = nullptr);

// Sums of the elements of each class: sum[k * NJ + j] of p_e x_ej, mass[k] of p_e and size[k]
// the elements' count, for the class numbered k + 1, of `count` classes (at least as many as
// the centres whose elements are added).
struct ClassSums {
  double* sum = nullptr;
  double* mass = nullptr;
  int* size = nullptr;
  int count = 0;
};

// Marks of the elements near each centre, a bit an element, made by a pass of
// centre_and_own_distances over the elements [e0, e1): for each centre k whose distances the
// pass makes in full and whose bound[k] is a number, bit i % 8 of bits[k * row + i / 8] is set
// where the distance of element e0 + i is at or below bound[k]. Those bits are zeros on entry.
struct NearMarks {
  const double* bound = nullptr;
  std::uint8_t* bits = nullptr;
  std::size_t row = 0;
};

// Centres whose distances are wanted near marks only: for a centre k with only[k] set, a pass
// over the elements [e0, e1) makes (and marks in `within`) the distances of every group of
// eight elements (e - e0 from 8 g to 8 g + 7) whose byte bits[k * row + g] is not zero, and of
// no element more than seven places from one of those (on tables by blocks whose length is
// not a multiple of 8, the passes' groups straddle the bytes); the others are neither made
// nor marked.
struct NearOnly {
  const std::uint8_t* bits = nullptr;
  std::size_t row = 0;
  const int* only = nullptr;
};

// The distances of centre_distances and, in the same pass over the elements [e0, e1), the
// square distances of own_centre_distances to the centres of their classes (centre by class,
// cls[e] from 1 to `classes`), without the weighted sums, into d2[e - e0]. With bounds and
// `within` (zeros, (e1 - e0 + 7) / 8 bytes a centre), bit i of within[k * ((e1 - e0 + 7) / 8)
// + g] is set where D's distance 8 g + i to centre k is at or below bound[k]: the elements
// that a scan of D against a bound at or below bound[k] has to look at.
void centre_and_own_distances(const ElementTable& t, const CentreSet& c, std::size_t e0,
                              std::size_t e1, double* D, const double* bound, const double* centre,
                              int classes, const int* cls, double* d2,
                              std::uint8_t* within = nullptr, const NearOnly* near = nullptr,
                              const NearMarks* marks = nullptr);

// The nearest centre of every element, numbered from 1: of the centres not skipped, the last
// whose distance is at or below those before it; 0 when no distance is a number at or below
// infinity. Into nearest[e]. With sums, every element of a centre is added into that class's
// sums (each sum takes the elements in their order, each term a product then an addition),
// in the same pass.
void nearest_centres(const ElementTable& t, const CentreSet& c, int* nearest,
                     const ClassSums* sums = nullptr);

// The square distance of every element to the centre of its class (cls[e], from 1 to
// `classes`; centre is by class, NJ values each): sum_j W_j (x_ej - c_j)^2, from 0, the terms
// in column order, each made and added as in centre_distance, into d2[e].
// With `weighted`, p_e d2[e] is added into weighted[cls[e] - 1], the elements in their order.
void own_centre_distances(const ElementTable& t, const double* centre, int classes, const int* cls,
                          double* d2, double* weighted = nullptr);

// The first y of [from, n) whose d[y] is at or below `bound` (a number: a NaN is never), or n.
std::size_t first_within(const double* d, std::size_t from, std::size_t n, double bound);

}  // namespace numeric
