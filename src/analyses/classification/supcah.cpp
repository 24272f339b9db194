#include "analyses/classification/supcah.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "numeric/relative_weights.h"
#include "analyses/classification/frame.h"
#include "cards/program_cards.h"
#include "cards/labels_classification.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "cards/liste_state.h"
#include "listing/listing_util.h"
#include "workfiles/short_file.h"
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

constexpr cards::Programs PROGRAM = "SUPCAH";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr int CARD_PARAM = cards::SUPCAH_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::SUPCAH_CARDS.ordinal("OPTIONS"),
              CARD_LISTE = cards::SUPCAH_CARDS.ordinal("LISTE"),
              CARD_LISTE_SUP = cards::SUPCAH_CARDS.ordinal("LISTE_SUP");
using cards::labels::supcah::OPTIONS_LABEL;
using cards::labels::supcah::PARAM_LABEL;
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";
constexpr std::string_view LISTE_SUP_LABEL =
    "LISTE (LECTURE DU TABLEAU DES SUPPLEMENTAIRES - A,F) :";
constexpr int SUP_FORMAT_LENGTH = 800;

// Everything the program holds: active elements 0 ... NI1-1, then the supplementary ones.
struct Sup {
  int NI1 = 0, NI2 = 0, NJ = 0, IOPT = 0;
  int active_unit = 0, sup_unit = 0;  // sup_unit 0: after the active rows
  std::string sup_format = std::string(SUP_FORMAT_LENGTH, ' ');
  std::vector<std::string> names;  // column names of card 4
  Hierarchy t;
  std::vector<double> X;         // NALL x NJ, by rows
  std::vector<double> W;         // weights
  std::vector<std::string> ids;  // NALL identifiers, 4 characters
  std::vector<int> nearest;      // per supplementary element: active element (1 ...)
  int NALL() const { return NI1 + NI2; }
  double* row(int i) { return X.data() + at(i) * at(NJ); }
};

// The message of a file that ended early: " ON A LU" and the count, the file's name, then
// the rest of the name (`second`) on the line of the unit.
void short_rows(const Frame& f, int count, std::string_view file, std::string_view second,
                int unit) {
  ::short_file(f.rs, count, file, unit, ShortForm::TwoLines, second);
}

// A parameter out of its values: after three empty lines, the message, two empty lines.
void stop_value(const Frame& f, std::string_view text, int value) {
  f.line("");
  f.line("");
  f.line("");
  std::string l = " ";
  l += text;
  put_i(l, value, 4);
  l += " - ARRET DU PROGRAMME";
  f.line(l);
  f.line("");
  f.line("");
}

// One element's line of a zero-weight (or zero-variance) list: its number, its name.
void element_line(const Frame& f, int number, std::string_view name, std::string_view what) {
  std::string l = " ";
  put_i(l, number, 4);
  l += ' ';
  put_a(l, name, 4);
  l += what;
  f.line(l);
}

