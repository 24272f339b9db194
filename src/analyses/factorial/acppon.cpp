#include "analyses/factorial/acppon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cards/program_cards.h"
#include "cards/labels_factorial.h"
#include "program/frame.h"
#include "cards/reader_state.h"
#include "numeric/cross_product.h"
#include "listing/diagon.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "runtime/pages.h"
#include "state/program.h"
#include "state/run_state.h"
#include "runtime/format.h"

using namespace listing;
using namespace workfiles;

using program::Next;

namespace {

constexpr cards::Programs PROGRAM = "ACPPON";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr int CARD_LISTE = cards::STANDARD_CARDS.ordinal("LISTE");
constexpr std::string_view BANNER = " ANALYSE EN COMPOSANTES PRINCIPALES BIPONDEREE (ACPPON)";
using cards::labels::acppon::PARAM_LABEL;
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";

// An eigenvalue up to this share of the trace is rounding noise of a null axis: nothing can
// be divided by it.
constexpr double NULL_EIGENVALUE = 1.0e-12;
// Covariances whose largest standard deviation lies within 2^-200 and 2^200 are analysed
// as they are; others are first brought near 1 by a power of two.
constexpr int COVARIANCE_RANGE = 200;

using program::after;
using program::rule;

// The parameters of the PARAM card that the frame does not know.
struct Weighting {
  int IPOND = 0;  // 1 or more: each row carries its weight after its NJ values
  int JPOND = 0;  // 1: the column weights enter the analysed matrix
  int NRED = 0;   // 0 correlations, 1 covariances, 2 covariances reduced by the weights
};

// Which of the five matrices is analysed, and how the factor pass treats the variables so
// that its coordinates are those of that matrix.
struct Analysis {
  int number = 1;          // 1 R, 2 C, 3 weighted R, 4 weighted C, 5 C reduced by the weights
  bool reduced = true;     // values centred and reduced (correlations); else only centred
  bool weighted = false;   // the column weights q enter the matrix and the coordinates
  bool by_weight = false;  // the variables are divided by the square roots of their weights
};

Analysis analysis_of(const Weighting& w) {
  long long n = 2LL * w.JPOND + 1 + w.NRED;
  if (w.JPOND == 0 && w.NRED == 2) n = 2;
  if (n < 1 || n > 5) n = 1;
  Analysis a;
  a.number = static_cast<int>(n);
  a.reduced = n == 1 || n == 3;
  a.weighted = n >= 3;
  a.by_weight = n == 5;
  return a;
}

// The mathematics of the analysis, apart from its cards and listing. Columns are held in
// active-first order: the first NJ1 are active.
struct BiweightedPca {
  int NJ = 0, NJ1 = 0, NF = 0;
  Analysis how;
  // The row weights enter the sums divided by the power of two of the active rows' largest
  // (exactly): only their ratios matter, and weights x1e-300 or x1e+300 give the sums they
  // give in units. sums.W and the sums are held so; a row's weight P (as read) is PW's business.
  int PW = 0;  // the power of two the row weights are divided by
  double weight(double P) const { return std::ldexp(P, -PW); }
  std::vector<double> q;  // column weights used by the analysis (1 when unweighted)
  // The sums of the active rows: the values divided by the power of two of their column's
  // largest magnitude (exactly), less the column's value in the first active row, so that a
  // column of values near 1e-200 or 1e+200 gives the correlations it would give in units and
  // one of values far from 0 beside their spread (1e8 + 0.0001 ... 1e8 + 0.0009) keeps the
  // digits of its variation; its W is the total weight of the active rows (scaled).
  numeric::ShiftedSums sums;
  std::vector<double> S2;     // the variances (scaled), then divided by the weights
  rt::LargeVector<double> M;  // NJ1 x NJ1 by columns, lower triangle: cross products, then
                              // the matrix diagonalised, then its eigenvectors
  numeric::RowFolder fold;    // the rows' cross products into M, a batch at a time
  std::vector<double> VAL;    // eigenvalues in decreasing order
  double trace = 0.0;         // sum of all the eigenvalues (T')
  std::vector<double> sup;    // NF x NJ2 sums of the supplementary columns (times 2^(2H))
  // For centre: 2^-e and 2^e per column (0 where they leave the reals), the means and the
  // deviations of the scaled values (0: no spread).
  std::vector<double> down, up, ms, ss;
  // A matrix of covariances in far units (x1e-200, x1e+200) is held times 2^(2H), with its
  // eigenvalues, the trace and the inertias, so that it neither under- nor overflows; H is 0
  // for correlations and for covariances that are ordinary numbers.
  int H = 0;

