#include "analyses/factorial/anadis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cards/program_cards.h"
#include "cards/labels_factorial.h"
#include "program/frame.h"
#include "program/grafac.h"
#include "listing/diagon.h"
#include "workfiles/fmtstd.h"
#include "listing/listing_util.h"
#include "listing/plotpt.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "state/program.h"
#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/record.h"
#include "runtime/stop.h"

using namespace listing;
using namespace workfiles;

using program::Next;

namespace {

constexpr cards::Programs PROGRAM = "ANADIS";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr int CARD_PARAM = cards::ANADIS_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::ANADIS_CARDS.ordinal("OPTIONS"),
              CARD_ORGAN = cards::ANADIS_CARDS.ordinal("ORGAN"),
              CARD_GRAPHE = cards::ANADIS_CARDS.ordinal("GRAPHE"),
              CARD_VAR = cards::ANADIS_CARDS.ordinal("VAR");
constexpr std::string_view BANNER =
    " ANALYSE FACTORIELLE D'UN NUAGE DE POINTS MUNIS DE DISTANCES ET DE MASSES (ANADIS)";
using cards::labels::anadis::OPTIONS_LABEL;
using cards::labels::anadis::PARAM_LABEL;
constexpr std::string_view ORGAN_LABEL =
    "ORGAN (ORGANISATION DES NI ELEMENTS, 1=ACTIF, 0=SUPPLEMENTAIRE) :";
constexpr std::string_view GRAPHE_LABEL =
    "GRAPHE (NGR DEMANDES DE GRAPHIQUES) : X,Y,GI,NCHAR,OPT,NPAGE,NCADRE";
constexpr std::string_view VAR_LABEL = "VAR (NOMS DES NI ELEMENTS) :";

// An eigenvalue up to this share of the sum of their absolute values is rounding noise of
// a null axis: nothing is divided by it and it has no sign.
constexpr double NULL_EIGENVALUE = 1.0e-12;

// Words of a plot request as the card reader lays them out for this program.
constexpr int REQ_X = 0, REQ_Y = 1, REQ_GI = 2, REQ_NCHAR = 5, REQ_OPT = 6, REQ_NPAGE = 7,
              REQ_NCADRE = 8;

using program::after;
using program::read_card;
using program::rule;

using listing::at;

struct Params {
  int NI = 0;      // points, active first once the ORGAN card is applied
  int NI2 = 0;     // supplementary points
  int NF = 0;      // factors, lowered to what the matrix allows
  int IPOND = 0;   // 1: masses read from the distance file; else every mass is 1
  int ICAR = 0;    // 0: the values read are squared distances; else distances, squared here
  int LECDIS = 0;  // 0 or 1: distance file on unit 11; 2: after the cards
  int STFI = 0;    // FACT files: 1 active points, 2 supplementary ones, 3 both
  int NI1 = 0;     // active points
};

struct Options {
  int NGR = 0;    // plot requests, at most 8
  int IOUT = 0;   // list the squared distances
  int IDIAG = 0;  // list the matrix diagonalised
  int IMPVP = 0;  // print level of the eigen-solver
  int IMPF = 0;   // read, without effect
  int IRE = 0;    // list the rebuilt squared distances
  int IDIF = 0;   // list the differences between rebuilt and given squared distances
};

// The mathematics of the analysis, apart from its cards and listing. Points are in their
// final order: the NI1 active ones first.
//
// Distances far from 1 (x1e-200, x1e+200, subnormal ones) are brought near 1 by a power of
// two before they are squared: the squared distances, the matrix diagonalised, the
// eigenvalues and the inertias are held times 2^P2, the coordinates times 2^(P2/2) (P2 is
// even). The scaling is exact, so that the results are those of the distances in ordinary
// units; the listing and the factor files show them in the distances' own.
struct DistanceAnalysis {
  int NI = 0, NI1 = 0, NF = 0;
  int P2 = 0;                // the squared distances are held times 2^P2
  std::vector<double> a;     // NI x NI by columns: squared distances, later rebuilt ones
  std::vector<double> mass;  // m(i), as read
  // Only the masses' ratios matter: they are divided by the power of two of the largest
  // active one (exactly) before use, so that masses x1e-300, x1e+300 or subnormal give the
  // sums, products and roots of the masses in units. P, sigma and the terms are held so.
  int MW = 0;               // the power of two the masses are divided by
  std::vector<double> w;    // m(i) / 2^MW
  double P = 0.0;           // total mass of the active points (scaled)
  std::vector<double> R;    // mean squared distance of each point to the active points
  double T = 0.0;           // mean of R over the active points
  std::vector<double> S;    // NI1 x NI1 by columns: the matrix diagonalised, then vectors
  std::vector<double> VAL;  // eigenvalues in decreasing order, NI1
  double null_level = 0.0;  // eigenvalues up to this in absolute value are null
  std::vector<double> F;    // NI x NF coordinates, point by point
  std::vector<double> I;    // inertia of each point on the NF factors (masses scaled)
  double sigma = 0.0;       // inertia of the active points on the NF factors (scaled)
  double scaled(double m) const { return std::ldexp(m, -MW); }
  // A point's inertia as held (I) in the distances' and the masses' own units (one power
  // of two: masses x1e+200 beside distances x1e-200 give an inertia of 1e-200, not 0).
  double inertia(double held) const { return std::ldexp(held, MW - P2); }

