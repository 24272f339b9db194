// CNPACR: the classes and dipoles of partitions of the rows of a correspondence table,
// described by their profiles in the chi-square metric.
#include "analyses/contributions/cnpacr.h"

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

// PCRDON: the counts, the row and column totals, the grand total and the chi-square
// inertia of each column and of the table. A column, then a row, of total zero or below
// ends the program.
bool PCRDON(PartitionRun& r) {
  program::Frame& f = r.f;
  std::vector<double> row(at(r.NJ));
  r.T = 0.0;
  int record = 0;
  for (int i = 1; i <= r.NI; ++i) {
    std::string id(4, ' ');
    // A row of total 0 is passed over only where the identifiers show that the partition
    // left it out (both given, and different); otherwise it is the element, refused below
    // as a row of weight 0.
    const bool paired = classification::pair_element([&] {
      int iend = 0;
      TABLAF(f.rs, id, row, r.NJ, r.data_unit, data_row_format(f), iend);
      if (iend != 0) {
        short_data_message(f, record, r.data_unit);
        return ElementPairing::Refused;
      }
      ++record;
      id.resize(4, ' ');
      double total = 0.0;
      for (double x : row) total += x;
      // No record to spare: a row of total 0 with a blank identifier is the element.
      return pair_record(f, r.in, i, record, id, total == 0.0 ? &total : nullptr, "DONNEES",
                         [](int) { return false; });
    });
    if (!paired) return false;
    r.in.ids[at(i - 1)] = id;
    for (int j = 1; j <= r.NJ; ++j) r.x(i, j) = row[at(j - 1)];
  }
  rows_beyond_announced(f.rs, r.NI, r.data_unit);
  // Every figure is a ratio of counts: the table in any units gives the same ones.
  numeric::scale_to_unit(r.X);
  for (int i = 1; i <= r.NI; ++i) {
    double total = 0.0;
    for (int j = 1; j <= r.NJ; ++j) {
      total += r.x(i, j);
      r.C[at(j - 1)] += r.x(i, j);
    }
    r.R[at(i - 1)] = total;
    r.T += total;
  }
  for (int j = 1; j <= r.NJ; ++j) {
    if (r.C[at(j - 1)] > 0.0) continue;
    std::string l = " VARIABLE";
    program::put_i(l, j, 4);
    f.line(l + "  (" + r.in.names[at(j - 1)] + ")  <=0 - ARRET DU PROGRAMME -");
    return false;
  }
  for (int i = 1; i <= r.NI; ++i) {
    const double w = r.R[at(i - 1)];
    if (!(w > 0.0)) {
      f.line("");
      f.line("");
      f.line("");
      std::string l = " LE PROGRAMME EST ARRETE : ON A AU MOINS UNE LIGNE DE POIDS NUL (";
      program::put_i(l, i, 4);
      f.line(l + ")");
      return false;
    }
    for (int j = 1; j <= r.NJ; ++j) {
      const double d = r.x(i, j) - w * r.C[at(j - 1)] / r.T;
      r.H[at(j - 1)] += d * d / w;
    }
  }
  r.V = 0.0;
  for (int j = 1; j <= r.NJ; ++j) {
    r.H[at(j - 1)] /= r.C[at(j - 1)];
    r.V += r.H[at(j - 1)];
    r.M[at(j - 1)] = r.C[at(j - 1)] / r.T;
  }
  if (r.IOUT != 0) partition_table(r);
  return true;
}

}  // namespace
}  // namespace contributions

void CNPACR(RunState& rs, int& MEMOIR, int& status) {
  static const contributions::PartitionProgram kProgram = {
      program_code("CNPACR"),
      {" Z E V A N - 89 -", "", " CONTRIBUTIONS AUX CLASSES D'UNE PARTITION D'UN TABLEAU",
       " DE CORRESPONDANCE (CNPACR)"},
      2,
      false,
      contributions::PCRDON,
  };
  contributions::run_partition_program(rs, MEMOIR, status, kProgram);
}
