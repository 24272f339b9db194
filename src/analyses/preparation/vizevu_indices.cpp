// The twelve distance indices of VIZEVU: one frame (count over the rows, check, formula,
// file, statistics, listings) around each index's counting rule and formula.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analyses/preparation/vizevu.h"
#include "analyses/preparation/vizevu_indices.h"
#include "workfiles/dist_file.h"
#include "listing/histva.h"
#include "listing/listing_util.h"
#include "numeric/variance.h"
#include "runtime/format.h"
#include "state/run_state.h"

using namespace listing;
using namespace workfiles;

namespace preparation {

namespace {

using listing::at;

// What the counting pass adds for a pair of columns in a row.
enum class Count {
  BothOnesAndZeros,  // a into D, d into Z (indices 1 to 3)
  BothOnes,          // a into D
  Agreements,        // m = a + d into D
};

Count count_of(int k) {
  switch (k) {
    case 1:
    case 2:
    case 3:
      return Count::BothOnesAndZeros;
    case 4:
    case 7:
    case 8:
      return Count::BothOnes;
    default:
      return Count::Agreements;
  }
}

struct Tables {
  std::vector<double> row, W, D, Z;
};

void scratch_row(Frame& f, program::ScratchFile& file, std::string& ident,
                 std::vector<double>& row) {
  program::check_io(f.rs, file, file.read(ident, row));
}

// The counting pass of the indices that compare values with 0 and 1, and that of the usual
// Euclidean distance (index 10).
void count_pass(Frame& f, const VizevuRun& r, int k, Tables& t) {
  program::ScratchFile file(f.rs, r.scratch);
  std::string ident;
  const size_t NJ = at(r.NJ);
  std::vector<uint8_t> one(NJ), zero(NJ);
  const Count rule = count_of(k);
  // The Euclidean sums take the differences divided by the power of two of the table's
  // largest value, exactly: their squares neither under- nor overflow, in any units. A
  // difference no larger than the rounding of those values is none: two columns equal but
  // for rounding are at distance 0.
  const int e = numeric::binary_scale(r.largest);
  const double rounding = numeric::ROUNDING_ULPS * DBL_EPSILON;
  for (int i = 0; i < r.NI; ++i) {
    scratch_row(f, file, ident, t.row);
    for (size_t j = 0; j < NJ; ++j) t.W[j] += t.row[j];
    size_t p = 0;
    if (k == 10) {
      for (size_t j = 1; j < NJ; ++j)
        for (size_t l = 0; l < j; ++l, ++p) {
          const double d = std::ldexp(t.row[j] - t.row[l], -e);
          if (std::fabs(d) > rounding) t.D[p] += d * d;
        }
      continue;
    }
    for (size_t j = 0; j < NJ; ++j) {
      one[j] = t.row[j] == 1.0;
      zero[j] = t.row[j] == 0.0;
    }
    for (size_t j = 1; j < NJ; ++j) {
      const uint8_t oj = one[j], zj = zero[j];
      double* D = t.D.data() + p;
      switch (rule) {
        case Count::BothOnesAndZeros: {
          double* Z = t.Z.data() + p;
          for (size_t l = 0; l < j; ++l) {
            D[l] += oj & one[l];
            Z[l] += zj & zero[l];
          }
          break;
        }
        case Count::BothOnes:
          if (oj)
            for (size_t l = 0; l < j; ++l) D[l] += one[l];
          break;
        case Count::Agreements:
          for (size_t l = 0; l < j; ++l) D[l] += (oj & one[l]) | (zj & zero[l]);
          break;
      }
      p += j;
    }
  }
  program::check_io(f.rs, file, file.rewind());
  if (k == 10)
    for (double& d : t.D) d = std::ldexp(std::sqrt(d), e);
}

void zero_weight_message(const Frame& f, const std::vector<double>& W) {
  f.line("");
  f.line(" CALCUL IMPOSSIBLE - AU MOINS UNE COLONNE DE POIDS NUL :");
  static const rt::Format fmt = rt::Format::parse("(10(1X,E10.3))");
  std::vector<rt::OutItem> items(W.begin(), W.end());
  rt::write_unit(f.rs.units, f.rs.unites.IIMPR, fmt, items);
}

void pair_message(const Frame& f, int j, int l, std::string_view what) {
  f.line("");
  f.line(" CALCUL IMPOSSIBLE");
  std::string s = " LA DISTANCE  (";
  put_i(s, j, 3);
  s += ",";
  put_i(s, l, 3);
  f.line(s + ")  " + std::string(what));
}

// The check and formula of indices 1 to 8, 11 and 12 (10 is done by its pass). false after
// the check's message.
bool apply_formula(const Frame& f, const VizevuRun& r, int k, Tables& t) {
  const double n = r.NI;
  if (k == 4 || k == 7) {
    if (std::any_of(t.W.begin(), t.W.end(), [](double w) { return w == 0.0; })) {
      zero_weight_message(f, t.W);
      return false;
    }
  }
  size_t p = 0;
  for (int j = 2; j <= r.NJ; ++j)
    for (int l = 1; l < j; ++l, ++p) {
      double& D = t.D[p];
      const double Wj = t.W[at(j - 1)], Wl = t.W[at(l - 1)];
      switch (k) {
        case 1: {
          const double a = D, d = t.Z[p];
          D = n == d ? 0.0 : 1.0 - a / (n - d);
          break;
        }
        case 2: {
          const double a = D, d = t.Z[p];
          D = n == d ? 0.0 : 1.0 - a / (a + 2.0 * (n - a - d));
          break;
        }
        case 3: {
          const double a = D, d = t.Z[p];
          D = n == d ? 0.0 : 1.0 - 2.0 * a / (n + a - d);
          break;
        }
        case 4:
          D = 1.0 - (D / 2.0) * (1.0 / Wj + 1.0 / Wl);
          break;
        case 5:
          if (D == 0.0) {
            pair_message(f, j, l, "EST INFINIE");
            return false;
          }
          D = (n - D) / D;
          break;
        case 6:
          D = 1.0 - D / n;
          break;
        case 7:
          // Negative data can give column totals of opposite signs: no root to divide by.
          if (!(Wj * Wl > 0.0)) {
            pair_message(f, j, l, "N'EST PAS DEFINIE : PRODUIT DES POIDS NEGATIF");
            return false;
          }
          D = 1.0 - D / std::sqrt(Wj * Wl);
          break;
        case 8:
          D = 1.0 - D / n;
          break;
        case 11:
          D = 1.0 - D / (D + 2.0 * (n - D));
          break;
        case 12:
          D = std::sqrt((n - D) / n);
          break;
        default:
          break;
      }
    }
  return true;
}

// DCHI2: the chi-square distances between the column profiles; returns the inertia.
double chi_square(Frame& f, const VizevuRun& r, Tables& t) {
  program::ScratchFile file(f.rs, r.scratch);
  std::string ident;
  const size_t NJ = at(r.NJ);
  std::vector<double> R(at(r.NI));
  double T = 0.0;
  for (int i = 0; i < r.NI; ++i) {
    scratch_row(f, file, ident, t.row);
    double Ri = 0.0;
    for (size_t j = 0; j < NJ; ++j) {
      Ri += t.row[j];
      t.W[j] += t.row[j];
    }
    R[at(i)] = Ri;
    T += Ri;
  }
  program::check_io(f.rs, file, file.rewind());
  for (size_t j = 0; j < NJ; ++j)
    if (!(t.W[j] > 0.0)) f.line(" MARGE DE " + r.names[j] + " NULLE");
  // The products of margins take them divided by the power of two of the total, exactly:
  // they neither under- nor overflow, in any units, and every ratio keeps its bits.
  const int e = numeric::binary_scale(std::fabs(T));
  std::vector<double> Wu(NJ);
  for (size_t j = 0; j < NJ; ++j) Wu[j] = std::ldexp(t.W[j], -e);
  const double Tu = std::ldexp(T, -e);
  double I = 0.0;
  std::vector<double> q(NJ);
  for (int i = 0; i < r.NI; ++i) {
    scratch_row(f, file, ident, t.row);
    const double Ri = std::ldexp(R[at(i)], -e);
    if (!(Ri > 0.0)) continue;
    for (size_t j = 0; j < NJ; ++j) q[j] = t.W[j] > 0.0 ? t.row[j] / t.W[j] : 0.0;
    size_t p = 0;
    for (size_t j = 1; j < NJ; ++j) {
      if (!(t.W[j] > 0.0)) {
        p += j;
        continue;
      }
      for (size_t l = 0; l < j; ++l, ++p) {
        if (!(t.W[l] > 0.0)) continue;
        const double d = q[j] - q[l];
        const double s = d * d;
        I += s * Wu[j] * Wu[l] / (Tu * Ri);
        if (s - 1.0e-20 > 0.0) t.D[p] += s * Tu / Ri;
      }
    }
  }
  program::check_io(f.rs, file, file.rewind());
  for (double& d : t.D) d = std::sqrt(d);
  return I;
}

void statistic_line(const Frame& f, std::string_view text, double v) {
  static const rt::Format fmt = rt::Format::parse("(A,E10.3)");
  f.line(rt::write_text(fmt, {text, v}));
  f.line("");
  f.line("");
}

}  // namespace

void distance_index(Frame& f, VizevuRun& r, int k) {
  Tables t;
  const size_t P = at(r.P);
  t.row.assign(at(r.NJ), 0.0);
  t.W.assign(at(r.NJ), 0.0);
  t.D.assign(P, 0.0);
  if (count_of(k) == Count::BothOnesAndZeros) t.Z.assign(P, 0.0);
  double inertia = 0.0;
  if (k == 9) {
    inertia = chi_square(f, r, t);
  } else {
    count_pass(f, r, k, t);
    if (k != 10 && !apply_formula(f, r, k, t)) return;
  }
  if (r.STDIS == 1) STODIS(f.rs, r.NJ, static_cast<int>(r.P), t.D, t.W, r.ordinal);
  double DMAX = t.D[0], DMIN = t.D[0], S1 = 0.0, S2 = 0.0;
  for (double d : t.D) {
    if (d > DMAX) DMAX = d;
    if (d < DMIN) DMIN = d;
    S1 += d;
    S2 += d * d;
  }
  const double n = static_cast<double>(r.P);
  const double MEAN = S1 / n, MSQ = S2 / n, VAR = MSQ - MEAN * MEAN;
  if (k != 9) inertia = S2 / r.NJ;
  if (r.IDIST == 1) {
    f.line(" TABLEAU DES DISTANCES");
    f.line("");
    f.line("");
    DLGTAB(f.rs, t.D, r.NJ, r.names, t.W, DMAX, DMIN);
    f.line("");
    f.line("");
    f.line("");
    statistic_line(f, " MOYENNE DES DISTANCES", MEAN);
    statistic_line(f, " MOYENNE DES CARRES DES DISTANCES", MSQ);
    statistic_line(f, " VARIANCE DES DISTANCES", VAR);
    statistic_line(f, " INERTIE DU NUAGE DES DISTANCES", inertia);
  }
  if (r.NC >= 1) {
    const char eject = f.rs.unites.CSAUT;
    f.line(program::after(eject,
                          k == 4 ? "HDUZERIRAMME DE LA DISTANCE" : "DUZERIRAMME DE LA DISTANCE"));
    f.line("");
    f.line("");
    std::vector<int> counts(at(r.NC), 0);
    HISTVA(f.rs, t.D, static_cast<int>(r.P), r.NC, counts, DMAX, DMIN);
    f.line(program::after(eject, "TABLEAU DES IDENTIFICATIONS DES DISTANCES"));
    f.line("");
    f.line("");
    DLGTAB(f.rs, t.D, r.NJ, r.names, t.W, -1.0, DMIN);
  }
}

}  // namespace preparation
