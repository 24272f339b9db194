#pragma once
// What the classification programs share: the frame that every hierarchical classification
// of a table runs (cards, checks, opens, need, reading, the program's own classification,
// listings, the hierarchy file, end), the listings and dendrogram of a hierarchy, and the
// reading of a stored hierarchy with the identifiers of its elements.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program/frame.h"
#include "runtime/units.h"
#include "workfiles/hierarchy_file.h"
#include "listing/listing_util.h"
#include "numeric/need.h"
#include "cards/labels_cah.h"
#include "state/program.h"

namespace classification {

using numeric::Words;
using workfiles::Hierarchy;

using program::Frame;
using program::Next;
using program::put_a;
using program::put_i;

// Parameters of the PARAM card of a classification of a table; absent keywords are 0.
struct CahParams {
  int NI = 0;               // rows to classify (the card's value: the leading dimension LD)
  int NJ = 0;               // columns (factors used, for a factor file)
  int NFSTOC = 0;           // factors stored per record of a factor file; 0 becomes NJ
  int stored = 0;           // NFSTOC as given, or minus the count implied by NJ (see TABFAC)
  int IOPT = 0;             // 1 factor file, 2 contingency table, 3 measurement table
  std::vector<int> values;  // every value of the card, in its label's order
  int LECIJ = 0;            // 0 or 1 text file, 2 after the cards, 3 binary table
  int STCAH = 0;            // 1 or more: hierarchy file on output ordinal 1
  int liste_code = program_code("CAHVOR");  // code under which the table's LISTE card is read
  // A keyword of the program's own, by its place in the program's label:
  // p.value(PARAM_LABEL.place("NPLACE")).
  int& value(int place) { return values[static_cast<std::size_t>(place)]; }
  int value(int place) const { return values[static_cast<std::size_t>(place)]; }
};

// Options of the OPTIONS card.
struct CahOptions {
  int HISTO = 0, DESCRI = 0, ARBRE = 0;
  std::vector<int> values;  // every value of the card, in its label's order
  int value(int place) const { return values[static_cast<std::size_t>(place)]; }
};

// The PARAM card of a classification of a table: its label and the places in it of the
// frame's keywords, found by name when the program is built; the label must name the program
// `reader` among its card's readers. NFSTOC and IOPT may be absent (a program of one kind of
// table).
struct CahParamCard {
  program::CardLabel label;
  int NI = 0, NJ = 0, NFSTOC = -1, IOPT = -1, LECIJ = 0, STCAH = 0;
  constexpr CahParamCard() = default;
  consteval CahParamCard(const cards::Programs& reader, const program::CardLabel& l)
      : label((l.check_read_by(reader), l)),
        NI(l.place("NI")),
        NJ(l.place("NJ")),
        NFSTOC(l.holds("NFSTOC") ? l.place("NFSTOC") : -1),
        IOPT(l.holds("IOPT") ? l.place("IOPT") : -1),
        LECIJ(l.place("LECIJ")),
        STCAH(l.place("STCAH")) {}
};

// The OPTIONS card of a classification: HISTO, DESCRI and ARBRE by name, then the program's
// own keywords; the label must name the program `reader` among its card's readers.
struct CahOptionsCard {
  program::CardLabel label;
  int HISTO = 0, DESCRI = 0, ARBRE = 0;
  consteval CahOptionsCard(const cards::Programs& reader, const program::CardLabel& l)
      : label((l.check_read_by(reader), l)),
        HISTO(l.place("HISTO")),
        DESCRI(l.place("DESCRI")),
        ARBRE(l.place("ARBRE")) {}
};

// The OPTIONS card of the classifications that add no keyword of their own.
using cards::labels::cah::CAH_OPTIONS_LABEL;

// The cloud to classify, as the table readers leave it: NI weighted points in NJ dimensions
// whose Euclidean distances are those of the analysis.
struct Cloud {
  int NI = 0, NJ = 0;
  std::vector<double> X;           // NI x NJ, by rows
  std::vector<double> W;           // weights
  std::vector<double> G;           // centre of gravity, NJ values
  std::vector<std::string> ids;    // row identifiers, 4 characters
  std::vector<std::string> names;  // column names, 4 characters
  // The row of the table read (from 0) that each point is, when rows were left out; empty
  // when every row read is a point, in its order.
  std::vector<int> rows;
  double* row(int i) { return X.data() + static_cast<size_t>(i) * static_cast<size_t>(NJ); }
};

// What the ARBRE option's value means to a program: the dendrogram for any value other
// than 0, or for 1 alone. Each program states its own when it is declared.
enum class TreeOption { NotZero, One };

// A classification program of a table: its code, banner, labels and formulas.
struct CahProgram {
  CahProgram(TreeOption tree, const CahOptionsCard& options) : tree(tree), options(options) {}
  TreeOption tree;
  bool draws_tree(int ARBRE) const { return tree == TreeOption::One ? ARBRE == 1 : ARBRE != 0; }
  int code = 0;                          // program code on every card
  std::vector<std::string_view> banner;  // lines after the system's line and a blank
  // The PARAM card.
  CahParamCard param;
  // The work-array need, in words, from the parameters.
  std::function<Words(const CahParams&)> need;
  // The program's own defaults and checks of its keywords; false after the message.
  std::function<bool(Frame&, CahParams&)> defaults;
  // Opens the two scratch units (TRAV ordinals 1 and 2) before the banner.
  bool scratch = false;
  // When set, also opens TRAV ordinal 3 into *third_scratch, after the other two.
  int* third_scratch = nullptr;
  // The LISTE card is read under this code (CAHVOR's for the classifications of a table).
  int liste_code = program_code("CAHVOR");
  // The OPTIONS card.
  CahOptionsCard options;
  // A program of contingency tables alone: its PARAM card has no NFSTOC and IOPT, and it
  // reads its table with its own reader (0, or 1 after the message).
  std::function<int(Frame&, const CahParams&, Cloud&)> reader;
  // Builds the tree over the cloud; SUMLEV the sum of the levels. Next::Error ends the
  // program after the classification's own message.
  std::function<Next(Frame&, const CahParams&, Cloud&, Hierarchy&, double& SUMLEV)> classify;
  // What the program does after the listings of the tree and its dendrogram, when set.
  std::function<Next(Frame&, const CahParams&, const CahOptions&, Hierarchy&, double SUMLEV)> after;
};

// Runs a classification program from its first card to its end.
void run_classification(RunState& rs, int& MEMOIR, int& status, const CahProgram& program);

// LECFAC, LECCTG, LECMES: read the table as IOPT says into the cloud (NI and NJ lowered to
// the rows and columns kept). Returns 0, or 1 after the message (the program ends).
int LECFAC(Frame& f, const CahParams& p, Cloud& c);
// A contingency table of `rows` rows of NJ values at x (row i's id(i)) is relative: when its
// total passes the doubles, it is scaled (numeric::scale_unbounded_table). False after the
// refusal of a value that falls out of the doubles beside the largest, naming its row.
bool relative_table(const Frame& f, double* x, int rows, int NJ,
                    const std::function<std::string(int)>& id);
int LECCTG(Frame& f, const CahParams& p, Cloud& c);
int LECMES(Frame& f, const CahParams& p, Cloud& c);

// The LISTE card of a table read under the program code code: the run-time format and NJ
// names into c.names. Returns 0 or 1.
int read_liste(Frame& f, const CahParams& p, Cloud& c, int code);
using program::dropped_list;
using program::dropped_row_line;

// The factor records of weight 0 a program leaves out as it reads them (the elements its
// analysis left out): their rows in the file (from 0) and identifiers, listed under
// " LIGNES DE POIDS NUL" once the file is read.
struct LeftOutRecords {
  std::vector<int> rows;
  std::vector<std::string> ids;
  void add(int row, const std::string& id) {
    rows.push_back(row);
    ids.push_back(id);
  }
  void list(const Frame& f) const;
};

// A table of frequencies as read: its row and column sums and their total.
struct TableSums {
  std::vector<double> rows, cols;
  double total = 0.0;
};
// The rows and columns of a table whose share of the total is positive.
struct KeptTable {
  std::vector<int> rows, cols;  // 0-based, in the order of the table
  Cloud cloud;  // their identifiers, names and frequencies; W and G sized, left to the caller
};
// Reads at most p.NI rows of p.NJ values (LISTE's run-time format) into c.ids and c.X, with
// c.NJ := p.NJ; returns the rows read.
int read_table_rows(Frame& f, const CahParams& p, Cloud& c);
// The sums of the first `read` rows of c.
TableSums table_sums(Cloud& c, int read);
// Lists the rows and then the columns of no share of a positive total (dropped_list) and
// keeps the others; none of one or the other leaves an empty cloud (NI or NJ 0).
KeptTable drop_empty(const Frame& f, Cloud& c, const TableSums& s);

// STOCAH: the level-index duzeriram, the class description, then the hierarchy file on
// unit (none when below 1), whose element records carry ids unless carry_ids is false (names
// a card gave, which are raised as the card is read and so cannot be compared with a table's
// identifiers).
// Returns false after the message of a hierarchy file that could not be closed.
bool STOCAH(Frame& f, const Hierarchy& t, const std::vector<std::string>& ids, double SUMLEV,
            int unit, int HISTO, int DESCRI, bool carry_ids = true);

// The drawing width of ARBCAH: the $LAR= width less 40, 60 at printer width 80; the
// printer's width less 40 when $LAR= was never given; within 2 ... 1000.
int arbcah_width(const RunState& rs);
// The dendrogram of the tree (levels rescaled on a copy), W drawing columns, each element's
// row started by label(e), 20 characters.
void draw_dendrogram(const Frame& f, const Hierarchy& t, int W,
                     const std::function<std::string(int)>& label);
// The same with the scale and connector lines after indent blanks; after_row(e, bars), when
// set, is called after element e's row with the vertical bars open below it (W columns).
void draw_dendrogram(const Frame& f, const Hierarchy& t, int W,
                     const std::function<std::string(int)>& label, int indent,
                     const std::function<void(int, const std::string&)>& after_row);
// The sub-tree of the NCL-1 highest nodes of t: its NCL classes (its elements) numbered in
// the order they are met from its lowest node up; class_node[c] is the node or element of t
// that heads class c+1. NCL = 1 leaves a sub-tree of one class, the root.
void cut_subtree(const Hierarchy& t, int NCL, Hierarchy& sub, std::vector<int>& class_node);
// ARBCAH: the dendrogram labelled with the element identifiers.
void ARBCAH(const Frame& f, const Hierarchy& t, const std::vector<std::string>& ids);

// HISIND: the duzeriram of the level indices from the root down, cut off once the nodes
// listed hold HISTO hundredths of their sum.
void HISIND(const Frame& f, const Hierarchy& t, int HISTO);
// DESCLA: the description of the NCL-1 highest nodes.
void DESCLA(const Frame& f, const Hierarchy& t, int NCL, const std::vector<std::string>& ids);

// How a program that reads a stored hierarchy words its messages.
enum class MessageStyle {
  Clacah,  // the unit on a line of its own after a short file; " )," after the file's name
  Impcah,  // the unit on the same line; " )" after the file's name
  Zozeva,  // the unit on the same line; " )," after the file's name
};
// Opens the units of a stored hierarchy and of its identifiers: LECAH / LECNI 0 become 1;
// 1 opens input ordinal 1 / 2, 2 takes the card input. Other values are refused.
Next open_hierarchy_inputs(Frame& f, int& LECAH, int& LECNI, int& hierarchy_unit, int& ident_unit,
                           int& status);
// Opens the hierarchy on input ordinal 1 (LECAH 1) or the card input (2), and a second
// input named second_name: ordinal 2 (1), the card input (2) or, when last is 3, a binary
// table on ordinal 2 (3). Values outside 1 ... last are refused (Error, after the message).
Next open_two_inputs(Frame& f, int LECAH, std::string_view second_name, int second, int last,
                     int& hierarchy_unit, int& second_unit, int& status);
// Opens the units of a stored hierarchy and of a data table: LECAH 1 input ordinal 1, 2 the
// card input; LECIJ 1 text input ordinal 2, 2 the card input, 3 binary input ordinal 2.
// Other values are refused (Error, after the message); a failed open returns Return.
Next open_hierarchy_and_table(Frame& f, int LECAH, int LECIJ, int& hierarchy_unit, int& data_unit,
                              int& status);
// Reads the NI-1 records of a stored hierarchy into t (sized for NI). Returns false after
// the message of a short file, a wrong last node or a record that is not a tree's node.
// A tree that left rows of its table out (t.rows) is refused, naming the first row left
// out, unless the caller pairs its elements with their rows (maps_rows, see element_row).
bool read_stored_hierarchy(Frame& f, int unit, Hierarchy& t, MessageStyle style,
                           bool maps_rows = false);
// The row (from 1) of the table the tree was built from that element e (from 0) is.
inline int element_row(const Hierarchy& t, int e) { return t.row(e + 1); }
// Pairs the elements of a stored tree or partition with the records of a table read in
// order, from facts alone, never from how a record looks:
// - a tree's element e is row element_row(t, e) of the table: the rows before it that no
//   element is are those the tree left out, passed over; such a row that has a weight (a
//   factor record) must weigh 0, as every row a classification leaves out does;
// - a record of weight 0 is never an element of a partition this system makes: it is
//   passed over, and noted (passed_over_line), unless it carries the identifier of the
//   element sought (a partition made elsewhere that holds it);
// - the record taken for an element carries the element's identifier where both are known
//   (the tree's, carried with its rows; the partition's): a blank identifier, on either side,
//   proves nothing, and is taken as agreeing;
// - a negative weight is refused (negative_weight).
class ElementPairing {
 public:
  // Of a tree: its rows and the identifiers it carries (none in a file written before they
  // were carried, or when it left no row out: its elements are then its rows in order).
  explicit ElementPairing(const Hierarchy& t) : tree_(&t) {}
  // Of a partition whose element i (from 0) is identified by ids[i] (blank: not known).
  explicit ElementPairing(std::span<const std::string> ids) : ids_(ids) {}
  enum Verdict { Element, PassedOver, Refused };
  // Record `record` (from 1) of the table of kind `file` ("IDENTIFICATEURS", "FACTEURS" ...),
  // read while element e (from 0) is sought, identified id, of weight *weight when the table
  // has weights (nullptr otherwise). Refused after the message that names the record and
  // both identifiers, or its weight (the program ends).
  Verdict take(const Frame& f, int e, int record, std::string_view id, const double* weight,
               std::string_view file) const;
  // For a partition's table: records_after(n) tells whether at least n records follow the
  // one just read. A record of weight 0 whose identifier is blank (its own or the
  // partition's) is then passed over only when the records after it are enough for every
  // element still sought: a file of exactly as many records as elements holds no row left out.
  ElementPairing& counting(std::function<bool(int)> records_after) {
    records_after_ = std::move(records_after);
    return *this;
  }

