#pragma once
// Small helpers that the listings of every family use.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "runtime/format.h"

namespace listing {

// A count or an index of the program's own integers as a vector index.
inline size_t at(long long k) { return static_cast<size_t>(k); }

// The integer part of v (toward zero), 0 for a value that is not a number, bounded so that
// it always converts.
inline long long truncated(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<long long>(std::clamp(v, -1e15, 1e15));
}

// a / b, or 0 when b is zero (an empty class, a tree whose levels are all zero).
inline double ratio_or_zero(double a, double b) { return b != 0.0 ? a / b : 0.0; }

// The power of ten of a scale line ("MULTIPLIEES PAR  10 **" n): right-aligned in w columns,
// widened to the columns it needs, so that a table in any units shows its scale whole.
inline void put_exponent(std::string& out, long long n, int w) { out += rt::whole_int_field(n, w); }

// The refusal of a row or a column whose total is not 0 but whose share of its table's total
// is beyond the reals (one column x1e+200 beside others x1e-200): its lines, the last
// " ARRET DU PROGRAMME". `table` names the table ("DU TABLEAU", "DE SON TABLEAU"); the
// totals come as their logarithms, so that a table held in scaled units says its own.
inline std::vector<std::string> far_total_lines(bool column, const std::string& name,
                                                double log10_total, double log10_table,
                                                const std::string& table = "DU TABLEAU") {
  std::string l = std::string(" LE TOTAL DE LA ") + (column ? "COLONNE " : "LIGNE ") +
                  name.substr(0, name.find_last_not_of(' ') + 1) + " EST DE L'ORDRE DE 10 **";
  put_exponent(l, static_cast<long long>(std::floor(log10_total)), 4);
  l += ", CELUI " + table + " DE 10 **";
  put_exponent(l, static_cast<long long>(std::floor(log10_table)), 4);
  return {"", l,
          std::string(" LEUR RAPPORT EST HORS DES REELS : CHANGEZ L'ECHELLE DES ") +
              (column ? "COLONNES" : "LIGNES"),
          " ARRET DU PROGRAMME"};
}

// v * 10^p, the power taken in two halves so that it is finite for any p a scale needs.
inline double times_power(double v, int p) {
  return v * std::pow(10.0, p / 2) * std::pow(10.0, p - p / 2);
}

// The power of ten that values from lo to hi printed in Fw.d fields need to show: 0 when
// they show as they are (none too wide for its field, and not all shown as zero), else the
// power that brings the largest absolute value to three digits before the point. A table
// that takes it says so on a scale line.
inline int fixed_power(double lo, double hi, int w, int d) {
  const double M = std::max(std::fabs(lo), std::fabs(hi));
  if (!(M > 0.0) || !std::isfinite(M)) return 0;
  const auto fit = [&](int p) {
    return rt::fixed_field(times_power(hi, p), w, d)[0] != '*' &&
           rt::fixed_field(times_power(lo, p), w, d)[0] != '*';
  };
  if (fit(0) && times_power(M, d) >= 0.5) return 0;
  int p = 2 - static_cast<int>(std::floor(std::log10(M)));
  while (p > -400 && !fit(p)) --p;  // a value rounded up to one more digit
  return p;
}

// Fw.d as the runtime prints it, appended to a line built a field at a time.
inline void put_f(std::string& out, double value, int w, int d) {
  rt::append_fixed_field(out, value, w, d);
}

}  // namespace listing