  void size(int nj, int nj1, int nf) {
    NJ = nj;
    NJ1 = nj1;
    NF = nf;
    sums.start(nj);
    S2.assign(static_cast<size_t>(nj), 0.0);
    M.assign(static_cast<size_t>(nj1) * static_cast<size_t>(nj1), 0.0);
    fold.start(M.data(), static_cast<size_t>(nj1), numeric::RowWeight::MultiplyByFactor);
    sup.assign(static_cast<size_t>(nf) * static_cast<size_t>(nj - nj1), 0.0);
  }

  double& m(int j, int l) {
    return M[static_cast<size_t>(l) * static_cast<size_t>(NJ1) + static_cast<size_t>(j)];
  }
  double m(int j, int l) const {
    return M[static_cast<size_t>(l) * static_cast<size_t>(NJ1) + static_cast<size_t>(j)];
  }
  int ej(int j) const { return sums.e[static_cast<size_t>(j)]; }
  double mean(int j) const { return std::ldexp(sums.scaled_mean(j), ej(j)); }
  // The variance as the program holds it, times 2^(2H).
  double V_held(int j) const { return std::ldexp(S2[static_cast<size_t>(j)], 2 * (ej(j) + H)); }
  // The standard deviation, 0 for a column whose values differ by rounding alone.
  double deviation(int j) const {
    const double vs = S2[static_cast<size_t>(j)];
    if (numeric::ShiftedSums::null_variance(vs)) return 0.0;
    return std::ldexp(std::sqrt(vs), ej(j));
  }

  // Folds one active row of weight P into the sums; the elements of M take the terms
  // (x_l P) x_j in the order the rows are read.
  void add_active_row(std::span<const double> raw, double P, std::vector<double>& x) {
    sums.add(raw, P, x.data());
    fold.add(x.data(), P);
  }

  // Variances of every column, then the covariances C of the active pairs in M: turned into
  // correlations from the scaled sums, or brought back to the values' units.
  void covariances(bool reduced) {
    fold.flush();
    for (int j = 0; j < NJ; ++j) S2[static_cast<size_t>(j)] = sums.scaled_variance(j);
    H = 0;
    if (!reduced) {
      // The power of two of the largest standard deviation of the active columns.
      int top = 0;
      bool any = false;
      for (int j = 0; j < NJ1; ++j) {
        const double vs = S2[static_cast<size_t>(j)];
        if (!(vs > 0.0)) continue;
        const int e = numeric::binary_scale(std::sqrt(vs)) + ej(j);
        top = any ? std::max(top, e) : e;
        any = true;
      }
      if (any && (top <= -COVARIANCE_RANGE || top > COVARIANCE_RANGE)) H = -top;
    }
    for (int l = 0; l < NJ1; ++l)
      for (int j = l; j < NJ1; ++j) {
        const double c = sums.scaled_covariance(m(j, l), j, l);
        if (!reduced) {
          m(j, l) = std::ldexp(c, ej(j) + ej(l) + 2 * H);
          continue;
        }
        const double vj = S2[static_cast<size_t>(j)], vl = S2[static_cast<size_t>(l)];
        m(j, l) =
            !numeric::ShiftedSums::null_variance(vj) && !numeric::ShiftedSums::null_variance(vl)
                ? c / std::sqrt(vj * vl)
                : 0.0;
      }
  }

  // The column weights applied to the matrix (cases 3 to 5).
  void apply_weights() {
    for (int l = 0; l < NJ1; ++l)
      for (int j = l; j < NJ1; ++j) {
        const double r = std::sqrt(q[static_cast<size_t>(j)] * q[static_cast<size_t>(l)]);
        m(j, l) = how.by_weight ? m(j, l) / r : r * m(j, l);
      }
    if (how.by_weight)
      for (int j = 0; j < NJ; ++j) S2[static_cast<size_t>(j)] /= q[static_cast<size_t>(j)];
  }

  double diagonal_sum() const {
    double s = 0.0;
    for (int j = 0; j < NJ1; ++j) s += m(j, j);
    return s;
  }

  // The diagonal of the matrix analysed, kept before the diagonalisation overwrites it.
  std::vector<double> diagonal;
  void keep_diagonal() {
    diagonal.resize(static_cast<size_t>(NJ1));
    for (int j = 0; j < NJ1; ++j) diagonal[static_cast<size_t>(j)] = m(j, j);
  }

