#pragma once
// AIDAFC's run: its parameters, element tables, aid records and the printers of its
// summary tables, recapitulative tables and plots.
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "analyses/aids/interpretation.h"
#include "program/frame.h"
#include "state/program.h"

namespace aidafc {

// The aids of one element, as its aid record keeps them.
struct AidRecord {
  std::string ident = "    ";                // identifier, 4 characters
  double inertia = 0, weight = 0;            // INER and POID of the FACT record
  std::string clear = std::string(16, ' ');  // identifier in clear
  int RHO2 = 0;                              // squared distance to the centre, thousandths
  // Per axis.
  std::vector<double> coord;  // the coordinate
  std::vector<int> COORD, CTR, COR, COS, CTA, CORCUMUL, signed_CTR;
  std::vector<double> CTR_real;  // CTR before rounding

  void size(int nf);
};

// Totals over the reference elements: total weight, total inertia per unit of weight, and
// the inertia of each axis.
struct Totals {
  double PT = 0, IT = 0;
  std::vector<double> VP;
};

// The totals of the elements first .. first + count - 1 (F holds NF coordinates per element).
Totals reference_totals(std::span<const double> F, std::span<const double> weight,
                        std::span<const double> inertia, int NF, int first, int count);

// The aids of one element of weight p, inertia m and coordinates f against the totals.
// Returns false, with q the offending value, when a squared cosine comes out negative (a
// negative weight).
bool element_aids(std::span<const double> f, double p, double m, const Totals& t, AidRecord& r,
                  double& q);

// One run of the program.
struct Run {
  // code: AIDAFC's for a correspondence analysis, AIDACP's for a principal component analysis.
  explicit Run(RunState& rs, int code = program_code("AIDAFC"))
      : f(rs, code), pca(code == program_code("AIDACP")) {}

  program::Frame f;
  bool pca = false;  // AIDACP: aids of a principal component analysis
  // PARAM card.
  int NI = 0, NJ = 0, NF = 0, NI2 = 0, NJ2 = 0, NCARI = 0, NCARJ = 0;
  int LECFI = 0, LECNI = 0, LECFJ = 0, LECNJ = 0;
  int NI1 = 0, NJ1 = 0, NIJ = 0;
  // DEMANDES card.
  int NTR = 0, NTF = 0, NHI = 0, NGR = 0;
  // Input units (0: none) and the two scratch units of the aid records.
  int unit_FI = 0, unit_NI = 0, unit_FJ = 0, unit_NJ = 0;
  std::array<int, 2> scratch{};
  // Requests.
  std::array<aids::AidRequest, 10> resume{}, recap{};
  std::array<aids::HistRequest, 10> hist{};
  std::array<std::array<int, 8>, 10> graph{};  // X, Y, GI, GJ, NCHAR, CONTRI, NPAGE, CADRE
  std::array<std::string, 2> ident_format;     // LISTE formats of the identifiers in clear
  // Elements: rows 0..NI-1, then columns.
  std::vector<double> F;  // NF per element
  std::vector<double> weight, inertia;
  std::vector<std::string> ident, clear;
  // Totals over the reference elements.
  double PT = 0, IT = 0;
  std::vector<double> VP;
  // AIDACP: the scale exponents of the row distances, column means and deviations.
  int exp_rho = 0, exp_mean = 0, exp_dev = 0;
  // The weights (and the inertias in their unit) are 2^-weight_shift times those read, when
  // their totals passed the doubles (relative_weights); the columns that show the weights as
  // read put it back.
  int weight_shift = 0;
  double weight_as_read(double w) const { return std::ldexp(w, weight_shift); }

  void write_record(int set, const AidRecord& r);
  // Reads the next aid record of a set; a failure stops the process.
  void read_record(int set, AidRecord& r);
  void rewind(int set);
};

// The summary tables of one set (0 rows, 1 columns).
void LISAFC(Run& run, int set, const std::vector<aids::SummaryEntry>& entries);
// The recapitulative tables and duzerirams of one set.
void RECAFC(Run& run, int set, aids::RequestFlags& flags);
// The plots of the graph requests (AIDACP's GRAAID when run.pca).
void GRAAFC(Run& run);

// AIDACP's own steps: the aids and their records, the recapitulative tables of one set.
bool CALAID(Run& run);
void RECAPF(Run& run, int set, aids::RequestFlags& flags);
// The scale exponent of a maximum x: 4 - e, e the first of -9 .. 9 with x < 10^e (else 9).
int column_print_scale(double x);

// The interpretation-aid frame shared by AIDAFC and AIDACP.
void aid_program(RunState& rs, int code, int& MEMOIR, int& status);

}  // namespace aidafc
