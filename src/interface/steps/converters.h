#pragma once
// The data-set converters: they read the step's DATA= or DATACAH= data set observation by
// observation through DATLEX and write the files the program reads: the binary table TABL,
// factor files FACT, hierarchy files PCAH and partition files PART. Each leaves its output
// units open and rewound for the program of the same run. Their scratch values live in
// their own typed arrays; the caller's work-area accounting is its own.
#include <array>
#include <climits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "exchange/tab_text.h"
#include "state/interface_state.h"
#include "state/run_state.h"

// The 4-character identifier of an observation by ITYPID: 0 its rank, 1 the value of a
// numeric identifier truncated toward zero (both right-aligned, "****" beyond 4 columns), 2
// the first 4 characters of a text identifier (zero bytes as blanks when blank_zeros).
std::string observation_identifier(int ITYPID, long rank, const Value8& v, bool blank_zeros);

// Whether an identifier made from a number (ITYPID 0 or 1) did not fit its 4 columns.
inline bool identifier_cut(int ITYPID, const std::string& id) {
  return ITYPID != 2 && !id.empty() && id[0] == '*';
}

// After a data set's observations are converted: when their identifiers are no longer all
// distinct (ranks beyond 9999 under IDRANG, or a numeric identifier beyond 4 columns), note
// 46 once on the interface listing, and on the console when the listing is a file.
void identifiers_note(RunState& rs, bool cut, int& level);

// The text identifiers of a data set's observations or of a tree's elements, kept as the
// program reads them (their first 4 bytes): two different texts that the cut makes one are
// said on the interface listing, naming both places (`place_word` and its number), as the
// tab-text reader says it of names (the first ten times, then `overflow` once). The program
// could not tell them apart: they count as a repeated identifier.
class CutIdentifiers {
 public:
  CutIdentifiers(RunState& rs, std::string_view place_word = "observation",
                 std::string_view overflow =
                     "(d'autres identificateurs des observations deviennent un seul: non dits)")
      : rs_(rs), place_word_(place_word), overflow_(overflow) {}
  // The identifier variable holds v at place `place`, kept as `kept`.
  void add(const Value8& v, const std::string& kept, long place);

 private:
  RunState& rs_;
  std::string_view place_word_, overflow_;
  exchange::SameCutNotes seen_;
};

// The binary table TABL: the identifier and the n values of one row as consecutive 4-byte
// records from the unit's record counter on. A write that fails ends the interface run.
class TablWriter {
 public:
  explicit TablWriter(RunState& rs) : rs_(rs) {}
  void row(int unit, const std::string& id, const std::vector<float>& values, int n);

 private:
  RunState& rs_;
  std::vector<std::byte> bytes_;
};

// FMTDEF: the run-time format text of a file kind ("TABL", "FACT", "PCAH", "PART"; any
// other kind gets the TABL text), blank-padded to 80 characters.
std::string FMTDEF(std::string_view kind);

// OUVDIR: opens name (trailing blanks dropped; created when absent) on unit for direct
// access with 4-byte records, and clears the unit's record counter (NENREG). A file that
// cannot be opened ends the interface run with its name.
void OUVDIR(RunState& rs, int unit, const std::string& name);

// ABUF, FBUF: the start and the end of a conversion; nothing to do on this host.
void ABUF();
void FBUF();

// What FICDAT reads and writes; the fields follow its argument list.
struct FicdatRequest {
  int NOTOT = 0;               // values per output row (position of weight and inertia)
  int N1 = 0, N2 = 0, N3 = 0;  // values of the first, second and third lists
  int n_sample = 0;            // variables of the sample list (0: none)
  int n_weight = 0;            // of the weight list
  int n_ident = 0;             // of the identifier list
  int n_clear = 0;             // of the clear-identifier list
  int NOMISS = 0;
  int L1 = 0, L2 = 0, L3 = 0;  // list numbers of the three value lists
  int L_sample = 0, L_weight = 0, L_ident = 0, L_clear = 0;
  int clear_chars = 0;          // characters of the clear identifier on the identifier file
  int unit1 = 0;                // output unit of sample 1 (0 when NOTOT is 0: no rows)
  int unit2 = 0;                // output unit of sample 2 (0: unit1)
  int ident_unit = 0;           // unit of the identifier file (0: none)
  int samples = 1;              // number of samples, 1 to 3
  std::array<int, 3> counts{};  // out: observations written per sample
  std::array<int, 3> limits{INT_MAX, 0, 0};  // in: limit per sample
  int limit = INT_MAX;                       // limit on observations read
  int ITYPID = 0;     // identifier: 0 rank, 1 numeric variable, 2 text variable
  int weighting = 0;  // 1: the weight replaces value NOTOT
  int kind = 0;       // 1 FACT, otherwise TABL
  int IDRANG = 0;
  std::string format;        // out: the kind's format text (80)
  std::string ident_format;  // in: format of the identifier file's records
  int error = 0;             // out: 1 when the observations are not sorted by sample
};