  // An axis is null when its eigenvalue is rounding noise: up to NULL_EIGENVALUE of the
  // trace. Covariances of columns in far-apart units (one column x1e+6) have a trace that
  // the largest column makes: an axis of the others (an eigenvalue of 3e+5 beside a trace of
  // 2e+19) is real when its eigenvalue also passes NULL_EIGENVALUE of the variances its own
  // eigenvector spans and NJ1 roundings of the trace (the diagonalisation's own error).
  bool null_axis(int k) const {
    const double val = VAL[static_cast<size_t>(k)];
    if (val > NULL_EIGENVALUE * std::abs(trace)) return false;
    if (k >= NF || diagonal.size() != static_cast<size_t>(NJ1)) return true;
    const double* u = M.data() + static_cast<size_t>(k) * static_cast<size_t>(NJ1);
    double spanned = 0.0;
    for (int j = 0; j < NJ1; ++j) {
      const double d = diagonal[static_cast<size_t>(j)];
      if (d > 0.0) spanned += std::abs(u[j]) * std::sqrt(d);
    }
    const double noise = NJ1 * std::numeric_limits<double>::epsilon() * std::abs(trace);
    return !(val > NULL_EIGENVALUE * spanned * spanned && val > noise);
  }

  // Centred (and, for correlations, reduced) values of a row, all columns. In case 5 the
  // variances have been divided by the weights, so the original ones are used here.
  // Taken on the scaled values: the same for values of ordinary magnitude, and all their
  // digits for subnormal ones.
  void centre(std::span<const double> x, std::span<double> z) const {
    for (int j = 0; j < NJ; ++j) {
      const size_t k = static_cast<size_t>(j);
      const double scaled = down[k] != 0.0 ? x[k] * down[k] : std::ldexp(x[k], -ej(j));
      const double v = scaled - ms[k];
      if (how.reduced)
        z[k] = ss[k] > 0.0 ? v / ss[k] : 0.0;
      else
        z[k] = up[k] != 0.0 ? v * up[k] : std::ldexp(v, ej(j));
    }
  }

  // The per-column terms of centre, once the sums are known (before apply_weights divides
  // the variances by the weights).
  void prepare_centring() {
    down.assign(static_cast<size_t>(NJ), 0.0);
    up.assign(static_cast<size_t>(NJ), 0.0);
    ms.assign(static_cast<size_t>(NJ), 0.0);
    ss.assign(static_cast<size_t>(NJ), 0.0);
    for (int j = 0; j < NJ; ++j) {
      const size_t k = static_cast<size_t>(j);
      const double d = std::ldexp(1.0, -ej(j)), u = std::ldexp(1.0, ej(j));
      down[k] = std::isnormal(d) ? d : 0.0;
      up[k] = std::isnormal(u) ? u : 0.0;
      ms[k] = sums.scaled_mean(j);
      const double vs = S2[k];
      ss[k] = numeric::ShiftedSums::null_variance(vs) ? 0.0 : std::sqrt(vs);
    }
  }

  // A row's weighted inertia over the active columns (times 2^(2H)) and its coordinates.
  double row_factors(std::span<const double> z, double P, std::span<double> F) const {
    double inertia = 0.0;
    for (int j = 0; j < NJ1; ++j) {
      const double zj = std::ldexp(z[static_cast<size_t>(j)], H);
      const double qj = q[static_cast<size_t>(j)];
      inertia += how.by_weight ? zj * zj * P / qj : zj * zj * P * qj;
    }
    const size_t n1 = static_cast<size_t>(NJ1);
    for (int k = 0; k < NF; ++k) {
      const double* u = M.data() + static_cast<size_t>(k) * n1;
      double f = 0.0;
      for (size_t j = 0; j < n1; ++j) {
        const double qj = q[j];
        f += how.by_weight ? u[j] * z[j] / std::sqrt(qj) : u[j] * z[j] * std::sqrt(qj);
      }
      F[static_cast<size_t>(k)] = f;
    }
    return inertia;
  }

  // An active row's part in the supplementary columns' coordinates.
  void add_to_supplementary(std::span<const double> z, double P, std::span<const double> F) {
    for (int l = 0; l < NJ - NJ1; ++l) {
      const double zl = std::ldexp(z[static_cast<size_t>(NJ1 + l)], H) * P;
      for (int k = 0; k < NF; ++k)
        sup[static_cast<size_t>(l) * static_cast<size_t>(NF) + static_cast<size_t>(k)] +=
            std::ldexp(F[static_cast<size_t>(k)], H) * zl;
    }
  }

