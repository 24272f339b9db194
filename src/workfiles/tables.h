#pragma once
// Table readers and record writers: one row of a data table, or one record of a work file,
// per call. The format text is a run-time format built by a list card (FMTLEC, or a
// program's own text) or a standard work-file format (FMTSTD / FMTST7). Its first
// characters choose the path:
//   "###" / "#*#"  an external base, read through the external-base readers
//   "*"            a binary table of 4-byte words on a direct-access unit (TABLAF only)
//   otherwise      a record format, up to its closing parenthesis
// A record format is parsed once per table and cached in the run state. Format texts are
// passed as character spans: a std::string, a FMTLEC text or a slot range of a label block.
//
// Identifiers are 4-character texts. Character values (TABALF, TABLAA) are 4-character words:
// the character followed by 3 blanks.
//
// End flag iend: 0 when a record was delivered, 1 at the end of the table (nothing
// delivered). A row whose values were all read is delivered even when the format goes on
// past its last value ("/" after it) and meets the end of the file there; the next call
// then ends the table. A record that cannot be read writes the reader's error block on the
// listing and stops the process (rt::ProcessStop).
#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ahead.h"
#include "runtime/units.h"

struct RunState;

namespace workfiles {

// A line of a work file on unit that the reader (its name in the error block, "TABCAH" ...)
// could not read at all (iostat: a line without end, an error of the system): the error
// block names the line and why, and the process stops. Never the end of the file.
[[noreturn]] void unreadable_line_error(RunState& rs, std::string_view reader, int unit,
                                        int iostat);

// TABLAF: one row, its identifier and n reals (cleared first).
void TABLAF(RunState& rs, std::string& ident, std::span<double> x, int n, int unit,
            std::span<char> fmt, int& iend);
// The rows of a text table of fixed columns, delivered one per call as TABLAF delivers them
// (the same identifiers, values, end flag, messages and stops), read ahead in blocks whose
// records are read on every core. A row that its block cannot take as read from its own record
// alone (a fault, a row of several records, no identifier read) and every row after it are
// left in the file and read by TABLAF, as are the first row and the rows of any other table.
class TableRowsAhead {
 public:
  TableRowsAhead(RunState& rs, int n, int unit, std::span<char> fmt)
      : rs_(rs), n_(n), unit_(unit), fmt_(fmt) {}
  // TABLAF's next row; at most `rows` records are read ahead of the caller.
  void next(std::string& ident, std::span<double> x, int& iend, long long rows);

 private:
  bool read_ahead(std::size_t rows);

