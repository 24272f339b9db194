#pragma once
// The export file and what the three writers share: the byte writer with its line ends and
// line wrap, the portable numbers and strings, and the table rows read with the run-time
// format of the parameter lines.
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_state.h"
#include "runtime/format.h"

struct RunState;

namespace zvsxpt {

// Settings kept while the program runs, shared with the byte writers.
struct ExportFile {
  RunState* rs = nullptr;
  int unit = 21;                               // the export file, one byte per record
  long pos = 0;                                // bytes written so far, line ends included
  int column = 0;                              // bytes of the current line (line wrap only)
  bool wrap = false;                           // a line end before the 81st byte of a line
  std::string eol = "\r\n";                    // the line-end characters of the mode
  std::string product = std::string(80, ' ');  // portable header: product text
  std::string author = std::string(80, ' ');   // portable header: author text
  int write_error = 0;                         // first failed write, 0 when none
};

// ECROCT: writes the bytes of buf one after the other at the output position.
void ECROCT(ExportFile& out, std::string_view buf);
// ECRFDL: writes the line end of the current mode.
void ECRFDL(ExportFile& out);
// ECRNUM: writes x as a portable base-30 number.
void ECRNUM(ExportFile& out, double x);
// ECRCHA: writes s as a portable string, without its trailing blanks (at least one character).
void ECRCHA(ExportFile& out, std::string_view s);

// The base-30 text of x as ECRNUM writes it, "/" included: the fewest significant digits that
// give the double back, in the exponent form from 2^31 on and for magnitudes below 30^-4.
std::string portable_number(double x);

// The table as the parameter lines describe it.
struct Layout {
  int T = 0;                       // text variables
  int P = 0;                       // class variables (partition table)
  int F = 0;                       // numeric variables
  int N = 0;                       // values per row of a transport export
  bool partition = false;          // "nvpar": identifier and integer class numbers
  std::vector<std::string> names;  // variables line, as given (blank-padded)
  std::vector<std::string> labels; // labels of the variables (empty: none)
  std::string member = std::string(8, ' ');
  rt::Format format;
  int table_unit = 11;
};

// The forms of names: a transport library's and a portable file's are ASCII by their
// formats' rules, tab text keeps the name's characters.
enum class NameForm { Transport, Portable, Text };
// A name as given, blanks after it dropped and cut to its first eight characters (a character
// of UTF-8 or Shift-JIS whole): the name a file holds when its form takes it as it is.
std::string given_name(std::string_view name);
// The label that keeps a name which its ASCII form leaves without a letter (Возраст), at
// most 40 bytes of whole characters; empty for any other name.
std::string name_label(std::string_view name);
// One name in a form, before names are made unique: for a transport library ASCII letters,
// digits and _ (accented letters without their accents, _ for any other character, a _
// before a leading digit, V and the variable's number, from 1, for an empty name); for a
// portable file the same with . kept and a letter first (what comes before the first letter
// dropped, V and the number when none), and no reserved word (BY is BY_); eight bytes at
// most. Tab text takes the given name.
std::string form_name(std::string_view name, NameForm form, int variable);
// The names of the variables in a portable file: each begins with a letter and is no reserved
// word, and no two are the same (case aside).
std::vector<std::string> portable_names(const Layout& t, std::vector<int>* clashes = nullptr);
// The names made unique as every writer writes them (exchange::unique_names).
using exchange::unique_names;

// One row of the table. A writer keeps one across its pass over the table: what the format
// tells of the text fields, the same for every row, is worked out by the pass's first read.
struct Row {
  std::string ident = std::string(4, ' ');  // transport and partition rows
  std::vector<std::string> texts;           // T slots of 8 characters
  std::vector<int> classes;                 // class numbers
  std::vector<double> values;               // numeric values
  struct TextReading {
    bool known = false;
    int width = 0;                              // the width a text field is read at
    std::vector<rt::Format::TextField> places;  // where they lie in the record (or none)
  } reading;
};

// How a writer takes the rows: the identifier and N values (transport), or the variables.
enum class RowShape { Transport, Variables };

// Reads the next row; 0, rt::IOSTAT_END at the end of the table, or an error status.
int read_row(RunState& rs, const Layout& t, RowShape shape, Row& row, std::string& buffer);

// The writers: header, rows, last record. They return 0 at the end of the table, or the
// status of the row that could not be read (its message written).
int write_transport(ExportFile& out, const Layout& t);
int write_portable(ExportFile& out, const Layout& t);
int write_spreadsheet(ExportFile& out, const Layout& t);

// The read-error line of a row and its phase.
void row_error(RunState& rs, int status, int phase);

}  // namespace zvsxpt
