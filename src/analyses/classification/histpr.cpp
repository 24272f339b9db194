#include "analyses/classification/histpr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "numeric/relative_weights.h"
#include "analyses/classification/frame.h"
#include "cards/program_cards.h"
#include "cards/labels_classification.h"
#include "workfiles/short_file.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "cards/liste_state.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace workfiles;

namespace classification {

namespace {

using listing::at;

constexpr cards::Programs PROGRAM = "HISTPR";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::histpr::PARAM_LABEL;
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";

// The hierarchy with each element's and node's weight and coordinates (the nodes' centres).
struct Projected {
  int NI = 0, NJ = 0;
  Hierarchy t;
  std::vector<double> w;  // by element or node number, 1 ... N2
  std::vector<double> x;  // x(e, j) at (e - 1) * NJ + j
  std::vector<std::string> ids;  // the identifiers of the records read, in their order
  double* row(int e) { return x.data() + at(e - 1) * at(NJ); }
  const double* row(int e) const { return x.data() + at(e - 1) * at(NJ); }
};

void short_data(const Frame& f, int read, std::string_view file, int unit) {
  short_file(f.rs, read, file, unit, ShortForm::OneLine);
}

// HPRFAC: the weight and first NJ factors of each record of the factor file.
int HPRFAC(Frame& f, Projected& d, int NFSTOC, int stored, int unit) {
  std::string fmt;
  FMTSTD(f.rs, "FACT", fmt);
  std::vector<double> buffer(at(NFSTOC));
  std::string ident;
  for (int i = 1; i <= d.NI; ++i) {
    int iend = 0;
    double iner = 0.0;
    TABFAC(f.rs, ident, iner, d.w[at(i)], buffer, NFSTOC, unit, fmt, iend, stored);
    if (iend != 0) {
      short_data(f, i - 1, "FACTEURS", unit);
      return 1;
    }
    if (!row_is_element(f, d.t, i - 1, ident, "FACTEURS")) return 1;
    d.ids.push_back(ident);
    std::copy(buffer.begin(), buffer.begin() + d.NJ, d.row(i));
  }
  // The weights are relative: brought by a power of two below 1, so that their sums stay
  // within the doubles whatever their unit.
  const long lost = numeric::scale_relative(std::span<double>(&d.w[at(1)], at(d.NI)));
  if (lost >= 0) {
    program::far_weight(f, static_cast<int>(lost) + 1, d.ids[at(lost)], "FACTEURS");
    return 1;
  }
  return 0;
}

// Whether the LISTE card's format reads a row of the identifier and NJ values (tried on
// blank records); when not, the card is refused before the tree or a row is read.
bool liste_takes_row(const Frame& f, int NJ) {
  const std::string& text = reader_state(f.rs).liste.FMTLEC[0];
  rt::Format fmt;
  rt::FormatError err;
  if (!rt::Format::try_parse(text, fmt, err)) return true;  // the reader reports it
  std::string ident;
  std::vector<double> x(at(NJ));
  std::vector<rt::InItem> items;
  items.reserve(x.size() + 1);
  items.emplace_back(ident, 4);
  for (double& v : x) items.emplace_back(v);
  const int rc = fmt.read(
      items,
      [](std::string& record) {
        record.clear();
        return 0;
      },
      rt::Format::Source::Internal);
  if (rc == 0) return true;
  f.free_line({"LA CARTE LISTE NE DECRIT PAS LES NJ=", NJ, "VARIABLES DU TABLEAU"});
  return false;
}

// The rows of a contingency or measurement table, as read.
int read_rows(Frame& f, Projected& d, int unit) {
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  std::vector<double> buffer(at(d.NJ));
  std::string ident;
  for (int i = 1; i <= d.NI; ++i) {
    int iend = 0;
    TABLAF(f.rs, ident, buffer, d.NJ, unit, fmt, iend);
    if (iend != 0) {
      short_data(f, i - 1, "DONNEES", unit);
      return 1;
    }
    if (!row_is_element(f, d.t, i - 1, ident, "DONNEES")) return 1;
    d.ids.push_back(ident);
    std::copy(buffer.begin(), buffer.end(), d.row(i));
  }
  return 0;
}

// A division by zero that the table would ask for: the program ends after its message.
void zero_divisor(const Frame& f, std::string_view what, int number) {
  f.line("");
  std::string l = " ";
  l += what;
  put_i(l, number, 6);
  f.line(l + " - STOP");
}

// HPRCTG: each cell over its row sum and the square root of its column's share of the total.
int HPRCTG(Frame& f, Projected& d, int unit) {
  if (read_rows(f, d, unit) != 0) return 1;
  if (!relative_table(f, d.row(1), d.NI, d.NJ, [&](int i) { return d.ids[at(i)]; })) return 1;
  std::vector<double> col(at(d.NJ), 0.0);
  double T = 0.0;
  for (int i = 1; i <= d.NI; ++i) {
    double s = 0.0;
    for (int j = 0; j < d.NJ; ++j) {
      s += d.row(i)[j];
      col[at(j)] += d.row(i)[j];
    }
    d.w[at(i)] = s;
    T += s;
    if (!(s != 0.0)) {
      zero_divisor(f, "SOMME NULLE SUR LA LIGNE", i);
      return 1;
    }
  }
  for (int j = 0; j < d.NJ; ++j) {
    if (!(col[at(j)] > 0.0)) {
      zero_divisor(f, "SOMME NULLE OU NEGATIVE SUR LA COLONNE", j + 1);
      return 1;
    }
  }
  T = std::sqrt(T);
  for (int j = 0; j < d.NJ; ++j) col[at(j)] = std::sqrt(col[at(j)]) / T;
  for (int i = 1; i <= d.NI; ++i)
    for (int j = 0; j < d.NJ; ++j) d.row(i)[j] = d.row(i)[j] / d.w[at(i)] / col[at(j)];
  return 0;
}

// HPRMES: each column centred and reduced over the NI rows, every weight 1.
int HPRMES(Frame& f, Projected& d, int unit) {
  if (read_rows(f, d, unit) != 0) return 1;
  for (int i = 1; i <= d.NI; ++i) d.w[at(i)] = 1.0;
  for (int j = 0; j < d.NJ; ++j) {
    const numeric::Spread c = numeric::spread(d.NI, [&](int i) { return d.row(i + 1)[j]; });
    if (c.zero) {
      zero_divisor(f, "ECART-TYPE NUL SUR LA COLONNE", j + 1);
      return 1;
    }
    for (int i = 1; i <= d.NI; ++i) d.row(i)[j] = (d.row(i)[j] - c.mean) / c.sd;
  }
  return 0;
}

// HPRCEN: the weights and centres of the nodes.
void HPRCEN(Projected& d) {
  for (int J = d.NI + 1; J <= d.t.N2(); ++J) {
    const int a = d.t.A[at(J)], b = d.t.B[at(J)];
    d.w[at(J)] = d.w[at(a)] + d.w[at(b)];
    for (int j = 0; j < d.NJ; ++j)
      d.row(J)[j] = d.w[at(J)] != 0.0
                        ? (d.w[at(a)] * d.row(a)[j] + d.w[at(b)] * d.row(b)[j]) / d.w[at(J)]
                        : 0.0;
  }
}

// The elements under node, the elder's side first, written in place into slots.
void list_in_place(const Hierarchy& t, int node, int* slots) {
  const int n = t.P[at(node)];
  slots[0] = node;
  for (int i = 0; i < n;) {
    const int c = slots[i];
    if (c <= t.NI) {
      ++i;
      continue;
    }
    const int elder = t.A[at(c)];
    slots[i] = elder;
    slots[i + t.P[at(elder)]] = t.B[at(c)];
  }
}

// HPRPRO: the listing of the NNS upper nodes.
void HPRPRO(const Frame& f, const Projected& d, int NNS) {
  const int NI = d.NI, NJ = d.NJ;
  const int W = f.rs.unites.LARGIM == 80 ? 70 : 120;
  std::vector<int> slots(at(NI));
  std::vector<double> proj(at(NI));
  for (int K = 1; K <= NNS; ++K) {
    const int J = 2 * NI - K, a = d.t.A[at(J)], b = d.t.B[at(J)];
    const int na = d.t.P[at(a)], nb = d.t.P[at(b)], NT = na + nb;
    std::string l(1, f.rs.unites.CSAUT);
    l += "NOEUD :";
    put_i(l, J, 5);
    l += "      AINE     :";
    put_i(l, a, 5);
    l += "   (EFFECTIF :";
    put_i(l, na, 5);
    f.line(l + " )");
    l = std::string(19, ' ') + "BENJAMIN :";
    put_i(l, b, 5);
    l += "   (EFFECTIF :";
    put_i(l, nb, 5);
    f.line(l + " )");
    f.line("");
    list_in_place(d.t, a, slots.data());
    list_in_place(d.t, b, slots.data() + na);
    const double* g = d.row(J);
    auto project = [&](int e) {
      double s = 0.0;
      for (int j = 0; j < NJ; ++j) s += (d.row(a)[j] - d.row(b)[j]) * (g[j] - d.row(e)[j]);
      return s;
    };
    for (int s = 0; s < NT; ++s) proj[at(s)] = project(slots[at(s)]);
    const double pA = project(a), pB = project(b);
    const double WN = d.w[at(a)] + d.w[at(b)];
    double TOT = 0.0;
    for (int s = 0; s < NT; ++s) TOT += d.w[at(slots[at(s)])] * proj[at(s)] * proj[at(s)];
    const double BETW = d.w[at(b)] * pB * pB + d.w[at(a)] * pA * pA;
    // Children with one centre give no axis: no inertia, and every projection is 0.
    const double PCT = TOT > 0.0 ? 100.0 * BETW / TOT : 0.0;
    (void)WN;  // BETW / TOT is the share whatever the common divisor
    f.line("");
    char pct[32];
    std::snprintf(pct, sizeof pct, "%8.3f", PCT);
    f.line(std::string(" POURCENTAGE D'INERTIE INTER-CLASSE PAR RAPPORT A L'INERTIE TOTALE :") +
           (std::string_view(pct).size() > 8 ? std::string(8, '*') : std::string(pct)));
    f.line("");
    f.line("");
    double MIN = std::min(pA, pB), MAX = std::max(pA, pB);
    for (int s = 0; s < NT; ++s) {
      MIN = std::min(MIN, proj[at(s)]);
      MAX = std::max(MAX, proj[at(s)]);
    }
    const double STEP = (MAX - MIN) / W;
    auto column = [&](double p) {
      if (!(STEP > 0.0)) return 1;
      const double c = std::trunc((p - MIN) / STEP + 1.0);
      return static_cast<int>(std::clamp(c, 1.0, static_cast<double>(W)));
    };
    std::vector<int> CA(at(W) + 1, 0), CB(at(W) + 1, 0);
    for (int s = 0; s < NT; ++s) ++(s < na ? CA : CB)[at(column(proj[at(s)]))];
    const int HA = *std::max_element(CA.begin(), CA.end());
    const int HB = *std::max_element(CB.begin(), CB.end());
    auto bars = [&](const std::vector<int>& counts, int height) {
      std::string line(5, ' ');
      for (int c = 1; c <= W; ++c) line += counts[at(c)] >= height ? '*' : ' ';
      f.line(line);
    };
    for (int r = 1; r <= HA; ++r) bars(CA, HA - r + 1);
    std::string axis(at(W), '-');
    axis[at(column(pA) - 1)] = 'A';
    axis[at(column(pB) - 1)] = 'B';
    axis[at(column(0.0) - 1)] = 'N';
    f.line("     " + axis);
    for (int r = 1; r <= HB; ++r) bars(CB, r);
  }
}

Next run(Frame& f, int& MEMOIR, int& status, Words& need) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", cards::HISTPR_CARDS.ordinal("PARAM"), v) != 0)
    return Next::Error;
  Projected d;
  d.NI = v.get<"NI">();
  d.NJ = v.get<"NJ">();
  int NFSTOC = v.get_or<"NFSTOC">(v.get<"NJ">());
  const int NNS = v.get<"NNS">(), IOPT = v.get<"IOPT">();
  const int LECAH = v.get_or<"LECAH">(1), LECIJ = v.get_or<"LECIJ">(1);
  int tree_unit = 0, data_unit = 0;
  Next next = open_hierarchy_and_table(f, LECAH, LECIJ, tree_unit, data_unit, status);
  if (next != Next::Go) return next;
  if (IOPT != 1) {
    std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
    if (program::read_card(f, {.code = "LIST",
                               .label = LISTE_LABEL,
                               .card = cards::HISTPR_CARDS.ordinal("LISTE"),
                               .nnames = 0,
                               .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
      return Next::Error;
  }
  if (d.NI < 2) {
    invalid_value(f, "NI", d.NI);
    return Next::Error;
  }
  if (d.NJ < 1) {
    invalid_value(f, "NJ", d.NJ);
    return Next::Error;
  }
  if (IOPT != 2 && IOPT != 3 && NFSTOC < d.NJ) {
    invalid_value(f, "NFSTOC", NFSTOC);
    f.free_line({"NFSTOC DOIT ETRE AU MOINS EGAL A NJ=", d.NJ});
    return Next::Error;
  }
  // The nodes shown exist: at most the NI-1 nodes of the tree.
  if (NNS < 0 || NNS > d.NI - 1) {
    invalid_value(f, "NNS", NNS);
    f.free_line({"NNS DOIT ETRE ENTRE 0 ET NI-1=", d.NI - 1});
    return Next::Error;
  }
  const Words N2 = Words(2LL * d.NI - 1);
  need = N2 * (Words(d.NJ) + 3) + max(Words(2LL * d.NJ - 1), Words(2LL * d.NI + 1));
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  if (IOPT != 1 && !liste_takes_row(f, d.NJ)) return Next::Error;
  d.t.reset(d.NI);
  if (!read_stored_hierarchy(f, tree_unit, d.t, MessageStyle::Zozeva)) return Next::Error;
  d.w.assign(at(N2.count()) + 1, 0.0);
  d.x.assign(at(N2.count()) * at(d.NJ), 0.0);
  int err = 0;
  if (IOPT == 2)
    err = HPRCTG(f, d, data_unit);
  else if (IOPT == 3)
    err = HPRMES(f, d, data_unit);
  else
    err = HPRFAC(f, d, NFSTOC, v.get<"NFSTOC">() > 0 ? v.get<"NFSTOC">() : -std::max(NFSTOC, 0),
                 data_unit);
  if (err != 0) return Next::Error;
  HPRCEN(d);
  HPRPRO(f, d, NNS);
  return Next::Go;
}

}  // namespace

}  // namespace classification

void HISTPR(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  program::run_program(rs, PROGRAM_CODE,
                       " DUZERIRAMMES PROJETES SUR LES NOEUDS SUPERIEURS D'UNE CAH (HISTPR)",
                       MEMOIR, status, run);
}
