#pragma once
// State of the external-base readers between calls, and helpers shared by them.
#include <array>
#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/tab_text.h"
#include "runtime/ahead.h"
#include "runtime/format.h"
#include "runtime/unicode.h"
#include "state/interface_state.h"
#include "state/run_state.h"

// Buffered reads by byte position of a unit's file opened for direct access.
struct ByteFile {
  std::vector<std::byte> buffer;
  long long start = 0;     // file offset of buffer[0]
  std::size_t length = 0;  // bytes held
  void forget() { start = 0, length = 0; }
};

// The character stream of a portable file.
struct PortableStream {
  std::string window;    // characters read and not yet dropped
  std::size_t next = 0;  // index in window of the next character to deliver
  bool end_of_file = false;
  bool signature = false;  // "0SPSSPORT" was found
  bool pushed = false;     // one character given back
  char pushed_char = ' ';
  // The dictionary as the file holds it, by variable: the whole name, and the values that the
  // file declares missing (single values, ranges, texts).
  std::vector<std::string> names;
  struct Declared {
    std::vector<double> values;
    std::vector<std::pair<double, double>> ranges;
    std::vector<std::string> texts;
  };
  std::vector<Declared> declared;
  // Case buffer: the values of the last case read, by variable; a value the file declares
  // missing is missing as a system-missing one is.
  std::vector<double> reals;
  std::vector<bool> missing;
  std::vector<std::string> texts;
  long cases = 0;  // cases delivered
};

// The record reader of the interface's data sets (UNIV): the current observation.
struct UnivState {
  int slot = 0;                       // the data-set slot read
  long observations = 0;              // observations delivered since the base was opened
  std::vector<unsigned char> record;  // 6.03 and transport: the observation's bytes
  std::vector<std::string> cells;     // spreadsheet: the cells of the line, whole
  bool ended = false;                 // spreadsheet: the file ended after the last line
  long line_start = 0;                // spreadsheet: the first byte of the line (from 1)
  exchange::TextLines lines;          // spreadsheet: where the line reader stands
  long line = 0;                      // spreadsheet: the line of the file of the observation
  std::vector<bool> comma_noted;      // spreadsheet: columns whose decimal comma was noted
  // spreadsheet: the identifiers read, by the eight bytes kept, so that two different ones
  // that become one are said.
  exchange::SameCutNotes identifiers;
  exchange::DecimalMark mark{};           // spreadsheet: the file's decimal mark
  exchange::MarkWitness mark_witness;     // spreadsheet: the cells that decided it
  bool mark_pending = false;              // spreadsheet: decided at the first value read
  long mark_position = 0;                 // spreadsheet: where the rows begin, for it
  exchange::TextLines mark_lines;         // spreadsheet: the line reader there
  std::string spad_name = "    ";         // SPAD: the individual's first four name characters
  std::vector<Value8> spad_values;        // SPAD: its row
  bool spad_cut = false;                  // SPAD: the matrix ended inside a row
  int sas_variables = 0, sas_record = 0;  // 6.03: variables and record length of the header
  std::vector<int> offsets;               // 6.03: first byte (from 0) of each variable
  bool sas_ended = false;                 // 6.03: the data set ended inside a record
};