  void size(int ni, int ni1, int nf) {
    NI = ni;
    NI1 = ni1;
    NF = nf;
    a.assign(at(ni) * at(ni), 0.0);
    mass.assign(at(ni), 1.0);
    R.assign(at(ni), 0.0);
    F.assign(at(ni) * at(nf), 0.0);
    I.assign(at(ni), 0.0);
  }

  double& d(int i, int j) { return a[at(j) * at(NI) + at(i)]; }
  double d(int i, int j) const { return a[at(j) * at(NI) + at(i)]; }
  double& s(int i, int j) { return S[at(j) * at(NI1) + at(i)]; }
  double s(int i, int j) const { return S[at(j) * at(NI1) + at(i)]; }
  double& f(int i, int k) { return F[at(i) * at(NF) + at(k)]; }
  double f(int i, int k) const { return F[at(i) * at(NF) + at(k)]; }

  // Fills the matrix from the strict lower triangle as the distance file holds it, pair
  // (i, j), i < j, at position i + (j - 1)(j - 2) / 2 counted from 1. Values whose squares
  // and sums stay well inside the reals (distances up to about 1e+-150) are taken as they
  // are; others are first multiplied by the power of two that brings the largest near 1.
  void fill(const std::vector<double>& triangle, bool square) {
    double largest = 0.0;
    for (double v : triangle) largest = std::max(largest, std::abs(v));
    // The power of two the values read are multiplied by; squared distances take an even one.
    const int p = square ? numeric::far_power_of_two(largest, 500, false)
                         : numeric::far_power_of_two(largest, 960, true);
    P2 = square ? 2 * p : p;
    size_t k = 0;
    for (int j = 1; j < NI; ++j)
      for (int i = 0; i < j; ++i) {
        double v = triangle[k++];
        if (p != 0) v = std::ldexp(v, p);
        if (square) v *= v;
        d(j, i) = v;
        d(i, j) = v;
      }
  }

  // A coordinate, or a squared distance, as the program holds it, in the distances' own units.
  double coordinate(double v) const { return P2 == 0 ? v : std::ldexp(v, -P2 / 2); }
  double squared(double v) const { return P2 == 0 ? v : std::ldexp(v, -P2); }

  // Puts the points of the list (from 0, increasing) last, in their order, with their rows
  // and columns of the matrix, their masses and their names; the others keep theirs.
  void move_last(const std::vector<int>& moved, std::vector<std::string>& names) {
    std::vector<int> order;
    std::vector<char> is_moved(at(NI), 0);
    for (int p : moved) is_moved[at(p)] = 1;
    for (int i = 0; i < NI; ++i)
      if (!is_moved[at(i)]) order.push_back(i);
    order.insert(order.end(), moved.begin(), moved.end());
    std::vector<double> b(a.size());
    for (int j = 0; j < NI; ++j)
      for (int i = 0; i < NI; ++i) b[at(j) * at(NI) + at(i)] = d(order[at(i)], order[at(j)]);
    a.swap(b);
    std::vector<double> m(at(NI));
    std::vector<std::string> n(at(NI));
    for (int i = 0; i < NI; ++i) {
      m[at(i)] = mass[at(order[at(i)])];
      n[at(i)] = names[at(order[at(i)])];
    }
    mass.swap(m);
    names.swap(n);
  }

  // Mean squared distance of point i to the active points.
  double mean_distance(int i) const {
    double r = 0.0;
    for (int j = 0; j < NI1; ++j) r += w[at(j)] * d(i, j);
    return r / P;
  }

  // Scalar product about the weighted centre of the active point i and any point j.
  double scalar(int i, int j) const { return -0.5 * (d(i, j) - R[at(i)] - R[at(j)] + T); }

  // The square root of the product of two masses: taken root by root when the product
  // itself would under- or overflow (masses in far units: only their ratios matter).
  static double root_product(double a, double b) {
    const double ab = a * b;
    if (std::isnormal(ab) || a == 0.0 || b == 0.0) return std::sqrt(ab);
    return std::sqrt(a) * std::sqrt(b);
  }

