/*
 * Prints the leading rows of an integer table in blocks of columns, all under one scale. The scale
 * is settled first, from the rows to be shown, because its note stands before the first block.
 * Each block then writes its column names, a rule and its rows through fixed formats.
 */
#include "analyses/preparation/imprec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analyses/preparation/frame.h"
#include "runtime/format.h"
#include "state/run_state.h"

namespace preparation {

void IMPREC(RunState& rs, std::span<const std::string> ids, std::span<const std::string> names,
            std::span<const int> table, int NI, int NJ, int ld, int NOUT) {
  static const rt::Format title =
      rt::Format::parse("(A1,'TABLEAU DES DONNEES RECODEES  (',I5,' LIGNES )')");
  static const rt::Format note =
      rt::Format::parse("(/,' (TOUTES LES VALEURS SONT MULTIPLIEES PAR  10 **',I3,' )')");
  static const rt::Format heads = rt::Format::parse("(/,/,/,6X,20(2X,A4))");
  static const rt::Format dashes = rt::Format::parse("(1X,6('-'),40A3)");
  static const rt::Format row = rt::Format::parse("(1X,A4,2X,20I6)");
  const int out = rs.unites.IIMPR;
  NOUT = std::min(NOUT, NI);
  auto value = [&](int i, int j) {
    return table[static_cast<size_t>(j) * static_cast<size_t>(ld) + static_cast<size_t>(i)];
  };
  double M = 0.0;
  for (int j = 0; j < NJ; ++j)
    for (int i = 0; i < NOUT; ++i) M = std::max(M, std::fabs(static_cast<double>(value(i, j))));
  // A table of zeros has no scale to show.
  const int K = std::min(scale_power(M), 0);
  const double factor = std::pow(10.0, K);
  const int size = rs.unites.LARGIM == 80 ? 12 : 20;
  const int blocks = (NJ - 1) / size + 1;
  rt::write_unit(rs.units, out, title, {std::string(1, rs.unites.CSAUT), NOUT});
  if (K < 0) rt::write_unit(rs.units, out, note, {K});
  std::vector<rt::OutItem> items;
  for (int b = 0; b < blocks; ++b) {
    const int j1 = b * size, j2 = std::min(j1 + size, NJ);
    items.clear();
    for (int j = j1; j < j2; ++j) items.emplace_back(names[static_cast<size_t>(j)]);
    rt::write_unit(rs.units, out, heads, items);
    // Two A3 fields make the six columns of one I6 value; each takes only three of the four
    // dashes.
    items.assign(static_cast<size_t>(2 * (j2 - j1)), rt::OutItem("----"));
    rt::write_unit(rs.units, out, dashes, items);
    for (int i = 0; i < NOUT; ++i) {
      items.clear();
      items.emplace_back(ids[static_cast<size_t>(i)]);
      for (int j = j1; j < j2; ++j) items.emplace_back(program::nint(value(i, j) * factor));
      rt::write_unit(rs.units, out, row, items);
    }
  }
}

}  // namespace preparation
