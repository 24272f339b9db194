#pragma once
// The frame of the programs that describe partitions of the rows of a data table (CNPACR
// for a correspondence table, CNPACP for a measurement table): cards, checks, need, the
// partitions, the program's reading of the table, then for each partition its classes and,
// on request, its dipoles, each with its listing.
//
// Once read, a table is seen the same way by both programs: element i has a weight R(i)
// and a value X(i, j) per variable whose class sums over the weights give the class centre,
// G(q, j) = sum of X(i, j) over class q / W(q); the cloud's mean is M(j), and the distance
// weights each variable by 1 / C(j). The part of class q's inertia due to variable j is
// then W(q) (G(q, j) - M(j))^2 / C(j), and that of dipole (q1, q2) is
// mu (G(q1, j) - G(q2, j))^2 / C(j) with mu = W(q1) W(q2) / (W(q1) + W(q2)).
//
//   counts:       R the row totals, X the counts, M(j) = C(j) / T, C the column totals;
//   measurements: R = 1 / NI, X the standardised values times 1 / NI, M = 0, C = 1.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/contributions/partition_input.h"
#include "program/frame.h"

struct RunState;

namespace contributions {

// One run of a partition contribution program.
struct PartitionRun {
  PartitionRun(RunState& rs, int code) : f(rs, code) {}
  program::Frame f;
  // PARAM and OPTIONS cards.
  int NI = 0, NJ = 0, NVAR = 0, NP = 0, OPT = 0, LECLA = 0, LECIJ = 0;
  int IOUT = 0, DIPOLES = 0;
  bool selection = false;  // NVAR below NJ: the kept variance is printed
  int NQMAX = 0;
  int data_unit = 0;
  PartitionInput in;  // the partitions, the kept variables, the names and identifiers

  // The table as the frame sees it (see above); X is NI rows by NJ columns, by columns.
  std::vector<double> X, R, M, C;
  std::vector<double> H;  // inertia of each variable
  double T = 0.0;         // total weight
  double V = 0.0;         // total inertia of the table

  double& x(int i, int j) {
    return X[static_cast<size_t>(j - 1) * static_cast<size_t>(NI) + static_cast<size_t>(i - 1)];
  }
};

// The classes and dipoles of one partition.
struct PartitionClasses {
  int NQ = 0, NDIP = 0;
  std::vector<double> W;      // class weights
  std::vector<double> G;      // class centres, NQ rows by NJ columns, by columns
  std::vector<double> D, E;   // class inertias and qualities
  double B = 0.0, Bk = 0.0;   // between-class inertia, all and kept variables
  std::vector<double> mu;     // dipole reduced weights
  std::vector<double> delta;  // centre differences, NDIP rows by NJ columns
  std::vector<double> I, Q;   // dipole inertias and qualities
  std::vector<int> q1, q2;    // the two classes of each dipole
};

// What distinguishes one program of the frame.
struct PartitionProgram {
  int code = 0;
  std::vector<std::string_view> banner;  // the lines before the blank that ends the banner
  int heading_blanks = 2;                // blank lines before each block's heading
  bool signed_centres = false;           // centres rounded halves away from zero
  // Reads the NI data rows into the run's table (identifiers into in.ids) and prints the
  // table of the partitions when IOUT asks; false after its message.
  std::function<bool(PartitionRun&)> read_table;
};

// Runs a partition contribution program from its first card to its end.
void run_partition_program(RunState& rs, int& MEMOIR, int& status, const PartitionProgram& prog);

// The message of a data file that ended after `read` rows.
void short_data_message(const program::Frame& f, int read, int unit);
// The table of the partitions: each element's number, identifier and classes.
void partition_table(const PartitionRun& r);

// PCRCDG / PCPCDG: the weights, centres, inertias and qualities of the classes of partition
// p. A class that no element takes has weight 0 and all its figures 0.
void class_centres(const PartitionRun& r, int p, PartitionClasses& c);
// PCRDIP / PCPDIP: the dipoles (2,1), (3,1), (3,2), (4,1) ... of the classes.
void dipole_terms(const PartitionRun& r, PartitionClasses& c);
// PCRIMC / PCPIMC: the class table of partition p.
void partition_class_listing(const PartitionRun& r, const PartitionProgram& prog, int p,
                             const PartitionClasses& c);
// PCRIMD / PCPIMD: the dipole table of partition p.
void partition_dipole_listing(const PartitionRun& r, int p, const PartitionClasses& c);

}  // namespace contributions
