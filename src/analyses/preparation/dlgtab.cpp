// The listing of a distance table: one line per element, its weight, then its values with
// the elements before it.
#include <algorithm>
#include <cmath>

#include "analyses/preparation/frame.h"
#include "analyses/preparation/vizevu.h"
#include "listing/listing_util.h"
#include "state/run_state.h"

namespace preparation {

namespace {

// A printed value, rounded to the nearest integer. Halves go away from zero, which is
// v + 1/2 truncated for the usual non-negative values; a negative weight or value (data
// other than 0 and 1) keeps its own rounding instead of moving up by one.
long long printed(double v) { return program::nint(v); }

std::string header_line(const std::vector<std::string>& names, int c1, int c2) {
  std::string l = "     POIDS  ";
  for (int c = c1; c <= c2; ++c) {
    l += ' ';
    program::put_a(l, names[static_cast<size_t>(c - 1)], 4);
    l += ' ';
  }
  return l;
}

}  // namespace

void DLGTAB(RunState& rs, std::span<const double> D, int NJ, const std::vector<std::string>& names,
            std::span<const double> W, double DMAX, double DMIN) {
  const int out = rs.unites.IIMPR;
  auto line = [&](std::string_view s) { rs.units.write_line(out, s); };
  int IPD = 0;
  if (DMAX >= 0.0) {
    IPD = scale_power(DMAX);
    if (IPD != 0) {
      std::string l = " LES DISTANCES SONT MULTIPLIEES PAR  * 10**(";
      listing::put_exponent(l, IPD, 2);
      line(l + ")");
    }
  }
  const double SD = std::pow(10.0, IPD);
  double WMAX = 0.0;
  for (int j = 0; j < NJ; ++j) WMAX = std::max(WMAX, W[static_cast<size_t>(j)]);
  const int IPW = scale_power(WMAX);
  if (IPW != 0) {
    std::string l = " LES POIDS SONT MULTIPLIES PAR  10**(";
    listing::put_exponent(l, IPW, 2);
    line(l + ")");
  }
  const double SW = std::pow(10.0, IPW);
  if (DMAX >= 0.0) {
    line("");
    std::string l = " DISTANCE MAXIMUM =";
    put_i(l, printed(SD * DMAX), 6);
    line(l);
    l = " DISTANCE MINIMUM =";
    put_i(l, printed(SD * DMIN), 6);
    line(l);
    line("");
  }
  const int NCOL = rs.unites.LARGIM == 80 ? 10 : 20;
  const int NBLK = (NJ - 1) / NCOL + 1;
  const int NBAND = (NJ - 1) / 50 + 1;
  for (int b = 1; b <= NBAND; ++b) {
    const int e1 = 50 * (b - 1) + 1, e2 = std::min(50 * b, NJ);
    for (int blk = 1; blk <= NBLK; ++blk) {
      const int c1 = (blk - 1) * NCOL + 1, c2 = std::min(blk * NCOL, NJ);
      if (b < NBAND && c1 > 50 * b) break;
      const std::string header = header_line(names, c1, c2);
      line(header);
      for (int i = e1; i <= e2; ++i) {
        std::string l = " ";
        program::put_a(l, names[static_cast<size_t>(i - 1)], 4);
        l += ' ';
        put_i(l, printed(SW * W[static_cast<size_t>(i - 1)]), 4);
        const size_t base = static_cast<size_t>(static_cast<long long>(i - 1) * (i - 2) / 2);
        for (int c = c1; c <= std::min(c2, i - 1); ++c) {
          put_i(l, printed(SD * D[base + static_cast<size_t>(c - 1)]), 5);
          l += ' ';
        }
        line(l);
      }
      line(header);
      for (int k = 0; k < 4; ++k) line("");
    }
  }
}

}  // namespace preparation
