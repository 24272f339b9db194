/*
 * Writes two records between one open and one close of a unit, and confirms them on the listing
 * only after the close has succeeded.
 */
#include "workfiles/dist_file.h"

#include <string>

#include "workfiles/fmtstd.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "runtime/format.h"
#include "state/run_state.h"

namespace workfiles {

// P is taken as given, not derived from NJ: a strict triangle of 4 elements needs P = 6.
void STODIS(RunState& rs, int NJ, int P, std::span<const double> D, std::span<const double> W,
            int& ordinal) {
  int unit = 0, ier = 0;
  DEFUNI(rs, "ECRI", "OUVE", unit, ordinal, ier);
  if (ier != 0) return;
  std::string fmt;
  FMTST7(rs, "DIST", fmt);
  // Distances go first, weights second, the order that the listing text below announces.
  ECRDIS(rs, P, D, unit, fmt);
  ECRDIS(rs, NJ, W, unit, fmt);
  DEFUNI(rs, "ECRI", "FERM", unit, ordinal, ier);
  if (ier != 0) return;
  ++ordinal;
  const int out = rs.unites.IIMPR;
  std::string l = " SUR LE FICHIER";
  rt::append_int_field(l, unit, 3);
  l += ", ON A COPIE DEUX ENREGISTREMENTS";
  rs.units.write_line(out, "");
  rs.units.write_line(out, l);
  l = "   LE PREMIER ENREGISTREMENT CONTIENT LES";
  rt::append_int_field(l, P, 7);
  rs.units.write_line(out, l + " DISTANCES");
  l = "   LE SECOND ENREGISTREMENT CONTIENT LES";
  rt::append_int_field(l, NJ, 7);
  rs.units.write_line(out, l + " POIDS");
  rs.units.write_line(out, "");
}

}  // namespace workfiles