  // Coordinates of column j (active-first order) on the NF factors.
  void column_factors(int j, std::span<double> G) const {
    for (int k = 0; k < NF; ++k) {
      double g = 0.0;
      if (!null_axis(k)) {
        const double root = std::sqrt(VAL[static_cast<size_t>(k)]);  // times 2^H
        if (j < NJ1)
          g = root * M[static_cast<size_t>(k) * static_cast<size_t>(NJ1) + static_cast<size_t>(j)] /
              std::sqrt(q[static_cast<size_t>(j)]);
        else
          g = sup[static_cast<size_t>(j - NJ1) * static_cast<size_t>(NF) + static_cast<size_t>(k)] /
              root / sums.W;
        g = std::ldexp(g, -H);
      }
      G[static_cast<size_t>(k)] = g;
    }
  }
};

// Edits of the listing, parsed once per run.
struct Edits {
  rt::Format f4_2 = rt::Format::parse("(F4.2)");
  rt::Format f5_2 = rt::Format::parse("(F5.2)");
  rt::Format f6_2 = rt::Format::parse("(F6.2)");
  rt::Format f8_3 = rt::Format::parse("(F8.3)");
  rt::Format d8_2 = rt::Format::parse("(D8.2)");
  rt::Format f15_6 = rt::Format::parse("(F15.6)");

  static std::string edit(const rt::Format& f, double v) { return rt::write_text(f, {v}); }

  // A coordinate with 3 decimals in 8 characters, or in exponent form when that cannot hold
  // it, or when the table is in far units (a coordinate near 1e-198 is not 0.000).
  std::string coordinate(double v, bool far = false) const {
    if (far && v != 0.0) return edit(d8_2, v);
    std::string s = edit(f8_3, v);
    if (s.find('*') != std::string::npos) s = edit(d8_2, v);
    return s;
  }
};

// The factor count: lowered to the smallest of NF, NI and NJ, then to the order of the
// matrix analysed, which has no more axes to give (said on the listing).
// The first lowering is the frame's, by factor_bound; check_params does the second.
long long factor_bound(const program::Params& p) { return std::min(p.NI, p.NJ); }

Next check_params(program::Frame& f, program::Params& p) {
  if (p.NF <= p.NJ1) return Next::Go;
  if (p.NJ1 < 1) return program::reduce_factors(f, p, p.NJ1);
  p.NF = p.NJ1;
  f.line("");
  std::string l = " NF EST RAMENE AU NOMBRE DE VARIABLES ACTIVES : NF =";
  program::put_i(l, p.NF, 5);
  f.line(l);
  return Next::Go;
}

// LISTE card: the program's own reading format, the NJ names and weights in active-first
// order.
Next read_liste(program::Frame& f, const program::Params& p, const std::vector<int>& perm,
                std::string& fmt, std::vector<std::string>& names, std::vector<double>& q) {
  const size_t nj = static_cast<size_t>(p.NJ);
  std::vector<std::string> read(nj, std::string(4, ' '));
  std::vector<double> weights(nj, 1.0);
  fmt.assign(1200, ' ');
  // The weights are the card's for one variable as for several; the mark lasts the card.
  struct Wanted {
    bool& on;
    explicit Wanted(bool& b) : on(b) { on = true; }
    ~Wanted() { on = false; }
  } wanted(cards::reader_state(f.rs).cards.weights_wanted);
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_LABEL,
                             .card = CARD_LISTE,
                             .nnames = p.NJ,
                             .names = read,
                             .text = std::span<char>(fmt.data(), fmt.size()),
                             .nrval = p.NJ,
                             .rval = weights}) != 0)
    return Next::Error;
  names.assign(nj, std::string(4, ' '));
  q.assign(nj, 1.0);
  for (size_t k = 0; k < nj; ++k) {
    const size_t j = static_cast<size_t>(perm[k]);
    names[k] = read[j];
    names[k].resize(4, ' ');
    q[k] = weights[j];
  }
  return Next::Go;
}

