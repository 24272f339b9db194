#pragma once
// A hierarchy over NI elements (every node joins two parts) and its work file PCAH: one
// record "(4I5,E15.8)" per node NI+1 ... 2NI-1, node number, size, elder, younger, level.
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

  int N2() const { return 2 * NI - 1; }
  // Sizes the arrays for ni elements, every entry cleared, the elements set.
  void reset(int ni);
  // The elements under node J, the elder's side first (the order of the dendrogram),
  // appended to out. stack is work space.
  void members(int J, std::vector<int>& out, std::vector<int>& stack) const;
};

// Writes the nodes NI+1 ... N2 as PCAH records on unit, then closes it (kept on disk).
// Returns the close's error word (0, or -1 when the file could not be closed).
int write_hierarchy_file(RunState& rs, const Hierarchy& t, int unit);

// What reading a PCAH file found.
struct HierarchyRead {
  enum Status { Ok, Short, WrongRoot, BadNode } status = Ok;
  int records = 0;     // records read
  int last_node = 0;   // node number of the last record read
  int bad_record = 0;  // BadNode: the record whose parts are not a tree's
};

// Reads the NI-1 records of a PCAH file into t (sized for t.NI): P, A, B and LEVEL of the
// node NI+k from record k. Short: the file ended early; WrongRoot: the last node number is
// not 2NI-1; BadNode: a record names a part that is not below its node or that another node
// already holds (such a file is not a tree, and walking it could loop or overrun). Sizes are
// recomputed from the parts, so that they always agree with the tree drawn.
HierarchyRead read_hierarchy_file(RunState& rs, int unit, Hierarchy& t);

}  // namespace workfiles