struct ExchangeState {
  UnivState univ;
  std::array<ByteFile, 4> files;
  std::array<std::array<unsigned char, 80>, 4> xpt_record{};  // LIXPO's current record
  std::array<PortableStream, 4> portable;
  bool number_error = false;                     // GETNUM met a character outside the alphabet
  char number_stop = 0;                          // that character
  bool number_stop_first = false;                // it was the number's first character
  exchange::TextCells row_cells;                 // spreadsheet: the cells of the row being read
  std::string line;                              // spreadsheet: the row being read
  std::array<long, 4> rows{};                    // records delivered on the unit since BASCUL
  std::array<bool, 4> tabs{};                    // the spreadsheet heading on the unit holds a tab
  std::array<exchange::TextLines, 4> lines{};    // where the spreadsheet line reader stands
  std::array<std::vector<bool>, 4> comma_noted;  // columns whose decimal comma was noted
  std::array<exchange::DecimalMark, 4> marks{};  // the decimal mark of the unit's tab text
  std::array<exchange::MarkWitness, 4> mark_witness;  // the cells that decided it
  // The mark is decided at the first row, when the list names the identifier column: from
  // the position after the heading.
  std::array<bool, 4> mark_pending{};
  std::array<long, 4> mark_position{};
  std::array<exchange::TextLines, 4> mark_lines{};
  // What the heading line holds, said when a name of a list is not found in it.
  std::array<std::vector<std::string>, 4> heading_notes;
  std::array<rt::TextCode, 4> heading_code{};  // the code of the heading's bytes
  std::array<rt::CodePage, 4> heading_page{};  // in one byte a character, its code page
  // The identifiers read since BASCUL, by their four bytes kept: the first text and its line,
  // so that two texts that the cut makes one are said.
  std::array<exchange::SameCutNotes, 4> identifiers;
  std::array<bool, 4> tab_read{};   // the unit's last table was read as tab text
  std::array<bool, 4> row_names{};  // the rows hold row names under no heading (R's shape)
  // The spreadsheet list of the last request on the unit: its format words and the columns
  // they resolved to, so that each row does not read the list again.
  std::array<std::string, 4> list_words;
  std::array<std::vector<int>, 4> list_columns;
  std::array<ByteFile, 3> interface_files;  // units 91 and 92 (the slots' bases), 99 (6.03)
  // Spreadsheet: the rows of the common form read ahead, on every core, from the unit's
  // buffer (exchange::plain_row), delivered one per call as long as the reader stands where
  // the next one begins and the list is the one they were read for (a new list clears them).
  struct AheadRows {
    std::size_t next = 0, count = 0;
    long begin = 0;                   // the position before the first row
    bool begin_cr = false;            // the line before it ended on a carriage return
    const std::byte* data = nullptr;  // the buffer they were read from, as it was
    long long start = 0;
    std::size_t length = 0;
    std::vector<double> values;                       // count rows of the list's values
    std::vector<long> ends;                           // the position after each row
    std::vector<unsigned char> cr;                    // each row's line ended on a carriage return
    std::vector<std::uint32_t> ident_at, ident_size;  // the identifier, in the buffer
    rt::AheadPolicy policy;  // lines to read ahead next time, rows left to the row reader
    std::vector<std::size_t> line_from, line_size;  // the lines read ahead, in the buffer
    void clear() { next = count = 0; }
    void reset() { clear(), policy.reset(); }
  };
  std::array<AheadRows, 4> ahead;
};

