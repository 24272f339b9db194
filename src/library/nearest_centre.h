#pragma once
// Aggregation distances of elements to the centres of classes, for the partitioning passes.
//
// The distance of element e to centre k is ((V_k + sum_j W_j (x_ej - c_kj)^2) p_e) M_k, the
// terms added in column order, each a subtraction and two products ((W_j d) d), with no
// multiply-add fused into one rounding: the kernel works on blocks of elements in vector
// lanes and on several threads, and gives every distance the bits of the plain formula
// whatever the threads, the blocking or the instruction set.
#include <cstddef>

namespace library {

struct CentreSet {
  const double* centre = nullptr;  // count x NJ, by centre
  const double* offset = nullptr;  // V_k, added first
  const double* scale = nullptr;   // M_k, multiplies last
  const int* skip = nullptr;       // non-zero for a centre that takes no element (may be null)
  int count = 0;
};

struct ElementTable {
  const double* x = nullptr;       // count x NJ, by element
  const double* metric = nullptr;  // W_j, NJ
  const double* weight = nullptr;  // p_e
  std::size_t NJ = 0;
  std::size_t count = 0;
};

// The distance of element e to centre k, by the plain formula.
double centre_distance(const ElementTable& t, const CentreSet& c, std::size_t e, int k);

// The distances of the elements [e0, e1) to every centre: D[k * (e1 - e0) + (e - e0)].
// Skipped centres get none.
void centre_distances(const ElementTable& t, const CentreSet& c, std::size_t e0, std::size_t e1,
                      double* D);

// The nearest centre of every element, numbered from 1: of the centres not skipped, the last
// whose distance is at or below those before it; 0 when no distance is a number at or below
// infinity. Into nearest[e].
void nearest_centres(const ElementTable& t, const CentreSet& c, int* nearest);

}  // namespace library