// The variables table: names and weights, and the data rows when IOUT asks for them.
void print_variables(program::Frame& f, const program::Params& p, const program::Options& o,
                     const std::vector<std::string>& names, const std::vector<double>& q,
                     program::ScratchFile& rows, const Edits& ed) {
  std::vector<double> x(static_cast<size_t>(p.NJ));
  std::string ident;
  double P = 0.0;
  auto read_row = [&] {
    const int st = rows.read(ident, {&P, 1}, x);
    if (st != 0) program::scratch_failure(f.rs, rows.unit(), st);
  };
  int e2 = 0;
  if (o.IOUT != 0) {
    double largest = 0.0;
    for (int i = 0; i < p.NI; ++i) {
      read_row();
      for (double v : x) largest = std::max(largest, v);
    }
    rows.rewind();
    e2 = program::decimal_print_scale(largest);
  }
  const double scale = std::pow(10.0, e2);
  const int w = program::band_width(f.rs);
  const int bands = program::band_count(p.NJ, w);
  for (int b = 0; b < bands; ++b) {
    const int first = b * w;
    const int last = std::min((b + 1) * w, p.NJ);
    const std::string dashes = rule(' ', 13 + 6 * static_cast<size_t>(last - first));
    if (o.IOUT >= 2) {
      f.page_eject();
      if (e2 != 0) {
        std::string l = " LES VALEURS DU TABLEAU SONT MULTIPLIEES PAR  10 **";
        listing::put_exponent(l, e2, 3);
        f.line(l);
      }
    } else {
      for (int k = 0; k < 6; ++k) f.line("");
    }
    f.line(dashes);
    f.line(program::names_line(names, first, last));
    f.line(dashes);
    std::string l = " POIDS  !";
    for (int j = first; j < last; ++j) l += Edits::edit(ed.f6_2, q[static_cast<size_t>(j)]);
    f.line(l);
    f.line(dashes);
    if (o.IOUT < 2) continue;
    for (int i = 0; i < p.NI; ++i) {
      read_row();
      l.assign(1, ' ');
      program::put_a(l, ident, 4);
      l += "   !";
      for (int j = first; j < last; ++j)
        program::put_i(l, program::nint(x[static_cast<size_t>(j)] * scale), 6);
      program::put_i(l, program::half_up(P), 6);
      f.line(l);
    }
    rows.rewind();
  }
}

// Titles of the matrix listing, by code.
std::string_view matrix_title(int code) {
  switch (code) {
    case 1:
      return "MATRICE DES CORRELATIONS";
    case 2:
      return "MATRICE DES VARIANCES-COVARIANCES";
    case 3:
      return "MATRICE A DIAGONALISER";
    case 5:
      return "MATRICE A DIAGONALISER (CORRELATIONS)";
    default:
      return "MATRICE A DIAGONALISER (COVARIANCES)";
  }
}

// The lower triangle of the NJ1 x NJ1 matrix, in blocks of columns.
void print_matrix(program::Frame& f, const BiweightedPca& pca,
                  const std::vector<std::string>& names, int code) {
  const int n = pca.NJ1;
  double largest = 0.0;
  for (int l = 0; l < n; ++l)
    for (int j = l; j < n; ++j) largest = std::max(largest, pca.m(j, l));
  const int p2 = 2 * pca.H;
  const int e = program::decimal_print_scale(largest, p2);
  f.page_eject();
  f.line(after(' ', matrix_title(code)));
  f.line(rule(' ', 24));
  std::string l = " (TOUTES LES VALEURS SONT MULTIPLIEES PAR 10 **";
  listing::put_exponent(l, e, 3);
  f.line(l + ")");
  f.line("");
  program::print_lower_triangle(
      f, n, names, [&](int i, int j) { return program::at_print_scale(pca.m(i, j), p2, e); }, true);
}

// The matrix of the analysis from the sums, with its listings (the unweighted matrix and the
// matrix diagonalised, as IOUT and IMPVP ask).
void build_matrix(program::Frame& f, const program::Options& o, BiweightedPca& pca,
                  const std::vector<std::string>& names, const Edits& ed) {
  pca.covariances(pca.how.reduced);
  pca.prepare_centring();
  const int c = pca.how.number;
  const bool iout_odd = o.IOUT % 2 != 0;
  if (c == 1 || c == 2) {
    if (iout_odd && o.IMPVP == 0)
      print_matrix(f, pca, names, c);
    else if ((iout_odd && o.IMPVP == 1) || o.IMPVP >= 2)
      print_matrix(f, pca, names, c + 4);
  } else {
    if (c != 5 && (o.IOUT == 1 || o.IOUT == 3)) {
      print_matrix(f, pca, names, c - 2);
      if (o.IMPVP == 1) {
        f.line("");
        f.line(" ATTENTION !");
        f.line("");
        f.line(" La matrice ci-dessus n'est pas celle que l'on diagonalise : FAIRE IMPVP=3");
      }
    }
    pca.apply_weights();
    if (o.IMPVP >= 2) print_matrix(f, pca, names, 3);
  }
  f.line("");
  f.line(" VARIANCE DU NUAGE (SOMME DES VALEURS PROPRES) =  " +
         Edits::edit(ed.f15_6, std::ldexp(pca.diagonal_sum(), -2 * pca.H)));
}