  RunState& rs_;
  int n_, unit_;
  std::span<char> fmt_;
  bool first_ = true;
  bool never_ = false;  // a unit that cannot be read again, or rows of several records
  std::size_t next_ = 0, count_ = 0;
  rt::AheadPolicy ahead_;  // records to read ahead next time, rows left to TABLAF before it
  std::vector<std::string> records_;
  std::vector<rt::UnitTable::Place> places_;  // where each record read ahead begins
  std::vector<double> values_;
  std::vector<char> idents_;
};

// TABLAI: one row, its identifier and n integers.
void TABLAI(RunState& rs, std::string& ident, std::span<int> ix, int n, int unit,
            std::span<char> fmt, int& iend);
// TABALF: one row of n single characters (n at most 1000), no identifier.
void TABALF(RunState& rs, std::span<std::string> ich, int n, int unit, std::span<char> fmt,
            int& iend);
// TABLA0: one row, its identifier only.
void TABLA0(RunState& rs, std::string& ident, int unit, std::span<char> fmt, int& iend);
// TABLAA: one row, its identifier and n single characters (n at most 1000).
void TABLAA(RunState& rs, std::string& ident, std::span<std::string> ich, int n, int unit,
            std::span<char> fmt, int& iend);
// The single characters that the record format `fmt` of a list card gives on a row's own
// line after `lead` text fields (an identifier): `want` when it gives as many, or when the
// text is no record format of its own (a table with its own layout, or a format the reader
// refuses); fewer when the rest would be taken from the lines after, each element then
// reading its neighbours' rows.
int line_characters(std::string_view fmt, int lead, int want);
// What a program says of a count of characters past that: "NCAR", its value, and what the
// card gives on a line.
std::vector<std::string> line_characters_refusal(std::string_view name, int want, int got);
// TABFAC: one FACT record: identifier, inertia term, weight, the first nf coordinates. Under
// the FACT format the layout of the records (their lines, their count of values) is decided
// on the first record read from the file, from `stored` (the count of factors a record holds,
// when the caller was given it; minus the count it needs when that is only implied, which
// names a record of fewer without deciding the layout; 0 otherwise) and the lengths of the
// record's lines, and each
// record is read whole by it, whatever nf; a file whose records cannot be told apart, or
// whose records hold fewer factors than `stored`, or a record cut short or short of its values,
// ends the program with the line named. Empty lines between records are passed over. A read
// of more factors than a record holds ends the table (iend 1).
void TABFAC(RunState& rs, std::string& ident, double& INER, double& POID, std::span<double> f,
            int nf, int unit, std::span<const char> fmt, int& iend, int stored = 0);
// The `stored` of TABFAC for a program's NFSTOC: the count of factors a record holds as the
// card gives it, or, where the card gives none, minus the count `used` the program takes from
// each record (its NFSTOC after its default).
inline int stored_factors(int given, int used) { return given > 0 ? given : -std::max(used, 0); }
// Moves unit to the first line of the next factor record, past the empty lines TABFAC
// passes over before a record (the one after a record that fills its last line exactly).
void to_factor_record_start(RunState& rs, int unit);
// Whether the text table on unit is a factor file whose records are more than their first
// line, told from its first record: a first line of an identifier and five values of 15
// columns, then a line of values alone, or the empty line written after a record that fills
// its line exactly. The unit is left where it was. False on a unit that cannot be read again.
bool factor_records_span_lines(RunState& rs, int unit);
// TABCAH: one PCAH record: node number, its size, its elder and younger nodes; level index.
void TABCAH(RunState& rs, std::span<int, 4> node, double& index, int unit,
            std::span<const char> fmt, int& iend);
// TABDIS: one DIST record of n reals, no identifier.
void TABDIS(RunState& rs, int n, std::span<double> x, int unit, std::span<const char> fmt,
            int& iend);

// Writers: one record per call, one formatted write of the items under fmt. A write that
// fails writes a message on the listing and stops the process.
// ECRLAI: identifier and n integers (PART and LOGI records).
void ECRLAI(RunState& rs, std::string_view ident, std::span<const int> ix, int n, int unit,
            std::span<const char> fmt);
// ECRLAF: identifier and n reals.
void ECRLAF(RunState& rs, std::string_view ident, std::span<const double> x, int n, int unit,
            std::span<const char> fmt);
// ECRFAC: one FACT record: identifier, inertia term, weight, nf coordinates.
void ECRFAC(RunState& rs, std::string_view ident, double INER, double POID,
            std::span<const double> f, int nf, int unit, std::span<const char> fmt);
// ECRFAC for count = idents.size() records at once, record k of heads[2k] (inertia term),
// heads[2k + 1] (weight) and the nf coordinates f[k nf ..]: the records are edited by several
// threads and written in order, so that the file gets what count calls of ECRFAC would give
// it, and a value that its field cannot hold stops the writing at its record as there.
void ECRFAC_rows(RunState& rs, std::span<const std::string> idents, std::span<const double> heads,
                 std::span<const double> f, int nf, int unit, std::span<const char> fmt);
// The same with record k's identifier given by ident(k).
void ECRFAC_rows(RunState& rs, std::size_t count,
                 const std::function<std::string_view(std::size_t)>& ident,
                 std::span<const double> heads, std::span<const double> f, int nf, int unit,
                 std::span<const char> fmt);
// The line that says how many elements a hierarchy file's node numbers (up to 2NI-1) can
// take: most is the largest NI.
std::string node_numbers_advice(long long most);

// ECRCAH: one PCAH record: the four node integers and the level index, then ident when it
// is given (an element's record, whose format holds an A edit for it).
void ECRCAH(RunState& rs, std::span<const int, 4> node, double index, int unit,
            std::span<const char> fmt, std::string_view ident = {});
// ECRDIS: n reals, no identifier (DIST records, coefficient files).
void ECRDIS(RunState& rs, int n, std::span<const double> x, int unit, std::span<const char> fmt);
// ECRINT: n integers, no identifier (INTE records).
void ECRINT(RunState& rs, int n, std::span<const int> ix, int unit, std::span<const char> fmt);

// Rewinds a data table's unit and restarts the count of binary-table words read on it, so
// that the next TABLAF reads the first row again. Returns the unit's I/O status.
int rewind_table(RunState& rs, int unit);

}  // namespace workfiles