 private:
  const Hierarchy* tree_ = nullptr;
  std::span<const std::string> ids_;
  std::function<bool(int)> records_after_;
};

// The records of a table read for one element, until the pairing takes one: next() reads
// the next record and gives the pairing's verdict on it (Refused too for a table that ended
// early, after its message); a record passed over is read past. True when a record is the
// element; false after a refusal or an early end.
template <class Next>
bool pair_element(const Next& next) {
  ElementPairing::Verdict v = ElementPairing::PassedOver;
  while (v == ElementPairing::PassedOver) v = next();
  return v == ElementPairing::Element;
}

// Whether the row read for element e (from 0) of a tree that keeps every row of its table
// in order, identified id, is that element, by the pairing above (the identifiers the tree
// carries); false after the message that names the row and both identifiers.
bool row_is_element(const Frame& f, const Hierarchy& t, int e, std::string_view id,
                    std::string_view file);

// The line that follows the message of a table that ended early after `passed` records of
// weight 0 were passed over as no element of a partition (none: no line).
void passed_over_before_end(const Frame& f, int passed);

// Counts the records that follow the one a reader has just taken from a unit that can be
// read again: read_one reads the next record (false at the end of the file); the unit is
// then put back where it was. What was counted is kept, so that counting again goes on
// from there.
class RecordsAhead {
 public:
  RecordsAhead(RunState& rs, int unit, std::function<bool()> read_one);
  // Whether at least n records follow the record `read` (the count the reader has taken);
  // true when that cannot be told (a unit that cannot be read again).
  bool at_least(int read, int n);

