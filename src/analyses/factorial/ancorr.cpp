#include "analyses/factorial/ancorr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "program/frame.h"
#include "numeric/transition_sums.h"
#include "numeric/cross_product.h"
#include "listing/diagon.h"
#include "listing/listing_util.h"
#include "numeric/products.h"
#include "numeric/trivial_axis.h"
#include "numeric/variance.h"
#include "runtime/pages.h"
#include "runtime/threads.h"
#include "state/program.h"
#include "state/run_state.h"
#include "cards/labels_factorial.h"

using namespace listing;

using program::Next;

namespace {

constexpr cards::Programs PROGRAM = "ANCORR";
constexpr int PROGRAM_CODE = PROGRAM.code();

// Eigenvalues of the normalised matrix lie between 0 and the trivial eigenvalue 1; below
// this they are rounding noise of a null axis (a table of proportional rows, an empty
// column), whose coordinates and contributions are 0.
constexpr double NULL_EIGENVALUE = 1e-12;
constexpr std::string_view BANNER = " ANALYSE DES CORRESPONDANCES (ANCORR)";
using cards::labels::ancorr::PARAM_LABEL;

// The mathematics of the analysis, apart from its cards and listing. Columns are held in
// active-first order: the first NJ1 are active.
//
// A table whose values are all far below 1 (down to subnormal numbers) is worked on
// multiplied by 2^E, which brings its largest value near 1: its products then keep their
// digits, and the scaling is exact, so that the results are those of the table in ordinary
// units. Rows come in and go out in the table's own units; the totals, margins and
// chi-square sums kept here are in the scaled units once reading is over (finish_reading).
struct Correspondence {
  int NJ = 0, NJ1 = 0, NF = 0;
  int E = 0;                        // the table is worked on multiplied by 2^E (E >= 0)
  bool scale_set = false;           // E was chosen from a batch of rows with a positive value
  double largest = 0.0;             // largest value of the rows read so far, every column
  double N = 0.0;                   // grand total: row totals of the active rows that are positive
  std::vector<double> c;            // column margins over the active rows, NJ
  rt::LargeVector<double> S;        // NJ1 x NJ1 by columns, lower triangle
  double T = 0.0;                   // trace of the normalised matrix: 1 + phi-squared
  std::vector<double> VAL;          // eigenvalues, the trivial one first
  std::vector<double> root;         // square roots of the NF analysis eigenvalues (0 if not > 0)
  std::vector<double> G;            // column coordinates, NF per column, NJ columns
  std::vector<double> d_col;        // column chi-square sums over the active rows, NJ
  size_t batch = 0;                 // rows folded into S together
  rt::LargeVector<double> pending;  // rows read but not yet in S, NJ1 each
  std::vector<double> pending_total;  // their totals
  size_t pending_rows = 0;
  rt::LargeVector<double> folding;    // the batch being folded into S while the next is read
  std::vector<double> folding_total;  // its totals
  // Folds a full batch beside the reading of the next. Last of the members: it is destroyed
  // first, so that a fold still running ends before the data it works on.
  rt::Beside folder;

  void size(int nj, int nj1, int nf) {
    NJ = nj;
    NJ1 = nj1;
    NF = nf;
    c.assign(static_cast<size_t>(nj), 0.0);
    S.assign(static_cast<size_t>(nj1) * static_cast<size_t>(nj1), 0.0);
    batch = numeric::fold_batch_rows(static_cast<size_t>(nj1));
    d_col.assign(static_cast<size_t>(nj), 0.0);
    G.assign(static_cast<size_t>(nf) * static_cast<size_t>(nj), 0.0);
    root.assign(static_cast<size_t>(nf), 0.0);
  }

  // Row total over the active columns.
  double total(std::span<const double> x) const {
    double s = 0.0;
    for (int j = 0; j < NJ1; ++j) s += x[static_cast<size_t>(j)];
    return s;
  }