// One part of a factor table (the active or the supplementary elements of the rows or of the
// columns), read from the factor scratch file.
class FactorPart {
 public:
  FactorPart(program::Frame& f, const BiweightedPca& pca, const Edits& ed, bool rows,
             bool supplementary, std::string_view word)
      : f_(f), pca_(pca), ed_(ed), rows_(rows), sup_(supplementary), word_(word) {
    shown_ = std::min(pca.NF, f.rs.unites.LARGIM == 80 ? 3 : 7);
    dashes_ = std::string(23, '-');
    for (int k = 0; k < shown_; ++k) {
      dashes_ += '*';
      dashes_.append(17, '-');
    }
    ctr_total_.assign(static_cast<size_t>(pca.NF), 0.0);
  }

  // One element: a and b the record's two reals, F its coordinates.
  void add(int number, std::string_view ident, double a, double b, std::span<const double> F) {
    if (lines_ % 50 == 0) header();
    ++lines_;
    if (!rows_ && pca_.how.reduced) a = 1.0;
    std::string cells;
    double qlt = 0.0;
    for (int k = 0; k < pca_.NF; ++k) {
      const double fk = F[static_cast<size_t>(k)];
      const double fh = std::ldexp(fk, pca_.H);  // as the inertias are held
      // A row's weight and inertia as the sums hold them: the terms of weights x1e+300
      // stay real.
      double t = fh * fh * (rows_ ? pca_.weight(b) : b) * 1000.0;
      double ctr = 0.0;
      if (!sup_ && !pca_.null_axis(k)) {
        ctr = t / pca_.VAL[static_cast<size_t>(k)];
        if (rows_) ctr /= pca_.sums.W;
      }
      if (a > 0.0) t /= rows_ ? pca_.weight(a) : a;
      if (!rows_ && !pca_.how.by_weight) t /= b;
      if (k < shown_) {
        cells += ed_.coordinate(fk, pca_.H != 0);
        program::put_i(cells, program::half_up(t), 5);
        program::put_i(cells, program::half_up(ctr), 4);
        cells += '!';
      }
      ctr_total_[static_cast<size_t>(k)] += ctr;
      qlt += t;
    }
    const long long QLT = program::half_up(qlt);
    double inr = pca_.trace != 0.0 ? 1000.0 * a / pca_.trace : 0.0;
    if (rows_)
      inr = pca_.weight(inr) / pca_.sums.W;
    else if (!pca_.how.by_weight)
      inr *= b;
    inr_total_ += inr;
    std::string l = " ";
    program::put_i(l, number, 4);
    l += '!';
    program::put_a(l, ident, 4);
    l += '!';
    if (rows_) {
      program::put_i(l, QLT, 4);
      program::put_i(l, program::half_up(1000.0 * pca_.weight(b) / pca_.sums.W), 4);
      program::put_i(l, program::half_up(inr), 5);
    } else {
      l += Edits::edit(ed_.f4_2, static_cast<double>(QLT) / 1000.0);
      l += Edits::edit(ed_.f5_2, b);
      program::put_i(l, program::half_up(inr), 4);
    }
    l += '!';
    f_.line(l + cells);
  }

  void finish() {
    if (lines_ == 0) header();
    f_.line(after(' ', dashes_));
    std::string l = "     !    !";
    const long long inr = program::nint(inr_total_);
    if (rows_) {
      l += "   ";
      program::put_i(l, inr, 5);
      program::put_i(l, inr, 5);
    } else {
      l += "        ";
      program::put_i(l, inr, 5);
    }
    l += '!';
    for (int k = 0; k < shown_; ++k) {
      l += std::string(11, ' ');
      program::put_i(l, program::nint(ctr_total_[static_cast<size_t>(k)]), 6);
      l += '!';
    }
    f_.line(l);
    f_.line(after(' ', dashes_));
  }

 private:
  void header() {
    f_.line(after(f_.rs.unites.CSAUT, dashes_));
    std::string l = "     !";
    program::put_a(l, word_, 4);
    l += rows_ ? "! Qlt FREQ INR!" : "! R2  POID INR!";
    for (int k = 1; k <= shown_; ++k) {
      l += "  ";
      program::put_i(l, k, 3);
      l += rows_ ? "#F Cos2  CTR!" : "#F Cor2  CTR!";
    }
    f_.line(l);
    f_.line(after(' ', dashes_));
  }

