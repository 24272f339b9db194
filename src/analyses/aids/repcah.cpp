/*
 * Plots the classes of a stored hierarchy on factor planes, with their inertia ellipses if asked.
 * REPCAH hands run to the program runner; run reads the first cards, checks sizes and memory, then
 * calls LECARF, CENTAB and GRACAH on one shared Cloud. LECARF fills in the tree and the elements;
 * CENTAB derives the weights and centres of the nodes from them, so it must run before GRACAH even
 * when no table is asked. GRACAH gathers the points of each request, with ELLCLA for the ellipses,
 * and passes them to PLOTPT.
 */
#include "analyses/aids/repcah.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "numeric/relative_weights.h"
#include "analyses/aids/ellipse.h"
#include "analyses/aids/planes.h"
#include "cards/program_cards.h"
#include "cards/labels_aids.h"
#include "workfiles/fmtstd.h"
#include "analyses/classification/frame.h"
#include "listing/listing_util.h"
#include "listing/plotpt.h"
#include "workfiles/tables.h"
#include "state/program.h"
#include "state/run_state.h"

using numeric::Words;

using namespace listing;
using namespace workfiles;

using program::Frame;
using program::Next;
using program::put_a;
using program::put_i;

namespace aids {

namespace {

using listing::at;

constexpr cards::Programs PROGRAM = "REPCAH";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::repcah::OPTIONS_LABEL;
using cards::labels::repcah::PARAM_LABEL;
constexpr std::string_view REPRES_LABEL =
    "REPRES (NREP COMMANDES) : X,Y,IK,JK,NCHAR,OPT,NPAGE,CADRE";

// Symbols of the ellipses of one request, in the order they are drawn.
constexpr std::array<std::string_view, 25> SYMBOLS = {
    "**", "..", "++", "--", "##", "<>", "==", "*.", "*+", "*-", "*#", "*<", "*=",
    ".+", ".-", ".#", ".<", ".=", "+-", "+#", "+<", "+=", "-#", "-<", "<#"};
// ELLCLA picks its symbol by rank in SYMBOLS, so this limit must not exceed the size of that
// table.
constexpr int MAX_ELLIPSES = 25;

// One plot request: the eight values of a REPRES statement.
struct Request {
  int X = 0, Y = 0, IK = 0, JK = 0, NCHAR = 0, OPT = 0, NPAGE = 0, CADRE = 0;
};

// Elements 1 ... NI then nodes NI+1 ... M, all indexed by their number.
struct Cloud {
  // M is 2 * NI - 1, a binary tree over NI elements having NI - 1 nodes: with NI = 10 the nodes
  // are 11 to 19.
  int NI = 0, NF = 0, M = 0;
  Hierarchy t;
  // Entry 0 of id and p is unused, so that an element's or node's number is its index; F has no
  // such gap, hence the e - 1 in coord.
  std::vector<std::string> id;  // ID(e), 4 characters
  std::vector<double> p;        // p(e), the element weights summing to 1
  std::vector<double> F;        // F(k, e) at (e - 1) * NF + k - 1
  double& coord(int k, int e) { return F[at(e - 1) * at(NF) + at(k - 1)]; }
};

// LECARF: the REPRES statements, the hierarchy records and the factor records.
int LECARF(Frame& f, Cloud& c, int NREP, int tree_unit, int fact_unit,
           std::vector<Request>& requests) {
  // Without any request no card is read and v just holds one row of zeros.
  std::vector<int> v(at(10) * at(std::max(NREP, 1)), 0);
  if (NREP > 0 && program::read_card(f, {.code = "80I1",
                                         .label = REPRES_LABEL,
                                         .card = cards::REPCAH_CARDS.ordinal("REPRES"),
                                         .nival = 10 * NREP,
                                         .ival = v}) != 0)
    return 1;
  for (int r = 0; r < NREP; ++r) {
    // The request reader lays out the eight values as X, Y, IK, JK, 0, NCHAR, OPT, NPAGE,
    // CADRE, 0.
    const int* g = v.data() + at(10) * at(r);
    requests.push_back({g[0], g[1], g[2], g[3], g[5], g[6], g[7], g[8]});
  }
  // The tree has to be read before the factor records, because the pairing below is built from it.
  c.t.reset(c.NI);
  if (!classification::read_stored_hierarchy(f, tree_unit, c.t,
                                             classification::MessageStyle::Zozeva, true))
    return 1;
  c.id.assign(at(c.M) + 1, std::string(4, ' '));
  for (int j = c.NI + 1; j <= c.M; ++j) {
    std::string l;
    put_i(l, j, 4);
    c.id[at(j)] = l;
  }
  // Room is made for the nodes as well, though only elements 1 to NI are filled here; CENTAB
  // writes the rest.
  c.p.assign(at(c.M) + 1, 0.0);
  c.F.assign(at(c.M) * at(c.NF), 0.0);
  std::string fmt;
  FMTSTD(f.rs, "FACT", fmt);
  double S = 0.0;
  int rows_read = 0;
  // The records the tree left out are read and passed over: each is paired with an element
  // by the tree's rows, identifiers and the records' weights.
  const classification::ElementPairing pairing(c.t);
  for (int i = 1; i <= c.NI; ++i) {
    // One element may take several records. Each is read into the same row i, so the one finally
    // kept overwrites those passed over.
    const bool paired = classification::pair_element([&] {
      int iend = 0;
      double iner = 0.0;
      // NF asked: a record of fewer factors is named as such, not taken for the file's end.
      TABFAC(f.rs, c.id[at(i)], iner, c.p[at(i)], std::span<double>(&c.coord(1, i), at(c.NF)), c.NF,
             fact_unit, fmt, iend, -c.NF);
      if (iend != 0) {
        short_input(f, rows_read, "FACTEURS", fact_unit, true);
        return classification::ElementPairing::Refused;
      }
      // Passed-over records count too, so this number can run ahead of i.
      ++rows_read;
      c.id[at(i)].resize(4, ' ');
      return pairing.take(f, i - 1, rows_read, c.id[at(i)], &c.p[at(i)], "FACTEURS");
    });
    if (!paired) return 1;
  }
  // The weights are relative: brought by a power of two below 1, so that their sum stays
  // within the doubles whatever their unit.
  const long lost = numeric::scale_relative(std::span<double>(&c.p[at(1)], at(c.NI)));
  // A negative result means that every weight could be scaled; otherwise it is a 0-based index,
  // hence the + 1 to name the element.
  if (lost >= 0) {
    program::far_weight(f, static_cast<int>(lost) + 1, c.id[at(lost + 1)], "FACTEURS");
    return 1;
  }
  for (int i = 1; i <= c.NI; ++i) S += c.p[at(i)];
  // Written as a negation so that a sum that is not a number is refused as well.
  if (!(S > 0.0) || !std::isfinite(S)) {
    // The weights are shares of their sum: without a positive sum there are none.
    f.line("");
    f.line(" LA SOMME DES POIDS DU FICHIER DES FACTEURS N'EST PAS POSITIVE - STOP");
    return 1;
  }
  // From here on the weights sum to 1, which the variances and the 1e-10 limit in CENTAB rely on.
  for (int i = 1; i <= c.NI; ++i) c.p[at(i)] /= S;
  return 0;
}

void heading(const Frame& f, std::string_view text) {
  // The first column holds the CSAUT character, so the text itself starts in column 2.
  std::string l(1, f.rs.unites.CSAUT);
  l += text;
  f.line(l);
}

// The axis-number line of the coordinate tables.
std::string axes_line(int NF) {
  // Each axis takes 6 columns, the same width as a coordinate in the tables below, after a margin
  // as wide as an element's label.
  std::string l(6, ' ');
  for (int k = 1; k <= NF; ++k) {
    l += "   ";
    put_i(l, k, 2);
    l += ' ';
  }
  return l;
}

// CENTAB: the tree table, the variances of the axes, the node centres and the coordinate
// tables, as the options ask.
void CENTAB(const Frame& f, Cloud& c, const cards::Keywords<OPTIONS_LABEL>& opt) {
  const int NI = c.NI, NF = c.NF, M = c.M;
  if (opt.get<"CAH">() != 0) {
    heading(f, "TABLEAU DES PARAMETRES DE LA CLASSIFICATION HIERARCHIQUE");
    f.line("");
    f.line("");
    f.line(" NOEUD AINE BENJAMIN");
    f.line("");
    for (int j = NI + 1; j <= M; ++j) {
      std::string l = " ";
      put_i(l, j, 5);
      l += ' ';
      put_i(l, c.t.A[at(j)], 4);
      l += "   ";
      put_i(l, c.t.B[at(j)], 4);
      f.line(l);
    }
  }
  std::vector<double> VAL(at(NF), 0.0);
  // Squares are taken about 0 with no mean subtracted, which gives a variance only for centred
  // coordinates. Two elements of weight 0.5 at 1 and -1 give 1.
  for (int i = 1; i <= NI; ++i)
    for (int k = 1; k <= NF; ++k) VAL[at(k - 1)] += c.p[at(i)] * c.coord(k, i) * c.coord(k, i);
  if (opt.get<"VALPR">() != 0) {
    const double VMAX = std::max(0.0, *std::max_element(VAL.begin(), VAL.end()));
    // A largest variance of 0 has no logarithm: the values print unscaled.
    const int q = program::decimal_print_scale(VMAX);
    std::string l = "TABLEAU DES VALEURS PROPRES * 10**(";
    listing::put_exponent(l, q, 3);
    heading(f, l + ")");
    f.line("");
    f.line(std::string(16, ' ') + "AXES FACTORIELS");
    const double scale = std::pow(10.0, q);
    // Axes are printed ten to a block: with NF = 23 the blocks are 1 to 10, 11 to 20 and 21 to 23.
    for (int first = 1; first <= NF; first += 10) {
      const int last = std::min(NF, first + 9);
      f.line("");
      l = " ";
      for (int k = first; k <= last; ++k) {
        l += "   ";
        put_i(l, k, 4);
      }
      f.line(l);
      f.line("");
      l = " ";
      for (int k = first; k <= last; ++k) put_i(l, program::half_up(VAL[at(k - 1)] * scale), 7);
      f.line(l);
    }
  }
  // This runs whatever the options, since the plots need the centres. Nodes go in ascending order
  // because each one uses the finished weight and centre of its branches A and B. A centre is
  // their weighted mean: weights 0.2 at 1.0 and 0.3 at 0.5 give 0.35 / 0.5 = 0.7.
  for (int j = NI + 1; j <= M; ++j) {
    const int a = c.t.A[at(j)], b = c.t.B[at(j)];
    c.p[at(j)] = c.p[at(a)] + c.p[at(b)];
    // A node of almost no weight is placed at the origin, which avoids dividing by 0 when both
    // branches weigh nothing.
    for (int k = 1; k <= NF; ++k)
      c.coord(k, j) = c.p[at(j)] <= 1e-10
                          ? 0.0
                          : (c.p[at(a)] * c.coord(k, a) + c.p[at(b)] * c.coord(k, b)) / c.p[at(j)];
  }
  // Coordinates print as rounded thousandths: 0.1234 gives 123.
  auto values = [&](std::string& l, int e) {
    for (int k = 1; k <= NF; ++k) put_i(l, program::nint(c.coord(k, e) * 1000.0), 6);
  };
  if (opt.get<"TABD">() != 0) {
    heading(f, "TABLEAU DES COORDONNEES DES VARIABLES DANS L'ESPACE FACTORIEL * 1000");
    f.line("");
    f.line("");
    f.line(std::string(16, ' ') + "AXES FACTORIELS");
    f.line("");
    f.line(axes_line(NF));
    f.line("");
    f.line("");
    for (int i = 1; i <= NI; ++i) {
      std::string l = "  ";
      put_a(l, c.id[at(i)], 4);
      values(l, i);
      f.line(l);
    }
  }
  if (opt.get<"TABC">() != 0) {
    heading(f, "TABLEAU DES COORDONNEES DES CLASSES DANS L'ESPACE FACTORIEL * 1000");
    f.line("");
    f.line("");
    f.line(std::string(16, ' ') + "AXES FACTORIELS");
    f.line(axes_line(NF));
    f.line("");
    f.line("");
    for (int j = NI + 1; j <= M; ++j) {
      std::string l = " N";
      put_i(l, j, 5);
      values(l, j);
      f.line(l);
    }
  }
}

// The points of one plot.
struct Points {
  // The three vectors grow together through add, so one index names the same point in all of them.
  std::vector<double> x, y;
  std::vector<std::string> labels;
  void add(double px, double py, std::string_view label) {
    x.push_back(px);
    y.push_back(py);
    std::string l(label);
    l.resize(4, ' ');
    labels.push_back(l);
  }
};

// ELLCLA: the ellipse of the class under node (or of the single element), its block
// printed and its ten outline points added with symbol k.
void ELLCLA(const Frame& f, Cloud& c, int node, int k, int X, int Y, Points& pts,
            std::vector<int>& members, std::vector<int>& stack) {
  // Both vectors belong to the caller and are reused from one ellipse to the next, so the members
  // of the previous class must be cleared.
  members.clear();
  c.t.members(node, members, stack);
  std::vector<PlanePoint> plane;
  plane.reserve(members.size());
  // W is summed over the very members passed on, as the divisor of their scatter. For a single
  // element the scatter is 0 and the ten outline points all fall on its own position.
  double W = 0.0;
  for (int e : members) {
    plane.push_back({c.coord(X, e), c.coord(Y, e), c.p[at(e)]});
    W += c.p[at(e)];
  }
  std::array<double, 10> ox{}, oy{};
  const std::string_view symbol = SYMBOLS[at(k - 1)];
  // The centre computed by CENTAB serves as the mean of the members; around any other point the
  // variances would come out too large.
  class_ellipse(
      f, {.style = EllipseStyle::Hierarchy, .h = X, .v = Y, .number = node, .symbol = symbol},
      plane, W, c.coord(X, node), c.coord(Y, node), ox, oy);
  for (size_t s = 0; s < 10; ++s) pts.add(ox[s], oy[s], symbol);
}

// GRACAH: the plot requests.
void GRACAH(RunState& rs, const Frame& f, Cloud& c, int NNS, const std::vector<Request>& requests) {
  // T is the lowest-numbered of the NNS upper nodes, which run up to M. With NI = 10 and NNS = 3
  // they are 17 to 19.
  const int NI = c.NI, M = c.M, T = 2 * NI - NNS;
  std::vector<int> members, stack;
  for (size_t r = 0; r < requests.size(); ++r) {
    const Request& q = requests[r];
    // A nonzero CADRE reaches PLOTPT as the sign of NPAGE: 2 pages become -2.
    int NCHAR = q.NCHAR, OPT = q.OPT, NPAGE = q.CADRE != 0 ? -q.NPAGE : q.NPAGE;
    // An axis outside 1 to NF would index past a row of F. It ends the plotting altogether:
    // earlier requests are already drawn, later ones are dropped.
    if (q.X > c.NF || q.Y > c.NF) {
      f.line("");
      f.line("REPCAH89: ERREUR: graphique demande > NF");
      return;
    }
    if (q.X < 1 || q.Y < 1) {
      f.line("");
      f.line("REPCAH89: ERREUR: graphique demande < 1");
      return;
    }
    const int IK = q.IK, JK = q.JK;
    // Unlike a bad axis, an unknown IK drops this request alone.
    if (IK < 1 || IK > 3) continue;
    Points pts;
    std::vector<int> classes;
    if (IK == 1) {
      for (int j = T; j <= M; ++j) classes.push_back(j);
    } else if (IK == 2) {
      // The partition consists of the branches of upper nodes that are not upper nodes themselves.
      // Three upper nodes have 6 branches, 2 of which are upper nodes, leaving 4 classes, one more
      // than NNS.
      for (int j = T; j <= M; ++j) {
        if (c.t.A[at(j)] < T) classes.push_back(c.t.A[at(j)]);
        if (c.t.B[at(j)] < T) classes.push_back(c.t.B[at(j)]);
      }
    } else {
      // Both branches of each upper node are kept side by side, even when a branch is itself an
      // upper node: 2 * NNS points.
      for (int j = T; j <= M; ++j) {
        classes.push_back(c.t.A[at(j)]);
        classes.push_back(c.t.B[at(j)]);
      }
    }
    // Class points go in first, followed by the ellipse outlines and then the base elements.
    for (int e : classes) pts.add(c.coord(q.X, e), c.coord(q.Y, e), c.id[at(e)]);
    const int count = static_cast<int>(classes.size());
    // Forks never have ellipses; for nodes and classes, JK 0 and 3 plot without them.
    if (IK != 3 && JK != 0 && JK != 3) {
      std::string l = IK == 1
                          ? "REPRESENTATION DES CLASSES SUPERIEURES DANS L'ESPACE FACTORIEL"
                          : "REPRESENTATION DES CLASSES DE LA PARTITION DANS L'ESPACE FACTORIEL";
      put_i(l, q.X, 3);
      l += ' ';
      put_i(l, q.Y, 3);
      heading(f, l);
      f.line("");
      f.line("");
      // Past the limit a message replaces the whole plot of this request. As a partition has NNS +
      // 1 classes, it is refused from NNS = 25, the nodes from NNS = 26.
      if (count > MAX_ELLIPSES) {
        l = "IMPOSSIBLE DE TRACER LES ELLIPSOIDES D'INERTIE DES";
        put_i(l, count, 4);
        heading(f, l + (IK == 1 ? " NOEUDS (25)" : " CLASSES (25)"));
        continue;
      }
      for (int k = 1; k <= count; ++k)
        ELLCLA(f, c, classes[at(k - 1)], k, q.X, q.Y, pts, members, stack);
    }
    // The meaning of JK depends on IK: with forks 1 adds the base elements, with nodes or classes
    // 2 and 3 do.
    const bool elements = IK == 3 ? JK == 1 : (JK == 2 || JK == 3);
    if (IK != 3 && (JK < 0 || JK > 3)) continue;
    if (elements)
      for (int i = 1; i <= NI; ++i) pts.add(c.coord(q.X, i), c.coord(q.Y, i), c.id[at(i)]);
    std::string title = "DEMANDE :";
    put_i(title, static_cast<long long>(r) + 1, 2);
    if (IK == 3) {
      title += " - FOURCHES ISSUES DES NOEUDS SUPERIEURS";
      if (JK == 1) {
        title += " ET";
        put_i(title, NI, 6);
        title += " ELEMENTS DE BASE";
      }
    } else {
      title += " -";
      put_i(title, IK == 1 ? NNS : count, 4);
      const bool nodes = IK == 1;
      switch (JK) {
        case 0:
          title += nodes ? " NOEUDS" : " CLASSES DE LA PARTITION";
          break;
        case 1:
          title += nodes ? " NOEUDS ET ELLIPSES D'INERTIE" : " CLASSES ET ELLIPSES D'INERTIE";
          break;
        case 2:
          title += nodes ? " NOEUDS, ELLIPSES D'INERTIE" : " CLASSES , ELLIPSES D'INERTIE";
          put_i(title, NI, 4);
          title += " ELEMENTS DE BASE";
          break;
        // Only JK = 3 reaches this case, since values outside 0 to 3 were skipped above.
        default:
          if (nodes) {
            title += "NOEUDS ET";
            put_i(title, NI, 6);
          } else {
            title += " CLASSES ,";
            put_i(title, NI, 4);
          }
          title += " ELEMENTS DE BASE";
          break;
      }
    }
    // The title is cut or padded to exactly 80 characters.
    title.resize(80, ' ');
    const size_t n = pts.x.size();
    std::vector<int> ix(n), iy(n);
    PLOTPT(rs, static_cast<int>(n), pts.x, pts.y,
           {.h = q.X, .v = q.Y, .NCHAR = NCHAR, .NPAGE = NPAGE, .OPT = OPT}, ix, iy, pts.labels,
           title);
  }
}

// Goes from cards to plots, stopping at the first step that fails: Error after a refused card,
// parameter or file, otherwise the Next that the opening of a unit or the memory check gave.
Next run(Frame& f, int& MEMOIR, int& status, Words& need) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", cards::REPCAH_CARDS.ordinal("PARAM"), v) != 0)
    return Next::Error;
  // NREP must be known before the REPRES card can be read, which is why LECARF reads that one
  // later.
  const int NI = v.get<"NI">(), NF = v.get<"NF">(), NNS = v.get<"NNS">(), NREP = v.get<"NREP">();
  int LECAH = v.get_or<"LECAH">(1), LECFI = v.get_or<"LECFI">(1);
  if (!input_switch_ok(f, "LECAH", LECAH) || !input_switch_ok(f, "LECFI", LECFI))
    return Next::Error;
  int tree_unit = 0, fact_unit = 0;
  // The ordinals 1 and 2 tell the tree's LECT unit from that of the factors.
  Next next = open_plane_input(f, LECAH, 1, tree_unit, status);
  if (next != Next::Go) return next;
  next = open_plane_input(f, LECFI, 2, fact_unit, status);
  if (next != Next::Go) return next;
  cards::Keywords<OPTIONS_LABEL> opt;
  if (program::read_keywords<PROGRAM>(f, "16I5", cards::REPCAH_CARDS.ordinal("OPTIONS"), opt) != 0)
    return Next::Error;
  // A hierarchy needs two elements; the nodes drawn exist; the requests are counted.
  if (NI < 2) {
    out_of_range(f, "NI", NI, 2, 2147483647);
    return Next::Error;
  }
  if (NF < 1) {
    out_of_range(f, "NF", NF, 1, 2147483647);
    return Next::Error;
  }
  // The upper bound relies on NI being at least 2, checked above; otherwise the range would be
  // empty.
  if (NNS < 1 || NNS > NI - 1) {
    out_of_range(f, "NNS", NNS, 1, static_cast<long long>(NI) - 1);
    return Next::Error;
  }
  if (NREP < 0) {
    out_of_range(f, "NREP", NREP, 0, 2147483647);
    return Next::Error;
  }
  // Each product starts from a Words value, so it is computed in that type. With NI = 10, NF = 3,
  // NNS = 4 and NREP = 2 the need is 20 + 190 + 144 + 93 + 29 = 476.
  need = Words(10) * NREP + Words(19) * NI + Words(36) * NNS + Words(NF) * (Words(3) * NI + 1) + 29;
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  Cloud c;
  c.NI = NI;
  c.NF = NF;
  c.M = 2 * NI - 1;
  std::vector<Request> requests;
  // Nothing is allocated for the cloud until the sizes and the memory check have passed.
  if (LECARF(f, c, NREP, tree_unit, fact_unit, requests) != 0) return Next::Error;
  CENTAB(f, c, opt);
  GRACAH(f.rs, f, c, NNS, requests);
  return Next::Go;
}

}  // namespace

}  // namespace aids

void REPCAH(RunState& rs, int& MEMOIR, int& status) {
  using namespace aids;
  // The work is passed as a callback together with the banner lines; run reports back through its
  // Next, status and need.
  program::run_program(
      rs, PROGRAM_CODE,
      {program::SYSTEM_LINE, "", " REPRESENTATION DES CLASSES D'UNE CAH PAR RAPPORT AUX AXES ",
       " D'UNE ANALYSE FACTORIELLE (REPCAH)", ""},
      MEMOIR, status, run);
}
