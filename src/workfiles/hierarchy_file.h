#pragma once
// A hierarchy over NI elements (every node joins two parts) and its work file PCAH: one
// record "(4I5,E15.8)" per node NI+1 ... 2NI-1, node number, size, elder, younger, level.
#include <span>
#include <string>
#include <vector>

struct RunState;

namespace workfiles {

// Tree arrays indexed by element or node number 1 ... N2 (entry 0 unused). Elements have
// P = 1 and LEVEL = 0; a node J has parts A(J) and B(J), both below J.
struct Hierarchy {
  int NI = 0;
  std::vector<int> A, B, P;
  std::vector<double> LEVEL;
  // rows[e-1]: the row of the table read (from 1) that element e is, as the element records
  // after the root give it; empty when the file has none (element e is then row e).
  std::vector<int> rows;
  // ids[e-1]: element e's identifier, carried beside its row (4 characters; blank when the
  // table had none, or in a file written before identifiers were carried).
  std::vector<std::string> ids;

  int N2() const { return 2 * NI - 1; }
  // The row of the table read (from 1) that element e (from 1) is.
  int row(int e) const { return rows.empty() ? e : rows[static_cast<size_t>(e - 1)]; }
  // Whether the program that built the tree left rows of its table out.
  bool left_out() const { return !rows.empty() && rows.back() != NI; }
  // Sizes the arrays for ni elements, every entry cleared, the elements set.
  void reset(int ni);
  // The elements under node J, the elder's side first (the order of the dendrogram),
  // appended to out. stack is work space.
  void members(int J, std::vector<int>& out, std::vector<int>& stack) const;
};

// Writes the nodes NI+1 ... N2 as PCAH records on unit, then closes it (kept on disk). When
// rows were left out (t.rows) or an element's identifier is known (ids, element e's at e-1),
// one record per element follows the root, in the same format: node number 0, the element,
// the row of the table read that it is, 0, and a level of 0, then the element's identifier in
// columns 40-43, beyond what a reader of the format reads; readers of the nodes alone stop at
// the root and never see them.
// Returns the close's error word (0, or -1 when the file could not be closed).
int write_hierarchy_file(RunState& rs, const Hierarchy& t, std::span<const std::string> ids,
                         int unit);

// What reading a PCAH file found.
struct HierarchyRead {
  // WrongCount: the records of the elements' rows begin after `records` nodes: the tree
  // has records + 1 elements, not NI.
  // MisplacedElement: record bad_record, among the nodes, is the record of an element.
  enum Status { Ok, Short, WrongRoot, BadNode, BadElement, WrongCount, MisplacedElement } status = Ok;
  int records = 0;     // records read
  int last_node = 0;   // node number of the last record read
  int bad_record = 0;  // BadNode, BadElement, MisplacedElement: the record at fault
  int blank_lines = 0;  // on the card input, blank lines after the tree passed over
};

// Reads the NI-1 records of a PCAH file into t (sized for t.NI): P, A, B and LEVEL of the
// node NI+k from record k. Short: the file ended early; WrongRoot: the last node number is
// not 2NI-1; BadNode: a record names a part that is not below its node or that another node
// already holds (such a file is not a tree, and walking it could loop or overrun). Sizes are
// recomputed from the parts, so that they always agree with the tree drawn. The records of the
// elements' rows that may follow the root, blank lines before them passed over, are read into
// t.rows and t.ids (BadElement: one of them is not the next element's, or its row is not after
// the one before, or, in a file of its own, a line after the root or after the last element's
// record that is neither blank nor such a record); on a unit that cannot be read again nothing
// is looked for after the root.
HierarchyRead read_hierarchy_file(RunState& rs, int unit, Hierarchy& t);

}  // namespace workfiles