  // A supplementary row's total over the active columns that carry mass (the others are
  // left out of the analysis): its profile is projected over them alone.
  double mass_total(std::span<const double> x) const {
    double s = 0.0;
    for (int j = 0; j < NJ1; ++j)
      if (c[static_cast<size_t>(j)] > 0.0) s += x[static_cast<size_t>(j)];
    return s;
  }

  // Every row read, active or not, counts for the scale: its values are scaled too.
  void note_row(std::span<const double> x) {
    for (double v : x) largest = std::max(largest, v);
  }

  // Folds one active row into the margins and, when its total is positive, into S and N.
  // S takes the rows a batch at a time (fold_pending), so that each part of it is read once
  // per batch instead of once per row. A row of total 0 is left out of the analysis: the
  // supplementary columns' margins, the profiles they are projected on, are over the rows
  // that carry mass.
  void add_active_row(std::span<const double> x, double s) {
    const int columns = s > 0.0 ? NJ : NJ1;
    for (int j = 0; j < columns; ++j) c[static_cast<size_t>(j)] += x[static_cast<size_t>(j)];
    if (!(s > 0.0)) return;
    N += s;
    const size_t n1 = static_cast<size_t>(NJ1);
    if (pending.empty()) {
      pending.resize(batch * n1);
      pending_total.resize(batch);
    }
    std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n1),
              pending.begin() + static_cast<std::ptrdiff_t>(pending_rows * n1));
    pending_total[pending_rows] = s;
    if (++pending_rows == batch) fold_beside();
  }

  // The scale of the rows read so far: 2^E brings their largest value into [1/2, 1) when it
  // is below 1, and is 1 otherwise. When later rows hold a larger value, S is brought to the
  // new scale (powers of two: exact but for terms that become negligible).
  void scale_pending() {
    const size_t n1 = static_cast<size_t>(NJ1);
    if (!(largest > 0.0)) return;
    const int want = std::max(0, -numeric::binary_scale(largest));
    if (!scale_set || want < E) {
      if (scale_set)
        for (double& v : S) v = std::ldexp(v, want - E);
      E = want;
      scale_set = true;
    }
    if (E == 0) return;
    for (size_t k = 0; k < pending_rows * n1; ++k) pending[k] = std::ldexp(pending[k], E);
    for (size_t r = 0; r < pending_rows; ++r) pending_total[r] = std::ldexp(pending_total[r], E);
  }

  // Adds the pending rows' terms (x_k / s) x_j to S, and returns once they are in. Each
  // element takes the rows' terms one after the other in the order the rows were read, as a
  // row at a time would: the sums are the same to the last bit.
  void fold_pending() {
    fold_beside();
    folder.wait();
  }

  // The same for a full batch, folded while the reading goes on: the batch before has ended
  // and the scale is set first, on the reading thread, so that S takes the same terms in the
  // same order as when the batches are folded one after the other on it.
  void fold_beside() {
    folder.wait();
    scale_pending();
    pending.swap(folding);
    pending_total.swap(folding_total);
    const size_t rows = pending_rows;
    pending_rows = 0;
    pending.resize(folding.size());
    pending_total.resize(folding_total.size());
    folder.start([this, rows] { fold(folding.data(), folding_total.data(), rows); });
  }

  void fold(const double* x, const double* totals, size_t rows) {
    numeric::RowBatch b;
    b.x = x;
    b.stride = static_cast<size_t>(NJ1);
    b.factor = totals;
    b.rows = rows;
    b.weight = numeric::RowWeight::DivideByFactor;
    numeric::fold_rows(S.data(), static_cast<size_t>(NJ1), b);
  }

  // After the last row: the pending rows folded, and the totals and margins brought to the
  // scale of S.
  void finish_reading() {
    fold_pending();
    if (E == 0) return;
    N = std::ldexp(N, E);
    for (double& v : c) v = std::ldexp(v, E);
  }

  // A row of the table (x, total s) in the scaled units, into xs (x.size() values); returns
  // the scaled total.
  double scaled(std::span<const double> x, double s, double* xs) const {
    std::copy(x.begin(), x.end(), xs);
    if (E == 0) return s;
    for (size_t j = 0; j < x.size(); ++j) xs[j] = std::ldexp(xs[j], E);
    return std::ldexp(s, E);
  }

  // A total of the scaled units in the table's own.
  double unscaled(double v) const { return E == 0 ? v : std::ldexp(v, -E); }

  // S(j,k) / sqrt(c_j c_k) over the columns with a non-zero margin; T its trace.
  // Each element on its own: a column at a time down its storage, columns shared among
  // threads.
  void normalise() {
    const size_t n1 = static_cast<size_t>(NJ1);
    constexpr size_t kColumnsEach = 16;
    const size_t blocks = (n1 + kColumnsEach - 1) / kColumnsEach;
    auto columns = [&](int b) {
      const size_t k0 = static_cast<size_t>(b) * kColumnsEach;
      for (size_t k = k0; k < std::min(n1, k0 + kColumnsEach); ++k) {
        if (c[k] == 0.0) continue;
        for (size_t j = k; j < n1; ++j)
          if (c[j] != 0.0) S[k * n1 + j] /= numeric::sqrt_product(c[j], c[k]);
      }
    };
    // Shared by the kernels' rule: an element's square root and division take the time of
    // about twenty multiply-adds.
    rt::share(static_cast<int>(blocks), 10.0 * static_cast<double>(n1) * static_cast<double>(n1),
              columns);
    T = 0.0;
    for (size_t j = 0; j < n1; ++j)
      if (c[j] != 0.0) T += S[j * n1 + j];
  }

  // After the diagonalisation: the trivial vector, sqrt(c_j), in the first column of S and
  // the axes of the analysis orthogonal to it, when a table of blocks makes 1 multiple.
  void remove_trivial_axis() {
    std::vector<double> u(static_cast<size_t>(NJ1));
    for (size_t j = 0; j < u.size(); ++j) u[j] = std::sqrt(c[j]);
    numeric::remove_trivial_axis(S, NJ1, NJ1, VAL, NF + 1, u);
  }

  double lambda(int a) const { return VAL[static_cast<size_t>(a) + 1]; }

  // Active column coordinates from the eigenvectors (columns 2 .. NF+1 of S).
  void column_coordinates() {
    const size_t n1 = static_cast<size_t>(NJ1);
    for (int a = 0; a < NF; ++a) {
      const double l = lambda(a);
      root[static_cast<size_t>(a)] = l > NULL_EIGENVALUE ? std::sqrt(l) : 0.0;
    }
    for (size_t j = 0; j < n1; ++j) {
      if (!(c[j] > 0.0)) continue;
      const double scale = std::sqrt(N / c[j]);
      for (int a = 0; a < NF; ++a)
        G[j * static_cast<size_t>(NF) + static_cast<size_t>(a)] =
            S[(static_cast<size_t>(a) + 1) * n1 + j] * root[static_cast<size_t>(a)] * scale;
    }
  }

  // Chi-square sum of a row over the active columns; for an active row, each column's term
  // is added to the column sums as well.
  double row_chi2(std::span<const double> x, double s, bool active) {
    double d = 0.0;
    for (int j = 0; j < NJ; ++j) {
      const double e = numeric::mul_div(s, c[static_cast<size_t>(j)], N);
      if (!(e > 0.0)) continue;
      const double dev = x[static_cast<size_t>(j)] - e;
      const double q = numeric::mul_div(dev, dev, e);
      if (j < NJ1) d += q;
      if (active) d_col[static_cast<size_t>(j)] += q;
    }
    return d;
  }

  // Row coordinates by the transition formula, from the sums F of transition_sums over the
  // active columns (row total s): each divided by s and the axis's root.
  void row_coordinates(double s, std::span<double> F) const {
    for (int a = 0; a < NF; ++a) {
      const double den = s * root[static_cast<size_t>(a)];
      F[static_cast<size_t>(a)] = den > 0.0 ? F[static_cast<size_t>(a)] / den : 0.0;
    }
  }

  // An active row's part in the supplementary columns' coordinates.
  void add_to_supplementary(std::span<const double> x, std::span<const double> F) {
    for (int j = NJ1; j < NJ; ++j) {
      const double v = x[static_cast<size_t>(j)];
      if (v == 0.0) continue;
      double* g = G.data() + static_cast<size_t>(j) * static_cast<size_t>(NF);
      for (int a = 0; a < NF; ++a) g[a] += v * F[static_cast<size_t>(a)];
    }
  }

  void supplementary_coordinates() {
    for (int j = NJ1; j < NJ; ++j) {
      const double cj = c[static_cast<size_t>(j)];
      if (cj == 0.0) continue;
      double* g = G.data() + static_cast<size_t>(j) * static_cast<size_t>(NF);
      for (int a = 0; a < NF; ++a) {
        const double r = root[static_cast<size_t>(a)];
        g[a] = r > 0.0 ? g[a] / cj / r : 0.0;
      }
    }
  }
};

