#pragma once
// The value duzeriram: values sorted into classes of equal width between two bounds, and
// one bar of asterisks per class printed on the listing.
#include <span>

struct RunState;

namespace listing {

// The most classes a duzeriram may have: every class takes two or more listing lines, so the
// programs refuse more, as they bound their plots, and a listing stays readable.
constexpr int HISTVA_MAX_CLASSES = 1000;

// HISTVA: h = (B - A) / NC; each of the n values x becomes its class number (as a real),
// trunc((x - A) / h + 1) kept within 1 .. NC, and counts[k-1] the size of class k. Prints
// on the listing the heading, the NC + 1 bounds from A to B and the bars (the fullest 100
// characters long, 50 at printer width 80), every "!" in character 26. With A = B every
// value is in class 1. NC below 1 is refused with a message: returns 1, else 0.
int HISTVA(RunState& rs, std::span<double> values, int n, int NC, std::span<int> counts, double A,
           double B);

}  // namespace listing