  // Double centring over the active points: the matrix diagonalised.
  void centre() {
    double heaviest = 0.0;
    for (int i = 0; i < NI1; ++i)
      if (std::isfinite(mass[at(i)])) heaviest = std::max(heaviest, std::abs(mass[at(i)]));
    MW = numeric::binary_scale(heaviest);
    w.resize(mass.size());
    for (size_t i = 0; i < mass.size(); ++i) w[i] = std::ldexp(mass[i], -MW);
    P = 0.0;
    for (int i = 0; i < NI1; ++i) P += w[at(i)];
    for (int i = 0; i < NI; ++i) R[at(i)] = mean_distance(i);
    T = 0.0;
    for (int i = 0; i < NI1; ++i) T += w[at(i)] * R[at(i)];
    T /= P;
    S.assign(at(NI1) * at(NI1), 0.0);
    for (int j = 0; j < NI1; ++j)
      for (int i = j; i < NI1; ++i) {
        const double v = root_product(w[at(i)], w[at(j)]) * scalar(i, j) / P;
        s(i, j) = v;
        s(j, i) = v;
      }
  }

  bool null_axis(int k) const { return !(std::abs(VAL[at(k)]) > null_level); }
  double sign(int k) const {
    if (null_axis(k)) return 0.0;
    return VAL[at(k)] > 0.0 ? 1.0 : -1.0;
  }

  // Coordinates of every point, then the inertias.
  void coordinates() {
    double total = 0.0;
    for (double v : VAL) total += std::abs(v);
    null_level = NULL_EIGENVALUE * total;
    // A null axis (the centring leaves one) has no extent: its coordinates are 0.
    for (int i = 0; i < NI1; ++i) {
      const double scale = std::sqrt(P / w[at(i)]);
      for (int k = 0; k < NF; ++k)
        if (!null_axis(k)) f(i, k) = s(i, k) * std::sqrt(std::abs(VAL[at(k)])) * scale;
    }
    for (int p = NI1; p < NI; ++p)
      for (int k = 0; k < NF; ++k) {
        if (null_axis(k)) continue;
        double sum = 0.0;
        for (int j = 0; j < NI1; ++j) sum += scalar(j, p) * f(j, k) * w[at(j)];
        f(p, k) = sum / VAL[at(k)] / P;
      }
    sigma = 0.0;
    for (int i = 0; i < NI; ++i) {
      double sum = 0.0;
      for (int k = 0; k < NF; ++k) sum += f(i, k) * f(i, k);
      I[at(i)] = w[at(i)] * sum;
      if (i < NI1) sigma += I[at(i)];
    }
  }

  // Squared distances rebuilt from the coordinates, into the matrix: the axes of negative
  // eigenvalues count negatively.
  void rebuild() {
    for (int j = 0; j < NI; ++j)
      for (int i = 0; i < NI; ++i) {
        double e = 0.0;
        for (int k = 0; k < NF; ++k) {
          const double diff = f(i, k) - f(j, k);
          e += diff * diff * sign(k);
        }
        d(i, j) = e;
      }
  }
};

// Distance scratch file: one record of NI squared distances per point.
class DistanceScratch {
 public:
  DistanceScratch(RunState& rs, int unit) : rs_(rs), unit_(unit) {}
  void write(std::span<const double> row) {
    out_.clear();
    out_.add_doubles(row);
    check(rs_.units.write_record(unit_, out_.bytes()));
  }
  void read(std::span<double> row) {
    int st = rs_.units.read_record(unit_, in_);
    if (st == 0) {
      rt::RecordCursor c(in_);
      if (!c.get_doubles(row)) st = rt::IOSTAT_BAD_RECORD;
    }
    check(st);
  }
  void rewind() { check(rs_.units.rewind(unit_)); }