  program::Frame& f_;
  const BiweightedPca& pca_;
  const Edits& ed_;
  bool rows_, sup_;
  std::string word_;
  int shown_ = 0;
  int lines_ = 0;
  double inr_total_ = 0.0;
  std::vector<double> ctr_total_;
  std::string dashes_;
};

// The factor tables of the rows and of the columns.
void print_factor_tables(program::Frame& f, const program::Params& p, const program::Options& o,
                         const BiweightedPca& pca, const Edits& ed, program::ScratchFile& facts) {
  std::vector<double> F(static_cast<size_t>(p.NF));
  std::string ident;
  double head[2] = {0.0, 0.0};
  auto part = [&](bool rows, bool sup, std::string_view word, int first_number, int count,
                  bool print) {
    if (count <= 0) return;
    if (!print) {
      const int st = facts.skip(count);
      if (st != 0) program::scratch_failure(f.rs, facts.unit(), st);
      return;
    }
    FactorPart table(f, pca, ed, rows, sup, word);
    for (int k = 0; k < count; ++k) {
      const int st = facts.read(ident, head, F);
      if (st != 0) program::scratch_failure(f.rs, facts.unit(), st);
      table.add(first_number + k, ident, head[0], head[1], F);
    }
    table.finish();
  };
  part(true, false, " I1 ", 1, p.NI1, program::prints_active(o.IMPFI));
  part(true, true, "ISUP", p.NI1 + 1, p.NI2, program::prints_supplementary(o.IMPFI));
  if (o.IMPFJ == 0) return;
  part(false, false, " J1 ", 1, p.NJ1, program::prints_active(o.IMPFJ));
  part(false, true, "JSUP", p.NJ1 + 1, p.NJ2, program::prints_supplementary(o.IMPFJ));
}

