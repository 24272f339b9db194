#include "analyses/factorial/ancomp.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "program/frame.h"
#include "numeric/cross_product.h"
#include "listing/diagon.h"
#include "listing/listing_util.h"
#include "numeric/variance.h"
#include "runtime/pages.h"
#include "runtime/threads.h"
#include "state/program.h"
#include "state/run_state.h"
#include "cards/labels_factorial.h"

using namespace listing;

using program::Next;

namespace {

constexpr cards::Programs PROGRAM = "ANCOMP";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr std::string_view BANNER = " ANALYSE EN COMPOSANTES PRINCIPALES (ANCOMP)";
using cards::labels::ancomp::PARAM_LABEL;

// The eigenvalues of a correlation matrix lie between 0 and its order; below this fraction
// of the order they are rounding noise of a null axis, whose coordinates and contributions
// are 0.
constexpr double NULL_EIGENVALUE = 1.0e-12;

using listing::at;

// Rows taken together by a pass over the table: a block's coordinates are computed on the
// threads, then kept or written together.
constexpr std::size_t kBlockRows = 16384;

// The mathematics of the analysis, apart from its cards and listing. Variables are held in
// active-first order: the first NJ1 are active.
//
// The sums are taken on the values less the variable's value in the first active row: the
// variances and covariances do not change, a constant variable gets exactly 0 and the
// differences of large sums lose no precision. The values are first divided by the power of
// two of their variable's largest magnitude (exactly): a variable of values near 1e-200 or
// 1e+200 gives the correlations it would give in units.
struct Components {
  int NJ = 0, NJ1 = 0, NF = 0;
  // The row weights enter the sums divided by the power of two of the active rows' heaviest
  // (exactly): only their ratios matter, so weights x1e-300 or x1e+300, or whose total passes
  // the doubles, give the analysis of the weights as read. sums.W, the sums a and the
  // supplementary sums are held so; a row's weight as read is PW's business.
  int PW = 0;
  double weight(double p) const { return std::ldexp(p, -PW); }
  double total_weight() const { return std::ldexp(sums.W, PW); }  // as read
  numeric::ShiftedSums sums;  // the scaled, shifted sums of the active rows, NJ: their
                              // powers of two e and their total weight W
  std::vector<double> a;      // weighted sums of the values (scaled by PW), NJ
  std::vector<double> vs;     // variances of the scaled values, NJ
  rt::LargeVector<double> R;  // NJ1 x NJ1 by columns, lower triangle: cross products,
                              // then correlations, then the eigenvectors
  numeric::RowFolder fold;    // the rows' cross products into R, a batch at a time
  std::vector<double> v;      // variances, NJ
  std::vector<double> mean;   // means, NJ
  std::vector<double> ms;     // means of the scaled values, NJ
  std::vector<double> down;   // 2^-e per variable, 0 where it leaves the reals
  std::vector<double> ss;     // deviations of the scaled values (0: no variance)
  std::vector<double> sd;     // standard deviations (0 when the variance is not positive)
  std::vector<double> VAL;    // eigenvalues in decreasing order, NJ1
  std::vector<double> root;   // square roots of the NF eigenvalues (0 for a null axis)
  std::vector<double> G;      // variable coordinates, NF per variable, NJ variables
  double TRACE = 0.0;         // sum of the eigenvalues

  void size(int nj, int nj1, int nf) {
    NJ = nj;
    NJ1 = nj1;
    NF = nf;
    sums.start(nj);
    a.assign(at(nj), 0.0);
    R.assign(at(nj1) * at(nj1), 0.0);
    fold.start(R.data(), at(nj1), numeric::RowWeight::MultiplyByFactor);
    G.assign(at(nf) * at(nj), 0.0);
    root.assign(at(nf), 0.0);
  }

  // Folds one active row of weight p into the sums and the cross products, whose elements
  // take the terms (p dx_k) dx_j in the order the rows are read.
  void add_active_row(std::span<const double> x, double p, std::vector<double>& dx) {
    sums.add(x, p, dx.data());
    for (int j = 0; j < NJ; ++j) a[at(j)] += p * x[at(j)];
    fold.add(dx.data(), p);
  }

