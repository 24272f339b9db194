#pragma once
// Tab-text tables (a heading line of names, then one line a row), as spreadsheets and the
// statistics systems write them: what the heading and row readers of both the list cards and
// the interface share.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <string_view>
#include <vector>

#include "runtime/text.h"
#include "runtime/unicode.h"

struct RunState;

namespace exchange {

// Where a line reader stands in its file: the number of the last line read (the heading is
// line 1), and whether that line ended on a carriage return (a line feed right after it
// belongs to the same line end).
struct TextLines {
  long number = 0;
  bool after_cr = false;
  bool control = false;       // the last line read holds a control character other than the tab
  bool byte_by_byte = false;  // lines are not swept to the line feed (CR-ended lines)
};

// Reads the next line of the file of unit (read by byte position) from byte pos + 1, pos
// advanced over each byte: a carriage return, a line feed or both end it and are not kept; a
// Ctrl-Z that is the file's last byte is its end. Returns 0, or the status met before the line
// ended (then `line` holds what was read, a last line without its line end).
int file_line(RunState& rs, int unit, long& pos, std::string& line, TextLines& lines);
// The same line as a view into the file's buffer, when the buffer holds it whole up to its line
// feed and it holds no byte below the blank but the tab: pos and lines advanced as file_line
// advances them. False, nothing changed, otherwise. The view lasts until the next read of the
// unit.
bool buffered_line(RunState& rs, int unit, long& pos, TextLines& lines, std::string_view& line);

// A line of a table: file_line, and when a quoted cell is not closed on the line (a text
// with a line break in it), the lines that follow up to the one that closes it, each line
// end read as a blank; at most kQuotedLines lines in all. When no quote closes it there,
// the line is the first one alone. tabs: 1 or 0 as the heading says, -1 for the heading
// itself (a tab anywhere in the joined line). heading_cells, when not 0, is the heading's cell
// count: a row that as it stands holds as many cells is whole and read as it stands (a text
// that begins with a quote, as write.table writes it unquoted), and lines are joined only
// while the row is short of them.
inline constexpr int kQuotedLines = 100;
int table_line(RunState& rs, int unit, long& pos, std::string& line, TextLines& lines, int tabs,
               std::size_t heading_cells = 0);
// Whether a cell of line begins with a double quote that no quote closes on the line.
bool quote_left_open(std::string_view line, bool tabs);

// A UTF-8 byte-order mark at the start of a heading is no part of the first name.
std::string_view without_bom(std::string_view heading);
// A heading in UTF-16: with its byte-order mark (a spreadsheet's "Unicode text"), or
// without one, every other byte of it a NUL (R's fileEncoding = "UTF-16LE").
bool utf16_heading(std::string_view heading);
// A line of empty cells: a table placed below or right of the sheet's first cell is saved
// after such lines.
bool empty_cells_line(std::string_view line);
// The refusal of a UTF-16 file.
std::string utf16_message(const std::string& file);
// The note on a heading without a tab that holds commas: its names are cut at blanks only.
std::string no_tab_message(const std::string& file);

// The cells of one line, in `cells` (its strings reused). With tabs (a heading that holds a
// tab), a tab alone ends a cell: blanks inside a cell are kept, those around it dropped, and
// two tabs in a row hold an empty cell. Without, blanks and tabs separate cells, a run of them
// counting once. A cell that begins with a double quote is the text up to the quote that
// closes it, separators included, a doubled quote inside standing for one (as statistics
// systems quote names and texts); a tab or other control character inside the quotes becomes
// a blank. A quote that no quote closes on the line makes the cell the text as it stands, and
// sets *open_quote.
void tab_text_cells(std::string_view line, bool tabs, std::vector<std::string>& cells,
                    bool* open_quote = nullptr);
// The same cells as views: into the line, or into `quoted` for quoted texts; valid while the
// line and this object are unchanged.
struct TextCells {
  std::vector<std::string_view> cells;
  std::string quoted;
};
void tab_text_cells(std::string_view line, bool tabs, TextCells& cells, bool* open_quote = nullptr);
std::vector<std::string> tab_text_cells(std::string_view line, bool tabs);

// A row with no identifier and no value: every cell empty. It is no observation.
bool empty_row(const std::vector<std::string>& cells);
bool empty_row(const std::vector<std::string_view>& cells);

// The index of the first control character of line other than the tab, or npos.
std::size_t control_character(std::string_view line);
// The refusal of a row holding a control character: its code, its byte in the file, the line.
std::string control_message(unsigned char code, long byte, const std::string& file, long line);

// A heading name with its control characters as blanks.
std::string clean_name(std::string_view name);

// The note on a heading name longer than the eight characters kept, one per name: "" for a
// name that fits, else " caractère ignoré:" and the character dropped, or " caractères
// ignorés:" and the characters dropped (the first 16 of them, then their count).
std::string dropped_characters(std::string_view name, std::size_t kept = 8);

// A cell read as a number: sign, digits, one decimal point or comma, then an exponent only
// after E, e, D or d (58-68 is a range, not 58E-68); blanks around are ignored. False for
// anything else, NaN and infinity included.
bool cell_number(std::string_view cell, double& value);
// A cell whose comma (or sep) is followed by exactly three digits, with no other mark: read as
// a decimal comma, it is what a spreadsheet that shows thousands writes for a thousands
// separator, and the listing says how it was read.
bool thousands_look(std::string_view cell, char sep = ',');
// The listing line that says it: the variable, the line, the file, the text and the value.
std::string decimal_comma_message(std::string_view variable, long line, const std::string& file,
                                  std::string_view cell, double value);

// The rows of a table still to be read past a place: a line holding more than blanks and tabs
// is one. Unbounded (to the end of the file) when made from 0 or less.
class RowBudget {
 public:
  explicit RowBudget(long rows) : left_(rows > 0 ? rows : -1) {}
  bool bounded() const { return left_ >= 0; }
  bool spent() const { return left_ == 0; }
  void take(std::string_view line) {
    if (left_ > 0 && line.find_first_not_of(" \t\r") != std::string_view::npos) --left_;
  }

