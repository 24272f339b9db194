// DUZERI: one duzeriram per variable, each bar the column of the identifiers of the rows
// that fall into its class, after the variable's characteristic values.
#include "analyses/preparation/duzeri.h"
#include "cards/program_cards.h"
#include "cards/labels_preparation.h"

#include <algorithm>
#include <cmath>

#include "analyses/preparation/frame.h"
#include "listing/histva.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "numeric/variance.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace listing;

namespace preparation {

namespace {

constexpr std::string_view TITLE = " TRACE D'DUZERIRAMMES (DUZERI)";
constexpr cards::Programs PROGRAM = "DUZERI";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::duzeri::OPTION_LABEL;
using cards::labels::duzeri::PARAM_LABEL;
constexpr int CARD_PARAM = cards::DUZERI_CARDS.ordinal("PARAM"),
              CARD_OPTION = cards::DUZERI_CARDS.ordinal("OPTION"),
              CARD_LISTE = cards::DUZERI_CARDS.ordinal("LISTE");

using listing::at;

// Values of a magnitude beyond this (or below its inverse) have squares beyond the reals.
constexpr double FAR_VALUE = 1.0e150;

// read_cards fills the counts, read_table the names, identifiers, data and XABS. NI is the
// announced count until read_table brings it to the rows read; ids and data are sized by that
// final value.
struct Duzeri {
  int NI = 0, NJ = 0, NC = 0, LECIJ = 0, NOUT = 0;
  std::vector<std::string> names, ids;
  std::vector<double> data;  // rows read x NJ, variable by variable
  double XABS = 0.0;         // largest absolute value of the table
  // The stride is the final NI, so this holds only once read_table has returned true. With NI = 3,
  // row 1 of variable 2 (both counted from 0) is data[7].
  double value(size_t i, size_t j) const { return data[j * at(NI) + i]; }
};

// The counts are checked before the data unit is opened, so a refused NJ or NC opens no data file.
// NI is not checked here: zero or less makes read_table read no row and fail.
Next read_cards(Frame& f, Duzeri& d, int& status) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  d.NI = v.get<"NI">();
  d.NJ = v.get<"NJ">();
  d.NC = v.get<"NC">();
  d.LECIJ = v.get<"LECIJ">();
  if (d.NJ < 1) {
    refuse_value(f, "NJ", d.NJ, "(AU MOINS 1)");
    return Next::Error;
  }
  // A duzeriram needs at least one class.
  if (d.NC < 1) {
    refuse_value(f, "NC", d.NC, "(AU MOINS 1)");
    return Next::Error;
  }
  // Every block of 20 classes repeats the bars of the fullest class: the classes are bounded
  // as the other duzerirams' are.
  if (d.NC > HISTVA_MAX_CLASSES) {
    refuse_value(f, "NC", d.NC, "(AU PLUS 1000)");
    return Next::Error;
  }
  const Next opened = open_data_unit(f, d.LECIJ, status);
  if (opened != Next::Go) return opened;
  cards::Keywords<OPTION_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTION, o) != 0) return Next::Error;
  d.NOUT = o.get<"NOUT">();
  return Next::Go;
}