// SUPLEC: the LISTE cards and the hierarchy records.
int SUPLEC(Frame& f, Sup& s, int IFORS, int tree_unit) {
  if (s.IOPT != 1) {
    std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
    s.names.assign(at(s.NJ), std::string(4, ' '));
    if (program::read_card(f, {.code = "LIST",
                               .label = LISTE_LABEL,
                               .card = CARD_LISTE,
                               .nnames = s.NJ,
                               .names = s.names,
                               .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
      return 1;
    for (auto& n : s.names) n.resize(4, ' ');
    std::copy_n(fmt.begin(), SUP_FORMAT_LENGTH, s.sup_format.begin());
    if (IFORS != 0) {
      std::vector<std::string> unused(at(s.NJ), std::string(4, ' '));
      if (program::read_card(
              f, {.code = "LIST",
                  .label = LISTE_SUP_LABEL,
                  .card = CARD_LISTE_SUP,
                  .nnames = s.NJ,
                  .names = unused,
                  .text = std::span<char>(s.sup_format.data(), s.sup_format.size())}) != 0)
        return 1;
    }
  }
  s.t.reset(s.NI1);
  return read_stored_hierarchy(f, tree_unit, s.t, MessageStyle::Clacah) ? 0 : 1;
}

// The rows of the elements, active then supplementary, by the reader of IOPT. NI2 is lowered
// to the supplementary rows read. Returns 0, or 1 after the message of a short file.
int read_elements(Frame& f, Sup& s) {
  const int NJ = s.NJ;
  const size_t NALL = at(s.NALL());
  s.X.assign(NALL * at(NJ), 0.0);
  s.W.assign(NALL, 0.0);
  s.ids.assign(NALL, std::string(4, ' '));
  std::string fact_format;
  if (s.IOPT == 1) FMTSTD(f.rs, "FACT", fact_format);
  std::string& first = reader_state(f.rs).liste.FMTLEC[0];
  const bool factors = s.IOPT == 1;
  const std::string_view file = factors ? "FACTEURS DES ELEMENTS" : "DONNEES DE BASE";
  const std::string_view sup_file = factors ? "FACTEURS DES ELEMENTS" : "DONNEES SUPPLEMENTAIRES";
  const std::string_view second = factors ? " DE BASE" : "";
  const std::string_view sup_second = factors ? " SUPPLEMENTAIRES" : "";
  const int sup_unit = s.sup_unit == 0 ? s.active_unit : s.sup_unit;
  auto read = [&](int i, int unit, std::span<char> fmt) {
    int iend = 0;
    if (factors) {
      double iner = 0.0;
      TABFAC(f.rs, s.ids[at(i)], iner, s.W[at(i)], std::span<double>(s.row(i), at(NJ)), NJ, unit,
             fact_format, iend);
    } else {
      TABLAF(f.rs, s.ids[at(i)], std::span<double>(s.row(i), at(NJ)), NJ, unit, fmt, iend);
    }
    s.ids[at(i)].resize(4, ' ');
    return iend == 0;
  };
  if (s.IOPT == 2) {
    f.free_line({"supcah lecture sur ilec=", s.active_unit});
    f.free_line({"on gare bis800=", std::string_view(s.sup_format).substr(0, 50)});
  }
  for (int i = 0; i < s.NI1; ++i) {
    if (!read(i, s.active_unit, std::span<char>(first.data(), first.size()))) {
      short_rows(f, i, file, second, s.active_unit);
      return 1;
    }
    if (!row_is_element(f, s.t, i, s.ids[at(i)], factors ? "FACTEURS" : "DONNEES")) return 1;
  }
  if (s.IOPT == 2) f.free_line({"supcah lecture sur ileks=", s.sup_unit});
  int got = 0;
  for (int k = 0; k < s.NI2; ++k) {
    if (!read(s.NI1 + k, sup_unit, std::span<char>(s.sup_format.data(), s.sup_format.size())))
      break;
    ++got;
  }
  if (got == 0) {
    short_rows(f, 0, sup_file, sup_second, sup_unit);
    return 1;
  }
  s.NI2 = got;
  s.X.resize(at(s.NALL()) * at(NJ));
  s.W.resize(at(s.NALL()));
  s.ids.resize(at(s.NALL()));
  return 0;
}

// SUPFAC: factors as read; the active weights checked and made to sum to 1.
int SUPFAC(Frame& f, Sup& s) {
  bool zero = false;
  for (int i = 0; i < s.NI1; ++i)
    if (!(s.W[at(i)] > 0.0)) {
      element_line(f, i + 1, s.ids[at(i)], " ELEMENT DE POIDS NUL");
      zero = true;
    }
  if (zero) {
    f.line("");
    f.line(" ARRET DU PROGRAMME  ELEMENTS DE POIDS NUL");
    f.line("");
    f.line("");
    f.line("");
    return 1;
  }
  // The weights are relative: brought by a power of two below 1, so that their total stays
  // within the doubles whatever their unit.
  const long lost = numeric::scale_relative(std::span<double>(s.W.data(), at(s.NI1)));
  if (lost >= 0) {
    program::far_weight(f, static_cast<int>(lost) + 1, s.ids[at(lost)], "FACTEURS");
    return 1;
  }
  double TOT = 0.0;
  for (int i = 0; i < s.NI1; ++i) TOT += s.W[at(i)];
  for (int j = 0; j < s.NJ; ++j) {
    double V = 0.0;
    for (int i = 0; i < s.NI1; ++i) V += s.W[at(i)] * s.row(i)[j] * s.row(i)[j];
    if (!(V / TOT > 0.0)) {
      std::string l = " FACTEUR";
      put_i(l, j + 1, 3);
      l += " DE VARIANCE NULLE";
      f.line(l);
      zero = true;
    }
  }
  if (zero) {
    f.line(" ARRET DU PROGRAMME  FACTEURS DE VARIANCE NULLE");
    return 1;
  }
  for (int i = 0; i < s.NI1; ++i) s.W[at(i)] /= TOT;
  return 0;
}

// SUPCTG: the rows as profiles over the active columns, in the chi-square metric.
int SUPCTG(Frame& f, Sup& s) {
  const int NI1 = s.NI1, NJ = s.NJ;
  std::vector<double> mass(at(NJ), 0.0), rowsum(at(NI1), 0.0);
  double T = 0.0;
  for (int i = 0; i < NI1; ++i)
    for (int j = 0; j < NJ; ++j) {
      mass[at(j)] += s.row(i)[j];
      rowsum[at(i)] += s.row(i)[j];
      T += s.row(i)[j];
    }
  // A table of total 0 has no mass anywhere: every row is then said to weigh nothing.
  const bool total = T > 0.0;
  for (int j = 0; j < NJ; ++j) {
    mass[at(j)] = total ? mass[at(j)] / T : 0.0;
    if (mass[at(j)] < 1.0E-20) mass[at(j)] = 0.0;
  }
  for (int i = 0; i < NI1; ++i) {
    s.W[at(i)] = total ? rowsum[at(i)] / T : 0.0;
    if (s.W[at(i)] < 1.0E-20) s.W[at(i)] = 0.0;
    for (int j = 0; j < NJ; ++j) {
      double& x = s.row(i)[j];
      if (total) x /= T;
      if (s.W[at(i)] > 0.0 && mass[at(j)] > 0.0) x /= std::sqrt(mass[at(j)]) * s.W[at(i)];
    }
  }
  bool zero = false;
  for (int i = 0; i < NI1; ++i)
    if (!(s.W[at(i)] > 0.0)) {
      element_line(f, i + 1, s.ids[at(i)], " ELEMENT DE POIDS NUL");
      zero = true;
    }
  if (zero) {
    f.line(" ARRET DU PROGRAMME  ELEMENTS DE POIDS NUL");
    f.line("");
    return 1;
  }
  for (int j = 0; j < NJ; ++j)
    if (!(mass[at(j)] > 0.0)) {
      element_line(f, j + 1, s.names[at(j)], " COLONNE DE POIDS NUL");
      zero = true;
    }
  if (zero) {
    f.line(" ARRET DU PROGRAMME  COLONNES DE POIDS NUL");
    return 1;
  }
  // A supplementary row of sum 0 has no profile: it is refused rather than divided by 0.
  for (int i = NI1; i < s.NALL(); ++i) {
    double sum = 0.0;
    for (int j = 0; j < NJ; ++j) sum += s.row(i)[j];
    s.W[at(i)] = sum;
    if (sum == 0.0 || !std::isfinite(sum)) {
      element_line(f, i + 1, s.ids[at(i)], " ELEMENT SUPPLEMENTAIRE DE POIDS NUL");
      zero = true;
      continue;
    }
    for (int j = 0; j < NJ; ++j) s.row(i)[j] /= sum * std::sqrt(mass[at(j)]);
  }
  if (zero) {
    f.line(" ARRET DU PROGRAMME  ELEMENTS SUPPLEMENTAIRES DE POIDS NUL");
    f.line("");
    return 1;
  }
  return 0;
}

// SUPMES: the columns centred and reduced over the active rows.
int SUPMES(Frame& f, Sup& s) {
  const int NI1 = s.NI1, NJ = s.NJ;
  std::fill(s.W.begin(), s.W.end(), 1.0 / NI1);
  std::vector<double> m(at(NJ), 0.0), S(at(NJ), 0.0);
  bool zero = false;
  for (int j = 0; j < NJ; ++j) {
    const numeric::Spread c = numeric::spread(NI1, [&](int i) { return s.row(i)[j]; });
    m[at(j)] = c.mean;
    S[at(j)] = c.sd;
    if (c.zero) {
      element_line(f, j + 1, s.names[at(j)], " ELEMENT DE VARIANCE NULLE");
      zero = true;
    }
  }
  if (zero) {
    f.line(" ARRET DU PROGRAMME  ELEMENTS DE VARIANCE NULLE");
    f.line("");
    return 1;
  }
  for (int i = 0; i < s.NALL(); ++i)
    for (int j = 0; j < NJ; ++j) s.row(i)[j] = (s.row(i)[j] - m[at(j)]) / S[at(j)];
  return 0;
}

// The table of attachments: each supplementary element and the element (or class node) it
// went to. shift: heading 1's extra blank of the class table.
void attachment_table(const Frame& f, const Sup& s, const std::vector<int>& target,
                      const std::function<std::string(int)>& target_name, int shift) {
  heading(f, "     ADJONCTION DES ELEMENTS SUPPLEMENTAIRES");
  f.line("");
  const std::string rule = " " + std::string(49, '-');
  f.line(rule);
  f.line("       SUPPLEMENTAIRE" + std::string(at(11 + shift), ' ') + "TERMINAL");
  f.line("       NUMERO    NOM          NUMERO    NOM");
  f.line(rule);
  for (int k = 0; k < s.NI2; ++k) {
    std::string l(7, ' ');
    put_i(l, s.NI1 + k + 1, 5);
    l += "    ";
    put_a(l, s.ids[at(s.NI1 + k)], 4);
    l += std::string(10, ' ');
    put_i(l, target[at(k)], 5);
    l += "    ";
    put_a(l, target_name(target[at(k)]), 4);
    f.line(l);
  }
}

// SUPPRO: each supplementary element to its nearest active element (the first at the
// smallest squared distance), then the table.
void SUPPRO(const Frame& f, Sup& s) {
  s.nearest.assign(at(s.NI2), 0);
  for (int k = 0; k < s.NI2; ++k) {
    const double* y = s.row(s.NI1 + k);
    double best = std::numeric_limits<double>::infinity();
    int chosen = 1;
    for (int i = 0; i < s.NI1; ++i) {
      const double* x = s.row(i);
      double d = 0.0;
      for (int j = 0; j < s.NJ; ++j) d += (x[j] - y[j]) * (x[j] - y[j]);
      if (d < best) {
        best = d;
        chosen = i + 1;
      }
    }
    s.nearest[at(k)] = chosen;
  }
  attachment_table(
      f, s, s.nearest, [&](int e) { return s.ids[at(e - 1)]; }, 0);
}

// SUPARB: the dendrogram of t (NA elements labelled by label) with each supplementary element
// k on a "*" line under its element target[k].
void SUPARB(const Frame& f, const Sup& s, const Hierarchy& t, const std::vector<int>& target,
            const std::function<std::string(int)>& label) {
  const int W = f.rs.unites.LARGIM == 80 ? 60 : 100;
  std::vector<std::vector<int>> under(at(t.NI) + 1);
  for (int k = 0; k < s.NI2; ++k) under[at(target[at(k)])].push_back(k);
  draw_dendrogram(
      f, t, W,
      [&](int e) {
        std::string l(10, ' ');
        put_a(l, label(e), 4);
        l += ' ';
        return l;
      },
      15,
      [&](int e, const std::string& bars) {
        for (int k : under[at(e)]) {
          std::string l(8, ' ');
          l += "* ";
          put_a(l, s.ids[at(s.NI1 + k)], 4);
          l += ' ';
          f.line(l + bars);
        }
      });
}

// SUPCLA: the class of each supplementary element among the NCL highest classes, its table
// and the sub-tree drawn with the supplementary elements under their classes.
void SUPCLA(const Frame& f, const Sup& s, int NCL) {
  const Hierarchy& t = s.t;
  const int NI1 = s.NI1, N2 = t.N2();
  Hierarchy sub;
  std::vector<int> class_node;
  cut_subtree(t, NCL, sub, class_node);
  // The node identifiers: the elements' identifiers, the nodes' numbers in 4 columns.
  auto node_name = [&](int n) {
    if (n <= NI1) return s.ids[at(n - 1)];
    std::string l;
    put_i(l, n, 4);
    return l;
  };
  // Each class by the node that heads it, as numbered with the sub-tree (not found again by
  // its label, which coinciding identifiers would make ambiguous).
  std::vector<int> class_of(at(N2) + 1, 0), parent(at(N2) + 1, 0);
  for (size_t c = 0; c < class_node.size(); ++c)
    class_of[at(class_node[c])] = static_cast<int>(c) + 1;
  for (int J = N2; J > NI1; --J) {
    parent[at(t.A[at(J)])] = J;
    parent[at(t.B[at(J)])] = J;
  }
  std::vector<int> node_of(at(s.NI2)), class_number(at(s.NI2));
  for (int k = 0; k < s.NI2; ++k) {
    int n = s.nearest[at(k)];
    while (class_of[at(n)] == 0 && parent[at(n)] != 0) n = parent[at(n)];
    node_of[at(k)] = n;
    class_number[at(k)] = class_of[at(n)];
  }
  attachment_table(f, s, node_of, node_name, 1);
  std::string title(1, f.rs.unites.CSAUT);
  title += "REPRESENTATION DU SOUS-ARBRE A";
  put_i(title, NCL, 4);
  title += " CLASSES";
  f.line(title);
  f.line("");
  SUPARB(f, s, sub, class_number, [&](int c) { return node_name(class_node[at(c - 1)]); });
}

Next run(Frame& f, int& MEMOIR, int& status, Words& need) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  Sup s;
  s.NI1 = v.get<"NI1">();
  s.NI2 = v.get<"NI2">();
  s.NJ = v.get<"NJ">();
  s.IOPT = v.get<"IOPT">();
  int LECAH = v.get<"LECAH">(), LECI1 = v.get<"LECI1">(), LECI2 = v.get<"LECI2">();
  if (s.IOPT < 1 || s.IOPT > 3) {
    stop_value(f, "IOPT = ", s.IOPT);
    return Next::Error;
  }
  // Values the tables cannot be built on.
  for (auto [name, value, least] : {std::tuple<std::string_view, int, int>{"NI1", s.NI1, 2},
                                    {"NI2", s.NI2, 0},
                                    {"NJ", s.NJ, 1}})
    if (value < least) {
      invalid_value(f, name, value);
      return Next::Error;
    }
  if (LECAH == 0) LECAH = 1;
  if (LECI1 == 0) LECI1 = 1;
  if (LECI2 == 0) LECI2 = 1;
  for (auto [name, value, low, high] :
       {std::tuple<std::string_view, int, int, int>{"LECAH", LECAH, 1, 2},
        {"LECI1", LECI1, 1, 3},
        {"LECI2", LECI2, -1, 3}})
    if (value < low || value > high || value == 0) {
      invalid_value(f, name, value);
      return Next::Error;
    }
  int tree_unit = 0;
  Next next =
      open_tree_inputs(f, LECAH, LECI1, LECI2, tree_unit, s.active_unit, s.sup_unit, status);
  if (next != Next::Go) return next;
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, o) != 0) return Next::Error;
  const int IFORS = o.get<"IFORS">(), HISTO = o.get<"HISTO">(), ARBRE = o.get<"ARBRE">(),
            DESCRI = o.get<"DESCRI">();
  int NCL = o.get<"NCL">();
  if (IFORS != 0 && IFORS != 1) {
    stop_value(f, "IFOR = ", IFORS);
    return Next::Error;
  }
  if (NCL > s.NI1) {
    stop_value(f, " NC  = ", NCL);
    return Next::Error;
  }
  if (NCL < 0) NCL = 0;
  const Words NALL = Words(s.NI1) + s.NI2, N2 = Words(2LL * s.NI1 - 1),
              NCL2 = Words(NCL >= 1 ? 2LL * NCL - 1 : 0);
  need = (Words(s.NJ) + 3) * NALL + Words(3) * s.NJ + Words(9) * N2 + Words(2) * s.NI1 + s.NI2 +
         Words(4) * NCL2 + NCL;
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  if (SUPLEC(f, s, IFORS, tree_unit) != 0) return Next::Error;
  if (HISTO >= 1) HISIND(f, s.t, HISTO);
  if (read_elements(f, s) != 0) return Next::Error;
  const int err = s.IOPT == 1 ? SUPFAC(f, s) : s.IOPT == 2 ? SUPCTG(f, s) : SUPMES(f, s);
  if (err != 0) return Next::Error;
  SUPPRO(f, s);
  if (ARBRE == 1) {
    heading(f, std::string(31, ' ') + "REPRESENTATION DE LA CLASSIFICATION HIERARCHIQUE");
    f.line(std::string(31, ' ') + "AVEC ADJONCTION DES ELEMENTS SUPPLEMENTAIRES");
    f.line("");
    f.line("");
    f.line("");
    SUPARB(f, s, s.t, s.nearest, [&](int e) { return s.ids[at(e - 1)]; });
  }
  if (NCL >= 1) {
    if (DESCRI == 1) {
      const std::vector<std::string> active(s.ids.begin(), s.ids.begin() + s.NI1);
      DESCLA(f, s.t, NCL, active);
    }
    SUPCLA(f, s, NCL);
  }
  return Next::Go;
}

}  // namespace

}  // namespace classification

void SUPCAH(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  program::run_program(rs, PROGRAM_CODE,
                       " ADJONCTION D'ELEMENTS SUPPLEMENTAIRES A UNE CAH (SUPCAH)", MEMOIR, status,
                       run);
}
