// ZOZEVA: for chosen nodes of a stored hierarchy, the duzeriram of each variable over the
// node's class on the variable's whole range, and the means, variances and correlations
// within the class.
#include "analyses/classification/zozeva.h"
#include "cards/program_cards.h"
#include "cards/labels_classification.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/classification/frame.h"
#include "workfiles/short_file.h"
#include "listing/histva.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "runtime/format.h"
#include "state/program.h"
#include "state/run_state.h"

using numeric::Words;

using namespace listing;
using namespace workfiles;

namespace classification {
namespace {

constexpr cards::Programs PROGRAM = "ZOZEVA";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::zozeva::PARAM_LABEL;
constexpr std::string_view NOEUDS_LABEL = "NOEUDS (NOEUD NUMEROS DES NOEUDS A ETUDIER) :";
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";

// One run's data. The run function fills the sizes from the PARAM card, LECHIS fills the nodes,
// names, hierarchy and X, and HISNOE and CORNOE then work from them. Once LECHIS succeeds, every
// entry of nodes lies in 1 ... 2*NI-1.
struct Zozeva {
  explicit Zozeva(RunState& rs) : f(rs, PROGRAM_CODE) {}
  Frame f;
  int NI = 0, NJ = 0, NOEUD = 0, NC = 0, COR = 0, LECAH = 0, LECIJ = 0;
  int unit_AH = 0, unit_IJ = 0;
  Hierarchy t;
  std::vector<int> nodes;
  std::vector<std::string> names;
  std::vector<double> X;  // NI x NJ, variable by variable
  // Both indices start at 0 and are not checked, whereas class members are numbered from 1, hence
  // the e - 1 in the callers. With NI = 10, x(3, 2) reads X[23].
  double x(int i, int j) const {
    return X[static_cast<size_t>(j) * static_cast<size_t>(NI) + static_cast<size_t>(i)];
  }
};

void refuse(const Frame& f, const std::string& text) { program::refuse(f, {"", text}); }

// The elements of node n (1-based), the elder's side first; an element alone for itself.
void class_of(const Zozeva& z, int n, std::vector<int>& out, std::vector<int>& stack) {
  out.clear();
  // Numbers up to NI are the elements themselves, the higher ones are the merges. With NI = 5,
  // node 4 gives the list {4}, while node 7 is expanded through the hierarchy.
  if (n <= z.NI) {
    out.push_back(n);
    return;
  }
  z.t.members(n, out, stack);
}

// LECHIS: the NOEUDS and LISTE cards, the hierarchy and the data rows.
bool LECHIS(Zozeva& z) {
  Frame& f = z.f;
  // NI elements joined two by two make NI-1 merges, so NI = 5 gives nodes 1 to 9.
  const int NN = 2 * z.NI - 1;
  z.nodes.assign(static_cast<size_t>(z.NOEUD), 0);
  if (program::read_list_card(f, "16I5", NOEUDS_LABEL, cards::ZOZEVA_CARDS.ordinal("NOEUDS"),
                              z.NOEUD, z.nodes, [&f](int given) {
                                std::string l = " LA CARTE NOEUDS DONNE PLUS DE NOEUD NUMEROS :";
                                put_i(l, given, 6);
                                refuse(f, l);
                              }) != 0)
    return false;
  // Checked before the nodes serve as indices in the hierarchy. An entry still at its initial 0 is
  // refused here too. A node given twice is kept and simply printed twice.
  for (int n : z.nodes) {
    if (n < 1 || n > NN) {
      std::string l = " NOEUD HORS DE 1 A 2*NI-1 :";
      put_i(l, n, 6);
      refuse(f, l);
      return false;
    }
  }
  z.names.assign(static_cast<size_t>(z.NJ), std::string(4, ' '));
  // The format text taken from the LISTE card, handed to TABLAF for each data row.
  std::string fmt(800, ' ');
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_LABEL,
                             .card = cards::ZOZEVA_CARDS.ordinal("LISTE"),
                             .nnames = z.NJ,
                             .names = z.names,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return false;
  // The hierarchy has to be complete before the data loop, because each row is checked against it
  // by row_is_element.
  z.t.reset(z.NI);
  if (!read_stored_hierarchy(f, z.unit_AH, z.t, MessageStyle::Zozeva)) return false;
  z.X.assign(static_cast<size_t>(z.NI) * static_cast<size_t>(z.NJ), 0.0);
  std::vector<double> row(static_cast<size_t>(z.NJ));
  std::string id;
  for (int i = 0; i < z.NI; ++i) {
    int iend = 0;
    TABLAF(f.rs, id, row, z.NJ, z.unit_IJ, std::span<char>(fmt.data(), fmt.size()), iend);
    if (iend != 0) {
      // i counts the rows already read in full: a failure on the fourth row reports 3.
      short_file(f.rs, i, "DONNEES", z.unit_IJ, ShortForm::OneLine);
      return false;
    }
    if (!row_is_element(f, z.t, i, id, "DONNEES")) return false;
    // The row is turned into column storage, so that a variable's values lie side by side. With NI
    // = 4, variable 2 of row 1 goes to X[9].
    for (int j = 0; j < z.NJ; ++j)
      z.X[static_cast<size_t>(j) * static_cast<size_t>(z.NI) + static_cast<size_t>(i)] =
          row[static_cast<size_t>(j)];
  }
  return true;
}

// HISNOE: one duzeriram per chosen node and variable, on the variable's whole range.
void HISNOE(Zozeva& z) {
  Frame& f = z.f;
  std::vector<double> lo(static_cast<size_t>(z.NJ)), hi(static_cast<size_t>(z.NJ));
  // The bounds come from all NI elements and not from the class, so the drawings of one variable
  // share their scale from node to node and can be compared. NI is at least 2 here, so x(0, j)
  // exists.
  for (int j = 0; j < z.NJ; ++j) {
    double a = z.x(0, j), b = a;
    for (int i = 1; i < z.NI; ++i) {
      const double v = z.x(i, j);
      if (v < a) a = v;
      if (v > b) b = v;
    }
    lo[static_cast<size_t>(j)] = a;
    hi[static_cast<size_t>(j)] = b;
  }
  std::vector<int> members, stack, counts(static_cast<size_t>(std::max(z.NC, 1)));
  std::vector<double> values;
  for (int n : z.nodes) {
    // The members depend on the node alone, so they are expanded once and serve for all its
    // variables.
    class_of(z, n, members, stack);
    for (int j = 0; j < z.NJ; ++j) {
      values.clear();
      for (int e : members) values.push_back(z.x(e - 1, j));
      std::string l = "DUZERIRAMME DE LA VARIABLE " + z.names[static_cast<size_t>(j)] +
                      " SUR LES ELEMENTS DE LA CLASSE ";
      put_i(l, n, 5);
      heading(f, l);
      f.line("");
      f.line("");
      // A variable constant over all elements puts every value in class 1.
      HISTVA(f.rs, values, static_cast<int>(values.size()), z.NC, counts,
             lo[static_cast<size_t>(j)], hi[static_cast<size_t>(j)]);
    }
  }
}

std::string e_field(double v, int d) {
  // The formats are parsed on the first call only. Any d other than 4 selects E12.5; both are 12
  // characters wide, which the column layout of CORNOE relies on.
  static const rt::Format e4 = rt::Format::parse("(E12.4)");
  static const rt::Format e5 = rt::Format::parse("(E12.5)");
  return rt::write_text(d == 4 ? e4 : e5, {v});
}

// CORNOE: means, variances (divisor the class count) and correlations within each chosen
// class.
void CORNOE(Zozeva& z) {
  Frame& f = z.f;
  const size_t NJ = static_cast<size_t>(z.NJ);
  std::vector<int> members, stack;
  std::vector<double> m(NJ), v(NJ), r(NJ * NJ);
  // Columns per band so that a line fits: 6 characters of margin and 12 per column make 78 for 6
  // columns and 126 for 10.
  const int band = f.rs.unites.LARGIM == 80 ? 6 : 10;
  for (int n : z.nodes) {
    class_of(z, n, members, stack);
    const double c = static_cast<double>(members.size());
    std::vector<double> sd(NJ, 0.0);
    double total = 0.0;
    for (size_t j = 0; j < NJ; ++j) {
      const numeric::Spread d = numeric::spread(static_cast<int>(members.size()), [&](int k) {
        return z.x(members[static_cast<size_t>(k)] - 1, static_cast<int>(j));
      });
      m[j] = d.mean;
      sd[j] = d.sd;
      v[j] = d.sd * d.sd;
      total += v[j];
    }
    // Correlations from the reduced deviations, which keep their size whatever the scale
    // of the values. A variable without variance within the class has no correlation: 0 is
    // printed.
    for (size_t j = 0; j < NJ; ++j)
      for (size_t l = 0; l <= j; ++l) {
        double x = 0.0;
        // Guards the divisions by sd. The diagonal is no exception: a constant variable shows 0
        // with itself, not 1, and a class of a single element gives a matrix of zeros.
        if (sd[j] > 0.0 && sd[l] > 0.0) {
          for (int e : members)
            x += (z.x(e - 1, static_cast<int>(j)) - m[j]) / sd[j] *
                 ((z.x(e - 1, static_cast<int>(l)) - m[l]) / sd[l]);
          // The divisor must match the one behind sd. For values 1, 3 and 2, 6 the means are 2 and
          // 4, the sd 1 and 2, the reduced deviations -1, 1 in both, and the sum 2 over 2 gives 1.
          x /= c;
        }
        // Only l <= j is computed, but both halves are stored because the listing prints full
        // rows.
        r[j * NJ + l] = x;
        r[l * NJ + j] = x;
      }
    std::string l = "PARAMETRES DE LA CLASSE NUMERO";
    put_i(l, n, 6);
    heading(f, l);
    // With NJ = 13 and a band of 10, the first pass prints variables 0 to 9 and the second 10 to
    // 12, each with all 13 rows of the matrix.
    for (size_t from = 0; from < NJ; from += static_cast<size_t>(band)) {
      const size_t to = std::min(NJ, from + static_cast<size_t>(band));
      std::string names = std::string(6, ' ');
      // Six blanks, a name of four characters and two blanks make 12, the width of a value from
      // e_field.
      for (size_t j = from; j < to; ++j) names += std::string(6, ' ') + z.names[j] + "  ";
      auto values = [&](const std::vector<double>& x) {
        std::string out(6, ' ');
        for (size_t j = from; j < to; ++j) out += e_field(x[j], 4);
        return out;
      };
      f.line("");
      f.line(" MOYENNE");
      f.line(names);
      f.line(values(m));
      f.line("");
      f.line(" VARIANCE");
      f.line(names);
      f.line(values(v));
      f.line("");
      f.line(" MATRICE DES CORRELATIONS");
      f.line(names);
      for (size_t j = 0; j < NJ; ++j) {
        std::string out = " " + z.names[j] + " ";
        for (size_t k = from; k < to; ++k) out += e_field(r[j * NJ + k], 4);
        f.line(out);
      }
      for (int k = 0; k < 4; ++k) f.line("");
    }
    f.line("");
    f.line(" VARIANCE TOTALE :" + e_field(total, 5));
  }
}

Next run(Zozeva& z, int& MEMOIR, int& status, Words& need) {
  Frame& f = z.f;
  DEBPRG(f.rs, f.MODBAT, f.rs.unites.IENTR, f.rs.unites.IIMPR);
  program_banner(f, {" DUZERIRAMMES ET CORRELATIONS DANS LES CLASSES D'UNE HIERARCHIE (ZOZEVA)"});
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> p;
  if (program::read_keywords<PROGRAM>(f, "16I5", cards::ZOZEVA_CARDS.ordinal("PARAM"), p) != 0)
    return Next::Error;
  z.NI = p.get<"NI">();
  z.NJ = p.get<"NJ">();
  z.NOEUD = p.get<"NOEUD">();
  z.NC = p.get<"NC">();
  z.COR = p.get<"COR">();
  z.LECAH = p.get_or<"LECAH">(1);
  z.LECIJ = p.get_or<"LECIJ">(1);
  // The later steps count on these minimums: at least one merge, one variable, one node to study
  // and one class to count in.
  if (z.NI < 2 || z.NJ < 1 || z.NOEUD < 1 || z.NC < 1) {
    refuse(f, " PARAMETRES INCOMPATIBLES (NI, NJ, NOEUD, NC)");
    return Next::Error;
  }
  // The message holds the bound as plain text, so it has to follow any change of the constant.
  if (z.NC > HISTVA_MAX_CLASSES) {
    refuse(f, " NOMBRE DE CLASSES NC SUPERIEUR A 1000");
    return Next::Error;
  }
  const Next opened = open_hierarchy_and_table(f, z.LECAH, z.LECIJ, z.unit_AH, z.unit_IJ, status);
  if (opened != Next::Go) return opened;
  // 2LL keeps the doubling out of int range trouble for a large NI.
  const Words NN = Words(2LL * z.NI - 1);
  // Must precede LECHIS, which allocates the tables. NI = 100, NJ = 10, NOEUD = 3 and NC = 20 give
  // 20 + 200 + 30 + 6 + 597 + 1000 = 1853, and correlations add 100 + 100.
  need = Words(z.NC) + Words(2) * z.NI + Words(3) * z.NJ + Words(2) * z.NOEUD + Words(3) * NN +
         Words(z.NI) * z.NJ;
  if (z.COR != 0) need = need + Words(z.NI) + Words(z.NJ) * z.NJ;
  Next next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  if (!LECHIS(z)) return Next::Error;
  HISNOE(z);
  if (z.COR != 0) CORNOE(z);
  return Next::Go;
}

}  // namespace
}  // namespace classification

void ZOZEVA(RunState& rs, int& MEMOIR, int& status) {
  classification::Zozeva z(rs);
  // Filled by reference inside the run and still 0 if that stops before the sizes are known;
  // end_program receives it either way.
  Words need = 0;
  const program::Next next =
      program::guarded(z.f, [&] { return classification::run(z, MEMOIR, status, need); });
  program::end_program(z.f, next, need, MEMOIR);
}