 private:
  void check(int st) {
    if (st != 0) program::scratch_failure(rs_, unit_, st);
  }
  RunState& rs_;
  int unit_;
  rt::RecordBuilder out_;
  std::vector<std::byte> in_;
};

// PARAM card.
Next read_params(program::Frame& f, Params& p) {
  cards::Keywords<PARAM_LABEL> v;
  if (read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  p.NI = v.get<"NI">();
  p.NI2 = v.get<"NI2">();
  p.NF = v.get<"NF">();
  p.IPOND = v.get<"IPOND">();
  p.ICAR = v.get<"ICAR">();
  p.LECDIS = v.get<"LECDIS">();
  p.STFI = v.get<"STFI">();
  p.NI1 = numeric::clamp_int(static_cast<long long>(p.NI) - p.NI2);
  return Next::Go;
}

// The distance file's unit and the FACT outputs.
Next open_units(program::Frame& f, Params& p, int& status) {
  if (p.LECDIS == 0) p.LECDIS = 1;
  if (p.LECDIS == 1) {
    DEFUNI(f.rs, "LECT", "OUVE", f.data_unit, 1, status);
    if (status != 0) return Next::Return;
  } else if (p.LECDIS == 2) {
    f.data_unit = f.rs.unites.IENTR;
  } else {
    // No distance file could be read: say so rather than read nothing.
    std::string l = " VALEUR DE LECDIS NON PREVUE (1 OU 2) :";
    program::put_i(l, p.LECDIS, 5);
    return program::refuse(f, {"", l});
  }
  f.fact_units.fill(0);
  if (p.STFI == 1 || p.STFI == 3) {
    DEFUNI(f.rs, "ECRI", "OUVE", f.fact_units[0], 1, status);
    if (status != 0) return Next::Return;
  }
  if (p.NI2 > 0 && (p.STFI == 2 || p.STFI == 3)) {
    DEFUNI(f.rs, "ECRI", "OUVE", f.fact_units[1], 2, status);
    if (status != 0) return Next::Return;
  }
  return Next::Go;
}

Next read_options(program::Frame& f, Options& o) {
  cards::Keywords<OPTIONS_LABEL> v;
  if (read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, v) != 0) return Next::Error;
  o.NGR = v.get<"NGR">();
  o.IOUT = v.get<"IOUT">();
  o.IDIAG = v.get<"IDIAG">();
  o.IMPVP = v.get<"IMPVP">();
  o.IMPF = v.get<"IMPF">();
  o.IRE = v.get<"IRE">();
  o.IDIF = v.get<"IDIF">();
  return Next::Go;
}

// The factor count: at most the number of points, and at most the order of the matrix
// diagonalised, which has no more axes to give (said on the listing); below 1 the
// parameters do not allow an analysis.
Next reduce_factors(program::Frame& f, Params& p) {
  p.NF = std::min(p.NF, p.NI);
  if (p.NF > p.NI1 && p.NI1 >= 1) {
    p.NF = p.NI1;
    f.line("");
    std::string l = " NF EST RAMENE AU NOMBRE D'ELEMENTS ACTIFS : NF =";
    program::put_i(l, p.NF, 5);
    f.line(l);
  }
  if (p.NF >= 1 && p.NI2 >= 0 && p.NI1 >= 1) return Next::Go;
  f.line("");
  std::string l = " INCOMPATIBILITE DANS LES PARAMETRES NI,NF,NI2 :";
  for (int v : {p.NI, p.NF, p.NI2}) program::put_i(l, v, 5);
  return program::refuse(f, {l, ""});
}

// ORGAN card: the points that are not marked 1, in increasing order (from 0).
Next read_organ(program::Frame& f, const Params& p, std::vector<int>& sup) {
  sup.clear();
  if (p.NI2 <= 0) return Next::Go;
  std::vector<int> organ(at(p.NI), 0);
  if (read_card(f, {.code = "80I1",
                    .label = ORGAN_LABEL,
                    .card = CARD_ORGAN,
                    .nival = p.NI,
                    .ival = organ}) != 0)
    return Next::Error;
  for (int i = 0; i < p.NI; ++i)
    if (organ[at(i)] != 1) sup.push_back(i);
  return Next::Go;
}

// GRAPHE card: the requests, checked against NF (a factor beyond it stops the process).
Next read_plots(program::Frame& f, const Params& p, Options& o, program::PlotRequests& req) {
  for (auto& r : req) r.fill(0);
  if (o.NGR <= 0) return Next::Go;
  o.NGR = std::min(o.NGR, 8);
  std::array<int, 80> buf{};
  if (read_card(f, {.code = "80I1",
                    .label = GRAPHE_LABEL,
                    .card = CARD_GRAPHE,
                    .nival = 10 * o.NGR,
                    .ival = buf}) != 0)
    return Next::Error;
  for (size_t r = 0; r < 8; ++r) {
    std::copy(buf.begin() + 10 * static_cast<long>(r), buf.begin() + 10 * static_cast<long>(r) + 10,
              req[r].begin());
    if (req[r][REQ_X] > p.NF || req[r][REQ_Y] > p.NF) {
      f.free_line({});
      f.free_line({"ANADIS89:"});
      f.free_line({"ERREUR: ci dessus graphe demande facteur > NF"});
      f.free_line({});
      throw rt::ProcessStop{1};
    }
  }
  if (!plot_pages_valid(f, req)) return Next::Error;
  return Next::Go;
}

Next read_names(program::Frame& f, const Params& p, std::vector<std::string>& names) {
  names.assign(at(p.NI), std::string(4, ' '));
  if (read_card(
          f,
          {.code = "20A4", .label = VAR_LABEL, .card = CARD_VAR, .nnames = p.NI, .names = names}) !=
      0)
    return Next::Error;
  for (auto& n : names) n.resize(4, ' ');
  return Next::Go;
}

void records_missing(const program::Frame& f, std::string_view what) {
  f.line("");
  std::string l = " ERREUR DANS LE NOMBRE D'ENREGISTREMENTS SUR LE ";
  l += what;
  l += " (UNITE";
  program::put_i(l, f.data_unit, 3);
  f.line(l + " ) - STOP");
}

// The distance file: the triangle of distances, then the masses when IPOND is 1.
Next read_distances(program::Frame& f, const Params& p, DistanceAnalysis& da) {
  std::string fmt;
  FMTSTD(f.rs, "DIST", fmt);
  const long long n = static_cast<long long>(p.NI) * (p.NI - 1) / 2;
  std::vector<double> triangle(at(n));
  int iend = 0;
  TABDIS(f.rs, static_cast<int>(n), triangle, f.data_unit, fmt, iend);
  if (iend != 0) {
    records_missing(f, "FICHIER DES DISTANCES");
    return Next::Error;
  }
  if (p.IPOND == 1) {
    TABDIS(f.rs, p.NI, da.mass, f.data_unit, fmt, iend);
    if (iend != 0) {
      records_missing(f, "FICHIER DES PONDERATIONS");
      return Next::Error;
    }
  }
  da.fill(triangle, p.ICAR != 0);
  return Next::Go;
}

// A square matrix of n points, its lower triangle in blocks of columns; the values are held
// times 2^p2.
void print_matrix(const program::Frame& f, int n, const std::vector<std::string>& names,
                  const std::function<double(int, int)>& value, int p2) {
  double largest = 0.0;
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) largest = std::max(largest, std::abs(value(i, j)));
  const int e = program::decimal_print_scale(largest, p2);
  if (e != 0) {
    std::string l = " LES VALEURS SONT MULTIPLIEES PAR  * 10**(";
    listing::put_exponent(l, e, 3);
    f.line(l + ")");
    f.line("");
  }
  program::print_lower_triangle(
      f, n, names, [&](int i, int j) { return program::at_print_scale(value(i, j), p2, e); },
      false);
}

