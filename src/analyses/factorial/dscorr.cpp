#include "analyses/factorial/dscorr.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cards/program_cards.h"
#include "cards/labels_factorial.h"
#include "program/frame.h"
#include "cards/liste_state.h"
#include "listing/listing_util.h"
#include "workfiles/short_file.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace workfiles;

using numeric::Words;
using program::half_up;
using program::Next;
using program::nint;
using program::put_a;
using program::put_i;

namespace {

constexpr cards::Programs PROGRAM = "DSCORR";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr int ORDINAL_PARAM = cards::DSCORR_CARDS.ordinal("PARAM"),
              ORDINAL_OPTIONS = cards::DSCORR_CARDS.ordinal("OPTIONS"),
              ORDINAL_LISTE = cards::DSCORR_CARDS.ordinal("LISTE");
constexpr std::string_view BANNER = " DESCRIPTION D'UN TABLEAU DE CORRESPONDANCE (DSCORR)";
using cards::labels::dscorr::OPTIONS_LABEL;
using cards::labels::dscorr::PARAM_LABEL;
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";

// A profile at or below this distance from the mean profile has no relative contributions.
constexpr double RO2_MIN = 0.0001;
// Asterisks of a duzeriram bar are bounded: a profile value of 1 is 50 of them, and only a
// table with negative values can ask for more.
constexpr long long MAX_BAR = 100;

using listing::at;

struct Params {
  int NI = 0, NJ = 0, NIOUT = 0, NJOUT = 0, LECIJ = 0;
};

struct Options {
  int IOUT = 0, FRABS = 0, CONTRI = 0, PROFI = 0, PROFJ = 0, HISTI = 0, HISTJ = 0, ROI = 0, ROJ = 0;
};

// The table, by rows, and its margins; the kept rows and columns after the frequencies.
struct Table {
  int NI = 0, NJ = 0;
  std::vector<std::string> row_id, col_id;
  std::vector<double> k;   // NI x NJ by rows: the counts, then the frequencies
  std::vector<double> fi;  // row margins
  std::vector<double> fj;  // column margins

  double& cell(int i, int j) { return k[at(i) * at(NJ) + at(j)]; }
  double cell(int i, int j) const { return k[at(i) * at(NJ) + at(j)]; }
};

// NINT(3 - log10(v)) for a positive v; 0 when the value has no logarithm.
int exponent_of(double v) { return program::decimal_print_scale(v); }

// Band widths of the description's tables: 20 columns, 10 at printer width 80.
int band_width(const RunState& rs) { return listing::per_band(rs.unites.LARGIM, 10, 20); }

// --- Prints --------------------------------------------------------------------------------

class Printer {
 public:
  Printer(program::Frame& f, Table& t, const Params& p)
      : f_(f), t_(t), p_(p), w_(band_width(f.rs)) {}

  void heading(std::string_view text) const {
    f_.line(std::string(1, f_.rs.unites.CSAUT) + std::string(text));
  }
  void blank(int count) const {
    for (int k = 0; k < count; ++k) f_.line("");
  }

  // The data or frequency table over rows 1..NIOUT and columns 1..NJOUT.
  void table(int nrows) const {
    const int ncols = p_.NJOUT;
    double m = 0.0;
    for (int i = 0; i < nrows; ++i)
      for (int j = 0; j < ncols; ++j) m = std::max(m, std::abs(t_.cell(i, j)));
    const int n = exponent_of(m);
    const double scale = std::pow(10.0, n);
    f_.line("");
    std::string l = " NOMBRE DE LIGNES   :";
    put_i(l, nrows, 6);
    f_.line(l);
    l = " NOMBRE DE COLONNES :";
    put_i(l, ncols, 6);
    f_.line(l);
    f_.line("");
    if (n != 0) {
      f_.line("");
      l = " (TOUTES LES VALEURS SONT MULTIPLIEES PAR  10 **(";
      listing::put_exponent(l, n, 3);
      l += ") )";
      f_.line(l);
      f_.line("");
    }
    for (int first = 0; first < ncols; first += w_) {
      const int last = std::min(first + w_, ncols);
      blank(3);
      l = "     ";
      for (int j = first; j < last; ++j) name(l, t_.col_id[at(j)]);
      f_.line(l);
      for (int i = 0; i < nrows; ++i) {
        l = row_line(i);
        for (int j = first; j < last; ++j) put_i(l, nint(scale * t_.cell(i, j)), 6);
        f_.line(l);
      }
    }
  }