// The reading part of TRAHIS: LISTE and the rows.
bool read_table(Frame& f, Duzeri& d) {
  const size_t NJ = at(d.NJ);
  d.names.assign(NJ, std::string(4, ' '));
  // The card's format text goes straight into the run state, where data_row looks it up, so the
  // LISTE card must be read before the first row.
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  if (program::read_card(f, {.code = "LIST",
                             .label = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :",
                             .card = CARD_LISTE,
                             .nnames = d.NJ,
                             .names = d.names,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return false;
  for (auto& n : d.names) n.resize(4, ' ');
  std::vector<double> row(NJ), rows;
  std::string ident;
  int read = 0;
  for (; read < d.NI; ++read) {
    const Row got = data_row(f, ident, row, d.NJ);
    if (got == Row::Bad) return false;
    if (got == Row::End) break;
    d.ids.push_back(ident);
    // Taken over all the rows read, not just the NOUT listed, so the scale of data_table does not
    // depend on NOUT.
    for (double x : row) d.XABS = std::max(d.XABS, std::fabs(x));
    rows.insert(rows.end(), row.begin(), row.end());
  }
  // This may lower d.NI, so the size below is taken after it. Past this point there is at least
  // one row, which duzeriram needs for its first value and its divisions.
  if (!take_rows_read(f, read, d.NI, f.data_unit)) return false;
  const size_t NI = at(d.NI);
  // rows holds row after row, data variable after variable. With NI = 3 and NJ = 2, row 1 of
  // variable 1 moves from rows[3] to data[4].
  d.data.assign(NI * NJ, 0.0);
  for (size_t i = 0; i < NI; ++i)
    for (size_t j = 0; j < NJ; ++j) d.data[j * NI + i] = rows[i * NJ + j];
  return true;
}

std::string dashes(size_t columns) { return std::string(6 * columns, '-'); }

// The leading rows of the table, scaled by the power of its largest absolute value.
void data_table(Frame& f, const Duzeri& d) {
  const int E = scale_power(d.XABS);
  const int NR = std::min(d.NOUT, d.NI);
  f.line(program::after(f.rs.unites.CSAUT, "TABLEAU DES DONNEES"));
  f.line(" " + std::string(19, '*'));
  f.line("");
  std::string l = " (TOUTES LES VALEURS SONT MULTIPLIEES PAR  10 **";
  listing::put_exponent(l, E, 3);
  f.line(l + " )");
  const size_t size = f.rs.unites.LARGIM == 80 ? 10 : 20, NJ = at(d.NJ);
  for (size_t j1 = 0; j1 < NJ; j1 += size) {
    const size_t j2 = std::min(j1 + size, NJ);
    for (int k = 0; k < 3; ++k) f.line("");
    l = std::string(9, ' ') + "!";
    for (size_t j = j1; j < j2; ++j) l += "  " + d.names[j];
    f.line(l);
    f.line(" --------!" + dashes(j2 - j1));
    for (int i = 0; i < NR; ++i) {
      l = "   " + d.ids[at(i)] + "  !";
      for (size_t j = j1; j < j2; ++j) put_i(l, scaled(d.value(at(i), j), E), 6);
      f.line(l);
    }
  }
}

// One variable's characteristic values and duzeriram of identifiers.
void duzeriram(Frame& f, const Duzeri& d, size_t j) {
  const size_t NI = at(d.NI), NC = at(d.NC);
  double XMIN = d.value(0, j), XMAX = XMIN, S1 = 0.0, S2 = 0.0;
  for (size_t i = 0; i < NI; ++i) {
    const double x = d.value(i, j);
    if (x < XMIN) XMIN = x;
    if (x > XMAX) XMAX = x;
    S1 += x;
    S2 += x * x;
  }
  double MEAN = S1 / static_cast<double>(NI);
  // Rounding can leave the variance of nearly equal values at or just below zero; no root is then
  // taken and the value stands as it is.
  const double var = S2 / static_cast<double>(NI) - MEAN * MEAN;
  double SD = var > 0.0 ? std::sqrt(var) : var;
  // Values whose squares leave the reals (beyond 1e+-150) take the spread that scales them
  // first: their mean and deviation are ordinary numbers.
  const double big = std::max(std::fabs(XMIN), std::fabs(XMAX));
  if (big > FAR_VALUE || (big > 0.0 && big < 1.0 / FAR_VALUE)) {
    const numeric::Spread s =
        numeric::spread(static_cast<int>(NI), [&](int i) { return d.value(at(i), j); });
    MEAN = s.mean;
    SD = s.sd;
  }
  // Zero for a constant variable: no class is then filled and E2 stays 0.
  const double H = (XMAX - XMIN) / static_cast<double>(NC);
  std::vector<std::vector<int>> cells(NC);  // rows of each class, in row order
  size_t MAXC = 0;
  int E2 = 0;
  if (H > 0.0) {
    // The origin lies a hundredth of a class below the minimum, so that a value on a class limit
    // falls into the upper class in spite of rounding. With values from 0 to 10 and NC = 5, H = 2
    // and X0 = -0.02: 0 gives q = 1.01 (class 1) and 4 gives q = 3.01 (class 3).
    const double X0 = XMIN - H / 100.0;
    for (size_t i = 0; i < NI; ++i) {
      const double q = (d.value(i, j) - X0) / H + 1.0;
      // The limits are tested on the real q before the cast, so k stays within 1 to NC. In the
      // same example the maximum 10 gives q = 6.01 and goes to class 5.
      size_t k = q >= static_cast<double>(NC) ? NC : q >= 1.0 ? static_cast<size_t>(q) : 1;
      cells[k - 1].push_back(static_cast<int>(i));
      MAXC = std::max(MAXC, cells[k - 1].size());
    }
    E2 = scale_power(std::max({SD, MEAN, H, XMAX, XMIN}));
  }
  const size_t size = f.rs.unites.LARGIM == 80 ? 10 : 20;
  // Each pass is a page that repeats the characteristic values; with NC = 25 and printer width 80
  // the pages hold 10, 10 and 5 classes.
  for (size_t k1 = 0; k1 < NC; k1 += size) {
    const size_t k2 = std::min(k1 + size, NC);
    std::string l = "VARIABLE  " + d.names[j];
    if (k1 > 0) l += "  (SUITE)";
    f.line(program::after(f.rs.unites.CSAUT, l));
    f.line("");
    l = " TOUTES LES VALEURS CHARACTERISTIQUES SONT MULTIPLIEES PAR  10 **";
    listing::put_exponent(l, E2, 3);
    f.line(l);
    l = " VALEURS EXTREMES :";
    put_i(l, scaled(XMIN, E2), 8);
    put_i(l, scaled(XMAX, E2), 8);
    f.line(l);
    l = " PAS DE L'DUZERIRAMME :";
    put_i(l, scaled(H, E2), 8);
    f.line(l);
    l = " MOYENNE :";
    put_i(l, scaled(MEAN, E2), 8);
    f.line(l);
    l = " ECART-TYPE :";
    put_i(l, scaled(SD, E2), 8);
    f.line(l);
    for (int k = 0; k < 3; ++k) f.line("");
    // A constant variable has no class width, so its listing ends on the first page before any
    // bar.
    if (!(H > 0.0)) return;
    for (size_t n = MAXC; n >= 1; --n) {
      l = std::string(8, ' ') + "!";
      for (size_t k = k1; k < k2; ++k) {
        l += ' ';
        l += cells[k].size() >= n ? d.ids[at(cells[k][n - 1])] : std::string(4, ' ');
        l += '!';
      }
      f.line(l);
    }
    f.line("  ------!" + dashes(k2 - k1));
    l = "  CLASSE!";
    for (size_t k = k1; k < k2; ++k) {
      put_i(l, static_cast<long long>(k + 1), 5);
      l += '!';
    }
    f.line(l);
    l = "  EFFEC.!";
    for (size_t k = k1; k < k2; ++k) {
      put_i(l, static_cast<long long>(cells[k].size()), 5);
      l += '!';
    }
    f.line(l);
  }
}

Next run(Frame& f, Duzeri& d, int MEMOIR, int& status, Words& need) {
  Next next = read_cards(f, d, status);
  if (next != Next::Go) return next;
  const Words NI = std::max(d.NI, 0), NJ = d.NJ, NC = d.NC;
  // Set from the announced counts before any row is read, so a table too large for MEMOIR stops
  // here and not during the reading. NI = 100, NJ = 5 and NC = 10 give 10 + 1000 + 5 + 100 + 500 +
  // 5 = 1620 words.
  need = NC + NC * NI + NJ + NI + NI * NJ + NJ;
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  if (!read_table(f, d)) return Next::Error;
  if (d.NOUT != 0) data_table(f, d);
  for (size_t j = 0; j < at(d.NJ); ++j) duzeriram(f, d, j);
  return Next::Go;
}

}  // namespace

}  // namespace preparation

// The Duzeri lives inside the body, so each call starts from empty names, rows and XABS.
void DUZERI(RunState& rs, int& MEMOIR, int& status) {
  using namespace preparation;
  run_program(rs, PROGRAM_CODE, TITLE, MEMOIR, [&](Frame& f, Words& need) {
    Duzeri d;
    return run(f, d, MEMOIR, status, need);
  });
}