 private:
  RunState& rs_;
  int unit_;
  std::function<bool()> read_one_;
  bool rereadable_ = false;
  int known_ = 0;                // records the file is known to hold
  bool ended_ = false;           // known_ is all it holds
  rt::UnitTable::Place beyond_;  // where record known_ + 1 begins, when known_ > read
};

// Reads the rows of a table of identifiers for the elements of t in order, read_row(e, iend)
// reading one row for element e (from 0) into ids[e], paired with the elements by
// ElementPairing (the rows the tree left out read and passed over). A table that is a factor
// file whose records are more than one line (factor_records_span_lines) is read record by
// record, its weights checked with the pairing; unless identifiers_only, read_row reads the
// fields its card asks from the first line of each record. false after the message of a file
// that ends early or of a record refused.
bool read_element_identifiers(Frame& f, const Hierarchy& t, int unit, MessageStyle style,
                              std::vector<std::string>& ids,
                              const std::function<void(int, int&)>& read_row,
                              bool identifiers_only);
// The message of a file of the given kind ("IDENTIFICATEURS", "FACTEURS" ...) that ended
// after `read` records: " ON A LU", the count, the file's kind and its unit.
void short_file(const Frame& f, int read, std::string_view file, int unit, MessageStyle style);
// The message of an identifier file that ended after `read` rows.
void short_identifiers(Frame& f, int read, int unit, MessageStyle style);

// A work array too small, told by a program's own two lines (" PLACE MEMOIRE NECESSAIRE :"
// and " PLACE MEMOIRE DEMANDEE   :") instead of ABANDO's; MEMOIR := need, so that the
// launcher runs the program again. The caller returns Next::Return.
void memory_lines(const Frame& f, Words need, int& MEMOIR);
// The message of a table that left too few rows: " ON A LU" and the count, the file's kind
// and unit, " ) - STOP", on one line after a blank line.
void rows_read_message(const Frame& f, int count, std::string_view kind, int unit);
// The unit of an input switch: 2 the card input, 3 a binary table on input ordinal ordinal,
// else a text file there.
Next open_input(Frame& f, int value, int ordinal, int& unit, int& status);
// The inputs of a program that places elements in a hierarchy: the hierarchy (LECAH, ordinal
// 1), the table of its elements (LECI1, ordinal 2) and, unless LECI2 is -1, the table of the
// supplementary elements (LECI2, ordinal 3), opened by open_input in that order.
Next open_tree_inputs(Frame& f, int LECAH, int LECI1, int LECI2, int& tree_unit, int& base_unit,
                      int& sup_unit, int& status);

// Whether a tree of NI elements fits the hierarchy file, whose node numbers (up to 2NI-1)
// and elements' rows of the table (up to last_row, when rows were left out) have five
// columns: false after the message, before any work on the tree.
bool hierarchy_file_fits(const Frame& f, int NI, int last_row = 0);

// The message of an output file that could not be closed: its records may be lost.
void close_failure(const Frame& f, std::string_view file, int unit);

// The free-form message of a parameter out of its range, e.g. "VALEUR INVALIDE OU ABSENTE
// NI=" and the value.
void invalid_value(const Frame& f, std::string_view name, long long value);
// The system's line, a blank line, the program's lines, a blank line.
void program_banner(const Frame& f, const std::vector<std::string_view>& lines);
// A page-eject character followed by text, as one line.
void heading(const Frame& f, std::string_view text);
// A blank line, then a and b on one line.
void two_piece(const Frame& f, std::string_view a, std::string_view b);
// a / b, or 0 when b is zero (a tree whose levels are all zero).
using listing::ratio_or_zero;

}  // namespace classification