// One part of the factor table (the active or the supplementary points).
class FactorPart {
 public:
  FactorPart(const program::Frame& f, const DistanceAnalysis& da, std::string_view word)
      : f_(f), da_(da), word_(word) {
    shown_ = std::min(da.NF, f.rs.unites.LARGIM == 80 ? 3 : 7);
    dashes_ = "----*----*";
    dashes_.append(13, '-');
    for (int k = 0; k < shown_; ++k) {
      dashes_ += '*';
      dashes_.append(14, '-');
    }
    ctr_total_.assign(at(da.NF), 0.0);
    c_ = da.VAL.empty()
             ? 0
             : program::decimal_print_scale(std::sqrt(std::max(da.VAL[0], 0.0)), da.P2 / 2);
  }

  void add(int number, std::string_view name, double inertia, double m, std::span<const double> F) {
    if (lines_ % 50 == 0) header();
    ++lines_;
    std::string cells;
    double qlt = 0.0;
    for (int k = 0; k < da_.NF; ++k) {
      const double fk = F[at(k)];
      // (With the masses as the sums hold them: the terms of masses x1e+300 stay real.)
      double t = fk * fk * 1000.0 * da_.scaled(m);
      const double ctr = da_.null_axis(k) ? 0.0 : t / da_.P / da_.VAL[at(k)];
      if (inertia != 0.0) t /= inertia;
      if (k < shown_) {
        program::put_i(cells, program::nint(program::at_print_scale(fk, da_.P2 / 2, c_)), 5);
        program::put_i(cells, program::half_up(t), 5);
        // On an axis of a negative eigenvalue the contribution is negative: to the nearest.
        program::put_i(cells, program::nint(ctr), 4);
        cells += '!';
      }
      ctr_total_[at(k)] += ctr;
      qlt += t;
    }
    const double inr = da_.sigma != 0.0 ? 1000.0 * inertia / da_.sigma : 0.0;
    inr_total_ += inr;
    std::string l = " ";
    program::put_i(l, number, 4);
    l += '!';
    program::put_a(l, name, 4);
    l += '!';
    program::put_i(l, program::half_up(qlt), 4);
    program::put_i(l, program::half_up(1000.0 * da_.scaled(m) / da_.P), 5);
    program::put_i(l, program::half_up(inr), 4);
    l += '!';
    f_.line(l + cells);
  }

