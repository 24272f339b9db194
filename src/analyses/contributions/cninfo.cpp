// CNINFO: a table of counts described by a stored hierarchy of its rows with the criteria
// of information (in bits): the frequencies and profiles of the elements and of the
// classes of the highest nodes, and, each on its switch, the contributions of the pairs
// (row, column) to the information shared by rows and columns, to the information of each
// element's and each class's profile, and to the information lost at each node.
#include "analyses/contributions/cninfo.h"
#include "cards/program_cards.h"
#include "cards/labels_contributions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analyses/classification/frame.h"
#include "analyses/contributions/frame.h"
#include "workfiles/short_file.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "numeric/variance.h"
#include "workfiles/tables.h"
#include "state/program.h"
#include "state/run_state.h"

using numeric::Words;

using namespace cards;
using namespace workfiles;

namespace contributions {
namespace {

using program::decimal_print_scale;
using program::half_up;
using program::nint;
using program::put_i;

constexpr cards::Programs PROGRAM = "CNINFO";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::cninfo::OPTIONS_LABEL;
using cards::labels::cninfo::PARAM_LABEL;
constexpr int CARD_OPTIONS = cards::CNINFO_CARDS.ordinal("OPTIONS");

// A cell or profile value at or below this is taken as 0 (0 log 0 = 0).
constexpr double EPSILON = 1e-20;
constexpr double LN2 = 0.69314718055994530942;

using listing::at;

// A ratio this close to 1 is a profile equal to its reference but for rounding: its
// logarithm is 0, so that equal profiles give no information rather than rounding noise
// that a listing's scale would magnify into figures.
constexpr double SAME = 1e-12;

// x log2 x, the form every contribution takes once divided by its reference weight.
double xlog2x(double x) { return std::fabs(x - 1.0) <= SAME ? 0.0 : std::log(x) * x / LN2; }

struct Cninfo {
  explicit Cninfo(RunState& rs) : f(rs, PROGRAM_CODE) {}
  Frame f;
  int NI = 0, NJ = 0, NNS = 0, LECAH = 0, LECIJ = 0;
  int N2 = 0, L0 = 0;  // the root, and the lowest of the highest nodes
  cards::Keywords<OPTIONS_LABEL> OPT;
  int hierarchy_unit = 0, data_unit = 0;

  std::vector<std::string> ids;    // element identifiers, 1 ... NI
  std::vector<std::string> names;  // column names, 1 ... NJ
  Hierarchy t;                     // children A(J), B(J)
  // Row r (element or node, 1 ... N2) by column: counts, then frequencies, then profiles.
  std::vector<double> T;
  std::vector<double> w;  // weight of each row, 1 ... N2

