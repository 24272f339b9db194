// DOVURO: a data table rearranged by the coordinates of its rows and columns on one factor,
// with its ratios to the product of the margins and its two tables of profiles.
#include "analyses/aids/dovuro.h"
#include "cards/program_cards.h"
#include "cards/labels_aids.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "program/frame.h"
#include "workfiles/short_file.h"
#include "workfiles/fmtstd.h"
#include "listing/histva.h"
#include "cards/liste_state.h"
#include "listing/listing_util.h"
#include "cards/reader_state.h"
#include "numeric/need.h"
#include "numeric/sorts.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace listing;
using namespace numeric;
using namespace workfiles;

using program::Next;
using program::put_a;
using program::put_i;

namespace {

constexpr cards::Programs PROGRAM = "DOVURO";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::dovuro::OPTIONS_LABEL;
using cards::labels::dovuro::PARAM_LABEL;
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";

// Holds everything one run shares: run fills the parameters and units from the cards, LECCOO then
// fills the table, the weights, the names and the two orders, and the printing functions read
// them. The data stay in file order throughout; only row_order and col_order carry the
// rearrangement.
struct Dovuro {
  explicit Dovuro(RunState& rs) : f(rs, PROGRAM_CODE) {}
  program::Frame f;
  int NI = 0, NJ = 0, NF = 0, KF = 0, LECIJ = 0, LECFI = 0, LECFJ = 0;
  int IOUT = 0, NCLAS = 0, KIJ = 0, KI = 0, KJ = 0;
  int unit_IJ = 0, unit_FI = 0, unit_FJ = 0;
  std::string format;
  std::vector<std::string> IDI, IDJ;
  std::vector<double> X;  // NI x NJ, column by column
  std::vector<double> PI, PJ;
  std::vector<int> row_order, col_order;  // 1-based indices, smallest coordinate first

