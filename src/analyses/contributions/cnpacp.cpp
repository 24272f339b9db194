// CNPACP: the classes and dipoles of partitions of the rows of a measurement table,
// described on its standardised variables, every element of the same weight.
#include "analyses/contributions/cnpacp.h"

#include <cmath>
#include <string>
#include <vector>

#include "analyses/contributions/partition_programs.h"
#include "listing/listing_util.h"
#include "workfiles/short_file.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace workfiles;

namespace contributions {
namespace {

using listing::at;

// PCPDON: the values, standardised in place (centred, divided by the standard deviation of
// divisor NI), the element weights 1/NI and the variance of each variable and of the table.
// A variable of one value for all elements cannot be standardised and ends the program;
// the sign of a mean is of no account once the variables are centred.
bool PCPDON(PartitionRun& r) {
  program::Frame& f = r.f;
  std::vector<double> row(at(r.NJ));
  const double p = 1.0 / r.NI;
  r.T = 0.0;
  for (int i = 1; i <= r.NI; ++i) {
    std::string id(4, ' ');
    int iend = 0;
    TABLAF(f.rs, id, row, r.NJ, r.data_unit, data_row_format(f), iend);
    if (iend != 0) {
      short_data_message(f, i - 1, r.data_unit);
      return false;
    }
    id.resize(4, ' ');
    if (pair_record(f, r.in, i, i, id, nullptr, "DONNEES") != ElementPairing::Element)
      return false;
    r.in.ids[at(i - 1)] = id;
    r.R[at(i - 1)] = p;
    for (int j = 1; j <= r.NJ; ++j) {
      r.x(i, j) = row[at(j - 1)];
    }
    r.T += p;
  }
  rows_beyond_announced(f.rs, r.NI, r.data_unit);
  // Values of any magnitude are standardised without under- or overflow; a variable whose
  // values differ by rounding alone is of one value.
  std::vector<numeric::Spread> spread(at(r.NJ));
  for (int j = 1; j <= r.NJ; ++j) {
    spread[at(j - 1)] = numeric::spread(r.NI, [&](int i) { return r.x(i + 1, j); });
    if (!spread[at(j - 1)].zero) continue;
    std::string l = " VARIABLE";
    program::put_i(l, j, 4);
    f.line(l + "  (" + r.in.names[at(j - 1)] + ")  NULLE - ARRET DU PROGRAMME -");
    return false;
  }
  r.V = 0.0;
  for (int j = 1; j <= r.NJ; ++j) {
    const double m = spread[at(j - 1)].mean, sigma = spread[at(j - 1)].sd;
    double h = 0.0;
    for (int i = 1; i <= r.NI; ++i) {
      const double z = (r.x(i, j) - m) / sigma;
      h += p * z * z;
      // The class centre is the weighted sum over the class divided by its weight.
      r.x(i, j) = p * z;
    }
    r.C[at(j - 1)] = 1.0;
    r.M[at(j - 1)] = 0.0;
    r.H[at(j - 1)] = h;
    r.V += h;
  }
  if (r.IOUT != 0) partition_table(r);
  return true;
}

}  // namespace
}  // namespace contributions

void CNPACP(RunState& rs, int& MEMOIR, int& status) {
  static const contributions::PartitionProgram kProgram = {
      program_code("CNPACP"),
      {program::SYSTEM_LINE, "", " CONTRIBUTIONS AUX CLASSES D'UNE PARTITION D'UN TABLEAU",
       " DE MESURES (CNPACP)"},
      3,
      true,
      contributions::PCPDON,
  };
  contributions::run_partition_program(rs, MEMOIR, status, kProgram);
}