  // Variances of every variable, then the correlations of the active ones.
  void correlations() {
    fold.flush();
    v.assign(at(NJ), 0.0);
    vs.assign(at(NJ), 0.0);
    mean.assign(at(NJ), 0.0);
    ms.assign(at(NJ), 0.0);
    down.assign(at(NJ), 0.0);
    ss.assign(at(NJ), 0.0);
    sd.assign(at(NJ), 0.0);
    for (int j = 0; j < NJ; ++j) {
      ms[at(j)] = sums.scaled_mean(j);
      mean[at(j)] = std::ldexp(ms[at(j)], sums.e[at(j)]);
      vs[at(j)] = sums.scaled_variance(j);
      // The scaled values lie within 1 in magnitude: a deviation of rounding alone is none.
      if (numeric::ShiftedSums::null_variance(vs[at(j)])) vs[at(j)] = 0.0;
      v[at(j)] = std::ldexp(vs[at(j)], 2 * sums.e[at(j)]);
      const double d = std::ldexp(1.0, -sums.e[at(j)]);
      down[at(j)] = std::isnormal(d) ? d : 0.0;
      ss[at(j)] = std::sqrt(vs[at(j)]);
      sd[at(j)] = std::ldexp(std::sqrt(vs[at(j)]), sums.e[at(j)]);
    }
    const size_t n1 = at(NJ1);
    for (size_t k = 0; k < n1; ++k) {
      for (size_t j = k; j < n1; ++j) {
        double& r = R[k * n1 + j];
        if (vs[j] == 0.0 || vs[k] == 0.0) {
          r = 0.0;
          continue;
        }
        r = sums.scaled_covariance(r, static_cast<int>(j), static_cast<int>(k)) /
            std::sqrt(vs[j] * vs[k]);
      }
    }
  }

  double correlation(int i, int k) const {
    return R[at(std::min(i, k)) * at(NJ1) + at(std::max(i, k))];
  }

  double lambda(int alpha) const { return VAL[at(alpha)]; }
  bool null_axis(int alpha) const { return !(lambda(alpha) > NULL_EIGENVALUE * NJ1); }

  // Standardised values of a row, for every variable.
  // Taken on the scaled values: the same quotients for values of ordinary magnitude, and
  // all their digits for subnormal ones.
  void standardise(std::span<const double> x, std::span<double> z) const {
    for (int j = 0; j < NJ; ++j) {
      const size_t k = at(j);
      if (!(ss[k] > 0.0)) {
        z[k] = 0.0;
        continue;
      }
      const double scaled = down[k] != 0.0 ? x[k] * down[k] : std::ldexp(x[k], -sums.e[k]);
      z[k] = (scaled - ms[k]) / ss[k];
    }
  }

  // Projections of standardised values on the unit eigenvectors (columns of R).
  void row_coordinates(std::span<const double> z, std::span<double> F) const {
    const size_t n1 = at(NJ1);
    for (int alpha = 0; alpha < NF; ++alpha) {
      const double* u = R.data() + at(alpha) * n1;
      double s = 0.0;
      for (size_t j = 0; j < n1; ++j) s += u[j] * z[j];
      F[at(alpha)] = s;
    }
  }

  // An active row's part in the supplementary variables' coordinates.
  void add_to_supplementary(double p, std::span<const double> z, std::span<const double> F) {
    for (int j = NJ1; j < NJ; ++j) {
      const double pz = p * z[at(j)];
      if (pz == 0.0) continue;
      double* g = G.data() + at(j) * at(NF);
      for (int alpha = 0; alpha < NF; ++alpha) g[alpha] += pz * F[at(alpha)];
    }
  }

  // Correlations of the variables with the factors.
  void variable_coordinates() {
    for (int alpha = 0; alpha < NF; ++alpha)
      root[at(alpha)] = null_axis(alpha) ? 0.0 : std::sqrt(lambda(alpha));
    const size_t n1 = at(NJ1);
    for (int j = 0; j < NJ1; ++j)
      for (int alpha = 0; alpha < NF; ++alpha)
        G[at(j) * at(NF) + at(alpha)] = root[at(alpha)] * R[at(alpha) * n1 + at(j)];
    for (int j = NJ1; j < NJ; ++j) {
      double* g = G.data() + at(j) * at(NF);
      for (int alpha = 0; alpha < NF; ++alpha) {
        const double r = root[at(alpha)];
        g[alpha] = r > 0.0 ? g[alpha] / r / sums.W : 0.0;
      }
    }
  }
};

// Aids of one element for the factor table.
struct Aids : program::ElementAids {
  // A row of weight p, term d and coordinates F.
  void row(const Components& pc, double p_read, double d_read, std::span<const double> F,
           bool supplementary) {
    reset(pc.NF);
    const double p = pc.weight(p_read), d = pc.weight(d_read);
    for (int alpha = 0; alpha < pc.NF; ++alpha) {
      const double pf2 = p * F[at(alpha)] * F[at(alpha)];
      if (!supplementary && !pc.null_axis(alpha))
        CTR[at(alpha)] = pf2 / (pc.lambda(alpha) * pc.sums.W);
      COR[at(alpha)] = d > 0.0 ? pf2 / d : pf2;
      QLT += COR[at(alpha)];
    }
    POID = p / pc.sums.W;
    INR = pc.TRACE > 0.0 ? d / (pc.TRACE * pc.sums.W) : 0.0;
  }