  // i and j are 0-based. The stride is NI, so X has to be sized after NI has its final value;
  // changing NI later would shift every column.
  double& x(int i, int j) {
    return X[static_cast<size_t>(j) * static_cast<size_t>(NI) + static_cast<size_t>(i)];
  }
};

// The power of ten that shows the largest value v with about four digits; 0 when v has
// no logarithm.
int power_of(double v) {
  // Written as a negated test so that a NaN is caught along with zero and negative values.
  if (!(v > 0.0) || !std::isfinite(v)) return 0;
  // Rounding the exponent brings v * 10**p to between about 316 and 3162, which fits the
  // 5-character fields of IMPREO. For v = 0.25, 3 + 0.602 rounds to 4 and the value shows as 2500;
  // for v = 5000, 3 - 3.699 rounds to -1 and it shows as 500.
  return static_cast<int>(program::nint(3.0 - std::log10(v)));
}

long long scaled(double w, int p) {
  return static_cast<long long>(std::trunc(w * std::pow(10.0, p) + 0.5));
}

void short_file(Dovuro& d, int read, std::string_view what, int unit) {
  ::short_file(d.f.rs, read, what, unit, ShortForm::TwoLines);
}

// LECCOO: the data rows, the two factor files, and the orders of rows and columns.
bool LECCOO(Dovuro& d) {
  // Kept apart because NI is lowered further down to the number of rows really read.
  const int announced = d.NI;
  std::vector<double> row(static_cast<size_t>(d.NJ));
  // Rows arrive whole, so they are first stored row by row at the announced size. X is laid out by
  // columns and can only be built once the true row count is known.
  std::vector<double> data(static_cast<size_t>(announced) * static_cast<size_t>(d.NJ));
  int read = 0;
  // The row name read with the data is not kept: the printed names come from the factor files.
  std::string id;
  for (int i = 0; i < announced; ++i) {
    int iend = 0;
    TABLAF(d.f.rs, id, row, d.NJ, d.unit_IJ, std::span<char>(d.format.data(), d.format.size()),
           iend);
    // A row that ends the reading is neither copied nor counted, so read is the number of complete
    // rows.
    if (iend != 0) break;
    std::copy(row.begin(), row.end(), data.begin() + static_cast<long>(i) * d.NJ);
    ++read;
  }
  if (read == 0) {
    short_file(d, 0, "DONNEES", d.unit_IJ);
    return false;
  }
  if (read < announced)
    rows_short_of_announced(d.f.rs, read, announced, d.unit_IJ);
  else
    rows_beyond_announced(d.f.rs, announced, d.unit_IJ);
  // From here on the table has only the rows found. With 10 announced and 8 read, the row factor
  // file is read for 8 records and each table prints 8 rows.
  d.NI = read;
  d.X.assign(static_cast<size_t>(d.NI) * static_cast<size_t>(d.NJ), 0.0);
  for (int i = 0; i < d.NI; ++i)
    for (int j = 0; j < d.NJ; ++j)
      d.x(i, j) = data[static_cast<size_t>(i) * static_cast<size_t>(d.NJ) + static_cast<size_t>(j)];

  std::string fmt;
  FMTSTD(d.f.rs, "FACT", fmt);
  std::vector<double> coords(static_cast<size_t>(d.NF));
  // Reads n records and keeps from each its name, its weight and its coordinate on factor KF; the
  // inertia is dropped. Unlike the data table, a factor file that ends early is refused, since a
  // row or column without a weight or a coordinate could not be placed.
  auto read_facts = [&](int n, int unit, std::vector<std::string>& ids, std::vector<double>& w,
                        std::vector<double>& c, std::string_view what) {
    ids.assign(static_cast<size_t>(n), "    ");
    w.assign(static_cast<size_t>(n), 0.0);
    c.assign(static_cast<size_t>(n), 0.0);
    for (int e = 0; e < n; ++e) {
      int iend = 0;
      double inertia = 0.0;
      TABFAC(d.f.rs, ids[static_cast<size_t>(e)], inertia, w[static_cast<size_t>(e)], coords, d.NF,
             unit, fmt, iend);
      if (iend != 0) {
        short_file(d, e, what, unit);
        return false;
      }
      // KF counts from 1; run has checked that it lies between 1 and NF, which keeps this index
      // inside coords.
      c[static_cast<size_t>(e)] = coords[static_cast<size_t>(d.KF - 1)];
    }
    return true;
  };
  std::vector<double> CI, CJ;
  // Records are matched to the table by position, not by name: record e gives the weight and
  // coordinate of row e, so the factor file must follow the order of the data rows. The same holds
  // for the columns below.
  if (!read_facts(d.NI, d.unit_FI, d.IDI, d.PI, CI, "FACTEURS LIGNES")) return false;
  if (!read_facts(d.NJ, d.unit_FJ, d.IDJ, d.PJ, CJ, "FACTEURS COLONNES")) return false;
  d.col_order.assign(static_cast<size_t>(d.NJ), 0);
  // The coordinates serve only for this sort and are local; later steps need just the resulting
  // orders.
  TRIREL(d.NJ, CJ, d.col_order);
  d.row_order.assign(static_cast<size_t>(d.NI), 0);
  TRIREL(d.NI, CI, d.row_order);
  return true;
}

// One maximum over both margins gives them a common exponent, so PI and PJ can be compared on the
// page. With no positive weight it is 0, and power_of then returns 0.
double largest_weight(const Dovuro& d) {
  double m = 0.0;
  for (double w : d.PI) m = std::max(m, w);
  for (double w : d.PJ) m = std::max(m, w);
  return m;
}

// IMPREO (codes false) and IMPCLA (codes true): a table in the orders, by blocks of
// columns, with its margins.
void IMPREO(Dovuro& d, const std::vector<double>& t, int pc, int pm, bool codes) {
  program::Frame& f = d.f;
  // A table of values states both exponents even when they are 0. A table of codes is not scaled,
  // so it mentions only the margins, and only when their exponent is not 0.
  if (!codes || pm != 0) {
    f.line("");
    std::string l = " (LES MARGES SONT MULTIPLIEES PAR  10**(";
    listing::put_exponent(l, pm, 2);
    if (codes) {
      f.line(l + "))");
    } else {
      f.line(l + ") ,");
      l = " LES ELEMENTS DU TABLEAU PAR  10**(";
      listing::put_exponent(l, pc, 2);
      f.line(l + "))");
    }
  }
  f.line("");
  f.line("");
  // The left margin takes 11 characters and each column 6, so 10 columns make 71 characters and 20
  // make 131.
  const int per_block = f.rs.unites.LARGIM == 80 ? 10 : 20;
  // With NJ = 25 and 20 columns per block, the first block covers positions 0 to 19 and the second
  // 20 to 24, on a new page with the row names and PI repeated.
  for (int from = 0, b = 0; from < d.NJ; from += per_block, ++b) {
    const int to = std::min(d.NJ, from + per_block);
    if (b > 0) f.page_eject();
    std::string l = "      " + std::string(" PI  ");
    for (int k = from; k < to; ++k) {
      const std::string& id = d.IDJ[static_cast<size_t>(d.col_order[static_cast<size_t>(k)] - 1)];
      l += ' ';
      // Cutting the name to 4 characters also keeps the unsigned 5 - r.size() below from wrapping
      // round.
      std::string r(id.substr(0, 4));
      l += std::string(5 - r.size(), ' ') + r;
    }
    f.line(l);
    f.line("");
    l = "  PJ " + std::string(6, ' ');
    for (int k = from; k < to; ++k) {
      put_i(l, scaled(d.PJ[static_cast<size_t>(d.col_order[static_cast<size_t>(k)] - 1)], pm), 5);
      l += ' ';
    }
    f.line(l);
    f.line("");
    f.line("");
    for (int r = 0; r < d.NI; ++r) {
      // r is the printed position and i the stored row; the orders hold 1-based indices, hence the
      // - 1.
      const int i = d.row_order[static_cast<size_t>(r)] - 1;
      l = " ";
      put_a(l, d.IDI[static_cast<size_t>(i)], 4);
      put_i(l, scaled(d.PI[static_cast<size_t>(i)], pm), 5);
      l += ' ';
      for (int k = from; k < to; ++k) {
        const int j = d.col_order[static_cast<size_t>(k)] - 1;
        // t must have the column-by-column layout of X, with the same NI as stride.
        const double v =
            t[static_cast<size_t>(j) * static_cast<size_t>(d.NI) + static_cast<size_t>(i)];
        put_i(l, codes ? static_cast<long long>(v) : scaled(v, pc), 5);
        l += ' ';
      }
      f.line(l);
    }
  }
}

void IMPDON(Dovuro& d) {
  // This is the largest signed cell, not the largest magnitude: cells of -5 and -2 give -2, for
  // which power_of returns 0.
  double big = 0.0;
  bool first = true;
  for (double v : d.X) {
    if (first || v > big) big = v;
    first = false;
  }
  const int pc = power_of(big), pm = power_of(largest_weight(d));
  d.f.line(std::string(1, d.f.rs.unites.CSAUT) + "TABLEAU DES DONNEES REORDONNEES");
  d.f.line("");
  d.f.line("");
  IMPREO(d, d.X, pc, pm, false);
}

// RAPFIJ (kind 0), PROFLI (1) and PROFCO (2): one derived table, its duzeriram and its
// class codes.
void derived(Dovuro& d, int kind, int option) {
  static constexpr std::string_view NAMES[3] = {" FIJ/(FI*FJ) ", " FIJ/FI ", " FIJ/FJ "};
  static constexpr std::string_view TABLES[3] = {"TABLEAU DES ", "TABLEAU DES PROFILS ",
                                                 "TABLEAU DES PROFILS "};
  program::Frame& f = d.f;
  double SPJ = 0.0;
  for (double w : d.PJ) SPJ += w;
  // The ratios are those of the table divided by the power of two of its total, exactly:
  // the products of margins neither under- nor overflow, in any units.
  const int e = numeric::binary_scale(std::fabs(SPJ));
  auto unit = [e](double v) { return std::ldexp(v, -e); };
  SPJ = unit(SPJ);
  std::vector<double> Y(d.X.size(), 0.0);
  // The cells of an empty row or column (0/0) have no ratio: printed as 0, they are left out
  // of the bounds and of the duzeriram, and their class code is 0.
  std::vector<char> defined(d.X.size(), 0);
  // The infinite start lets the first defined cell set the minimum, and also marks the case where
  // no cell is defined, tested after the loop.
  double YMIN = std::numeric_limits<double>::infinity(), YMAX = 0.0;
  for (int j = 0; j < d.NJ; ++j)
    for (int i = 0; i < d.NI; ++i) {
      const double pi = unit(d.PI[static_cast<size_t>(i)]), pj = unit(d.PJ[static_cast<size_t>(j)]);
      const double x = unit(d.x(i, j));
      const double den = kind == 0 ? pi * pj : kind == 1 ? pi : pj;
      // Skips negative and NaN denominators as well as zero ones.
      if (!(den > 0.0)) continue;
      // With x = 20, PI = 40, PJ = 50 and SPJ = 100, kind 0 gives 100 * 20 / 2000 = 1, the value
      // of a cell equal to the product of its margins over the total; kind 1 gives 0.5 and kind 2
      // gives 0.4. The scale factor appears equally above and below the division, so it cancels.
      const double y = kind == 0 ? SPJ * x / den : x / den;
      const size_t c = static_cast<size_t>(j) * static_cast<size_t>(d.NI) + static_cast<size_t>(i);
      Y[c] = y;
      defined[c] = 1;
      YMIN = std::min(YMIN, y);
      YMAX = std::max(YMAX, y);
    }
  // No cell was defined: the bounds become 0 and 0 instead of infinity and 0.
  if (!(YMIN <= YMAX)) YMIN = YMAX = 0.0;
  const int pm = power_of(largest_weight(d));
  const std::string name(NAMES[kind]);
  // Option 1 prints only the ratios, 2 only the duzeriram and the codes, and another nonzero value
  // prints both. The ratios must come first, because the second part overwrites Y with the codes.
  if (option != 2) {
    f.line(std::string(1, f.rs.unites.CSAUT) + std::string(TABLES[kind]) + name + " REORDONNES");
    f.line("");
    f.line("");
    IMPREO(d, Y, power_of(YMAX), pm, false);
  }
  if (option != 1) {
    f.line(std::string(1, f.rs.unites.CSAUT) + "DUZERIRAMME DES VALEURS DU TABLEAU " +
           name.substr(0, name.size() - 1));
    f.line("");
    f.line("");
    // NCLAS is at least 1 here, since run checks it whenever an option leads to this branch.
    std::vector<int> counts(static_cast<size_t>(d.NCLAS), 0);
    std::vector<double> values;
    for (size_t c = 0; c < Y.size(); ++c)
      if (defined[c]) values.push_back(Y[c]);
    HISTVA(f.rs, values, static_cast<int>(values.size()), d.NCLAS, counts, YMIN, YMAX);
    // Puts the contents of values after HISTVA back into their cells. k advances only on defined
    // cells, in the same order as the loop that filled values, so both loops must keep the same
    // test. A 3 in values becomes 3333.
    for (size_t c = 0, k = 0; c < Y.size(); ++c) Y[c] = defined[c] ? 1111.0 * values[k++] : 0.0;
    f.line(std::string(1, f.rs.unites.CSAUT) + "TABLEAU DES CLASSES DES " + name + " REORDONNES");
    f.line("");
    f.line("");
    IMPREO(d, Y, 0, pm, true);
  }
}

// Chooses where one input is read: 2 takes the unit IENTR, 1 opens a file through DEFUNI, and
// other values are refused. A nonzero status from DEFUNI stops the run with Next::Return, leaving
// that status for the caller of DOVURO. Inputs that share IENTR are read in LECCOO's order: data,
// row factors, column factors.
Next open_input(Dovuro& d, int sw, int ordinal, int& unit, int& status) {
  if (sw == 2) {
    unit = d.f.rs.unites.IENTR;
    return Next::Go;
  }
  if (sw != 1) {
    std::string l = " VALEUR D'ENTREE NON PREVUE (1 OU 2) :";
    put_i(l, sw, 5);
    return program::refuse(d.f, {"", l});
  }
  DEFUNI(d.f.rs, "LECT", "OUVE", unit, ordinal, status);
  return status != 0 ? Next::Return : Next::Go;
}

// Drops the result of program::refuse, so the caller has to return Next::Error itself.
void refuse(Dovuro& d, std::string_view text) { program::refuse(d.f, {"", std::string(text)}); }

// Reads and checks the cards in the order PARAM, OPTIONS, LISTE, then loads the data and prints
// the tables asked for. A step that fails ends the run at once with its own Next value. need is an
// output: it stays 0 if the run stops before the memory computation.
Next run(Dovuro& d, int& MEMOIR, int& status, Words& need) {
  program::Frame& f = d.f;
  DEBPRG(f.rs, f.MODBAT, f.rs.unites.IENTR, f.rs.unites.IIMPR);
  f.line(" Z E V A N  - 89 -");
  f.line("");
  f.line(" REAARANGEMENT D'UN TABLEAU DE DONNEES");
  f.line(" SELON LES COORDONNEES FACTORIELLES (DOVURO)");
  f.line("");
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> p;
  if (program::read_keywords<PROGRAM>(f, "16I5", cards::DOVURO_CARDS.ordinal("PARAM"), p) != 0)
    return Next::Error;
  d.NI = p.get<"NI">();
  d.NJ = p.get<"NJ">();
  d.NF = p.get<"NF">();
  d.KF = p.get<"KF">();
  // The three input switches default to 1, a file to open.
  d.LECIJ = p.get_or<"LECIJ">(1);
  d.LECFI = p.get_or<"LECFI">(1);
  d.LECFJ = p.get_or<"LECFJ">(1);
  if (d.NI < 1 || d.NJ < 1 || d.NF < 1) {
    refuse(d, " PARAMETRES INCOMPATIBLES (NI, NJ, NF)");
    return Next::Error;
  }
  if (d.KF < 1 || d.KF > d.NF) {
    std::string l = " FACTEUR KF HORS DE 1 A NF :";
    put_i(l, d.KF, 5);
    refuse(d, l);
    return Next::Error;
  }
  Next next = Next::Go;
  if ((next = open_input(d, d.LECIJ, 1, d.unit_IJ, status)) != Next::Go) return next;
  if ((next = open_input(d, d.LECFI, 2, d.unit_FI, status)) != Next::Go) return next;
  if ((next = open_input(d, d.LECFJ, 3, d.unit_FJ, status)) != Next::Go) return next;
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", cards::DOVURO_CARDS.ordinal("OPTIONS"), o) != 0)
    return Next::Error;
  d.IOUT = o.get<"IOUT">();
  d.NCLAS = o.get<"NCLAS">();
  d.KIJ = o.get<"KIJ">();
  d.KI = o.get<"KI">();
  d.KJ = o.get<"KJ">();
  // The need is known from PARAM and OPTIONS: it is checked before the LISTE card's names
  // are allocated by NJ.
  const Words cells = Words(d.NI) * d.NJ;
  // While reading, the derived table's region holds NI + NJ + NF words.
  need = cells + Words(3) * d.NI + Words(4) * d.NJ +
         max(cells + std::max(d.NCLAS, 0), Words(d.NI) + d.NJ + d.NF);
  // For NI = 100, NJ = 10, NF = 5 and NCLAS = 20, need is 1000 + 300 + 40 + max(1020, 115) = 2360
  // words. NCLAS is not yet validated, so a negative value counts as 0.
  if ((next = program::check_memory(f, need, MEMOIR)) != Next::Go) return next;
  std::vector<std::string> names(static_cast<size_t>(d.NJ), std::string(4, ' '));
  // This buffer is passed at its full size both to read_card, which receives the format in it, and
  // to TABLAF, which reads each row with it.
  d.format.assign(1200, ' ');
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_LABEL,
                             .card = cards::DOVURO_CARDS.ordinal("LISTE"),
                             .nnames = d.NJ,
                             .names = names,
                             .text = std::span<char>(d.format.data(), d.format.size())}) != 0)
    return Next::Error;
  // True when at least one table has an option other than 0 and 1, the same condition under which
  // derived builds a duzeriram. Otherwise NCLAS is not used there and its value is not checked.
  const bool histograms =
      (d.KIJ != 0 && d.KIJ != 1) || (d.KI != 0 && d.KI != 1) || (d.KJ != 0 && d.KJ != 1);
  if (histograms && d.NCLAS < 1) {
    std::string l = " NOMBRE DE CLASSES NCLAS INFERIEUR A 1 :";
    put_i(l, d.NCLAS, 5);
    refuse(d, l);
    return Next::Error;
  }
  if (histograms && d.NCLAS > HISTVA_MAX_CLASSES) {
    std::string l = " NOMBRE DE CLASSES NCLAS SUPERIEUR A 1000 :";
    put_i(l, d.NCLAS, 11);
    refuse(d, l);
    return Next::Error;
  }
  // Has to precede the printing, which relies on the orders, the weights and the corrected NI set
  // here.
  if (!LECCOO(d)) return Next::Error;
  if (d.IOUT == 1) IMPDON(d);
  if (d.KIJ != 0) derived(d, 0, d.KIJ);
  if (d.KI != 0) derived(d, 1, d.KI);
  if (d.KJ != 0) derived(d, 2, d.KJ);
  return Next::Go;
}

}  // namespace

// need is declared outside the lambda so that end_program receives it, with the outcome, wherever
// run stopped.
void DOVURO(RunState& rs, int& MEMOIR, int& status) {
  Dovuro d(rs);
  Words need = 0;
  const Next next = program::guarded(d.f, [&] { return run(d, MEMOIR, status, need); });
  program::end_program(d.f, next, need, MEMOIR);
}