  // Signed contributions of the cells to the total inertia.
  void contributions() const {
    const int ncols = p_.NJOUT;
    auto c = [&](int i, int j) {
      const double e = t_.fi[at(i)] * t_.fj[at(j)];
      const double d = t_.cell(i, j) - e;
      return d * d / e;
    };
    double S = 0.0, cmax = 0.0;
    for (int i = 0; i < t_.NI; ++i)
      for (int j = 0; j < t_.NJ; ++j) {
        const double v = c(i, j);
        S += v;
        cmax = std::max(cmax, v);
      }
    // A table of independent rows and columns has no inertia to share out.
    const bool none = !(S > 0.0);
    const int p = none ? 0 : 3 - static_cast<int>(nint(std::log10(cmax / S)));
    const double scale = std::pow(10.0, p);
    std::string l = "            LES VALEURS SONT MULTIPLIEES PAR  10 **(";
    listing::put_exponent(l, p, 2);
    l += ")";
    f_.line(l);
    for (int first = 0; first < ncols; first += w_) {
      const int last = std::min(first + w_, ncols);
      blank(2);
      margin_heading(first, last);
      for (int i = 0; i < p_.NIOUT; ++i) {
        l = row_line(i);
        put_i(l, half_up(1000.0 * t_.fi[at(i)]), 6);
        for (int j = first; j < last; ++j) {
          const double share = none ? 0.0 : c(i, j) / S * scale;
          const bool below = t_.cell(i, j) < t_.fi[at(i)] * t_.fj[at(j)];
          put_i(l, nint(below ? -share : share), 6);
        }
        f_.line(l);
      }
    }
    const int q = none ? 0 : 3 - static_cast<int>(nint(std::log10(S)));
    blank(3);
    l = " INERTIE TOTALE DU NUAGE";
    put_i(l, static_cast<long long>(std::min(std::pow(10.0, q) * S, 1e15)), 10);
    l += " *  10 **(";
    listing::put_exponent(l, -q, 3);
    l += ")";
    f_.line(l);
  }

  // Row profiles (rows 1..NIOUT, all columns) or column profiles (all rows, columns
  // 1..NJOUT), in thousandths.
  void profiles(bool of_rows) const {
    const int ncols = of_rows ? t_.NJ : p_.NJOUT;
    const int nrows = of_rows ? p_.NIOUT : t_.NI;
    for (int first = 0; first < ncols; first += w_) {
      const int last = std::min(first + w_, ncols);
      margin_heading(first, last);
      for (int i = 0; i < nrows; ++i) {
        std::string l = row_line(i);
        put_i(l, half_up(1000.0 * t_.fi[at(i)]), 6);
        for (int j = first; j < last; ++j) {
          const double margin = of_rows ? t_.fi[at(i)] : t_.fj[at(j)];
          put_i(l, half_up(1000.0 * t_.cell(i, j) / margin), 6);
        }
        f_.line(l);
      }
    }
  }

