#pragma once
// Results of a multiple correspondence analysis: the factors of the individuals and of the
// categories, their tables on the listing and the requested factor planes. ACMULT and
// ACMSPE both hand their eigen-decomposition to these routines.
//
// Terms: NI individuals of which the first NI1 are active; NJ categories in analysis order
// (the NJ1 active ones first, then the NJ2 supplementary ones); c_j the number of active
// individuals that have category j; AKT the total of the disjunctive table of the active
// individuals over the active questions (NQ1 x NI1).
//
// Scratch 1 holds one record per individual: identifier, weight (1.0), and its NJ 0/1
// indicators in analysis order. FACACM rewrites scratch 2 as the factor scratch file that
// the tables, the plots and STOFAC read:
//   NI individual records        identifier, squared distance d, weight, NF coordinates
//   NJ1 active categories        name, T_j / NI1, c_j, NF coordinates
//   NJ2 supplementary categories name, T_j / NI1, c_j, NF coordinates
#include <span>
#include <string>
#include <vector>

#include "program/frame.h"
#include "program/stofac.h"

namespace acm {

// Eigenvalues of a multiple correspondence analysis lie between 0 and 1: at or below this
// they are rounding noise of a null axis, whose coordinates and contributions are 0.
constexpr double NULL_EIGENVALUE = 1e-12;

// The square root of an eigenvalue, 0 for a null axis.
double axis_root(double lambda);

// FACACM: turns the eigenvectors into coordinates and writes the factor scratch file.
//   NAMES2   category names in analysis order (NJ)
//   c        column sums over the active individuals (NJ)
//   VAL      eigenvalues, decreasing (at least NF)
//   U        in: the NJ1 x NJ1 matrix whose first NF columns are the unit eigenvectors;
//            out: those columns hold the coordinates of the active categories
//   records  the counts of individuals, categories and factors, and scratch 2's unit
// Reads scratch 1 once and leaves both scratch files rewound.
void FACACM(RunState& rs, const std::vector<std::string>& NAMES2, std::span<const double> c,
            std::span<const double> VAL, std::span<double> U, double AKT,
            const program::FactorRecords& records, int scratch1);

// IMPIND: the factor table of the individuals, read from the current position of scratch 2
// (its first record). N is the number of active individuals, TRACE the eigen-solver's.
// IMPFI: 1 active part, 2 supplementary part, any other non-zero value both.
void IMPIND(program::Frame& f, std::span<const double> VAL, double N, double TRACE, int NF, int NI,
            int NI1, int NI2, int scratch2, int IMPFI);

// IMPMOD: the factor table of the categories, read from scratch 2 placed after the
// individual records; the active categories are grouped by question, each question that
// has one closed by a summary line of its inertia and contributions.
//   OFFQ, NCATQ  per question, the categories before it and its own, in question order
//   FLAGS        per category in question order: 1 active, 0 supplementary
//   QNAMES       the question names
//   records      the counts of categories and factors, and scratch 2's unit (NI not read)
//   NQ, IMPFJ    the number of questions; the parts printed (as IMPIND's IMPFI)
void IMPMOD(program::Frame& f, std::span<const double> VAL, std::span<const int> OFFQ,
            std::span<const int> NCATQ, std::span<const int> FLAGS,
            const std::vector<std::string>& QNAMES, double AKT, double TRACE,
            const program::FactorRecords& records, int NQ, int IMPFJ);

// GRAACM: draws the plot requests on the listing from scratch 2 (the records' unit); P is
// the room of the plot tables (NJ + 1, or NI + NJ + 1 when a request draws individuals). A
// request for a factor above NF is passed over with a message on the listing and the console.
void GRAACM(program::Frame& f, int P, const program::PlotRequests& REQ, const std::string& title,
            const program::FactorRecords& records);

}  // namespace acm
