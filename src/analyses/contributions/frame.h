#pragma once
// What the contribution programs share. The programs that describe a stored hierarchy by a
// table (CNCACP for measurements, CNCACR for counts) run one frame: cards, inputs, need,
// reading, the climb of the hierarchy, the automatic choice of variables, the four
// listings and the end. Each program hands the frame its code, its texts and its reading
// of the table; the formulas of the climb and of the listings are the same for both once
// a row is seen as a weight and a profile:
//
//   measurements: X holds the centre of a class, its profile; C(v) = 1, G = 1;
//   counts:       X holds the sums of a class, its profile is X / W; C(v) is the total of
//                 column v and G the grand total, so that weights are W / G and the mean
//                 profile is C(v) / G.
//
// In both, the inertia of a row carried by variable v is W (profile - mean)^2 / C(v).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/classification/frame.h"
#include "program/frame.h"
#include "workfiles/hierarchy_file.h"
#include "numeric/need.h"

namespace contributions {

using numeric::Words;
using workfiles::Hierarchy;

using program::Frame;
using program::Next;

// An inertia at or below this share of its unit (inertia_unit), or a weight at or below this
// share of the total weight, is too small to divide by: the same classes pass in any units.
constexpr double EPS = 1e-6;

// The tables of one run of a hierarchy contribution program. Rows, variables, elements and
// nodes are numbered from 1 as the listings show them.
struct HierarchyRun {
  explicit HierarchyRun(RunState& rs, int code) : f(rs, code) {}
  Frame f;
  // PARAM card.
  int NI = 0, NJ = 0, NVAR = 0, NNS = 0, INER = 0, LECAH = 0, LECIJ = 0;
  // Derived counts: partition classes, root node, rows of the row table, first highest node.
  int NS1 = 0, N2 = 0, L = 0, T = 0;
  int bound = 0;  // the card's NVAR when the choice is automatic
  int hierarchy_unit = 0, data_unit = 0;
  bool profiles = false;  // X holds sums whose profile is X / W (counts)

  std::vector<std::string> ids;    // element identifiers, 1 ... NI
  std::vector<std::string> names;  // variable names, 1 ... NJ
  std::vector<int> sel;            // selection list: listed variable numbers, 1 ... NVAR
  Hierarchy t;                     // children A(J), B(J) of each node

  // Row table: weight, coordinates (L rows per variable), inertia, quality, dipole weight.
  std::vector<double> W, X, M, Q, D;
  std::vector<double> C, V;  // mass and inertia of each variable
  double I = 0.0;            // total inertia
  double G = 1.0;            // grand total (1 for measurements)
  // What an inertia is measured against: the total inertia of a table of counts or of
  // factors, whose units are the user's; 1 for standardised measurements.
  double inertia_unit = 1.0;
  std::vector<int> R;       // row of each element or node
  std::vector<int> H;       // vertex of each partition class
  std::vector<int> CA, CB;  // class of the elder / younger child of the k-th highest node

  // How a merged node J's centre and its dipole get their inertias, for a program that
  // does not take them from the cloud alone: children is In(A) + In(B) (for a dipole, 0),
  // own the inertia from the node's coordinates. Empty: the cloud's.
  std::function<double(int J, double children, double own)> node_inertia, dipole_inertia;