  void finish() {
    if (lines_ == 0) header();
    f_.line(after(' ', dashes_));
    // Masses in other units (1e-8, 1e+150) give a total shown scaled, as a line below says.
    const double total = std::ldexp(da_.P, da_.MW);
    int power = listing::fixed_power(total, total, 8, 1);
    double shown = listing::times_power(total, power);
    if (!std::isfinite(total) && da_.P > 0.0) {
      // A total past the doubles (masses of 1e308): three digits before the point, taken
      // from the scaled total.
      power = 2 - static_cast<int>(std::floor(std::log10(da_.P) + da_.MW * std::log10(2.0)));
      shown = std::ldexp(listing::times_power(da_.P, power), da_.MW);
    }
    std::string l = "     !    !" + rt::write_text(rt::Format::parse("(F8.1)"), {shown});
    program::put_i(l, program::nint(inr_total_), 5);
    l += '!';
    for (int k = 0; k < shown_; ++k) {
      l += std::string(8, ' ');
      program::put_i(l, program::nint(ctr_total_[at(k)]), 6);
      l += '!';
    }
    f_.line(l);
    f_.line(after(' ', dashes_));
    if (power != 0) {
      l = " (LE POIDS TOTAL EST MULTIPLIE PAR  10 **";
      listing::put_exponent(l, power, 3);
      f_.line(l + " )");
    }
  }

 private:
  void header() {
    std::string l(1, f_.rs.unites.CSAUT);
    l += "LES FACTEURS SONT MULTIPLIES PAR  10 **";
    listing::put_exponent(l, c_, 3);
    f_.line(l);
    f_.line(" LES AUTRES VALEURS SONT MULTIPLIEES PAR 1000");
    f_.line(after(' ', dashes_));
    l = "     !";
    program::put_a(l, word_, 4);
    l += "! QLT POID INR!";
    for (int k = 1; k <= shown_; ++k) {
      program::put_i(l, k, 3);
      l += "#F  COR CTR!";
    }
    f_.line(l);
    f_.line(after(' ', dashes_));
  }

  const program::Frame& f_;
  const DistanceAnalysis& da_;
  std::string word_;
  int shown_ = 0;
  int c_ = 0;
  int lines_ = 0;
  double inr_total_ = 0.0;
  std::vector<double> ctr_total_;
  std::string dashes_;
};

// The factor table, read from the factor scratch file.
void print_factor_table(const program::Frame& f, const Params& p, const DistanceAnalysis& da,
                        program::ScratchFile& facts) {
  std::vector<double> F(at(p.NF));
  std::string name;
  double head[2] = {0.0, 0.0};
  auto check = [&](int st) {
    if (st != 0) program::scratch_failure(f.rs, facts.unit(), st);
  };
  check(facts.rewind());
  auto part = [&](std::string_view word, int first, int count) {
    FactorPart table(f, da, word);
    for (int k = 0; k < count; ++k) {
      check(facts.read(name, head, F));
      table.add(first + k, name, head[0], head[1], F);
    }
    table.finish();
  };
  part(" I1 ", 1, p.NI1);
  if (p.NI2 > 0) part("ISUP", p.NI1 + 1, p.NI2);
}

// The FACT files of the active and of the supplementary points. Only the outputs that were
// opened receive records; the others' records are read over. Returns false when a point's
// inertia, a squared distance, lies beyond the largest real (distances near 1e200): no file
// can hold it, and the program ends on the line that says so.
bool write_factor_files(program::Frame& f, const Params& p, const DistanceAnalysis& da,
                        program::ScratchFile& facts) {
  std::string fmt;
  FMTST7(f.rs, "FACT", fmt);
  std::vector<double> F(at(p.NF));
  std::string name;
  double head[2] = {0.0, 0.0};
  auto check = [&](int st) {
    if (st != 0) program::scratch_failure(f.rs, facts.unit(), st);
  };
  check(facts.rewind());
  for (int r = 0; r < p.NI; ++r) {
    check(facts.read(name, head, F));
    if (std::isfinite(da.inertia(head[0]))) continue;
    f.line("");
    f.line(" L'INERTIE DE L'ELEMENT " + name.substr(0, name.find_last_not_of(' ') + 1) +
           " DEPASSE LE PLUS GRAND REEL : LES FACTEURS NE SONT PAS ECRITS");
    f.line(" ARRET DU PROGRAMME");
    return false;
  }
  // Copies count records to the output of ordinal k (from 1) and closes it.
  auto copy = [&](int count, int k) {
    int& unit = f.fact_units[at(k - 1)];
    if (unit == 0) {
      if (count > 0) check(facts.skip(count));
      return true;
    }
    for (int r = 0; r < count; ++r) {
      check(facts.read(name, head, F));
      for (double& v : F) v = da.coordinate(v);
      ECRFAC(f.rs, name, da.inertia(head[0]), head[1], F, p.NF, unit, fmt);
    }
    int error = 0;
    DEFUNI(f.rs, "ECRI", "FERM", unit, k, error);
    return error == 0;
  };
  check(facts.rewind());
  if (p.STFI == 2) {
    check(facts.skip(p.NI1));
  } else if (!copy(p.NI1, 1)) {
    return true;
  }
  if (p.NI2 != 0 && p.STFI != 1) copy(p.NI2, 2);
  return true;
}

