#pragma once
// VIZEVU's run state and its twelve distance indices.
#include <array>
#include <string>
#include <vector>

#include "analyses/preparation/frame.h"

namespace preparation {

// What the cards and the input give the indices.
struct VizevuRun {
  int NI = 0;                     // rows to read, then rows read
  int NJ = 0;                     // columns
  long long P = 0;                // column pairs, NJ (NJ - 1) / 2
  int STDIS = 0;                  // 1: one DIST file per index
  int NOUT = 0;                   // rows in the data listing
  int IDIST = 0;                  // 1: the distance table and its statistics
  int NC = 0;                     // classes of the duzeriram; below 1 none
  std::array<bool, 12> chosen{};  // index k chosen at k - 1
  int scratch = 0;                // TRAV ordinal 1: one record of NJ values per row
  double largest = 0.0;           // largest magnitude of the values read
  int ordinal = 1;                // next DIST file's output ordinal
  std::vector<std::string> ids, names;
};

// One distance index k (1 to 12): the counting passes over the scratch unit, the index's
// check and formula, then its DIST file, statistics, table and duzeriram as asked. An index
// whose check fails prints its message and leaves everything else untouched.
void distance_index(Frame& f, VizevuRun& r, int k);

}  // namespace preparation