  // One duzeriram per row profile (rows 1..NIOUT) or column profile (columns 1..NJOUT).
  void duzerirams(bool of_rows) const {
    const int count = of_rows ? p_.NIOUT : p_.NJOUT;
    const int others = of_rows ? t_.NJ : t_.NI;
    std::vector<long long> prof(at(others));
    for (int e = 0; e < count; ++e) {
      long long maximum = 0;
      for (int o = 0; o < others; ++o) {
        const double v = of_rows ? t_.cell(e, o) / t_.fi[at(e)] : t_.cell(o, e) / t_.fj[at(e)];
        prof[at(o)] = half_up(1000.0 * v);
        if (o == 0 || prof[at(o)] > maximum) maximum = prof[at(o)];
      }
      std::string l(1, f_.rs.unites.CSAUT);
      l += "          PROFIL DE ";
      put_a(l, of_rows ? t_.row_id[at(e)] : t_.col_id[at(e)], 4);
      l += "    MAXIMUM(*1000) = ";
      put_i(l, maximum, 5);
      f_.line(l);
      f_.line("");
      // The mark of the maximum stands above the end of its bar.
      const long long k = std::min(maximum / 20, MAX_BAR);
      f_.line(k > 0 ? std::string(at(20 + static_cast<int>(k)), ' ') + "M" : std::string());
      blank(2);
      f_.line(std::string(of_rows ? " FJ(*1000)  NOM(J)  " : " FI(*1000)  NOM(I)  ") +
              "0   0.1  0.2  0.3  0.4  0.5  0.6  0.7  0.8  0.9   1");
      f_.line(" " + std::string(70, '-'));
      for (int o = 0; o < others; ++o) {
        const long long v = prof[at(o)];
        const double margin = of_rows ? t_.fj[at(o)] : t_.fi[at(o)];
        const std::string& id = of_rows ? t_.col_id[at(o)] : t_.row_id[at(o)];
        const long long stars = v < 1 ? 0 : std::min(v / 20, MAX_BAR);
        const std::string bar(at(static_cast<int>(stars)), '*');
        const std::string edge = "          !         !" + bar;
        f_.line(edge);
        l = " ";
        put_i(l, half_up(1000.0 * margin), 7);
        l += "  !";
        put_a(l, id, 4);
        if (v < 1) {
          l += "     !";
        } else {
          l += ' ';
          put_i(l, v, 4);
          l += '!';
          l += bar;
        }
        f_.line(l);
        f_.line(edge);
      }
    }
  }