// The part of a run after the cards: reading, analysis, listing and files.
Next analyse(program::Frame& f, program::Params& p, const program::Options& o, const Weighting& wt,
             const program::Entry& e, const std::string& fmt_text,
             const std::vector<double>& q_given) {
  const std::vector<int>& perm = e.perm;
  const std::vector<std::string>& names = e.names;
  const Edits ed;
  BiweightedPca pca;
  pca.how = analysis_of(wt);
  pca.size(p.NJ, p.NJ1, p.NF);
  // An unweighted matrix has its axes in the unweighted space: the weights given on the
  // LISTE card would make coordinates and inertias that are not those of its eigenvectors.
  pca.q = pca.how.weighted ? q_given : std::vector<double>(static_cast<size_t>(p.NJ), 1.0);
  program::ScratchFile rows(f.rs, f.row_scratch);
  program::ScratchFile facts(f.rs, f.factor_scratch);

  // Reading: each row kept on the row scratch file, the largest magnitude of each column
  // noted; then the active rows folded into the sums.
  const bool weighted_rows = wt.IPOND >= 1;
  const int nread = p.NJ + (weighted_rows ? 1 : 0);
  std::vector<double> raw(static_cast<size_t>(nread)), x(static_cast<size_t>(p.NJ)),
      largest(static_cast<size_t>(p.NJ), 0.0);
  double heaviest = 0.0;
  std::string fmt = fmt_text;
  std::string ident;
  int read = 0;
  for (int i = 0; i < p.NI; ++i) {
    int iend = 0;
    TABLAF(f.rs, ident, raw, nread, f.data_unit, std::span<char>(fmt.data(), fmt.size()), iend);
    if (iend != 0) break;
    ident.resize(4, ' ');
    const double P = weighted_rows ? raw[static_cast<size_t>(p.NJ)] : 1.0;
    for (int k = 0; k < p.NJ; ++k)
      x[static_cast<size_t>(k)] = raw[static_cast<size_t>(perm[static_cast<size_t>(k)])];
    if (i < p.NI1 && std::isfinite(P)) heaviest = std::max(heaviest, std::abs(P));
    if (i < p.NI1)
      for (int k = 0; k < p.NJ; ++k)
        largest[static_cast<size_t>(k)] =
            std::max(largest[static_cast<size_t>(k)], std::abs(x[static_cast<size_t>(k)]));
    const int st = rows.write(ident, {&P, 1}, x);
    if (st != 0) program::scratch_failure(f.rs, rows.unit(), st);
    ++read;
  }
  rows.rewind();
  for (int k = 0; k < p.NJ; ++k)
    pca.sums.e[static_cast<size_t>(k)] = numeric::binary_scale(largest[static_cast<size_t>(k)]);
  pca.PW = numeric::binary_scale(heaviest);
  {
    std::vector<double> scaled(static_cast<size_t>(p.NJ));
    for (int i = 0; i < std::min(read, p.NI1); ++i) {
      double P = 0.0;
      const int st = rows.read(ident, {&P, 1}, x);
      if (st != 0) program::scratch_failure(f.rs, rows.unit(), st);
      pca.add_active_row(x, pca.weight(P), scaled);
    }
    rows.rewind();
  }
  if (program::check_row_count(f, p, read, false) != Next::Go) return Next::Error;
  if (pca.sums.W == 0.0) {
    // Means and variances are divided by the total weight.
    return program::refuse(f, {"", " LE TOTAL DES POIDS DES LIGNES ACTIVES EST NUL"});
  }

  print_variables(f, p, o, names, q_given, rows, ed);
  build_matrix(f, o, pca, names, ed);

  // Diagonalisation.
  f.page_eject();
  pca.keep_diagonal();
  if (program::diagonalise(f, pca.M, pca.VAL, p.NJ1, p.NF, o.IMPVP, pca.trace, 0, 2 * pca.H) != 0) {
    program::diagonalisation_failure(f);
    return Next::Error;
  }

  // Factors: rows by one pass over the row scratch file, then the columns.
  std::vector<double> z(static_cast<size_t>(p.NJ)), F(static_cast<size_t>(p.NF));
  double P = 0.0;
  for (int i = 0; i < p.NI; ++i) {
    int st = rows.read(ident, {&P, 1}, x);
    if (st != 0) program::scratch_failure(f.rs, rows.unit(), st);
    pca.centre(x, z);
    const double inertia = std::ldexp(pca.row_factors(z, pca.weight(P), F), pca.PW);
    if (i < p.NI1 && p.NJ2 > 0) pca.add_to_supplementary(z, pca.weight(P), F);
    const double head[2] = {inertia, P};
    st = facts.write(ident, head, F);
    if (st != 0) program::scratch_failure(f.rs, facts.unit(), st);
  }
  rows.rewind();
  for (int j = 0; j < p.NJ; ++j) {
    pca.column_factors(j, F);
    const double head[2] = {pca.V_held(j), pca.q[static_cast<size_t>(j)]};
    const int st = facts.write(names[static_cast<size_t>(j)], head, F);
    if (st != 0) program::scratch_failure(f.rs, facts.unit(), st);
  }
  facts.rewind();

  program::factor_outputs(
      f, p, o, e.requests, [&] { print_factor_tables(f, p, o, pca, ed, facts); }, 2 * pca.H, false);
  return Next::Go;
}

}  // namespace

// ACPPON: principal component analysis with row and column weights.
void ACPPON(RunState& rs, int& MEMOIR, int& status) {
  // IPOND, JPOND and NRED stand among the standard keywords of the PARAM card.
  int weighting[3] = {0, 0, 0};
  std::string fmt;
  std::vector<double> q;
  program::Program prog;
  prog.code = PROGRAM_CODE;
  prog.banner = BANNER;
  prog.param = program::ParamCard(PROGRAM, PARAM_LABEL);
  prog.own = {{PARAM_LABEL.place("IPOND"), &weighting[0]},
              {PARAM_LABEL.place("JPOND"), &weighting[1]},
              {PARAM_LABEL.place("NRED"), &weighting[2]}};
  prog.factor_bound = factor_bound;
  prog.check_params = [](program::Frame& f, program::Params& p, int&) {
    return check_params(f, p);
  };
  // Work array: 8 vectors of NJ words (two of them NJ + 1), then the NJ1 x NJ1 matrix with
  // the solver's work, or the coordinate block.
  prog.need = [](const program::Params& p) {
    return Words(8) * p.NJ + 2 +
           max(Words(p.NF) * p.NJ, Words(p.NJ1) * p.NJ1 + DIAGON_WORK(p.NJ1, p.NF));
  };
  prog.organ_hint = false;
  prog.liste = [&](program::Frame& f, const program::Params& p, program::Entry& e) {
    return read_liste(f, p, e.perm, fmt, e.names, q);
  };
  prog.analyse = [&](program::Frame& f, program::Params& p, const program::Options& o,
                     const program::Entry& e) {
    const Weighting wt{weighting[0], weighting[1], weighting[2]};
    return analyse(f, p, o, wt, e, fmt, q);
  };
  program::run_program(rs, prog, MEMOIR, status);
}