  double& x(int r, int v) {
    return X[static_cast<size_t>(v - 1) * static_cast<size_t>(L) + static_cast<size_t>(r - 1)];
  }
  double x(int r, int v) const {
    return X[static_cast<size_t>(v - 1) * static_cast<size_t>(L) + static_cast<size_t>(r - 1)];
  }
  // Profile of row r on v, and the cloud's mean profile on v.
  double profile(int r, int v) const;
  double mean(int v) const;
  // The inertia of row r carried by variable v.
  double term(int r, int v) const;
  // Sizes the row table and the variable tables for the counts of the cards.
  void allocate();
  // Whether an inertia, or a dipole's weight, is large enough to divide by.
  bool divides_inertia(double m) const { return m > EPS * inertia_unit; }
  bool divides_weight(double w) const { return w > EPS * G; }
};

// One hierarchy contribution program: its code, texts and reading of the table.
struct HierarchyProgram {
  int code = 0;
  std::string_view banner;  // the line naming the table kind and the program
  bool profiles = false;    // counts: the row table holds sums
  // Lack of memory: the program's own two lines instead of ABANDO's.
  bool own_memory_lines = false;
  // The notes between the first title and the CTR line, and the CTR line itself.
  std::vector<std::string_view> class_notes;
  std::string_view ctr_line;
  // The node table's lines between its first line and IND, and those after IND.
  std::vector<std::string_view> node_notes, node_quality_notes;
  std::string_view node_cod_line;
  // Reads the NI data rows into the row table and computes W, X, C, V, M, I (and G);
  // false after its message.
  std::function<bool(HierarchyRun&)> read_table;
};

// Runs a hierarchy contribution program from its first card to its end.
void run_hierarchy_program(RunState& rs, int& MEMOIR, int& status, const HierarchyProgram& prog);

// DEBPRG, the banner (the system's line, a blank, banner, a blank), the TITRE card, and
// the PARAM card of the given label into values (one per keyword of the label). false
// after a card error.
bool start_program(Frame& f, const std::vector<std::string_view>& banner,
                   program::CardLabel param_label, std::span<int> values);
// The same into the values of a PARAM card, taken by name, read as the program (or the
// programs of a shared frame) Reader, which the label must name.
template <cards::Programs Reader, const program::CardLabel& Label>
bool start_program(Frame& f, const std::vector<std::string_view>& banner,
                   cards::Keywords<Label>& p) {
  static_assert(Label.read_by(Reader), "the card's label is another program's");
  return start_program(f, banner, Label, p.values());
}
// NI below 2 or the count n (named name, of what) below 1 are refused; NNS is lowered to
// NI - 1, and refused below 1. false after the message.
bool check_counts(const Frame& f, int NI, std::string_view name, int n, std::string_view what,
                  int& NNS);
// The words of the work array: seventeen tables.
Words hierarchy_need(int NI, int NJ, int NNS);

// The LISTE card of the data table, the program's card liste_card (its NJ column names, and
// the row format into the first run-time format), then the stored hierarchy of NI elements.
// false after the message.
bool read_names_and_hierarchy(Frame& f, int liste_card, int NJ, std::vector<std::string>& names,
                              int NI, int hierarchy_unit, Hierarchy& t,
                              classification::MessageStyle style);
// Reads the NI rows of the data table: identifiers, and values into X. false after the
// message of a table that ends early.
bool read_table_rows(HierarchyRun& h);
// The refusal of variables (numbers from 1): one line per variable, its number and name
// followed by what (" DE POIDS NUL"), then the count; nothing when none is refused.
void variable_refusals(const Frame& f, const std::vector<std::string>& names,
                       const std::vector<int>& refused, std::string_view what);
// The three blank lines before a refusal.
void stop_lines(const Frame& f);

// Climbs the hierarchy: weights, centres, inertias and qualities of every node's class, the
// rows of the highest nodes and of the partition classes; false when the free-row stack
// runs empty (a tree whose nodes are not numbered above their parts).
bool climb(HierarchyRun& h);
// The automatic choice of the listed variables from the highest nodes.
void choose_variables(HierarchyRun& h);
// Quality of row r in the listed variables.
void requalify(HierarchyRun& h, int r);
// Turns the rows of the highest nodes into their dipoles; returns the largest squared
// distance between two children (times G).
double dipoles(HierarchyRun& h);

// The heading of a block of factors k1 ... k2 in the factor listings: three blank lines,
// " AXES FACTORIELS", the note on thousandths and two blank lines.
void axes_heading(const Frame& f, int k1, int k2);

// The four listings.
enum class ClassMode { Hierarchy = 1, Partition = 2 };
void class_table(const HierarchyRun& h, ClassMode mode);
void node_table(const HierarchyRun& h, const HierarchyProgram& prog, double dmax);
void mutual_table(const HierarchyRun& h);

}  // namespace contributions
