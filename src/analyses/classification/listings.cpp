/*
 * Prints a binary hierarchy as a level histogram, class descriptions or a dendrogram, and can
 * write it to a file. Elements are nodes 1 to NI and merged nodes run from NI + 1 to N2(), the
 * root, so loops going down from N2() meet the last merges first. The drawing needs P to hold the
 * number of elements under a node, because rows are placed by adding these counts. cut_subtree
 * builds a smaller hierarchy of the same shape from the highest nodes, which the same drawing code
 * can take.
 */
#include <algorithm>
#include <cmath>

#include "analyses/classification/frame.h"
#include "listing/listing_util.h"
#include "runtime/format.h"
#include "state/run_state.h"

namespace classification {

namespace {

using listing::at;
using listing::truncated;

// The identifier columns of a node's members, `per_line` to a line: the first line after
// `first`, the next ones after `blank`.
void member_lines(const Frame& f, const std::string& first, const std::string& blank,
                  const std::vector<int>& members, const std::vector<std::string>& ids,
                  size_t per_line) {
  // The line is flushed only when a further member arrives, so a count that exactly fills a line
  // leaves no blank one after it. With no members, `first` is still printed alone.
  std::string l = first;
  size_t on_line = 0;
  for (int e : members) {
    if (on_line == per_line) {
      f.line(l);
      l = blank;
      on_line = 0;
    }
    l += ' ';
    put_a(l, ids[at(e - 1)], 4);
    ++on_line;
  }
  f.line(l);
}

}  // namespace

// The two listings and the file are independent of each other. False means only that writing the
// file failed, and by then the requested listings are already out.
bool STOCAH(Frame& f, const Hierarchy& t, const std::vector<std::string>& ids, double SUMLEV,
            int unit, int HISTO, int DESCRI, bool carry_ids) {
  const int NI = t.NI, N2 = t.N2();
  if (HISTO == 1) {
    f.page_eject();
    f.line(" SOMME DES INDICES DE NIVEAU " +
           rt::write_text(rt::Format::parse("(E13.5)"), {SUMLEV}));
    f.line("");
    const std::string dashes = program::rule(' ', 80);
    f.line(dashes);
    f.line(" !  J  ! I(J) ! A(J)! B(J)!T(J)!T(Q)! DUZERIRAMME DES INDICES DE NIVEAU");
    f.line(dashes);
    const double root = t.LEVEL[at(N2)];
    double Q = 0.0;
    // A level is a dissimilarity, which a distance table may give below 0: the printed
    // levels and shares round to the nearest, halves away from zero.
    for (int J = N2; J >= NI + 1; --J) {
      const double level = t.LEVEL[at(J)];
      Q += level;
      // The root's level spans 40 asterisks: level 0.33 under a root of 1.0 gives 13.2 + 0.5, cut
      // to 13. The lower bound keeps one asterisk for a tiny or negative level.
      const long long bar =
          std::clamp<long long>(truncated(ratio_or_zero(level, root) * 40 + 0.5), 1, 40);
      std::string l = " !";
      put_i(l, J, 5);
      l += '!';
      put_i(l, program::nint(level * 1000), 6);
      l += '!';
      put_i(l, t.A[at(J)], 5);
      l += '!';
      put_i(l, t.B[at(J)], 5);
      l += '!';
      put_i(l, program::nint(ratio_or_zero(level * 1000, SUMLEV)), 4);
      l += '!';
      put_i(l, program::nint(ratio_or_zero(Q * 1000, SUMLEV)), 4);
      l += '!';
      l.append(at(static_cast<int>(bar)), '*');
      f.line(l);
    }
  }
  if (DESCRI == 1) {
    const bool narrow = f.rs.unites.LARGIM == 80;
    const std::string dashes = program::rule(' ', narrow ? 79 : 124);
    // An identifier takes 5 columns after a 33-column prefix: 33 + 9 * 5 = 78 fits the 79-column
    // rule, and 33 + 18 * 5 = 123 fits 124. `blank` must keep that same 33-column width.
    const size_t per_line = narrow ? 9 : 18;
    f.page_eject();
    f.line(dashes);
    f.line(" !  J  ! I(J) ! A(J)! B(J)! P(J)!     DESCRIPTION DES CLASSES DE LA HIERARCHIE");
    f.line(dashes);
    auto columns = [&](int J) {
      std::string l = " !";
      put_i(l, J, 5);
      l += '!';
      put_i(l, program::nint(t.LEVEL[at(J)] * 1000), 6);
      l += '!';
      put_i(l, t.A[at(J)], 5);
      l += '!';
      put_i(l, t.B[at(J)], 5);
      l += '!';
      put_i(l, t.P[at(J)], 5);
      l += '!';
      return l;
    };
    // The root holds the whole set, so its line is printed without members and the loop starts one
    // node lower.
    f.line(columns(N2));
    const std::string blank = " !     !      !     !     !     !";
    std::vector<int> members, stack;
    for (int J = N2 - 1; J >= NI + 1; --J) {
      f.line(dashes);
      members.clear();
      t.members(J, members, stack);
      member_lines(f, columns(J), blank, members, ids, per_line);
    }
    f.line(dashes);
  }
  if (unit >= 1 &&
      write_hierarchy_file(f.rs, t, carry_ids ? std::span(ids) : std::span<const std::string>(),
                           unit) != 0) {
    close_failure(f, "NOEUDS DE LA HIERARCHIE", unit);
    return false;
  }
  return true;
}

int arbcah_width(const RunState& rs) {
  // The other branch keeps 40 columns of the line out of the drawing: a line of 132 gives 92.
  if (rs.unites.LARGIM == 80) return 60;
  // A width never set by $LAR= is the printer's.
  const int line = rs.unites.LONLIG > 0 ? rs.unites.LONLIG : rs.unites.LARGIM;
  return std::clamp(line - 40, 2, 1000);
}

void draw_dendrogram(const Frame& f, const Hierarchy& t, int W,
                     const std::function<std::string(int)>& label) {
  draw_dendrogram(f, t, W, label, 20, {});
}

// `label` must return exactly `indent` columns, or the element rows shift against the scale and
// the connector rows. `after_row`, when given, receives the open strokes without that indent,
// before the connector row is printed.
void draw_dendrogram(const Frame& f, const Hierarchy& t, int W,
                     const std::function<std::string(int)>& label, int indent,
                     const std::function<void(int, const std::string&)>& after_row) {
  const int NI = t.NI, N2 = t.N2();
  // Node levels as drawing columns, at least 1; the root in column W-1. A root at level
  // zero (all elements alike) puts every other node in column 1.
  std::vector<double> column(at(N2) + 1, 0.0);
  const double root = t.LEVEL[at(N2)];
  for (int J = NI + 1; J < N2; ++J) {
    double c = ratio_or_zero(W * t.LEVEL[at(J)], root);
    // Written as a negation so that a NaN also falls into column 1.
    if (!(c > 1.0)) c = 1.0;
    column[at(J)] = std::min(c, static_cast<double>(W));
  }
  column[at(N2)] = W - 1;

  std::string scale(at(W), '-');
  scale[0] = '+';
  // Marks go at tenths of the width: W = 60 puts them in columns 6, 12, up to 60. Below W = 10 the
  // first tenths give 0, which the test keeps from indexing before the string.
  for (int k = 1; k <= 10; ++k)
    if (W * k / 10 >= 1) scale[at(W * k / 10 - 1)] = '+';
  f.line(std::string(at(indent), ' ') + scale);
  f.line("");
  f.line("");
  f.line("");

  // COL(c): the row down to which the stroke of column c runs (1-based columns).
  std::vector<int> COL(at(W) + 1, 0);
  struct Entry {
    int node, pos, row;
  };
  std::vector<Entry> stack;
  // Column W ends at row 1, so the first element's stroke crosses the full width. Nodes stay at W
  // - 1 or less and never overwrite it.
  COL[at(W)] = 1;
  stack.push_back({N2, W - 1, 1});
  std::string buf;
  while (!stack.empty()) {
    const Entry top = stack.back();
    if (top.node > NI) {
      const int E = t.A[at(top.node)], Y = t.B[at(top.node)];
      const int p = top.pos, r = top.row;
      // The first part keeps its parent's row and the second starts after all its elements: from
      // row 1, a first part of 3 elements puts the second on row 4.
      const int below = r + t.P[at(E)];
      COL[at(p)] = below;
      // The second part replaces the parent and the first goes on top, so elements come out in row
      // order. Capping at p stops a node with a level above its parent's from being drawn to the
      // parent's right.
      stack.back() = {Y, static_cast<int>(std::min<double>(p, column[at(Y)])), below};
      stack.push_back({E, static_cast<int>(std::min<double>(p, column[at(E)])), r});
      continue;
    }
    const int r = top.row;
    int c0 = 1;
    // The stroke runs to the rightmost column ending on this row. Columns continuing further down
    // show as '*' where the stroke crosses them and '!' beyond it.
    for (int c = W; c >= 1; --c)
      if (COL[at(c)] == r) {
        c0 = c;
        break;
      }
    buf.assign(at(W), ' ');
    std::fill(buf.begin(), buf.begin() + c0, '-');
    for (int c = 1; c <= W; ++c)
      if (COL[at(c)] > r) buf[at(c - 1)] = c < c0 ? '*' : '!';
    f.line(label(top.node) + buf);
    buf.assign(at(W), ' ');
    for (int c = 1; c <= W; ++c)
      if (COL[at(c)] > r) buf[at(c - 1)] = '!';
    if (after_row) after_row(top.node, buf);
    f.line(std::string(at(indent), ' ') + buf);
    stack.pop_back();
  }
}

// NCL must lie between 1 and NI. Node j of the sub-tree is node j + SHIFT of the whole: NI = 10
// and NCL = 3 give SHIFT = 14, so nodes 4 and 5 stand for 18 and 19.
void cut_subtree(const Hierarchy& t, int NCL, Hierarchy& sub, std::vector<int>& class_node) {
  const int NI = t.NI, SHIFT = 2 * (NI - NCL);
  sub.reset(NCL);
  class_node.clear();
  // A single class has no merge for the loop to visit, so the root is recorded here.
  if (NCL == 1) class_node.push_back(t.N2());
  for (int j = NCL + 1; j <= sub.N2(); ++j) {
    const size_t J = at(j + SHIFT);
    for (auto [whole, part] : {std::pair<int, int*>{t.A[J], &sub.A[at(j)]},
                               std::pair<int, int*>{t.B[J], &sub.B[at(j)]}}) {
      const int number = whole - SHIFT;
      // A part too low to be kept becomes a leaf, numbered in the order met; class_node[leaf - 1]
      // gives its node in the whole tree.
      if (number <= NCL) {
        class_node.push_back(whole);
        *part = static_cast<int>(class_node.size());
      } else {
        *part = number;
      }
    }
    sub.LEVEL[at(j)] = t.LEVEL[J];
    // Ascending j has both parts' P ready. The sum builds on the leaves' P in `sub`, not on t.P.
    sub.P[at(j)] = sub.P[at(sub.A[at(j)])] + sub.P[at(sub.B[at(j)])];
  }
}

void ARBCAH(const Frame& f, const Hierarchy& t, const std::vector<std::string>& ids) {
  draw_dendrogram(f, t, arbcah_width(f.rs), [&](int e) {
    // 15 + 4 + 1 columns match the default indent of 20.
    std::string l(15, ' ');
    put_a(l, ids[at(e - 1)], 4);
    l += ' ';
    return l;
  });
}

void HISIND(const Frame& f, const Hierarchy& t, int HISTO) {
  const int NI = t.NI, N2 = t.N2();
  const int W = f.rs.unites.LARGIM == 80 ? 40 : 50;
  heading(f, "DUZERIRAMME DES INDICES DE NIVEAU");
  std::string l = " TAUX CUMULE LIMITE A";
  put_i(l, HISTO, 3);
  l += "/100";
  f.line(l);
  f.line("");
  f.line("      N  A(N)  B(N)  P(N)  D(N)  T(N)!");
  f.line(" " + std::string(36, '-') + "!" + std::string(at(W), '-'));
  double SUM = 0.0;
  for (int J = NI + 1; J <= N2; ++J) SUM += t.LEVEL[at(J)];
  const double LIMIT = HISTO / 100.0, root = t.LEVEL[at(N2)];
  double CUM = 0.0;
  for (int N = N2; N >= NI + 1; --N) {
    const double level = t.LEVEL[at(N)];
    // All levels zero: shares 0 and one asterisk per node.
    const double R = ratio_or_zero(level, SUM);
    CUM += R;
    // Here a negligible level may get no asterisk, as the lower bound is 0.
    const long long bar =
        root != 0.0 ? std::clamp<long long>(truncated(W * level / root + 0.5), 0, W) : 1;
    l = "  ";
    put_i(l, N, 5);
    for (long long v : {static_cast<long long>(t.A[at(N)]), static_cast<long long>(t.B[at(N)]),
                        static_cast<long long>(t.P[at(N)]), program::nint(R * 1000),
                        program::nint(CUM * 1000)})
      put_i(l, v, 6);
    l += '!';
    l.append(at(static_cast<int>(bar)), '*');
    f.line(l);
    // Tested after printing, so the node that reaches the limit is shown: levels 5, 3, 2 with
    // HISTO = 70 cumulate to 0.5, then 0.8, and stop after two nodes.
    if (CUM >= LIMIT) break;
  }
}

void DESCLA(const Frame& f, const Hierarchy& t, int NCL, const std::vector<std::string>& ids) {
  const int N2 = t.N2();
  const bool narrow = f.rs.unites.LARGIM == 80;
  const std::string dashes = program::rule(' ', narrow ? 78 : 128);
  const size_t per_line = narrow ? 9 : 18;
  heading(f,
          "   J !"
          " I(J) "
          "! A(J)! B(J)!P(J)!"
          "     DESCRIPTION DES CLASSES DE LA HIERARCHIE");
  const std::string blank = "      !      !     !     !    !";
  std::vector<int> members, stack;
  // NCL classes come from the NCL - 1 highest merges: N2 = 19 and NCL = 4 list nodes 19, 18 and
  // 17.
  for (int J = N2; J >= N2 - NCL + 2; --J) {
    f.line(dashes);
    std::string l = " ";
    put_i(l, J, 5);
    l += '!';
    put_i(l, truncated(t.LEVEL[at(J)] * 1000), 6);
    l += '!';
    put_i(l, t.A[at(J)], 5);
    l += '!';
    put_i(l, t.B[at(J)], 5);
    l += '!';
    put_i(l, t.P[at(J)], 4);
    l += '!';
    if (J == N2) {
      f.line(l);
      continue;
    }
    members.clear();
    t.members(J, members, stack);
    member_lines(f, l, blank, members, ids, per_line);
  }
  f.line(" ");
}

}  // namespace classification