  // A variable: its term and weight count as 1.
  void variable(const Components& pc, std::span<const double> G, bool supplementary) {
    reset(pc.NF);
    for (int alpha = 0; alpha < pc.NF; ++alpha) {
      const double g2 = G[at(alpha)] * G[at(alpha)];
      if (!supplementary && !pc.null_axis(alpha)) CTR[at(alpha)] = g2 / pc.lambda(alpha);
      COR[at(alpha)] = g2;
      QLT += COR[at(alpha)];
    }
    POID = 0.001;  // prints as 1
    INR = pc.TRACE > 0.0 ? 1.0 / pc.TRACE : 0.0;
  }
};

// Column sums and, when IOUT is 2, the table itself, in bands.
void print_table(program::Frame& f, const program::Params& p, const program::Options& o,
                 const Components& pc, const std::vector<std::string>& names,
                 program::RecordTable& rows) {
  double amax = 0.0;
  for (double s : pc.a) amax = std::max(amax, std::abs(std::ldexp(s, pc.PW)));
  const int n = program::decimal_print_scale(amax);
  const double pn = std::pow(10.0, n);
  int m = 0;
  const auto NI = static_cast<std::size_t>(p.NI);
  if (o.IOUT != 0) {
    double xmax = 0.0;
    rows.visit(0, NI, kBlockRows, [&](const program::RecordTable::Block& b) {
      for (std::size_t k = 0; k < b.count; ++k)
        for (double value : b.values_of(k)) xmax = std::max(xmax, value);
    });
    m = program::decimal_print_scale(xmax);
  }
  const double pm = std::pow(10.0, m);
  const int w = program::band_width(f.rs);
  const int bands = program::band_count(p.NJ, w);
  for (int b = 0; b < bands; ++b) {
    const int first = b * w;
    const int last = std::min((b + 1) * w, p.NJ);
    const std::string dashes = " " + std::string(13 + 6 * at(last - first), '-');
    if (o.IOUT == 2) {
      f.page_eject();
    } else {
      for (int k = 0; k < 6; ++k) f.line("");
    }
    if (n != 0) program::exponent_line(f, " LES POIDS DES  COLONNES SONT MULTIPLIES PAR  10 **", n);
    if (m != 0 && o.IOUT == 2)
      program::exponent_line(f, " LES VALEURS DU TABLEAU SONT MULTIPLIEES PAR  10 **", m);
    f.line(dashes);
    f.line(program::names_line(names, first, last));
    f.line(dashes);
    std::string l = " PJ(J)  !";
    for (int j = first; j < last; ++j)
      program::put_i(l, program::nint(std::ldexp(pc.a[at(j)], pc.PW) * pn), 6);
    program::put_i(l, program::half_up(pc.total_weight()), 6);
    f.line(l);
    f.line(dashes);
    if (o.IOUT != 2) continue;
    rows.visit(0, NI, kBlockRows, [&](const program::RecordTable::Block& b) {
      for (std::size_t k = 0; k < b.count; ++k) {
        const std::span<const double> x = b.values_of(k);
        l = " ";
        program::put_a(l, b.ident(k), 4);
        l += "   !";
        for (int j = first; j < last; ++j) program::put_i(l, program::nint(x[at(j)] * pm), 6);
        program::put_i(l, program::half_up(b.heads[k]), 6);
        f.line(l);
      }
    });
  }
}

// The lower triangle of the correlation matrix, in thousandths, in bands of variables.
void print_correlations(const program::Frame& f, const Components& pc,
                        const std::vector<std::string>& names) {
  f.line(std::string(1, f.rs.unites.CSAUT) + "MATRICE DES CORRELATIONS");
  f.line(" " + std::string(24, '-'));
  f.line(" (TOUS LES COEFFICIENTS SONT MULTIPLIES PAR 1000)");
  f.line("");
  program::print_lower_triangle(
      f, pc.NJ1, names, [&](int i, int k) { return 1000.0 * pc.correlation(i, k); }, true);
}

// The factor tables of the rows and of the variables, from the factor records: the rows,
// then the variables.
void print_factor_tables(program::Frame& f, const program::Params& p, const program::Options& o,
                         const Components& pc, program::RecordTable& facts) {
  Aids aids;
  auto part = [&](std::string_view word, bool of_rows, bool supplementary, int first_number,
                  int count, bool print) {
    const std::size_t first_record =
        of_rows ? at(first_number - 1) : at(p.NI) + at(first_number - 1);
    program::print_factor_part(
        f, facts, first_record, word, first_number, count, print, p.NF,
        [&](const double(&head)[2], std::span<const double> F) -> const program::ElementAids& {
          if (of_rows)
            aids.row(pc, head[1], head[0], F, supplementary);
          else
            aids.variable(pc, F, supplementary);
          return aids;
        });
  };
  part(" I1 ", true, false, 1, p.NI1, program::prints_active(o.IMPFI));
  part("ISUP", true, true, p.NI1 + 1, p.NI2, program::prints_supplementary(o.IMPFI));
  if (o.IMPFJ == 0) return;
  part(" J1 ", false, false, 1, p.NJ1, program::prints_active(o.IMPFJ));
  part("JSUP", false, true, p.NJ1 + 1, p.NJ2, program::prints_supplementary(o.IMPFJ));
}

// The part of a run after the cards: reading, analysis, listing, plots and files. Returns
// how the program ends.
Next analyse(program::Frame& f, program::Params& p, const program::Options& o, int IPOND,
             const program::Entry& e) {
  const std::vector<int>& perm = e.perm;
  const std::vector<std::string>& names = e.names;
  Components pc;
  pc.size(p.NJ, p.NJ1, p.NF);
  // The rows are kept once, in memory while they fit: weight and values, active-first.
  program::RecordTable rows(f.rs, f.row_scratch, 1, at(p.NJ));
  rows.expect(at(p.NI));

  // Reading: each row kept with its weight, the largest magnitude of each variable noted;
  // then the active rows folded into the sums.
  const bool weighted = IPOND >= 1;
  const int nval = weighted ? p.NJ + 1 : p.NJ;
  std::vector<double> raw(at(nval)), x(at(p.NJ)), dx(at(p.NJ)), largest(at(p.NJ), 0.0);
  double heaviest = 0.0;
  std::string ident;
  int read = 0;
  for (int i = 0; i < p.NI; ++i) {
    if (!program::read_row(f, ident, raw, nval)) break;
    for (int k = 0; k < p.NJ; ++k) x[at(k)] = raw[at(perm[at(k)])];
    const double weight = weighted ? raw[at(p.NJ)] : 1.0;
    if (i < p.NI1) {
      for (int k = 0; k < p.NJ; ++k) largest[at(k)] = std::max(largest[at(k)], std::abs(x[at(k)]));
      if (std::isfinite(weight)) heaviest = std::max(heaviest, std::abs(weight));
    }
    rows.add(ident, {&weight, 1}, x);
    ++read;
  }
  for (int k = 0; k < p.NJ; ++k) pc.sums.e[at(k)] = numeric::binary_scale(largest[at(k)]);
  pc.PW = numeric::binary_scale(heaviest);
  rows.visit(0, at(std::min(read, p.NI1)), kBlockRows, [&](const program::RecordTable::Block& b) {
    for (std::size_t k = 0; k < b.count; ++k) pc.add_active_row(b.values_of(k), pc.weight(b.heads[k]), dx);
  });
  if (program::check_row_count(f, p, read, false) != Next::Go) return Next::Error;
  if (pc.sums.W == 0.0 || !std::isfinite(pc.sums.W)) {
    // Means and variances are quotients by the total weight.
    return program::refuse(f, {"", " LE POIDS TOTAL DES LIGNES ACTIVES EST NUL"});
  }

  pc.correlations();
  print_table(f, p, o, pc, names, rows);
  if (o.IOUT != 0) print_correlations(f, pc, names);

  // Diagonalisation.
  f.page_eject();
  if (program::diagonalise(f, pc.R, pc.VAL, p.NJ1, p.NF, o.IMPVP, pc.TRACE) != 0) {
    program::diagonalisation_failure(f);
    return Next::Error;
  }

  // Factors: the rows' coordinates a block at a time, each block's rows shared among the
  // threads (each row's own sums, in one order), then the variables.
  const auto NF = at(p.NF), NJ1 = at(p.NJ1);
  program::RecordTable facts(f.rs, f.factor_scratch, 2, NF);
  facts.expect(at(p.NI) + at(p.NJ));
  std::vector<double> heads, coords, z(at(p.NJ));
  long far_row = -1;
  std::string far_ident;
  // The rows' records serve the supplementary variables, the rows' factor table, the plots
  // and the rows' factor files: without any of them, they are left out.
  const bool rows_used = p.NJ2 > 0 || p.STFI != 0 || o.NGR != 0 || o.IMPFI != 0;
  if (!rows_used) facts.leave_out(at(p.NI));
  rows.visit(0, rows_used ? at(p.NI) : 0, kBlockRows, [&](const program::RecordTable::Block& b) {
    heads.resize(2 * b.count);
    coords.resize(NF * b.count);
    constexpr std::size_t kShareRows = 256;
    const auto parts = static_cast<int>((b.count + kShareRows - 1) / kShareRows);
    const double work = static_cast<double>(b.count) * static_cast<double>(3 * at(p.NJ) + NJ1 * NF);
    rt::share(parts, work, [&](int part) {
      std::vector<double> zs(at(p.NJ));
      const std::size_t last = std::min(b.count, (at(part) + 1) * kShareRows);
      for (std::size_t k = at(part) * kShareRows; k < last; ++k) {
        const double weight = b.heads[k];
        pc.standardise(b.values_of(k), zs);
        double d = 0.0;
        for (std::size_t j = 0; j < NJ1; ++j) d += zs[j] * zs[j];
        d *= weight;
        pc.row_coordinates(zs, std::span<double>(coords).subspan(k * NF, NF));
        heads[2 * k] = d;
        heads[2 * k + 1] = weight;
      }
    });
    // A row's inertia term is its weight as read times its distance, as its factor record
    // holds it: past the doubles, it is no value.
    for (std::size_t k = 0; k < b.count && far_row < 0; ++k)
      if (!std::isfinite(heads[2 * k])) {
        far_row = static_cast<long>(b.first + k);
        far_ident = std::string(b.ident(k));
      }
    // The supplementary variables take the active rows' parts in the rows' order.
    if (p.NJ2 > 0) {
      for (std::size_t k = 0; k < b.count && b.first + k < at(p.NI1); ++k) {
        pc.standardise(b.values_of(k), z);
        pc.add_to_supplementary(pc.weight(b.heads[k]), z, std::span<const double>(coords).subspan(k * NF, NF));
      }
    }
    facts.add(b.count, b.idents, heads.data(), coords.data());
  });
  if (far_row >= 0) {
    program::far_inertia(f, static_cast<int>(far_row + 1), far_ident, "DONNEES");
    return program::refuse(f, {});
  }
  pc.variable_coordinates();
  for (int j = 0; j < p.NJ; ++j) {
    const double head[2] = {pc.v[at(j)], std::ldexp(pc.a[at(j)], pc.PW)};
    facts.add(names[at(j)], head, std::span<const double>(pc.G).subspan(at(j) * NF, NF));
  }

  program::factor_outputs(
      f, p, o, e.requests, [&] { print_factor_tables(f, p, o, pc, facts); }, facts);
  return Next::Go;
}

}  // namespace