namespace exchange {

ExchangeState& state(RunState& rs);

// Reads the file of unit again from its start, by byte position, on the same open file; false
// when the unit holds none.
bool reopen_by_bytes(RunState& rs, int unit);
// Byte pos (from 1) of the file of unit: 0 and the byte, IOSTAT_END past the end, or an
// error status.
int read_byte(RunState& rs, int unit, long long pos, unsigned char& c);

// How a delivery of transport bytes ended.
enum class XportFetch { Delivered, Ended, Header, NotOpen };
// Delivers up to n bytes of the transport file on unit by whole 80-byte records, from pos
// (bytes consumed, advanced) through the buffer of the current record; returns the count.
// Ended: the file ends before the next whole record; NotOpen: the unit is not connected;
// Header (with header_ends): a newly fetched record begins with "HEADER".
int xport_bytes(RunState& rs, int unit, long& pos, std::array<unsigned char, 80>& record, int n,
                unsigned char* buf, bool header_ends, XportFetch& how);
// The start of every header record of a transport library. A data record may begin with
// "HEADER" (a character value): only the whole key tells a header.
inline constexpr std::string_view kHeaderRecord = "HEADER RECORD*******";
// The first record of a library of version 8 (long names), which these readers do not read.
bool xport_version8(const unsigned char* first_record);
// Two names of the same length equal but for the case of their letters: the statistics
// systems' names of variables and members ignore case.
bool same_name(std::string_view a, std::string_view b);
// The 12-character key of a transport header record: positions 1-6 and 21-26.
std::string xport_key(const unsigned char* record);
// The fields of a 140-byte transport variable descriptor.
struct XportVariable {
  std::string name, label, format;  // 8, 40 and 8 characters; the format name with its "."
  char letter = 'N';                // "N", "A", or the raw type byte
  int length = 0;                   // byte 6
  int offset = 0;                   // bytes 87-88, from 0
};
XportVariable xport_variable(const unsigned char* descriptor);
// The listing line of variable k: number, name, type letter, length, format name, label.
std::string xport_variable_line(int k, const XportVariable& v);
// The interface's bases.
// The LIBNAME path of the libref of data-set slot `slot` (64 characters); found false (and
// the libref returned) when no LIBNAME statement of the step declares it.
std::string libname_path(RunState& rs, int slot, bool& found);
// The stop at more than 80 variables: the three lines, then "Erreur 2401".
[[noreturn]] void too_many_variables(RunState& rs, const char* reader, int count);
// A path as recorded for the record reader: 64 characters, blank-padded.
std::string dictionary_path(std::string_view path);
// Steps shared by the spreadsheet and SPAD readers: the libref's path, the file name up
// to its first blank, the checks and the opening on the slot's unit; returns the path.
std::string open_text_base(RunState& rs, int slot);
// The read buffer of a unit read by byte position (11-14, 91, 92, 99); nullptr for others.
ByteFile* byte_buffer(RunState& rs, int unit);
// Fills the buffer of unit with up to `bytes` bytes of its file from offset at (from 0): 0, or
// an error status (the buffer then holds nothing). From a pipe, what its copy holds once it
// holds the first byte: fewer bytes are no end of the file.
int load_bytes(RunState& rs, int unit, long long at, std::size_t bytes);

void listing(RunState& rs, std::initializer_list<rt::OutItem> items);
void console(RunState& rs, std::initializer_list<rt::OutItem> items);
// Stops the process, after one keyboard line unless nobody is there to answer.
[[noreturn]] void stop_after_return(RunState& rs);
[[noreturn]] void stop(RunState& rs);
// The abnormal end of the interface's readers: its line, the RETURN prompt unless -R, the stop.
[[noreturn]] void abnormal_end(RunState& rs);
// The refusal of a table that cannot be read as it stands: "who: why" on the listing, the
// refusal line, "ERREUR: why" on the console; the program ends and the next step runs.
[[noreturn]] void refuse_table(RunState& rs, std::string_view who, const std::string& why);

// Reads a list word as an entry number (blanks around it; an all-blank word is 0).
bool word_number(std::string_view word, int& value);
// Reads a number text as a Fortran real input field would (decimal point, exponent with or
// without its letter); false for anything else, NaN and infinity included. It serves the
// number texts of other systems' bases (a character variable of a transport or portable file,
// a tagged-text base), where "1.5-3" is 1.5E-3 as a Fortran field writes it; a spreadsheet
// cell is read by the tab-text reader's own rule, where "58-68" is text.
bool read_real(std::string_view text, double& value);
// Reads an integer text; false for anything else or a value outside the int range.
bool read_integer(std::string_view text, int& value);
// n right-aligned in four characters.
std::string entry_word(int n);
std::string trimmed(std::string_view s);
// A name of a file as the listing shows it: converted to UTF-8 where the listing is in UTF-8
// (its cards are, or `utf8_words`: a word of the card that names it is) and the file's names
// are in another code; else as the file writes it.
std::string listed_name(const RunState& rs, std::string_view name, rt::NameCode code,
                        bool utf8_words = false);
std::string two_digits(int n);
// The names as given, blanks after them dropped, made unique in eight characters: a name
// that an earlier one holds already (case aside in every script, Вес and ВЕС; names cut to
// eight characters may meet) ends in a number instead, AVERYLON then AVERYLO1, the number
// in place of the last characters, never inside a character. clashes, when not 0, gets for
// each name the one (from 0) whose name it took, or -1. The exports and the front end's data
// sets make their names fit so.
std::vector<std::string> unique_names(std::vector<std::string> names,
                                      std::vector<int>* clashes = nullptr);

}  // namespace exchange