  // Signed contributions of the cells to the squared distance of each row profile (or each
  // column profile) from the mean profile.
  void ro2(bool of_rows) const {
    const int count = of_rows ? t_.NI : t_.NJ;   // profiles
    const int others = of_rows ? t_.NJ : t_.NI;  // their terms
    std::vector<double> a(at(count) * at(others)), RO2(at(count), 0.0);
    for (int e = 0; e < count; ++e)
      for (int o = 0; o < others; ++o) {
        const int i = of_rows ? e : o, j = of_rows ? o : e;
        const double mean = of_rows ? t_.fj[at(j)] : t_.fi[at(i)];
        const double d = t_.cell(i, j) / (of_rows ? t_.fi[at(i)] : t_.fj[at(j)]) - mean;
        const double term = d * d / mean;
        RO2[at(e)] += term;
        a[at(e) * at(others) + at(o)] = d < 0.0 ? -term : term;
      }
    double largest = 0.0;
    for (double r : RO2) largest = std::max(largest, r);
    const int p = largest > 0.0 ? 3 - static_cast<int>(nint(std::log10(largest))) : 0;
    const double scale = std::pow(10.0, p);
    auto term = [&](int e, int o) { return a[at(e) * at(others) + at(o)]; };

    // The absolute part, then the relative part.
    for (const bool relative : {false, true}) {
      std::string l;
      if (!relative) {
        if (p == 0) {
          l = " CONTRIBUTIONS ABSOLUES";
        } else {
          l = " CONTRIBUTIONS ABSOLUES  * 10**(";
          listing::put_exponent(l, p, 2);
          l += ")";
        }
        f_.line(l);
        blank(2);
      } else {
        f_.line(std::string(1, f_.rs.unites.CSAUT) + "CONTRIBUTIONS RELATIVES * 1000");
        if (p == 0) {
          blank(2);
        } else {
          l = " (LES RO2 SONT MULTIPLIES PAR  10**(";
          listing::put_exponent(l, p, 2);
          l += "))";
          f_.line(l);
          blank(3);
        }
      }
      if (of_rows) {
        // Bands over every column; one line per row profile.
        for (int first = 0; first < t_.NJ; first += w_) {
          const int last = std::min(first + w_, t_.NJ);
          if (first > 0) blank(3);
          l = "        RO2 ";
          for (int j = first; j < last; ++j) name(l, t_.col_id[at(j)]);
          f_.line(l);
          for (int i = 0; i < p_.NIOUT; ++i) {
            if (relative && !(RO2[at(i)] > RO2_MIN)) continue;
            l = row_line(i);
            put_i(l, half_up(scale * RO2[at(i)]), 6);
            for (int j = first; j < last; ++j)
              put_i(l, nint(relative ? term(i, j) * 1000.0 / RO2[at(i)] : scale * term(i, j)), 6);
            f_.line(l);
          }
        }
      } else {
        // Bands over columns 1..NJOUT; one line per row.
        for (int first = 0; first < p_.NJOUT; first += w_) {
          const int last = std::min(first + w_, p_.NJOUT);
          if (first > 0) blank(3);
          l = "       ";
          for (int j = first; j < last; ++j) name(l, t_.col_id[at(j)]);
          f_.line(l);
          f_.line("");
          l = "  RO2  ";
          for (int j = first; j < last; ++j) put_i(l, half_up(scale * RO2[at(j)]), 6);
          f_.line(l);
          for (int i = 0; i < t_.NI; ++i) {
            l = row_line(i);
            l += "  ";
            for (int j = first; j < last; ++j) {
              double v = scale * term(j, i);
              if (relative) v = RO2[at(j)] > RO2_MIN ? term(j, i) * 1000.0 / RO2[at(j)] : 0.0;
              put_i(l, nint(v), 6);
            }
            f_.line(l);
          }
        }
      }
    }
  }

 private:
  // The heading of a band of columns: their names, then their margins in thousandths.
  void margin_heading(int first, int last) const {
    std::string l = "         FI ";
    for (int j = first; j < last; ++j) name(l, t_.col_id[at(j)]);
    f_.line(l);
    f_.line("");
    l = "  FJ       ";
    for (int j = first; j < last; ++j) put_i(l, half_up(1000.0 * t_.fj[at(j)]), 6);
    f_.line(l);
    f_.line(" ");
  }

  // A line begun with row i's identifier.
  std::string row_line(int i) const {
    std::string l = " ";
    put_a(l, t_.row_id[at(i)], 4);
    return l;
  }

  static void name(std::string& l, const std::string& id) {
    l += "  ";
    put_a(l, id, 4);
  }

