#pragma once
// The partitions that the partition contribution programs describe: NP partitions of the
// same NI elements, given either as a table of class numbers, one row per element
// (PARTAB), or cut from a stored hierarchy at the numbers of classes of the CLASSES card
// (PARARB). Both also read the CHOIX card of the kept variables (when NVAR differs from NJ)
// and the LISTE card of the data table, whose rows the calling program reads afterwards.
//
// The pieces are public so that a program of the family with other cards (the factor
// programs) reads its rows with its own texts, and cuts a hierarchy the same way:
//
//   Hierarchy t;
//   if (!check_cut_classes(f, NI, CLASSES, CutRefusal::OneLine)) ... end on an error
//   if (!read_partition_hierarchy(f, unit, NI, t)) ... end on an error
//   std::vector<int> table;
//   cut_hierarchy(t, CLASSES, table);   // class of i in partition p at (p-1) NI + i-1
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/classification/frame.h"
#include "program/frame.h"
#include "workfiles/hierarchy_file.h"

namespace contributions {

using workfiles::Hierarchy;
using classification::ElementPairing;

// The data table's row format: the first run-time format, of which the card reader builds and
// the table reader reads this many characters (the partition rows' format is a text as long).
std::span<char> data_row_format(program::Frame& f);

// What the two input routines are given and what they fill.
struct PartitionInput {
  int NI = 0, NJ = 0, NP = 0;
  int NVAR = 0;                    // variables kept by the CHOIX card (NJ: no card)
  int unit = 0;                    // unit of the partition table or of the hierarchy
  std::vector<int> CLASSES;        // classes of partition p at p-1
  std::vector<int> sel;            // NJ entries; the first NVAR are the kept variables
  std::vector<std::string> names;  // NJ variable names of the data table's LISTE card
  std::vector<std::string> ids;    // NI identifiers of the partition rows (PARTAB)
  bool named = false;              // ids were read from the partition rows
  Hierarchy tree;                  // the tree the partitions were cut from (PARARB)
  std::vector<int> table;          // NI x NP class numbers, partition after partition

  // Class of element i in partition p, both from 1.
  int cls(int i, int p) const {
    return table[static_cast<size_t>(p - 1) * static_cast<size_t>(NI) + static_cast<size_t>(i - 1)];
  }
};

// PARTAB: the CHOIX card, the LISTE cards of the partitions and of the data table, and the
// NI rows of class numbers from in.unit. false after the message (the program ends).
bool PARTAB(program::Frame& f, PartitionInput& in);
// PARARB: the CHOIX card, the data table's LISTE card, the hierarchy from in.unit and its
// cut into the NP partitions. The caller has refused the class counts that cannot be cut
// (check_cut_classes). false after the message (the program ends).
bool PARARB(program::Frame& f, PartitionInput& in);

// The lines of a bad class number and of the stop after the last row, which differ between
// the programs: PARTAB's by default.
struct BadClassLines {
  std::string_view prefix = " ERREUR : PARTITION";
  std::vector<std::string_view> stop = {"", "", "", "", "  - ARRET DU PROGRAMME -"};
};
// Reads the NI rows of class numbers (identifier and NP integers each) from unit with the
// row format fmt into in.table and in.ids, every number checked against 1 ... CLASSES(p):
// one line for each bad number, reading going on, then the stop lines once. false after
// the message of a short file or of bad numbers.
bool read_partition_rows(program::Frame& f, int unit, std::span<char> fmt, PartitionInput& in,
                         const BadClassLines& lines = {});

// A class number as read, in 4 columns, or whole after one blank when it has more digits
// (the partition file gives it 5 columns).
void put_class(std::string& l, int c);

// Record `record` (from 1) of the table read after the partitions (file: "DONNEES",
// "FACTEURS"), identified id, of weight *weight when the table has weights, read while the
// partition's element i (from 1) is sought: an element, a record passed over, or refused
// after the message (the program ends); see classification::ElementPairing. Partitions cut
// from a tree are paired through it: such a tree holds every row of its table, and no
// record is passed over on its weight. Partitions read from a file pass over a record of
// weight 0 (never an element of a partition made here) unless it carries the element's
// identifier or, its identifier blank, records_after(n) (ElementPairing::counting: whether n
// records follow this one) tells that the file cannot spare it.
classification::ElementPairing::Verdict pair_record(const program::Frame& f,
                                                    const PartitionInput& in, int i, int record,
                                                    std::string_view id, const double* weight,
                                                    std::string_view file,
                                                    std::function<bool(int)> records_after = {});

// Reads the NI-1 records of a stored hierarchy (sized here for NI elements); false after the
// message of a short file, a wrong last node or a record that is not a node of a tree.
bool read_partition_hierarchy(program::Frame& f, int unit, int NI, Hierarchy& t);

// How a refused class count is told: on two lines ending " ARRET DU PROGRAMME -" (the
// programs of a data table), or on one line ending " - ARRET DU PROGRAMME" (the factor one).
enum class CutRefusal { TwoLines, OneLine };
// A hierarchy of NI elements is cut into 2 ... NI classes only: refuses, after its message,
// the first partition whose class count is outside these bounds.
bool check_cut_classes(const program::Frame& f, int NI, std::span<const int> CLASSES,
                       CutRefusal form);

// The classes of the NQ-partition of t (2 <= NQ <= t.NI) into cls (NI entries, element i at
// i-1): the classes hang below the NQ-1 highest nodes and are numbered in the order their
// roots are met, by increasing number of the node above them, its elder before its younger.
// roots and stack are work space. Returns the number of classes found (NQ for a tree).
int cut_classes(const Hierarchy& t, int NQ, std::span<int> cls, std::vector<int>& roots,
                std::vector<int>& stack);
// The cut for every partition: table receives NI x CLASSES.size() class numbers, partition
// after partition.
void cut_hierarchy(const Hierarchy& t, std::span<const int> CLASSES, std::vector<int>& table);

}  // namespace contributions