  template <cards::KeywordName Name>
  bool on() const {
    return OPT.get<Name>() != 0;
  }
  double& cell(int r, int j) { return T[at(r - 1) * at(NJ) + at(j - 1)]; }
  double cell(int r, int j) const { return T[at(r - 1) * at(NJ) + at(j - 1)]; }
  // The column's frequency, the root's row once the nodes are summed.
  double column(int j) const { return cell(N2, j); }
};

// A table of contributions of some rows: each row's value and its cells, and the largest
// value of each kind as the listing's scales take them.
struct Contributions {
  std::vector<int> rows;
  std::vector<double> value;  // per listed row
  std::vector<double> C;      // per listed row, NJ cells
  double largest_cell = 0.0, largest_value = 0.0;
};

// ---------------------------------------------------------------------------------------
// Listings.

double scaled(double v, int p) { return v * std::pow(10.0, p); }
long long plain(double v, int p) { return half_up(scaled(v, p)); }
long long signed_round(double v, int p) { return nint(scaled(v, p)); }

void power_note(const Frame& f, std::string_view text, int p) {
  std::string l(text);
  listing::put_exponent(l, p, 3);
  f.line(l);
}

void page_title(const Frame& f, std::string_view text) { classification::heading(f, text); }

// The classes' range, " DE N=" L0 " A N=" N2, after lead.
std::string range(const Cninfo& c, std::string_view lead, std::string_view tail) {
  std::string l(lead);
  l += "DE N=";
  put_i(l, c.L0, 4);
  l += " A N=";
  put_i(l, c.N2, 4);
  return l + std::string(tail);
}

// One table in blocks of 20 columns (10 at width 80): per block, blank lines, the heading
// (head and the names), then the line of each row: its lead, and its cells through put.
void blocks(const Cninfo& c, int blank_lines, std::string_view head, const std::vector<int>& rows,
            const std::function<std::string(int)>& lead,
            const std::function<void(std::string&, int, int)>& put) {
  const Frame& f = c.f;
  const int width = f.rs.unites.LARGIM == 80 ? 10 : 20;
  for (int j1 = 1; j1 <= c.NJ; j1 += width) {
    const int j2 = std::min(j1 + width - 1, c.NJ);
    for (int k = 0; k < blank_lines; ++k) f.line("");
    std::string l(head);
    for (int j = j1; j <= j2; ++j) l += "  " + c.names[at(j - 1)];
    f.line(l);
    for (int r : rows) {
      l = lead(r);
      for (int j = j1; j <= j2; ++j) put(l, r, j);
      f.line(l);
    }
  }
}

std::vector<int> elements(const Cninfo& c) {
  std::vector<int> rows(at(c.NI));
  for (int i = 1; i <= c.NI; ++i) rows[at(i - 1)] = i;
  return rows;
}

std::vector<int> highest_nodes(const Cninfo& c, int last) {
  std::vector<int> rows;
  for (int J = c.L0; J <= last; ++J) rows.push_back(J);
  return rows;
}

// CNIARB: the highest nodes with their elder and younger.
void CNIARB(const Cninfo& c) {
  const Frame& f = c.f;
  page_title(f, " DESCRIPTION DE LA CLASSIFICATION");
  f.line("");
  f.line("");
  f.line(" NOEUD  AINE BENJAMIN");
  for (int J = c.L0; J <= c.N2; ++J) {
    std::string l = " ";
    put_i(l, J, 5);
    l += "  ";
    put_i(l, c.t.A[at(J)], 4);
    l += "   ";
    put_i(l, c.t.B[at(J)], 4);
    f.line(l + "  ");
  }
}

// CNIDON: the counts as read.
void CNIDON(const Cninfo& c) {
  const Frame& f = c.f;
  double largest = 0.0;
  for (int i = 1; i <= c.NI; ++i)
    for (int j = 1; j <= c.NJ; ++j) largest = std::max(largest, c.cell(i, j));
  const int p = decimal_print_scale(largest);
  f.line(std::string(1, f.rs.unites.CSAUT));
  f.line(std::string(20, ' ') + "TABLEAU DES DONNEES");
  f.line("");
  power_note(f, " LES VALEURS SONT MULTIPLIEES PAR  10 **", p);
  f.line("");
  f.line("");
  blocks(
      c, 3, std::string(5, ' '), elements(c), [&](int i) { return " " + c.ids[at(i)]; },
      [&](std::string& l, int i, int j) { put_i(l, signed_round(c.cell(i, j), p), 6); });
}

// CNIIMI: the frequencies or profiles of the elements, with their weights.
void CNIIMI(const Cninfo& c, std::string_view cells_note) {
  const Frame& f = c.f;
  double largest = 0.0, heaviest = 0.0;
  for (int i = 1; i <= c.NI; ++i) {
    heaviest = std::max(heaviest, c.w[at(i)]);
    for (int j = 1; j <= c.NJ; ++j) largest = std::max(largest, c.cell(i, j));
  }
  const int p = decimal_print_scale(largest), q = decimal_print_scale(heaviest);
  power_note(f, cells_note, p);
  power_note(f, " LES VALEURS FI(I) SONT MULTIPLIEES PAR  10 **", q);
  f.line("");
  blocks(
      c, 0, " " + std::string(6, ' ') + "FI(I)", elements(c),
      [&](int i) {
        std::string l = "  " + c.ids[at(i)];
        put_i(l, plain(c.w[at(i)], q), 6);
        return l;
      },
      [&](std::string& l, int i, int j) { put_i(l, plain(c.cell(i, j), p), 6); });
}

// CNIIMN: the frequencies or profiles of the classes of the highest nodes.
void CNIIMN(const Cninfo& c, std::string_view cells_note) {
  const Frame& f = c.f;
  double largest = 0.0, heaviest = 0.0;
  for (int J = c.L0; J <= c.N2; ++J) {
    heaviest = std::max(heaviest, c.w[at(J)]);
    for (int j = 1; j <= c.NJ; ++j) largest = std::max(largest, c.cell(J, j));
  }
  const int p = decimal_print_scale(largest), q = decimal_print_scale(heaviest);
  power_note(f, cells_note, p);
  power_note(f, " LES VALEURS FI(N) SONT MULTIPLIEES PAR  10 **", q);
  f.line("");
  blocks(
      c, 0, " " + std::string(7, ' ') + "FI(N)", highest_nodes(c, c.N2),
      [&](int J) {
        std::string l = " ";
        put_i(l, J, 5);
        l += " ";
        put_i(l, plain(c.w[at(J)], q), 5);
        return l;
      },
      [&](std::string& l, int J, int j) {
        l += " ";
        put_i(l, plain(c.cell(J, j), p), 5);
      });
}

// The notes and blocks of a contribution listing: the row values in plain rounding, the
// cells in signed or plain rounding. element_rows: rows are elements shown by identifier.
void contribution_blocks(const Cninfo& c, const Contributions& k, std::string_view value_name,
                         bool element_rows, bool signed_cells) {
  const Frame& f = c.f;
  const int p = decimal_print_scale(k.largest_cell), q = decimal_print_scale(k.largest_value);
  power_note(f, " LES VALEURS DES CONTRIBUTIONS SONT MULTIPLIEES PAR  10 **", p);
  power_note(f, " LES VALEURS " + std::string(value_name) + " SONT MULTIPLIEES PAR  10 **", q);
  f.line("");
  f.line("");
  std::vector<size_t> place(at(c.N2) + 1, 0);
  for (size_t n = 0; n < k.rows.size(); ++n) place[at(k.rows[n])] = n;
  blocks(
      c, 0, " " + std::string(6, ' ') + std::string(value_name), k.rows,
      [&](int r) {
        std::string l;
        if (element_rows) {
          l = "  " + c.ids[at(r)];
        } else {
          l = " ";
          put_i(l, r, 5);
        }
        put_i(l, plain(k.value[place[at(r)]], q), 6);
        return l;
      },
      [&](std::string& l, int r, int j) {
        const double v = k.C[place[at(r)] * at(c.NJ) + at(j - 1)];
        put_i(l, signed_cells ? signed_round(v, p) : plain(v, p), 6);
      });
}

// ---------------------------------------------------------------------------------------
// Computations.

// CNIFRQ: the counts become relative frequencies; the weight of each element.
void CNIFRQ(Cninfo& c) {
  // The counts are first divided by the power of two of the largest (exactly): the
  // frequencies are their ratios to the total, which counts of 1e306 would carry past the
  // doubles.
  double largest = 0.0;
  for (int i = 1; i <= c.NI; ++i)
    for (int j = 1; j <= c.NJ; ++j)
      if (std::isfinite(c.cell(i, j))) largest = std::max(largest, c.cell(i, j));
  const int e = numeric::binary_scale(largest);
  for (int i = 1; i <= c.NI; ++i)
    for (int j = 1; j <= c.NJ; ++j) c.cell(i, j) = std::ldexp(c.cell(i, j), -e);
  double S = 0.0;
  for (int i = 1; i <= c.NI; ++i) {
    c.w[at(i)] = 0.0;
    for (int j = 1; j <= c.NJ; ++j) {
      S += c.cell(i, j);
      c.w[at(i)] += c.cell(i, j);
    }
  }
  for (int i = 1; i <= c.NI; ++i) {
    c.w[at(i)] /= S;
    for (int j = 1; j <= c.NJ; ++j) c.cell(i, j) /= S;
  }
}

// CNINOE: the frequencies of each node, the sums of its children's.
void CNINOE(Cninfo& c) {
  for (int J = c.NI + 1; J <= c.N2; ++J) {
    const int a = c.t.A[at(J)], b = c.t.B[at(J)];
    c.w[at(J)] = c.w[at(a)] + c.w[at(b)];
    for (int j = 1; j <= c.NJ; ++j) c.cell(J, j) = c.cell(a, j) + c.cell(b, j);
  }
}

// CNINEG: the contributions of the pairs (i, j) to the information shared by rows and
// columns, printed by blocks, then their total.
void CNINEG(const Cninfo& c) {
  const Frame& f = c.f;
  std::vector<double> C(at(c.NI) * at(c.NJ), 0.0);
  double largest = 0.0, heaviest = 0.0;
  for (int i = 1; i <= c.NI; ++i) {
    heaviest = std::max(heaviest, c.w[at(i)]);
    for (int j = 1; j <= c.NJ; ++j) {
      const double fij = c.cell(i, j);
      if (!(fij > EPSILON)) continue;
      const double g = c.w[at(i)] * c.column(j);
      const double v = xlog2x(fij / g) * g;
      C[at(i - 1) * at(c.NJ) + at(j - 1)] = v;
      largest = std::max(largest, std::fabs(v));
    }
  }
  const int p = decimal_print_scale(largest), q = decimal_print_scale(heaviest);
  f.line("");
  power_note(f, " LES VALEURS DES CONTRIBUTIONS SONT MULTIPLIEES PAR  10**", p);
  power_note(f, " LES VALEURS DES FI(I) SONT MULTIPLIEES PAR  10 **", q);
  f.line("");
  blocks(
      c, 0, " " + std::string(5, ' ') + " FI(I)", elements(c),
      [&](int i) {
        std::string l = " " + c.ids[at(i)];
        put_i(l, plain(c.w[at(i)], q), 6);
        return l;
      },
      [&](std::string& l, int i, int j) {
        put_i(l, signed_round(C[at(i - 1) * at(c.NJ) + at(j - 1)], p), 6);
      });
  double N = 0.0;
  for (double v : C) N += v;
  const int n = decimal_print_scale(N);
  for (int k = 0; k < 3; ++k) f.line("");
  std::string l = " NEGUENTROPIE TOTALE DU NUAGE (MULTIPLIEE PAR  10 **";
  listing::put_exponent(l, n, 3);
  l += " ) :";
  put_i(l, plain(N, n), 6);
  f.line(l);
}

// CNIPRO: every row, elements and nodes, becomes its profile.
void CNIPRO(Cninfo& c) {
  for (int r = 1; r <= c.N2; ++r)
    for (int j = 1; j <= c.NJ; ++j) c.cell(r, j) /= c.w[at(r)];
}

// The information of row r's profile against the mean profile, its contributions signed
// by the profile's deviation, into row n of k.
void profile_information(const Cninfo& c, int r, size_t n, Contributions& k) {
  double inf = 0.0;
  for (int j = 1; j <= c.NJ; ++j) {
    const double p = c.cell(r, j), g = c.column(j);
    double v = 0.0;
    if (p > EPSILON) v = xlog2x(p / g) * g;
    k.largest_cell = std::max(k.largest_cell, v);
    inf += v;
    k.C[n * at(c.NJ) + at(j - 1)] = p - g < 0.0 ? -std::fabs(v) : std::fabs(v);
  }
  k.value[n] = inf;
  k.largest_value = std::max(k.largest_value, inf);
}

Contributions sized(const Cninfo& c, std::vector<int> rows) {
  Contributions k;
  k.rows = std::move(rows);
  k.value.assign(k.rows.size(), 0.0);
  k.C.assign(k.rows.size() * at(c.NJ), 0.0);
  return k;
}

// CNIINI: the information of each element's profile.
Contributions CNIINI(const Cninfo& c) {
  Contributions k = sized(c, elements(c));
  for (size_t n = 0; n < k.rows.size(); ++n) profile_information(c, k.rows[n], n, k);
  return k;
}

// CNIINN: the information of each highest node's profile but the root's; the listing
// keeps the nodes whose profile carries some.
Contributions CNIINN(const Cninfo& c) {
  Contributions k = sized(c, highest_nodes(c, c.N2 - 1));
  for (size_t n = 0; n < k.rows.size(); ++n) profile_information(c, k.rows[n], n, k);
  Contributions kept = sized(c, {});
  kept.largest_cell = k.largest_cell;
  kept.largest_value = k.largest_value;
  for (size_t n = 0; n < k.rows.size(); ++n) {
    if (!(k.value[n] >= EPSILON)) continue;
    kept.rows.push_back(k.rows[n]);
    kept.value.push_back(k.value[n]);
    kept.C.insert(kept.C.end(), k.C.begin() + static_cast<std::ptrdiff_t>(n * at(c.NJ)),
                  k.C.begin() + static_cast<std::ptrdiff_t>((n + 1) * at(c.NJ)));
  }
  return kept;
}

// CNIIAB: the information lost at each highest node, root included, where its elder and
// younger merge.
Contributions CNIIAB(const Cninfo& c) {
  Contributions k = sized(c, highest_nodes(c, c.N2));
  for (size_t n = 0; n < k.rows.size(); ++n) {
    const int J = k.rows[n];
    const int a = c.t.A[at(J)], b = c.t.B[at(J)];
    double iab = 0.0;
    for (int j = 1; j <= c.NJ; ++j) {
      const double g = c.column(j);
      double v = 0.0;
      for (auto [r, sign] : {std::pair{a, 1.0}, {b, 1.0}, {J, -1.0}}) {
        const double p = c.cell(r, j);
        if (p >= EPSILON) v += sign * xlog2x(p / g) * (c.w[at(r)] * g);
      }
      k.C[n * at(c.NJ) + at(j - 1)] = v;
      k.largest_cell = std::max(k.largest_cell, v);
      iab += v;
    }
    k.value[n] = iab;
    k.largest_value = std::max(k.largest_value, iab);
  }
  return k;
}

// ---------------------------------------------------------------------------------------
// Cards, inputs and the run.

// A refused row of the table: its number and identifier, and what is wrong with it.
void refuse_row(const Frame& f, int i, const std::string& id, std::string_view what) {
  f.line("");
  std::string l = " LA LIGNE";
  put_i(l, i, 6);
  f.line(l + " (" + id + ") DU TABLEAU DES DONNEES " + std::string(what) + " - STOP");
}

// CNILEC: the LISTE card, the hierarchy and the table of counts.
bool CNILEC(Cninfo& c) {
  Frame& f = c.f;
  if (!read_names_and_hierarchy(f, cards::CNINFO_CARDS.ordinal("LISTE"), c.NJ, c.names, c.NI,
                                c.hierarchy_unit, c.t, classification::MessageStyle::Clacah))
    return false;
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  c.ids.assign(at(c.NI) + 1, std::string(4, ' '));
  c.T.assign(at(c.N2) * at(c.NJ), 0.0);
  c.w.assign(at(c.N2) + 1, 0.0);
  std::vector<double> row(at(c.NJ));
  std::string id;
  for (int i = 1; i <= c.NI; ++i) {
    int iend = 0;
    TABLAF(f.rs, id, row, c.NJ, c.data_unit, fmt, iend);
    if (iend != 0) {
      short_file(f.rs, i - 1, "DONNEES", c.data_unit, ShortForm::TwoLines);
      return false;
    }
    id.resize(4, ' ');
    if (!classification::row_is_element(f, c.t, i - 1, id, "DONNEES")) return false;
    c.ids[at(i)] = id;
    // A negative count has no logarithm and a row of total 0 no profile.
    double total = 0.0;
    for (int j = 1; j <= c.NJ; ++j) {
      const double v = row[at(j - 1)];
      if (v < 0.0) {
        refuse_row(f, i, id, "A UNE VALEUR NEGATIVE");
        return false;
      }
      c.cell(i, j) = v;
      total += v;
    }
    if (!(total > 0.0)) {
      refuse_row(f, i, id, "A UN TOTAL NUL");
      return false;
    }
  }
  rows_beyond_announced(f.rs, c.NI, c.data_unit);
  return true;
}

Next run(Cninfo& c, int& MEMOIR, int& status, Words& need) {
  Frame& f = c.f;
  cards::Keywords<PARAM_LABEL> p;
  if (!start_program<PROGRAM>(
          f, {" CALCUL DES CONTRIBUTIONS PAR CLASSE SELON LES CRITERES DE L'ENTROPIE (CNINFO)"}, p))
    return Next::Error;
  c.NI = p.get<"NI">();
  c.NJ = p.get<"NJ">();
  c.NNS = p.get<"NNS">();
  c.LECAH = p.get_or<"LECAH">(1);
  c.LECIJ = p.get_or<"LECIJ">(1);
  if (!check_counts(f, c.NI, "NJ", c.NJ, "COLONNE", c.NNS)) return Next::Error;
  Next next = classification::open_two_inputs(f, c.LECAH, "LECIJ", c.LECIJ, 2, c.hierarchy_unit,
                                              c.data_unit, status);
  if (next != Next::Go) return next;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, c.OPT) != 0) return Next::Error;
  need = cninfo_need(c.NI, c.NJ);
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  // Within MEMOIR, 2 NI fits an int.
  c.N2 = 2 * c.NI - 1;
  c.L0 = c.N2 - c.NNS + 1;
  if (!CNILEC(c)) return Next::Error;