// The plots of the requests: points of the factor scratch file drawn by the plot routine.
void draw_plots(program::Frame& f, const Params& p, const DistanceAnalysis& da,
                const program::PlotRequests& req, program::ScratchFile& facts) {
  const size_t n = at(p.NI) + 1;
  std::vector<double> x(n), y(n), F(at(p.NF));
  std::vector<int> ix(n), iy(n);
  std::vector<std::string> labels(n);
  std::string name;
  double head[2] = {0.0, 0.0};
  for (const auto& r : req) {
    if (r[REQ_X] <= 0 || r[REQ_Y] <= 0 || r[REQ_GI] == 0) continue;
    const int GI = r[REQ_GI];
    const int first = GI == 2 ? p.NI1 : 0;
    const int last = GI == 1 ? p.NI1 : p.NI;
    int st = facts.rewind();
    int points = 0;
    for (int i = 0; i < p.NI && st == 0; ++i) {
      st = facts.read(name, head, F);
      if (st != 0 || i < first || i >= last) continue;
      x[at(points)] = da.coordinate(F[at(r[REQ_X] - 1)]);
      y[at(points)] = da.coordinate(F[at(r[REQ_Y] - 1)]);
      labels[at(points)] = name;
      ++points;
    }
    if (st != 0) program::scratch_failure(f.rs, facts.unit(), st);
    if (points < 2) continue;
    int NCHAR = r[REQ_NCHAR], OPT = r[REQ_OPT], NPAGE = r[REQ_NPAGE];
    if (r[REQ_NCADRE] != 0) NPAGE = -NPAGE;
    PLOTPT(f.rs, points, x, y,
           {.h = r[REQ_X], .v = r[REQ_Y], .NCHAR = NCHAR, .NPAGE = NPAGE, .OPT = OPT}, ix, iy,
           labels, f.title);
  }
}

