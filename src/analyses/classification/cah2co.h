#pragma once
// CAH2CO: hierarchical classification by Ward's criterion through reducible neighbours, and
// the reducible-neighbours machinery it shares with the information criterion of CAH2IN and
// with the simulations of SIMCAH.
#include <functional>
#include <string>

#include "analyses/classification/frame.h"
#include "listing/listing_util.h"

struct RunState;

void CAH2CO(RunState& rs, int& MEMOIR, int& status);

namespace classification {

// What a reducible-neighbours classification needs of its criterion. Slots are 0-based.
struct Reducible {
  // The criterion between the clusters of two slots.
  std::function<double(int u, int v)> distance;
  // Slot u takes the union of u and v, merged at level d.
  std::function<void(int u, int v, double d)> merge;
  // Slot `to` takes the cluster of slot `from`.
  std::function<void(int from, int to)> move;
  // A new threshold for N active slots, given the last one (0 at first); S is the value
  // printed before it.
  std::function<double(int N, double previous, double& S)> threshold;
};

// The reducible-neighbours classification of NI slots into t (nodes in merge order), at
// most NPLACE candidates in memory, batches on the two scratch units (exchanged in place when
// they swap roles). Returns false after the message of too many reductions.
bool reducible_neighbours(Frame& f, int NI, int NPLACE, const Reducible& crit, Hierarchy& t,
                          double& SUMLEV, int& unit1, int& unit2);

// VOIRED: Ward's criterion on the cloud (coordinates and weights become the clusters').
bool VOIRED(Frame& f, Cloud& c, int NPLACE, Hierarchy& t, double& SUMLEV, int& unit1, int& unit2);

// NPLACE, the candidates kept in memory: 2 x NI when left at 0; below 1 refused (false,
// after the message).
bool place_default(const Frame& f, int& NPLACE, int NI);

// Fixed edit Fw.d appended to out.
using listing::put_f;

}  // namespace classification
