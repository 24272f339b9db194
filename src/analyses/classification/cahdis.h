#pragma once
// CAHDIS: hierarchical classifications of a cloud given by its distances and masses, under
// up to ten aggregation criteria.
#include <string>
#include <vector>

#include "analyses/classification/frame.h"

struct RunState;

void CAHDIS(RunState& rs, int& MEMOIR, int& status);

namespace classification {

// Position of the pair p < q (0-based) in a packed strict lower triangle.
inline size_t pair_index(int p, int q) {
  return static_cast<size_t>(p) + static_cast<size_t>(q) * static_cast<size_t>(q - 1) / 2;
}

// AGRDIS: the hierarchy of NI elements under criterion k (1 ... 10) from the pair values D
// (packed strict lower triangle, changed in place) and the masses m; nodes in merge order.
// Ends on ZeroMass when a merge would divide by a zero mass or size, on NoMass when the mass
// of a merge under criteria 4 to 6, which later updates divide by, is the root of a negative
// number (a level too large for the masses joined). The smallest pair is kept up to date row
// by row; rescan searches the whole triangle at every merge instead (the same merges, ties
// included, in time growing as NI^3).
enum class AgrdisEnd { Done, ZeroMass, NoMass };
AgrdisEnd AGRDIS(int k, std::vector<double>& D, const std::vector<double>& m, Hierarchy& t,
                 double& SUM, bool rescan = false);

// The title of criterion k after " CRITERE D'AGREGATION: " (one or two lines).
std::vector<std::string> criterion_title(int k);

// IMPTRI: the packed strict lower triangle T over the elements named, in bands and blocks.
void IMPTRI(const Frame& f, const std::vector<double>& T, const std::vector<std::string>& names);

// ULTRAM: the ultrametric distances of the tree into U (packed).
void ultrametric(const Hierarchy& t, std::vector<double>& U);

}  // namespace classification