// The part of a run after the cards: analysis, listing and files.
Next analyse(program::Frame& f, Params& p, const Options& o, const std::vector<int>& sup,
             std::vector<std::string>& names, const program::PlotRequests& requests,
             int factor_unit, int distance_unit) {
  DistanceAnalysis da;
  da.size(p.NI, p.NI1, p.NF);
  if (read_distances(f, p, da) != Next::Go) return Next::Error;

  // Supplementary points last.
  if (p.NI2 > 0) {
    if (static_cast<int>(sup.size()) != p.NI2) {
      std::string l = " ATTENTION : IL Y A INCOHERENCE ENTRE NI2 (";
      program::put_i(l, p.NI2, 4);
      f.line(l);
      l = " ET LE NOMBRE DE 0 DANS LA CARTE 5(";
      program::put_i(l, static_cast<int>(sup.size()), 3);
      f.line(l + " ) - STOP");
      return Next::Error;
    }
    if (sup.front() != p.NI1) da.move_last(sup, names);
  }
  for (int i = 0; i < p.NI1; ++i) {
    if (da.mass[at(i)] > 0.0) continue;
    // The coordinates of a point are divided by the square root of its mass.
    return program::refuse(f,
                           {"", " MASSE NULLE OU NEGATIVE POUR L'ELEMENT ACTIF " + names[at(i)]});
  }

  // The given squared distances, listed and kept on the distance scratch file.
  if (o.IOUT != 0) {
    f.line(after(f.rs.unites.CSAUT, "TABLEAU DES CARRES DES DISTANCES"));
    f.line("");
    print_matrix(
        f, p.NI, names, [&](int i, int j) { return da.d(i, j); }, da.P2);
  }
  DistanceScratch distances(f.rs, distance_unit);
  for (int i = 0; i < p.NI; ++i)
    distances.write(std::span<const double>(da.a).subspan(at(i) * at(p.NI), at(p.NI)));
  distances.rewind();

  da.centre();
  if (o.IDIAG != 0) {
    f.line(after(f.rs.unites.CSAUT, "MATRICE A DIAGONALISER"));
    f.line("");
    print_matrix(
        f, p.NI1, names, [&](int i, int j) { return da.s(i, j); }, da.P2);
  }

  // Diagonalisation.
  f.page_eject();
  double trace = 0.0;
  if (program::diagonalise(f, da.S, da.VAL, p.NI1, p.NF, o.IMPVP, trace, 0, da.P2) != 0) {
    program::diagonalisation_failure(f);
    return Next::Error;
  }

  // Coordinates, to the factor scratch file.
  da.coordinates();
  program::ScratchFile facts(f.rs, factor_unit);
  for (int i = 0; i < p.NI; ++i) {
    const double head[2] = {da.I[at(i)], da.mass[at(i)]};
    const int st = facts.write(names[at(i)], head,
                               std::span<const double>(da.F).subspan(at(i) * at(p.NF), at(p.NF)));
    if (st != 0) program::scratch_failure(f.rs, facts.unit(), st);
  }

  print_factor_table(f, p, da, facts);
  if (p.STFI != 0 && !write_factor_files(f, p, da, facts)) return Next::Error;

  // Rebuilt distances and their differences with the given ones.
  da.rebuild();
  if (o.IRE != 0) {
    std::string l(1, f.rs.unites.CSAUT);
    l += "TABLEAU DES DISTANCES RECONSTITUEES DANS UN ESPACE A";
    program::put_i(l, p.NF, 4);
    f.line(l + " DIMENSIONS");
    f.line("");
    f.line("");
    print_matrix(
        f, p.NI, names, [&](int i, int j) { return da.d(i, j); }, da.P2);
  }
  if (o.IDIF != 0) {
    std::vector<double> row(at(p.NI));
    for (int i = 0; i < p.NI; ++i) {
      distances.read(row);
      for (int j = 0; j < p.NI; ++j) da.d(i, j) = std::abs(da.d(i, j) - row[at(j)]);
    }
    f.line(after(f.rs.unites.CSAUT, "TABLEAU DES DIFFERENCES ENTRE DISTANCES"));
    f.line("");
    print_matrix(
        f, p.NI, names, [&](int i, int j) { return da.d(i, j); }, da.P2);
    distances.rewind();
  }

  if (o.NGR > 0) draw_plots(f, p, da, requests, facts);
  return Next::Go;
}

// ANADIS: factor analysis of a distance table.
// The cards, the need and the analysis; need is set once known.
Next run(program::Frame& f, int& MEMOIR, int& status, Words& need) {
  Params p;
  Options o;
  if (program::read_title(f) != Next::Go) return Next::Error;
  if (read_params(f, p) != Next::Go) return Next::Error;
  const Next opened = open_units(f, p, status);
  if (opened != Next::Go) return opened;
  if (read_options(f, o) != Next::Go) return Next::Error;
  int factor_unit = 0, distance_unit = 0;
  DEFUNI(f.rs, "TRAV", "OUVE", factor_unit, 1, status);
  if (status != 0) return Next::Return;
  DEFUNI(f.rs, "TRAV", "OUVE", distance_unit, 2, status);
  if (status != 0) return Next::Return;

  if (reduce_factors(f, p) != Next::Go) return Next::Error;
  // NI >= 1 here: NI - 1 is a count.
  const Words ni = p.NI, nf = p.NF, ni_less_1 = static_cast<long long>(p.NI) - 1;
  need = max(Words(7) * nf + ni * (ni + 13), ni * ni_less_1 / 2) + ni * (ni + 5) +
         DIAGON_WORK(p.NI1, p.NF);
  if (const Next fits = program::check_memory(f, need, MEMOIR); fits != Next::Go) return fits;

  // The cards hold tables of NI words: within the need, but the machine may not give them.
  return program::guarded(f, [&] {
    std::vector<int> sup;
    if (read_organ(f, p, sup) != Next::Go) return Next::Error;
    program::PlotRequests requests;
    if (read_plots(f, p, o, requests) != Next::Go) return Next::Error;
    std::vector<std::string> names;
    if (read_names(f, p, names) != Next::Go) return Next::Error;
    return analyse(f, p, o, sup, names, requests, factor_unit, distance_unit);
  });
}

}  // namespace

void ANADIS(RunState& rs, int& MEMOIR, int& status) {
  program::run_program(rs, PROGRAM_CODE, BANNER, MEMOIR, status, run, program::Guard::Own);
}
