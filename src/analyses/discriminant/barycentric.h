#pragma once
// The mathematics of the two-group barycentric discrimination, apart from its cards, scratch
// passes and listings: the coordinates of the variables and of the individuals, the sort of
// the base coordinates, the threshold that classifies the base sample best, the assignment
// rule and the duzeriram classes.
#include <span>
#include <vector>

namespace discriminant {

// A coordinate that cannot be computed.
constexpr double MISSING = -999.0;
// Every test for the missing mark compares with this.
constexpr double MISSING_BELOW = -900.0;
inline bool missing(double v) { return v < MISSING_BELOW; }

// C(j) = (S2 - S1) / (S1 + S2) from the base group sums, or MISSING when S1 + S2 <= 0.
double variable_coordinate(double s1, double s2);
// F = sum over the variables not missing of x(j) C(j) / T, T the total of all NJ values;
// MISSING when T is 0. T is returned in total.
double individual_coordinate(std::span<const double> x, std::span<const double> C, double& total);

// Sorts the base coordinates W with their groups G in increasing order, stably (equal
// coordinates keep their order, the missing ones come first), and returns the threshold
// that classifies the most base individuals when the low scores go to group 1.
double threshold(std::vector<double>& W, std::vector<int>& G, int NB1, int NB2);

// The group of an individual: 0 when its coordinate is missing, 2 above the threshold, 1 at
// or below it.
int assigned_group(double F, double SEUIL);

// The duzeriram class (from 1) of v among K classes of [-1, 1]: INT((v + 1) / h + 1) with
// h = 2 / K, lowered to K; 0 (no class) for a missing value or one outside [-1, 1].
int duzeriram_class(double v, int K);

}  // namespace discriminant