 private:
  long left_;
};

// ---- the decimal mark of a file ----
// A spreadsheet writes one decimal mark for the whole file, and the other mark, if any, as
// its thousands separator. The cells of the columns read as numbers decide which: `2,1` or
// `1.234,5` make the comma the decimal mark, `7.25`, `1,234,567.5` (or `12,34,567`, where no
// cell shows a decimal comma) the point. A thousands separator stands only between groups of
// three digits (or, commas in a file of decimal points, Indian groups of two above the first
// three). An apostrophe (ASCII or U+2019) or a no-break space between groups of three digits
// groups them in any file.
enum class DecimalMark : unsigned char {
  Either,     // nothing to decide: no cell read holds a mark that may group
  Comma,      // the comma is the decimal mark, the point groups thousands
  Point,      // the point is the decimal mark, the comma groups thousands
  Undecided,  // only cells such as 1,180 or 1.180: the separator may be either
  Both,       // both marks written as decimal marks: a cell such as 1.180 may be either
};
struct MarkEvidence {
  bool comma = false, point = false;  // a cell showing this decimal mark
  bool grouped = false;               // a cell such as 1,180 or 1.180
  bool grouped_comma = false, grouped_point = false;  // ... with that mark
  bool indian = false;  // a cell grouped the Indian way (4,21,878): the point, unless a comma shows
  // A cell grouped by a mark that only groups (a no-break space, an apostrophe, a blank): a
  // file that groups so writes its point or comma as the decimal mark, 4.125 beside 421'878.
  bool spaced = false;
  DecimalMark decided() const;
};
// What one cell says of the decimal mark.
void mark_evidence(std::string_view cell, MarkEvidence& evidence);
// Where the decision came from, for the refusal of a cell that it leaves ambiguous: the first
// cell read as a number that shows each decimal mark (for a file that writes both), or, when
// no cell read shows one, the first cells of the columns not read that show each mark (a
// code such as 01.11 looks like a decimal point as much as a share 13,2 is a decimal comma).
struct MarkCell {
  int column = -1;   // from 0; -1 when no cell was met
  long line = 0;     // the line of the file
  std::string name;  // the column's name in the heading, or its number (from 1) past it
  std::string text;  // the cell
};
struct MarkWitness {
  int names_base = 0;     // set by the caller: the dictionary entry of the heading's first name
  MarkCell comma, point;              // in the columns read as numbers
  MarkCell other_comma, other_point;  // in the columns not read
  // When the columns read say nothing, the column not read that gave the mark (every cell of
  // it a number under that mark, none a code such as 01.11), and the mark: ',' or '.'.
  MarkCell decided_by;
  char decided_mark = 0;
  // When the columns read show no decimal mark but their own form says which mark groups: a
  // column whose marked cells all have three digits after one mark, one of them ending in 0,
  // beside cells with no mark (form_cell and form_plain), or cells grouped by a mark that only
  // groups (spacing, form_cell that cell); form_mark is then the decimal mark, ',' or '.'.
  // It wins over the columns not read.
  MarkCell form_cell, form_plain;
  char form_mark = 0;
  bool spacing = false;
  // Two cells read whose groups contradict each other over the decimal mark: beside a cell
  // grouped by a mark that only groups (`spaced`), 1.180 and 2,350 would each be a decimal
  // number, or two columns' forms, or a form and the spacing, give two marks. column -1: none.
  MarkCell conflict_a, conflict_b, spaced;
};
// The listing's line that says a column not read, or the form of a column read, gave the
// file's decimal mark; empty when the cells read decided it.
std::string mark_by_other_column_note(const MarkWitness& witness, const std::string& file);
// The decimal mark of the rest of a table file, read from copies of its position. Only the
// cells of the columns read as numbers (numbers[k] for column k from 0), quoted or not, are
// evidence: the identifier column (from 0; -1 for none) and the texts beside them (codes such
// as 01.11) say nothing of how the numbers are written. Where they say nothing but cells such
// as 1.180, a column not read decides, if every non-empty cell of it is a number under one
// mark, none with a leading zero (a code such as 01.11), and all such columns agree.
// A table read for `table_rows` rows (0: to the end of the file) is read no further for it:
// rows past them are not the table's, and a pipe's writer may never end.
DecimalMark file_decimal_mark(RunState& rs, int unit, long pos, TextLines lines, bool tabs,
                              std::size_t heading_cells, int identifier,
                              const std::vector<bool>& numbers, MarkWitness* witness = nullptr,
                              long table_rows = 0);
// A cell read under the file's decimal mark: Grouped for a cell such as 1,180 in an
// undecided file, which no reading may take.
enum class CellRead : unsigned char { Number, NotNumber, Grouped };
CellRead table_number(std::string_view cell, DecimalMark mark, double& value);
// The common cell read in place: a sign, at most 15 digits and one decimal mark that the file's
// mark makes decimal, nothing else (no blank, no group, no exponent), to the value
// table_number gives. False for any other cell, which table_number then reads or refuses.
bool plain_table_number(std::string_view cell, DecimalMark mark, double& value);
// A row line in the common form, read in one pass: no quote and no control character but the
// tab, exactly `heading` cells, and every cell of columns (from 1) after the first one not
// empty, of at most 24 characters, plain under the mark (plain_table_number) and, unless the
// mark is the point, not such as 1,180 (whose reading the listing says). values gets those
// cells' numbers in the order of columns; ident the cell of columns[0], blanks around it
// dropped, as tab_text_cells gives it. bounds and scales are scratch. False for any other line,
// which the row reader then reads, or refuses, as it stands.
bool plain_row(std::string_view line, std::size_t heading, std::span<const int> columns,
               DecimalMark mark, double* values, std::string_view& ident,
               std::vector<std::uint32_t>& bounds, std::vector<double>& scales);
// The refusal of such a cell: the variable, the line, the file, the cell, which may be a value
// with three decimals or a number with a thousands separator, and what the file's other cells
// say (the file's mark, Undecided or Both, and what decided it).
std::string grouped_message(std::string_view variable, long line, const std::string& file,
                            std::string_view cell, DecimalMark mark = DecimalMark::Undecided,
                            const MarkWitness* witness = nullptr);

// A cell as a message shows it: a byte that a reader cannot see is written <A0>: in a text
// that is no UTF-8 every byte beyond ASCII (0xA0, a no-break space of a one-byte file, shows
// as nothing or as a sign of a bad byte), in UTF-8 the spaces that are not blanks (<U+00A0>,
// <U+202F>), and control characters.
std::string visible_cell(std::string_view cell);

// Why a cell that is no number under the file's mark is refused, where the listing can say
// more than "illisible": Indian groups (4,21,878) in a file of decimal commas. Empty otherwise.
std::string unreadable_cause(std::string_view cell, DecimalMark mark, const MarkWitness* witness);

// ---- what a heading holds ----
// The lines said when a name of a list is not in the heading: the heading's line and its first
// cells (or that it is empty), that it holds no tab, or that its one filled cell looks like a
// title above the heading (the first row has more cells).
std::vector<std::string> heading_notes(const std::string& file, long line,
                                       const std::vector<std::string>& cells, bool tabs,
                                       std::size_t first_row);
// The line said when a name not found and the heading are in different codes (UTF-8,
// Shift-JIS, a one-byte code), naming both (the heading's with its page, in one byte a
// character), or "" when they are not.
std::string encoding_note(std::string_view name, rt::TextCode heading, const std::string& file,
                          rt::CodePage page = rt::CodePage::W1252);

// Two different names or identifiers that their first bytes make one: the note said, with
// the number of bytes kept in words (four for the monitor's readers, eight for the front end's).
std::string same_cut_message(std::string_view what, std::string_view place, std::string_view first,
                             long first_at, std::string_view second, long second_at,
                             std::string_view kept, std::string_view bytes_kept = "quatre");

// The identifiers read by a reader, by the bytes it keeps: the whole text last said and its
// place, so that two texts that the cut makes one are said (the first ten times, then one
// line that others are not said).
struct SameCutNotes {
  std::unordered_map<std::string, std::pair<std::string, long>> seen;
  int notes = 0;
  // The line to say when `whole` (its trailing blanks dropped), at `place`, is kept as `kept`
  // as another text was before it: same_cut_message of "les identificateurs" at the places
  // called `place_word`, past ten the line `overflow` gives once, otherwise "".
  std::string add(std::string_view whole, const std::string& kept, long place,
                  std::string_view place_word, const std::function<std::string()>& overflow,
                  std::string_view bytes_kept = "quatre");
};

// The refusal of a row whose cell count is not the heading's: the columns after it would be
// read under other names. With open_quote, the cause named is a quote that its line does not
// close (a text with a line end in it); without tabs, that the heading holds none (R's
// write.table with its default separator, a blank).
std::string cell_count_message(long line, std::size_t cells, int heading, const std::string& file,
                               bool open_quote, bool tabs = true);

// The shape that R's write.table(sep = "\t") gives with its row names: a heading (with tabs)
// one name short of its first row. The row names, without a heading, are the identifiers: they become a first
// column named kRowNames.
inline constexpr std::string_view kRowNames = "IDEN";
bool row_names_shape(std::size_t heading_cells, std::size_t first_row_cells);

}  // namespace exchange
