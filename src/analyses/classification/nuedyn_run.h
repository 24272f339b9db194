#pragma once
// NUEDYN's run, private to the program: the cards' values, the table and the state of the
// draws, shared by its cards and reading (nuedyn.cpp), its mathematics (nuedyn_draw.cpp) and
// its listing (nuedyn_listing.cpp).
#include <string>
#include <vector>

#include "analyses/classification/frame.h"
#include "listing/listing_util.h"
#include "numeric/nearest_centre.h"
#include "runtime/pages.h"
#include "state/run_state.h"

namespace classification::nuedyn {

using listing::at;

struct Run {
  Frame& f;
  // Cards.
  int NI = 0, NJ = 0, NFSTOC = 0, IOPT = 0, NCL = 0, NFORT = 0, IPOND = 0, LECIJ = 0, LECNO = 0,
      STAF = 0;
  // NFSTOC as given, or minus the count implied (TABFAC names a record of fewer)
  int stored = 0;
  int NTIR = 0, NETAL = 0, NITER = 0, IOUT = 0, ISORT = 0, HASARD = 0;
  int data_unit = 0, standard_unit = 0, part_unit = 0;
  // Derived.
  std::vector<int> KS;  // kernel sizes
  int NTOT = 0, MAXK = 0, NTIRE = 0, NROW = 0;
  // Table.
  std::vector<std::string> ids;
  rt::LargeVector<double> x;  // NROW x NJ, by rows
  std::vector<double> W;
  rt::LargeVector<double> Q, p;
  double PTOT = 0.0;  // the weights' total as read (IOPT 1)
  int distance_shift = 0;  // the distances are 2^distance_shift times theirs (metric)
  // Draw state.
  std::vector<int> kernel;     // NTOT places
  std::vector<int> kstart;     // start of each kernel in the list
  std::vector<double> kc, cc;  // kernel and class centres, NCL x NJ
  std::vector<double> km, cm;  // kernel and class masses
  std::vector<int> csize, members, cstart, cls, empty;
  std::vector<double> U, V, E, F, C, sums;  // per iteration (NCL x NITER by column)
  int last = 0, converged = 0;
  long long X = 0;
  // Strong forms.
  std::vector<int> order, fsize;
  std::vector<std::vector<int>> flist;
  int NFF = 0, draws = 0;
  std::vector<std::vector<int>> records;  // per draw: sizes, then the class of each element

  explicit Run(Frame& frame) : f(frame) {}
  bool narrow() const { return f.rs.unites.LARGIM == 80; }
  double& at2(std::vector<double>& t, int k, int it) { return t[at(it) * at(NCL) + at(k)]; }
  double at2(const std::vector<double>& t, int k, int it) const {
    return t[at(it) * at(NCL) + at(k)];
  }
  const double* row(int i) const { return x.data() + at(i) * at(NJ); }
  // Element i's first value; its value j is by_j * j further on. During the reallocations
  // the table is held by blocks (xblock elements), the distance passes' layout.
  size_t xblock = 0;
  const double* values(int i, size_t& by_j) const {
    numeric::ElementTable t;
    t.x = x.data();
    t.NJ = at(NJ);
    t.count = at(NI);
    t.block = xblock;
    return numeric::element(t, at(i), by_j);
  }
};

// The table by blocks for the reallocation passes while it lives, by element again after.
struct Blocks {
  Run& r;
  explicit Blocks(Run& run) : r(run) {
    r.xblock = numeric::table_block(at(r.NJ));
    numeric::to_blocks(r.x.data(), at(r.NI), at(r.NJ), r.xblock);
  }
  ~Blocks() {
    numeric::to_rows(r.x.data(), at(r.NI), at(r.NJ), r.xblock);
    r.xblock = 0;
  }
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
};

// ---------------------------------------------------------------------------------------
// The mathematics (nuedyn_draw.cpp).

// The metric of the table read: each element's weight p and weighted square norm Q, each
// column's weight W. 1 after the message of a table it cannot take.
int metric(Run& r);

// PARTIT: the reallocations of one draw (with ISORT, each iteration's listing). Returns
// Next::Error after the message of an element that no kernel can take.
Next PARTIT(Run& r);

// The strong forms refined by the draw's partition (FORTES): their number, which are kept
// unless it is above NFORT.
int strong_forms(Run& r);

// The partitions the partition file stores: every draw's, then the strong forms'.
void stored_partitions(const Run& r, std::vector<int>& table, std::vector<int>& counts);

// ---------------------------------------------------------------------------------------
// The listing (nuedyn_listing.cpp).

void print_table(const Run& r);
// IMPIND: the groups laid out one after the other in list, sizes[k] members each.
void IMPIND(const Run& r, const std::vector<int>& sizes, const std::vector<int>& list, int groups,
            bool kernel_flag);
// The members of the classes, then of the kernels.
void member_listings(const Run& r);
// ISORT's listing of iteration t: its number, the members of the classes and kernels.
void print_iteration(const Run& r, int t);
void print_draw(Run& r);
void print_strong_forms(const Run& r, int NFF);
void IMPFOR(Run& r);
void print_stored(const Run& r, const std::vector<int>& table, const std::vector<int>& counts);

}  // namespace classification::nuedyn