// What FICDAT needs of the step for one sample of at most NI observations: its sample and
// identifier lists, NOMISS and IDRANG; the caller adds its value lists and units.
FicdatRequest one_sample_request(RunState& rs, int NI, int ITYPID);

// FICDAT: converts data-set slot 1 into a TABL or FACT file (with samples, weights and
// identifiers). Notes 31 (no observation, end of run), 46 and 50 through ERRPRC.
void FICDAT(RunState& rs, FicdatRequest& r);

// The records of a tree data set that are not nodes: the records of its elements, which
// follow the root when the classification left rows of its table out (node number 0, the
// element, the row of the table read that it is).
struct TreeElements {
  int count = 0;     // records of elements; 0 in a tree that carries none
  int last_row = 0;  // the row of the table read that the last element is
  int named = 0;     // records of elements written with an identifier
  bool names_given = false;  // the data set names an element (_NOM), written or not
  // Whether the tree left rows of its table out.
  bool left_out() const { return count > 0 && last_row != count; }
  // Whether every element's record carries its identifier: the program then pairs the
  // table's rows with the elements by them, and names the row at fault.
  bool all_named() const { return count > 0 && named == count; }
  // The rows a table must hold for the tree of `nodes` nodes: one per element, or up to
  // the last element's when rows were left out.
  int rows(int nodes) const { return count > 0 ? last_row : nodes + 1; }
};

// CVPCAH: converts the hierarchy data set of slot 2 (list 6, its N variables: node, size,
// elder, younger, level) into a PCAH file on unit. records: the nodes written (the records
// of the elements that may follow them are written too, and counted in elements when
// given); error 0, 1 when N is not 5 (note 48), 3 when there is no record (note 32, end of
// run). With ids, an element's record carries the identifier of the data set's text column
// _NOM in columns 40-43, as the programs write it and as the step's table writes its
// identifiers (a whole number as its IDEN variable's numbers or texts are), so that the
// program checks the rows it pairs with the element; without, or with a blank name, the
// record ends at column 35 (the table the step hands the program identifies its rows by
// rank: an identifier there would prove nothing).
void CVPCAH(RunState& rs, int N, int list, int unit, int& records, int& error,
            TreeElements* elements = nullptr, bool ids = false);

// Whether the tables a step writes from DATA= carry the user's identifiers (an IDEN list,
// not ranks): the tree handed with them then carries its elements' identifiers.
bool user_identifiers(const RunState& rs);

// What CVPART reads and writes; the fields follow its argument list.
struct CvpartRequest {
  int NJ = 0;  // values per observation handed to DATLEX
  int N1 = 0;  // partition variables
  int N3 = 0, N2 = 0;
  int n_sample = 0, n_weight = 0, n_ident = 0;
  int NOMISS = 0;
  int L1 = 0, L3 = 0, L2 = 0;  // list numbers of the first, third and second value lists
  int L_sample = 0, L_weight = 0, L_ident = 0;
  std::vector<int> largest;  // out: largest class number per partition variable (N1)
  int part_unit = 0;         // the PART file
  int second_unit = 0;       // the TABL or FACT file
  int rows = 0;              // out: rows written
  int limit = INT_MAX;       // limit on observations read
  int ITYPID = 0;
  int kind = 0;  // second output: 1 FACT, otherwise TABL
  int IDRANG = 0;
  std::string part_format;    // out (80)
  std::string second_format;  // out (80)
  int error = 0;              // out: 1 when a class number is 0 or negative
};

// CVPART: converts data-set slot 1 into a PART file and a TABL or FACT file.
void CVPART(RunState& rs, CvpartRequest& r);
