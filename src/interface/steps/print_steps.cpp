// PPRINT: a print request converts its data set as ANCORR's step does and prints every
// row of the binary table on the interface listing; PXXXXX: the step of the name XXXXXX,
// ANCORR's step under another name.
#include <array>
#include <cstring>
#include <string>

#include "interface/interface.h"
#include "interface/steps/frame.h"
#include "interface/steps/ancorr_ancomp_steps.h"
#include "interface/steps/procedures.h"
#include "runtime/format.h"

namespace {

// One 4-byte record of the table at the unit's record counter + 1; false when it cannot be
// read.
bool next_word(RunState& rs, int unit, std::array<std::byte, 4>& word) {
  long& counter = rs.nenreg.count[static_cast<std::size_t>(unit)];
  ++counter;
  return rs.units.read_direct(unit, counter, word) == 0;
}

// The rows of the table: each the identifier and NOTOT values, of which the first n are
// printed, 20 on the identifier's line and 20 on each continuation line below them.
void print_rows(RunState& rs, int unit, int NOTOT, int n) {
  const int listing = rs.iface.parsas.listing;
  long& counter = rs.nenreg.count[static_cast<std::size_t>(unit)];
  const long W = counter;
  counter = 0;
  rt::write_free(rs.units, listing, {"retour de ficdat lect1=", unit});
  std::array<std::byte, 4> word{};
  std::string line;
  while (counter < W) {
    if (!next_word(rs, unit, word)) return;
    line = " ";
    for (std::byte b : word) line += static_cast<char>(b);
    line += ' ';
    for (int j = 1; j <= NOTOT; ++j) {
      if (!next_word(rs, unit, word)) return;
      if (j > n) continue;
      if (j > 1 && (j - 1) % 20 == 0) {
        rs.units.write_line(listing, line);
        line.assign(6, ' ');
      }
      float x = 0.0F;
      std::memcpy(&x, word.data(), 4);
      rt::append_fixed_field(line, x, 5, 0);
    }
    rs.units.write_line(listing, line);
  }
}

}  // namespace

void PPRINT(RunState& rs, ProcedureCall& c) {
  P201Values v;
  p201_prepare(rs, c.r1, c.n3, 0, true, v);
  rs.iface.tabprc.REIFAC = {v.row_code, v.column_code, v.NF, v.NI, v.NI2, v.NJ, v.NJ2};
  rt::write_free(rs.units, rs.iface.parsas.listing,
                 {"ni=", v.NI, "  ni2=", v.NI2, " nj1 nj2 ==", v.NJ1, v.NJ2});
  const int unit = rs.iface.pascom.data_units[0];
  print_rows(rs, unit, v.NOTOT, v.NJ1 + v.NJ2);
  rs.units.close(unit);
  rs.units.rewind(rs.iface.pascom.card_unit);
}

void PXXXXX(RunState& rs, ProcedureCall& c) { P201(rs, c.title, c.r1, c.n3, StepFor<"ANCORR">{}); }
