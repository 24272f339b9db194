/*
 * Sorts values into classes of equal width and draws their counts as horizontal bars. One pass
 * overwrites each value with its class number and fills counts; the largest count then sets the
 * bar scale. Printing walks the classes in order, alternating bounds and bars.
 */
#include "listing/histva.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/format.h"
#include "state/run_state.h"

namespace listing {

namespace {

constexpr std::string_view HEADING = " NBRE  FREQUENCE  BORNES";
constexpr std::string_view BAD_COUNT = " HISTVA: LE NOMBRE DE CLASSES DOIT ETRE AU MOINS 1 :";

const rt::Format& bound_format() {
  static const rt::Format f = rt::Format::parse("(13X,E12.5,'!')");
  return f;
}

const rt::Format& count_format() {
  static const rt::Format f = rt::Format::parse("(1X,I5,3X,F6.3,10X,'!',A)");
  return f;
}

}  // namespace

int HISTVA(RunState& rs, std::span<double> values, int n, int NC, std::span<int> counts, double A,
           double B) {
  const int out = rs.unites.IIMPR;
  if (NC < 1) {
    rt::write_free(rs.units, out, {BAD_COUNT, NC});
    return 1;
  }
  const double h = (B - A) / static_cast<double>(NC);
  std::fill(counts.begin(), counts.begin() + NC, 0);
  for (int i = 0; i < n; ++i) {
    double& x = values[static_cast<size_t>(i)];
    int k = 1;
    // With A = B there is one point: everything falls in the first class. Values beyond the
    // bounds (or not numbers) are kept within the classes.
    if (h != 0.0) {
      // Compared as a double before the cast, so a huge q cannot overflow int; NaN fails both
      // tests and stays in class 1. With A = 0, B = 10, NC = 5, x = 2 gives class 2 and x = 10
      // gives q = 6, held to 5.
      const double q = (x - A) / h + 1.0;
      if (q >= static_cast<double>(NC))
        k = NC;
      else if (q >= 1.0)
        k = static_cast<int>(q);
    }
    x = static_cast<double>(k);
    ++counts[static_cast<size_t>(k - 1)];
  }
  int cmax = counts[0];
  for (int k = 1; k < NC; ++k) cmax = std::max(cmax, counts[static_cast<size_t>(k)]);
  const int lbar = rs.unites.LARGIM == 80 ? 50 : 100;
  const double scale = cmax > 0 ? static_cast<double>(lbar) / cmax : 0.0;

  auto line = [&](std::string_view s) { rs.units.write_line(out, s); };
  auto bound = [&](double v) { line(rt::write_text(bound_format(), {v})); };
  // Matches the 25 columns before "!" in both formats.
  const std::string blank_bar(25, ' ');
  line(HEADING);
  line("");
  line("");
  bound(A);
  double edge = A;
  for (int k = 1; k <= NC; ++k) {
    const int c = counts[static_cast<size_t>(k - 1)];
    const double freq = n > 0 ? static_cast<double>(c) / n : 0.0;
    std::string stars;
    // Adding 1 gives every occupied class a star: at scale 25, c = 1 draws 26 and c = 4 is cut
    // from 101 to 100.
    if (c > 0)
      stars.assign(static_cast<size_t>(std::min(static_cast<int>(scale * c + 1.0), lbar)), '*');
    const std::string bar = blank_bar + "!" + stars;
    line(bar);
    line(rt::write_text(count_format(), {c, freq, stars}));
    line(bar);
    // The last bound is B itself, free of the rounding accumulated by adding h.
    edge = k == NC ? B : edge + h;
    bound(edge);
  }
  return 0;
}

}  // namespace listing