  program::Frame& f_;
  Table& t_;
  const Params& p_;
  int w_;
};

// Relative frequencies and margins; rows and columns whose total is not positive are dropped.
// Returns false when the table has no positive total.
bool frequencies(Table& t, Params& p) {
  t.fi.assign(at(t.NI), 0.0);
  t.fj.assign(at(t.NJ), 0.0);
  double T = 0.0;
  for (int i = 0; i < t.NI; ++i) {
    double s = 0.0;
    for (int j = 0; j < t.NJ; ++j) {
      s += t.cell(i, j);
      t.fj[at(j)] += t.cell(i, j);
    }
    t.fi[at(i)] = s;
    T += s;
  }
  if (!(T > 0.0) || !std::isfinite(T)) return false;
  for (double& v : t.k) v /= T;
  std::vector<bool> keep_row(at(t.NI)), keep_col(at(t.NJ));
  for (int i = 0; i < t.NI; ++i) {
    keep_row[at(i)] = t.fi[at(i)] > 0.0;
    t.fi[at(i)] /= T;
  }
  for (int j = 0; j < t.NJ; ++j) {
    keep_col[at(j)] = t.fj[at(j)] > 0.0;
    if (keep_col[at(j)]) t.fj[at(j)] /= T;
  }

  // Kept rows and columns moved up in their order.
  int ni = 0, nj = 0;
  for (int j = 0; j < t.NJ; ++j)
    if (keep_col[at(j)]) {
      t.col_id[at(nj)] = t.col_id[at(j)];
      t.fj[at(nj)] = t.fj[at(j)];
      ++nj;
    }
  std::vector<double> kept;
  kept.reserve(t.k.size());
  for (int i = 0; i < t.NI; ++i) {
    if (!keep_row[at(i)]) continue;
    for (int j = 0; j < t.NJ; ++j)
      if (keep_col[at(j)]) kept.push_back(t.cell(i, j));
    t.row_id[at(ni)] = t.row_id[at(i)];
    t.fi[at(ni)] = t.fi[at(i)];
    ++ni;
  }
  t.k.swap(kept);
  t.NI = ni;
  t.NJ = nj;
  t.row_id.resize(at(ni));
  t.col_id.resize(at(nj));
  t.fi.resize(at(ni));
  t.fj.resize(at(nj));
  p.NI = ni;
  p.NJ = nj;
  p.NIOUT = std::min(p.NIOUT, ni);
  p.NJOUT = std::min(p.NJOUT, nj);
  return true;
}

// Reading and prints, once the cards are read. Returns how the program ends.
Next describe(program::Frame& f, Params& p, const Options& o, std::span<char> fmt,
              const std::vector<std::string>& names) {
  Table t;
  t.NJ = p.NJ;
  t.col_id = names;
  std::vector<double> row(at(p.NJ));
  std::string ident;
  for (int i = 0; i < p.NI; ++i) {
    int iend = 0;
    TABLAF(f.rs, ident, row, p.NJ, f.data_unit, fmt, iend);
    if (iend != 0) break;
    ident.resize(4, ' ');
    t.row_id.push_back(ident);
    t.k.insert(t.k.end(), row.begin(), row.end());
  }
  t.NI = static_cast<int>(t.row_id.size());
  if (t.NI > 0 && t.NI < p.NI) rows_short_of_announced(f.rs, t.NI, p.NI, f.data_unit);
  p.NI = t.NI;
  if (p.NI == 0) {
    program::no_rows_message(f);
    return Next::Error;
  }
  p.NIOUT = std::min(p.NIOUT, p.NI);
  p.NJOUT = std::min(p.NJOUT, p.NJ);

  Printer print(f, t, p);
  if (o.IOUT != 0) {
    print.heading("TABLEAU DES DONNEES");
    print.table(p.NIOUT);
  }
  if (!frequencies(t, p)) {
    // Frequencies are quotients by the grand total.
    return program::refuse(f, {"", " LE TOTAL DU TABLEAU N'EST PAS POSITIF"});
  }
  if (o.FRABS != 0) {
    print.heading("TABLEAU DES FREQUENCES ABSOLUES");
    print.table(p.NIOUT);
  }
  if (o.CONTRI != 0) {
    // The two texts run together on the heading line, without a blank between them.
    print.heading(
        "TABLEAU DES CONTRIBUTIONS RELATIVES SIGNEES"
        "DES PAIRES (I,J) A L'INERTIE TOTALE ");
    f.line(" ET DES FREQUENCES MARGINALES * 1000");
    f.line("");
    print.contributions();
  }
  if (o.PROFI != 0) {
    print.heading("TABLEAU DES PROFILS DES ELEMENTS DE I * 1000");
    print.blank(3);
    print.profiles(true);
  }
  if (o.PROFJ != 0) {
    print.heading("TABLEAU DES PROFILS DES ELEMENTS DE J * 1000");
    print.blank(3);
    print.profiles(false);
  }
  if (o.HISTI != 0) print.duzerirams(true);
  if (o.HISTJ != 0) print.duzerirams(false);
  if (o.ROI != 0) {
    print.heading("TABLEAU DES CONTRIBUTIONS SIGNEES DES PAIRES (I,J) AU RO2(I)");
    print.blank(3);
    print.ro2(true);
  }
  if (o.ROJ != 0) {
    print.heading("TABLEAU DES CONTRIBUTIONS SIGNEES DES PAIRES (I,J) AU RO2(J)");
    print.blank(3);
    print.ro2(false);
  }
  return Next::Go;
}

// DSCORR: description of a correspondence table.
// The cards, the need and the description; need is set once known.
Next run(program::Frame& f, int& MEMOIR, int& status, Words& need) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  Params p;
  {
    cards::Keywords<PARAM_LABEL> v;
    if (program::read_keywords<PROGRAM>(f, "16I5", ORDINAL_PARAM, v) != 0) return Next::Error;
    p = {v.get<"NI">(), v.get<"NJ">(), v.get<"NIOUT">(), v.get<"NJOUT">(), v.get<"LECIJ">()};
  }
  if (p.NIOUT == 0) p.NIOUT = p.NI;
  if (p.NJOUT == 0) p.NJOUT = p.NJ;
  if (p.LECIJ == 0) p.LECIJ = 1;
  if (p.LECIJ == 1) {
    DEFUNI(f.rs, "LECT", "OUVE", f.data_unit, 1, status);
    if (status != 0) return Next::Return;
  } else if (p.LECIJ == 2) {
    f.data_unit = f.rs.unites.IENTR;
  } else {
    // No data unit could be read: say so rather than read nothing.
    std::string l = " VALEUR DE LECIJ NON PREVUE (1 OU 2) :";
    put_i(l, p.LECIJ, 5);
    return program::refuse(f, {"", l});
  }
  Options o;
  {
    cards::Keywords<OPTIONS_LABEL> v;
    if (program::read_keywords<PROGRAM>(f, "16I5", ORDINAL_OPTIONS, v) != 0) return Next::Error;
    o = {v.get<"IOUT">(),  v.get<"FRABS">(), v.get<"CONTRI">(), v.get<"PROFI">(), v.get<"PROFJ">(),
         v.get<"HISTI">(), v.get<"HISTJ">(), v.get<"ROI">(),    v.get<"ROJ">()};
  }
  if (p.NI < 0 || p.NJ < 1) {
    // A table needs at least one column; the rows are counted as they are read.
    std::string l = " INCOMPATIBILITE DANS LES PARAMETRES NI,NJ :";
    put_i(l, p.NI, 5);
    put_i(l, p.NJ, 5);
    return program::refuse(f, {"", l});
  }

  // Work array: identifiers, the table, margins, two print lines; the contributions to RO2.
  const Words ni = p.NI, nj = p.NJ, m = max(ni, nj);
  need = Words(2) * ni + Words(2) * nj + ni * nj + Words(2) * m;
  if (o.ROI != 0 || o.ROJ != 0) need += ni * nj;
  if (const Next fits = program::check_memory(f, need, MEMOIR); fits != Next::Go) return fits;

  // The table's own reading format, as long as every text a list card writes.
  std::string fmt(FMTLEC_LENGTH, ' ');
  std::vector<std::string> names(at(p.NJ), std::string(4, ' '));
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_LABEL,
                             .card = ORDINAL_LISTE,
                             .nnames = p.NJ,
                             .names = names,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return Next::Error;
  for (auto& n : names) n.resize(4, ' ');

  return program::guarded(
      f, [&] { return describe(f, p, o, std::span<char>(fmt.data(), fmt.size()), names); },
      " PLACE MEMOIRE INSUFFISANTE POUR LE TABLEAU");
}

}  // namespace

void DSCORR(RunState& rs, int& MEMOIR, int& status) {
  program::run_program(rs, PROGRAM_CODE, BANNER, MEMOIR, status, run, program::Guard::Own);
}