// Aids of one element for the factor table: w its weight, d its chi-square sum.
struct Aids : program::ElementAids {
  void compute(const Correspondence& ca, double phi2, double w, double d,
               std::span<const double> F) {
    const int nf = ca.NF;
    reset(nf);
    for (int a = 0; a < nf; ++a) {
      const double wf2 = w * F[static_cast<size_t>(a)] * F[static_cast<size_t>(a)];
      const double l = ca.lambda(a);
      // A null axis has zero coordinates: its contributions print as 0.
      CTR[static_cast<size_t>(a)] = l > NULL_EIGENVALUE ? wf2 / (l * ca.N) : 0.0;
      COR[static_cast<size_t>(a)] = d > 0.0 ? wf2 / d : wf2;
      QLT += COR[static_cast<size_t>(a)];
    }
    POID = w / ca.N;
    INR = phi2 > NULL_EIGENVALUE ? d / (phi2 * ca.N) : 0.0;
  }
};

// Margins and, when IOUT asks for it, the table itself, in bands.
void print_margins(program::Frame& f, const program::Params& p, const program::Options& o,
                   const Correspondence& ca, const std::vector<std::string>& names,
                   program::ScratchFile& rows) {
  const int n = program::decimal_print_scale(ca.unscaled(ca.N));
  int m = 0;
  std::vector<double> x(static_cast<size_t>(p.NJ));
  std::string ident;
  double s = 0.0;
  if (o.IOUT != 0) {
    double xmax = 0.0;
    for (int i = 0; i < p.NI; ++i) {
      const int st = rows.read(ident, {&s, 1}, x);
      if (st != 0) program::scratch_failure(f.rs, rows.unit(), st);
      for (double v : x) xmax = std::max(xmax, v);
    }
    rows.rewind();
    m = program::decimal_print_scale(xmax);
  }
  const int w = program::band_width(f.rs);
  const int bands = program::band_count(p.NJ, w);
  for (int b = 0; b < bands; ++b) {
    const int first = b * w;
    const int last = std::min((b + 1) * w, p.NJ);
    const std::string dashes = " " + std::string(12 + 6 * static_cast<size_t>(last - first), '-');
    if (o.IOUT != 0) f.page_eject();
    if (n != 0)
      program::exponent_line(f, " LES POIDS DES LIGNES ET DES COLONNES SONT MULTIPLIES PAR  10 **",
                             n);
    if (m != 0 && o.IOUT != 0)
      program::exponent_line(f, " LES VALEURS DU TABLEAU SONT MULTIPLIEES PAR  10 **", m);
    f.line(dashes);
    f.line(program::names_line(names, first, last));
    f.line(dashes);
    std::string l = " PJ(J)  !";
    for (int j = first; j < last; ++j)
      program::put_i(
          l, program::half_up(program::at_print_scale(ca.c[static_cast<size_t>(j)], ca.E, n)), 6);
    program::put_i(l, program::half_up(program::at_print_scale(ca.N, ca.E, n)), 6);
    f.line(l);
    f.line(dashes);
    if (o.IOUT == 0) continue;
    for (int i = 0; i < p.NI; ++i) {
      const int st = rows.read(ident, {&s, 1}, x);
      if (st != 0) program::scratch_failure(f.rs, rows.unit(), st);
      l = " ";
      program::put_a(l, ident, 4);
      l += "   !";
      for (int j = first; j < last; ++j)
        program::put_i(
            l, program::half_up(program::at_print_scale(x[static_cast<size_t>(j)], 0, m)), 6);
      program::put_i(l, program::half_up(program::at_print_scale(s, 0, n)), 6);
      f.line(l);
    }
    rows.rewind();
  }
}