  if (c.on<"ICAH">()) CNIARB(c);
  if (c.on<"IDON">()) CNIDON(c);
  CNIFRQ(c);
  if (c.on<"FRAI">()) {
    page_title(f, "TABLEAU DES FREQUENCES ABSOLUES ");
    f.line("");
    f.line("");
    CNIIMI(c, " LES FREQUENCES SONT MULTIPLIEES PAR  10 **");
  }
  CNINOE(c);
  if (c.on<"FRACL">()) {
    page_title(f, "TABLEAU DES FREQUENCES ABSOLUES PAR CLASSE");
    f.line(range(c, " ", ""));
    f.line("");
    f.line("");
    CNIIMN(c, " LES FREQUENCES SONT MULTIPLIEES PAR  10 **");
  }
  if (c.on<"NEGUEN">()) {
    page_title(f, "TABLEAU DES CONTRIBUTIONS");
    f.line(std::string(12, ' ') + "DES PAIRES (I,J) A LA NEGUENTROPIE DU NUAGE ");
    f.line("");
    f.line("");
    CNINEG(c);
  }
  CNIPRO(c);
  if (c.on<"PROFI">()) {
    page_title(f, "TABLEAU DES PROFILS DES ELEMENTS DE I ");
    f.line("");
    f.line("");
    CNIIMI(c, " LES FREQUENCES SONT MULTIPLIEES PAR  10 **");
  }
  if (c.on<"PROFCL">()) {
    page_title(f, "TABLEAU DES PROFILS DES CLASSES");
    f.line(range(c, " ", "   "));
    f.line("");
    f.line("");
    CNIIMN(c, " LES FREQUENCES SONT MULTIPLIEES PAR  10 **");
  }
  if (c.on<"CONTI">()) {
    const Contributions k = CNIINI(c);
    page_title(f, "TABLEAU DES CONTRIBUTIONS ABSOLUES SIGNEES DES PAIRES (I,J) AU INF(I)");
    f.line("");
    f.line("");
    contribution_blocks(c, k, "INF(I)", true, true);
  }
  if (c.on<"CONTCL">()) {
    const Contributions k = CNIINN(c);
    page_title(f, "TABLEAU DES CONTRIBUTIONS ABSOLUES DES PAIRES (N,J) AU INF(N)");
    f.line(range(c, std::string(15, ' '), "   "));
    f.line("");
    f.line("");
    contribution_blocks(c, k, "INF(N)", false, true);
  }
  if (c.on<"ECART">()) {
    const Contributions k = CNIIAB(c);
    page_title(f, "TABLEAU DES CONTRIBUTIONS ABSOLUES DES PAIRES (N,J) A L'ECART ENTRE A(N)-B(N)");
    f.line(range(c, std::string(15, ' '), ""));
    f.line("");
    f.line("");
    contribution_blocks(c, k, "IAB(N)", false, false);
  }
  return Next::Go;
}

}  // namespace
}  // namespace contributions

Words cninfo_need(int NI, int NJ) {
  // Identifiers, children, weights and information of the N2 rows, the column names, the
  // table and the contributions of N2 rows by NJ columns, and a row buffer.
  const Words N2 = Words(2LL * NI - 1);
  return Words(5) * N2 + Words(2) * NJ + Words(2) * NJ * N2;
}

void CNINFO(RunState& rs, int& MEMOIR, int& status) {
  contributions::Cninfo c(rs);
  Words need = 0;
  const program::Next next =
      program::guarded(c.f, [&] { return contributions::run(c, MEMOIR, status, need); });
  program::end_program(c.f, next, need, MEMOIR);
}