// ANCOMP: principal component analysis.
void ANCOMP(RunState& rs, int& MEMOIR, int& status) {
  int IPOND = 0;
  program::Program prog;
  prog.code = PROGRAM_CODE;
  prog.banner = BANNER;
  prog.param = program::ParamCard(PROGRAM, PARAM_LABEL);
  prog.own = {{PARAM_LABEL.place("IPOND"), &IPOND}};
  prog.factor_bound = [](const program::Params& p) { return std::min(p.NI, p.NJ); };
  prog.check_params = [](program::Frame& f, program::Params& p, int& status) {
    if (p.NJ1 < 1) {
      f.free_line({"ANCOMP89: ERREUR: NJ2 est > NJ !"});
      status = 1;
      return Next::Error;
    }
    // The eigen-solver has no more than NJ1 axes to give.
    p.NF = std::min(p.NF, p.NJ1);
    return Next::Go;
  };
  // Work array: 7 vectors of NJ words (two of NJ + 1), then the NJ1 x NJ1 matrix with the
  // solver's work, or the coordinate block.
  prog.need = [](const program::Params& p) {
    return Words(7) * p.NJ + 2 +
           max(Words(p.NF) * p.NJ, Words(p.NJ1) * p.NJ1 + DIAGON_WORK(p.NJ1, p.NF));
  };
  prog.analyse = [&](program::Frame& f, program::Params& p, const program::Options& o,
                     const program::Entry& e) { return analyse(f, p, o, IPOND, e); };
  program::run_program(rs, prog, MEMOIR, status);
}