// The factor tables of the rows and of the columns, read from the factor scratch file.
void print_factor_tables(program::Frame& f, const program::Params& p, const program::Options& o,
                         const Correspondence& ca, double phi2, program::ScratchFile& facts) {
  Aids aids;
  auto part = [&](std::string_view word, int first_number, int count, bool print) {
    program::print_factor_part(
        f, facts, word, first_number, count, print, p.NF,
        [&](const double(&head)[2], std::span<const double> F) -> const program::ElementAids& {
          aids.compute(ca, phi2, head[1], head[0], F);
          return aids;
        });
  };
  part(" I1 ", 1, p.NI1, program::prints_active(o.IMPFI));
  part("ISUP", p.NI1 + 1, p.NI2, program::prints_supplementary(o.IMPFI));
  if (o.IMPFJ == 0) return;
  part(" J1 ", 1, p.NJ1, program::prints_active(o.IMPFJ));
  part("JSUP", p.NJ1 + 1, p.NJ2, program::prints_supplementary(o.IMPFJ));
}

// The part of a run after the cards: reading, analysis, listing and files. Returns how the
// program ends.
Next analyse(program::Frame& f, program::Params& p, const program::Options& o,
             const program::Entry& e) {
  const std::vector<int>& perm = e.perm;
  const std::vector<std::string>& names = e.names;
  Correspondence ca;
  ca.size(p.NJ, p.NJ1, p.NF);
  program::ScratchFile rows(f.rs, f.row_scratch);
  program::ScratchFile facts(f.rs, f.factor_scratch);

  // Reading: each row folded into the margins and S, and kept on the row scratch file.
  std::vector<double> raw(static_cast<size_t>(p.NJ)), x(static_cast<size_t>(p.NJ));
  std::string ident;
  int read = 0;
  double least = 0.0;  // the least positive total of an active row
  std::string least_ident;
  std::vector<int> empty_rows;  // active rows of total 0, left out of the analysis
  std::vector<std::string> empty_ids;
  for (int i = 0; i < p.NI; ++i) {
    if (!program::read_row(f, ident, raw, p.NJ)) break;
    ident.resize(4, ' ');
    for (int k = 0; k < p.NJ; ++k)
      x[static_cast<size_t>(k)] = raw[static_cast<size_t>(perm[static_cast<size_t>(k)])];
    for (int k = 0; k < p.NJ; ++k) {
      if (x[static_cast<size_t>(k)] >= 0.0) continue;
      // Profiles and chi-square distances are those of non-negative values only.
      f.line("");
      std::string l = " VALEUR NEGATIVE DANS LE TABLEAU : LIGNE";
      program::put_i(l, i + 1, 6);
      l += " (" + ident + "), COLONNE " + names[static_cast<size_t>(k)];
      return program::refuse(
          f, {l, " L'ANALYSE DES CORRESPONDANCES DEMANDE DES VALEURS POSITIVES OU NULLES"});
    }
    const double s = ca.total(x);
    if (i < p.NI1 && s > 0.0 && (least == 0.0 || s < least)) {
      least = s;
      least_ident = ident;
    }
    ca.note_row(x);
    if (i < p.NI1 && !(s > 0.0)) {
      empty_rows.push_back(i);
      empty_ids.push_back(ident);
    }
    if (i < p.NI1) ca.add_active_row(x, s);
    const int st = rows.write(ident, {&s, 1}, x);
    if (st != 0) program::scratch_failure(f.rs, rows.unit(), st);
    ++read;
  }
  rows.rewind();
  const std::vector<double> totals = ca.c;  // in the table's units
  ca.finish_reading();
  if (program::check_row_count(f, p, read, true) != Next::Go) return Next::Error;
  if (!(ca.N > 0.0)) {
    // No active row has a positive total: there are no profiles to analyse.
    return program::refuse(f, {"", " LE TOTAL DES LIGNES ACTIVES DU TABLEAU EST NUL"});
  }
  if (!std::isfinite(ca.N)) {
    // Counts near the largest real: their total has no value to divide by.
    return program::refuse(
        f, {"", " LE TOTAL DES LIGNES ACTIVES DU TABLEAU DEPASSE LE PLUS GRAND REEL"});
  }

  // A column or a row whose total is not 0 but whose share of the grand total is beyond the
  // reals (one column x1e+200 beside others x1e-200) has a mass no real holds: its profile
  // would divide by 0, or its coordinates come out 0.
  auto far_total = [&](bool column, const std::string& name, double total) {
    for (const std::string& l : listing::far_total_lines(column, name, std::log10(total),
                                                         std::log10(ca.N) - ca.E * std::log10(2.0)))
      f.line(l);
    return Next::Error;
  };
  for (int j = 0; j < p.NJ1; ++j) {
    const size_t k = static_cast<size_t>(j);
    if (totals[k] > 0.0 && !(ca.c[k] / ca.N >= DBL_MIN))
      return far_total(true, names[k], totals[k]);
  }
  if (least > 0.0 && !(std::ldexp(least, ca.E) / ca.N >= DBL_MIN))
    return far_total(false, least_ident, least);

  // Active rows and columns of total 0 have no profile: they are left out of the analysis,
  // named here, and keep a weight of 0 and null factors in the factor files, so that the
  // files keep one record per row and column of the table.
  size_t listed = 0;
  program::dropped_list(f, " LIGNES DE POIDS NUL", " LIGNE", empty_rows,
                        [&](int) { return empty_ids[listed++]; });
  // The columns in the order of the table (perm[k] is the table's column of k), each with
  // its place k.
  std::vector<std::pair<int, size_t>> empty;
  for (size_t k = 0; k < static_cast<size_t>(p.NJ1); ++k)
    if (!(ca.c[k] > 0.0)) empty.emplace_back(perm[k], k);
  std::sort(empty.begin(), empty.end());
  std::vector<int> empty_columns;
  for (const auto& e : empty) empty_columns.push_back(e.first);
  listed = 0;
  program::dropped_list(f, " COLONNES DE POIDS NUL", " COLONNE", empty_columns,
                        [&](int) { return names[empty[listed++].second]; });

  ca.normalise();
  print_margins(f, p, o, ca, names, rows);

  // Diagonalisation.
  f.page_eject();
  double TRACE = 0.0;
  const int IERR = program::diagonalise(f, ca.S, ca.VAL, p.NJ1, p.NF + 1, o.IMPVP, TRACE, 1);
  f.free_line({" Phi-deux =", static_cast<float>(ca.T - 1.0)});
  if (IERR != 0) {
    program::diagonalisation_failure(f);
    return Next::Error;
  }
  ca.remove_trivial_axis();

  // Factors: columns from the eigenvectors, rows by one pass over the row scratch file, a
  // batch at a time: the sums of the batch's coordinates are shared among threads, and the
  // rows then go on one by one in the order read.
  ca.column_coordinates();
  // The factor scratch file holds the weights and chi-square sums in the scaled units, which
  // the aids divide by the scaled total; the factor files get them in the table's own.
  const size_t nj = static_cast<size_t>(p.NJ), nf = static_cast<size_t>(p.NF);
  const size_t batch = std::clamp<size_t>((size_t{1} << 19) / std::max<size_t>(nj, 1), 1, 256);
  rt::LargeVector<double> xb(batch * nj);
  std::vector<double> sb(batch), db(batch), Fb(batch * nf);
  std::vector<std::string> idb(batch);
  const numeric::TransitionSums sums(ca.G.data(), static_cast<size_t>(p.NJ1), nf);
  double s = 0.0;
  for (int i0 = 0; i0 < p.NI; i0 += static_cast<int>(batch)) {
    const size_t count = std::min(batch, static_cast<size_t>(p.NI - i0));
    for (size_t r = 0; r < count; ++r) {
      const int st = rows.read(ident, {&s, 1}, x);
      if (st != 0) program::scratch_failure(f.rs, rows.unit(), st);
      const bool active = i0 + static_cast<int>(r) < p.NI1;
      double* xs = xb.data() + r * nj;
      sb[r] = ca.scaled(x, s, xs);
      if (!active && !empty_columns.empty()) sb[r] = ca.mass_total({xs, nj});
      db[r] = ca.row_chi2(std::span<const double>(xs, nj), sb[r], active);
      idb[r] = ident;
    }
    sums.run(xb.data(), nj, count, Fb.data());
    for (size_t r = 0; r < count; ++r) {
      const std::span<double> F(Fb.data() + r * nf, nf);
      ca.row_coordinates(sb[r], F);
      const bool active = i0 + static_cast<int>(r) < p.NI1;
      if (active && p.NJ2 > 0)
        ca.add_to_supplementary(std::span<const double>(xb).subspan(r * nj, nj), F);
      const double head[2] = {db[r], sb[r]};
      const int st = facts.write(idb[r], head, F);
      if (st != 0) program::scratch_failure(f.rs, facts.unit(), st);
    }
  }
  rows.rewind();
  ca.supplementary_coordinates();
  for (int j = 0; j < p.NJ; ++j) {
    const double head[2] = {ca.d_col[static_cast<size_t>(j)], ca.c[static_cast<size_t>(j)]};
    const int st = facts.write(
        names[static_cast<size_t>(j)], head,
        std::span<const double>(ca.G).subspan(static_cast<size_t>(j) * static_cast<size_t>(p.NF),
                                              static_cast<size_t>(p.NF)));
    if (st != 0) program::scratch_failure(f.rs, facts.unit(), st);
  }
  facts.rewind();

  program::factor_outputs(
      f, p, o, e.requests, [&] { print_factor_tables(f, p, o, ca, TRACE, facts); }, ca.E);
  return Next::Go;
}

}  // namespace

// ANCORR: correspondence analysis.
void ANCORR(RunState& rs, int& MEMOIR, int& status) {
  program::Program prog;
  prog.code = PROGRAM_CODE;
  prog.banner = BANNER;
  prog.param = program::ParamCard(PROGRAM, PARAM_LABEL);
  prog.factor_bound = [](const program::Params& p) {
    return std::min(static_cast<long long>(p.NI) - p.NI2, static_cast<long long>(p.NJ) - p.NJ2) - 1;
  };
  // Work array: 6 vectors of NJ words, then the NJ1 x NJ1 matrix with the solver's work, or
  // the coordinate block.
  prog.need = [](const program::Params& p) {
    return Words(6) * p.NJ + max(Words(p.NJ1) * p.NJ1 + DIAGON_WORK(p.NJ1, p.NF + 1),
                                 Words(p.NJ1) + Words(p.NF) * p.NJ);
  };
  prog.analyse = analyse;
  program::run_program(rs, prog, MEMOIR, status);
}
